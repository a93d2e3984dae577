/*
 * Specialises the generic object list dialog for address blocks. OnInitDialog snapshots the field
 * table so the base Cancel can restore it, lists block names filtered by the context's level,
 * marks unusable blocks and hides Duplicate. New and Edit run the properties sheet modally while
 * this dialog is hidden, commit the result through CommitAddressBlock, then refresh the list, the
 * description and the marks. DeleteObject commits a removal after the base has already taken the
 * entry off the list.
 */
#include "outputui/SelectAddressBlockDialog.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/AddressBlockPropertiesSheet.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace tarnwick {

using namespace addressui;

namespace {

// kShorterBy is in pixels for MakeShorter; kDescriptionTabStop is in dialog units for
// SetDescriptionTabStop.
constexpr int kShorterBy = 20;
constexpr int kDescriptionTabStop = 16;

bool IsListedAsValid(const CAddressBlock& block)
{
    return block.GetState() == kBlockUsable || block.GetState() == kBlockNoFormat;
}

// Windows line ends become single newlines before the text is shown.
QString DescriptionText(const std::string& text)
{
    QString shown = cp1252::toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

CSelectAddressBlockDialog::CSelectAddressBlockDialog(CObjectListContext context, QWidget* parent)
    : CSelectObDialog(std::move(context), parent)
{
}

bool CSelectAddressBlockDialog::OnInitDialog()
{
    // Taken before any change, and only when there is a field table to restore on Cancel.
    if (m_context.fields)
        m_snapshot.Take(*m_context.fields, m_context.elements);
    CSelectObDialog::OnInitDialog();
    SetHelpId(kHelpAddressBlocks);
    setWindowTitle(cp1252::toQString(LoadResString(kTextDialogTitle)));
    const CAddressBlockList& blocks = GetAddressBlockList();
    for (int i = 0; i < blocks.GetCount(); ++i) {
        const CAddressBlock* block = blocks.GetAt(i);
        // A negative context level lists blocks of every level; null entries are skipped.
        if (block && (m_context.level < 0 || block->GetLevel() == m_context.level))
            InsertSorted(block->GetName());
    }
    if (List()->GetCount() > 0)
        List()->setCurrentRow(0);
    // Marks are set after all names are in, since MarkEntries walks the rows by index.
    MarkEntries();
    ListCaption()->setText(cp1252::toQString(LoadResString(kTextListCaption)));
    MakeShorter(kShorterBy);
    if (auto* duplicate = findChild<QPushButton*>(ControlName(kIdDuplicate)))
        duplicate->hide();
    // Selects the first row, if any, and sets the description and buttons for it.
    SetDescriptionTabStop(kDescriptionTabStop);
    UpdateSelection();
    return true;
}

void CSelectAddressBlockDialog::MarkEntries()
{
    CListBoxEx* list = List();
    for (int i = 0; i < list->GetCount(); ++i) {
        const CAddressBlock* block = GetAddressBlockList().FindByName(cp1252::fromQString(list->GetText(i)));
        // A row whose name finds no block is left shown as valid.
        list->SetItemValid(i, !block || IsListedAsValid(*block));
    }
}

void CSelectAddressBlockDialog::UpdateSelection()
{
    const std::string name = GetSelectedName();
    // Buttons are updated before the lookup, so they reflect the selection even when the
    // description is cleared.
    UpdateButtons();
    const CAddressBlock* block = name.empty() ? nullptr : GetAddressBlockList().FindByName(name);
    if (!block) {
        Description()->clear();
        return;
    }
    std::string text;
    // An unusable block's description is prefixed with the invalid-object text.
    if (!IsListedAsValid(*block))
        text = LoadResString(kTextInvalidObject);
    text += block->GetDescription();
    Description()->setPlainText(DescriptionText(text));
}

void CSelectAddressBlockDialog::OnNew()
{
    // Without a field table there is nothing to commit to, so New does nothing.
    if (!m_context.fields)
        return;
    CAddressBlock block(0);
    block.SetFormatFlags(GetDefaultPostalFormatFlags());
    // Any negative level is stored as -1.
    block.SetLevel(m_context.level >= 0 ? m_context.level : -1);
    int result = 0;
    {
        // Scoped so the sheet is gone before this dialog shows again; it is parented to this
        // dialog's parent because this dialog is hidden while the sheet runs.
        CAddressBlockPropertiesSheet sheet(nullptr, block, *m_context.fields, parentWidget(),
                                           CAddressBlockPropertiesSheet::kGeneralPage);
        HideDuringEdit(kHide);
        result = sheet.exec();
    }
    if (result == kIdWizFinish) {
        const bool applied = CommitAddressBlock(nullptr, &block);
        // A block the table refused part way stays listed: shown, so that it
        // can be mended or deleted, and put back by Cancel like any change.
        if (applied || GetAddressBlockList().FindByName(block.GetName())) {
            List()->setCurrentRow(InsertSorted(block.GetName()));
            UpdateSelection();
            SetChanged();
            MarkEntries();
        }
        if (!applied)
            ShowMessage(MB_ICONSTOP, kMsgBlockNotApplied);
    }
    // Shown again whatever the sheet returned.
    HideDuringEdit(kShow);
}

void CSelectAddressBlockDialog::OnEdit()
{
    const std::string name = GetSelectedName();
    CAddressBlock* block = name.empty() ? nullptr : GetAddressBlockList().FindByName(name);
    if (!block || !m_context.fields)
        return;
    // The sheet edits a copy; the original is passed as the old block for the commit.
    CAddressBlock copy(*block);
    int result = 0;
    {
        CAddressBlockPropertiesSheet sheet(block, copy, *m_context.fields, parentWidget(),
                                           CAddressBlockPropertiesSheet::kGeneralPage);
        HideDuringEdit(kHide);
        result = sheet.exec();
    }
    if (result == kIdWizFinish) {
        if (CommitAddressBlock(block, &copy)) {
            // The entry is removed and reinserted so a renamed block keeps the list sorted.
            RemoveSelectedEntry();
            List()->setCurrentRow(InsertSorted(block->GetName()));
            UpdateSelection();
            SetChanged();
            MarkEntries();
        } else {
            // The block keeps its definition; Finish never ends without a word.
            MarkEntries();
            UpdateSelection();
            ShowMessage(MB_ICONSTOP, kMsgBlockNotApplied);
        }
    }
    HideDuringEdit(kShow);
}

bool CSelectAddressBlockDialog::DeleteObject(const std::string& name)
{
    // The base has already removed the entry; false means the block was missing or the commit
    // refused it.
    CAddressBlock* block = GetAddressBlockList().FindByName(name);
    if (!block || !CommitAddressBlock(block, nullptr))
        return false;
    MarkEntries();
    return true;
}

int RunAddressBlocksDialog(QWidget* parent, CObjectListContext context)
{
    // Without a field table the dialog is not shown at all.
    if (!context.fields)
        return IDCANCEL;
    CSelectAddressBlockDialog dialog(std::move(context), parent);
    return dialog.exec();
}

} // namespace tarnwick
