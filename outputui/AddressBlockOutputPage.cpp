/*
 * Builds and runs the Output Fields page: eleven rows of a check box and a name box, a prefix box
 * and a button that clears every row. OnInitDialog fills the rows from the block's output names
 * and remembers those names, then offers the block's name without spaces as the prefix. Checking a
 * row with a blank name proposes the prefix plus that row's word, made valid and unique by
 * MakeValidName with IsOtherFieldName as its clash test. OnWizardFinish checks each checked row,
 * writes the names into the block and ends with the sheet's CheckBeforeFinish.
 */
#include "outputui/AddressBlockOutputPage.h"

#include "core/FieldNames.h"
#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "engine/AddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/AddressBlockIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace tarnwick {

using namespace addressui;

namespace {

// One caption per row, in row order; "&" marks the mnemonic, and the eleven entries must stay in
// step with kRows.
const char* const kRowTexts[] = {
    "Address line &1", "Address line &2", "Address line &3", "Address line &4", "Address line &5", "Address line &6",
    "&City",           "&Region",         "&Postal Code",    "C&ountry",        "&Error Code",
};

// The prefix as Windows-1252 bytes; a character the code page cannot hold
// becomes "_", as any other character a field name cannot hold.
std::string PrefixBytes(const QString& text)
{
    // Works per code point from toUcs4, so a character outside the Basic Multilingual Plane
    // becomes a single "_" rather than one per UTF-16 unit.
    std::string bytes;
    for (const char32_t code : text.toUcs4()) {
        const std::optional<unsigned char> byte = cp1252::fromUnicode(code);
        bytes += byte ? static_cast<char>(*byte) : '_';
    }
    return bytes;
}

} // namespace

CAddressBlockOutputPage::CAddressBlockOutputPage(CAddressBlockPropertiesSheet& sheet)
    : CAddressBlockPage(sheet, kOutputPageId)
{
    resize(440, 380);
    auto* explanation = new QLabel(
        tr("Place a check next to each item you wish to extract. As you select each item a default output field "
           "name will be filled in automatically, using the prefix below. Edit the output field names if desired."),
        this);
    explanation->setWordWrap(true);
    explanation->setGeometry(10, 6, 420, 48);
    for (int row = 0; row < kRows; ++row) {
        const int top = 58 + row * 25;
        auto* box = new QCheckBox(QString::fromLatin1(kRowTexts[row]), this);
        box->setObjectName(ControlName(kFirstOutputBox + row));
        box->setGeometry(10, top, 140, 20);
        auto* name = new QLineEdit(this);
        name->setObjectName(ControlName(kFirstOutputName + row));
        name->setGeometry(155, top, 275, 22);
        m_boxes[static_cast<size_t>(row)] = box;
        m_names[static_cast<size_t>(row)] = name;
        // QCheckBox::clicked fires only on the user's action, not on setChecked, so filling the
        // rows in OnInitDialog proposes no names.
        connect(box, &QCheckBox::clicked, this, [this, row] { OnRowChecked(row); });
    }
    auto* prefixLabel = new QLabel(tr("Prefix for default names:"), this);
    prefixLabel->setGeometry(10, 340, 140, 20);
    m_prefix = new QLineEdit(this);
    m_prefix->setObjectName(ControlName(kIdPrefix));
    m_prefix->setGeometry(155, 338, 130, 22);
    prefixLabel->setBuddy(m_prefix);
    auto* clear = new QPushButton(tr("C&lear Field Names"), this);
    clear->setObjectName(ControlName(kIdClearNames));
    clear->setGeometry(295, 337, 135, 24);
    // Not auto-default, so taking focus does not make Clear the button that Enter presses.
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &CAddressBlockOutputPage::ClearFieldNames);
}

bool CAddressBlockOutputPage::OnInitDialog()
{
    const CAddressBlock& block = m_sheet.GetBlock();
    // The names as the page opened; IsOtherFieldName does not count them as clashes, because the
    // fields they name belong to this block. Cleared first so opening the page again does not add
    // them twice.
    m_openingOutputs.clear();
    for (int row = 0; row < kRows; ++row) {
        const std::string& name = block.GetOutputFieldName(row);
        m_openingOutputs.push_back(name);
        RowName(row)->setText(cp1252::toQString(name));
        // A row is checked, and its name box enabled, exactly when the block already names that
        // output.
        RowBox(row)->setChecked(!name.empty());
        RowName(row)->setEnabled(!name.empty());
    }
    std::string prefix = block.GetName();
    // Only spaces are removed: a block named "Ship To" gives the prefix "ShipTo".
    prefix.erase(std::remove(prefix.begin(), prefix.end(), ' '), prefix.end());
    m_prefix->setText(cp1252::toQString(prefix));
    return true;
}

bool CAddressBlockOutputPage::IsOtherFieldName(std::string_view name) const
{
    // A match with an opening output returns false at once, even when a table field has that name
    // too.
    for (const std::string& output : m_openingOutputs) {
        if (!output.empty() && cp1252::equalsNoCase(output, name))
            return false;
    }
    // Every field of the table counts, not only the displayed ones: the
    // internal fields ("count", "S_YNC") have no column, yet applying the
    // block could not give an output their name.
    const CReportDB& fields = m_sheet.GetFields();
    for (int i = 0; i < fields.GetFieldCount(); ++i) {
        const CTableField* field = fields.GetField(i);
        if (field && cp1252::equalsNoCase(field->GetName(), name))
            return true;
    }
    return false;
}

void CAddressBlockOutputPage::OnRowChecked(int row)
{
    // Public entry point, so a row outside 0 to kRows - 1 is ignored.
    if (row < 0 || row >= kRows)
        return;
    QLineEdit* name = RowName(row);
    // Unchecking only disables the box and keeps the text; OnWizardFinish skips unchecked rows,
    // and checking again restores the old name.
    if (!RowBox(row)->isChecked()) {
        name->setEnabled(false);
        return;
    }
    name->setEnabled(true);
    if (!name->text().trimmed().isEmpty())
        return;
    const std::string prefix(TrimWhitespace(PrefixBytes(m_prefix->text())));
    // The row's word is the resource string kTextFirstOutputWord + row. When MakeValidName fails
    // the box stays blank, but focus still moves to it.
    const std::string text = prefix + LoadResString(kTextFirstOutputWord + static_cast<unsigned>(row));
    std::string proposed;
    if (MakeValidName(proposed, text, kFieldNameKind, nullptr,
                      [this](std::string_view candidate) { return IsOtherFieldName(candidate); }))
        name->setText(cp1252::toQString(proposed));
    name->setFocus();
}

void CAddressBlockOutputPage::ClearFieldNames()
{
    for (int row = 0; row < kRows; ++row) {
        RowName(row)->clear();
        RowName(row)->setEnabled(false);
        RowBox(row)->setChecked(false);
    }
}

unsigned CAddressBlockOutputPage::CheckOutputFieldName(std::string_view name)
{
    // A name the validator accepts gives 0; otherwise the first matching reason wins, in this
    // order: empty, 63 bytes or more, leading "_", and any other illegal character.
    if (IsValidFieldName(name, kFieldNameKind))
        return 0;
    if (name.empty())
        return kMsgNameRequired;
    if (name.size() >= 63)
        return kMsgNameTooLong;
    if (name.front() == '_')
        return kMsgLeadingUnderscore;
    return kMsgIllegalCharacter;
}

bool CAddressBlockOutputPage::OnWizardFinish()
{
    CAddressBlock& block = m_sheet.GetBlock();
    // Names stored so far in this pass, so two rows cannot share a name, however they differ in
    // case.
    std::vector<std::string> accepted;
    for (int row = 0; row < kRows; ++row) {
        if (!RowBox(row)->isChecked()) {
            block.SetOutputFieldName(row, {});
            continue;
        }
        // A character Windows-1252 cannot hold cannot be part of a field name.
        const std::optional<std::string> typed = cp1252::fromQStringExact(RowName(row)->text());
        const std::string name = typed ? std::string(TrimWhitespace(*typed)) : std::string();
        // A checked row whose name is blank after trimming is stored as no output, like an
        // unchecked row, and is not an error.
        if (typed && name.empty()) {
            block.SetOutputFieldName(row, {});
            continue;
        }
        // Rows before this one are already written to the block when it returns false; the next
        // attempt writes every row again.
        if (!typed) {
            ShowOutsideCharacterSet(MB_ICONSTOP, RowName(row)->text());
            RowName(row)->setFocus();
            return false;
        }
        unsigned problem = CheckOutputFieldName(name);
        if (problem == 0) {
            const bool earlier = std::any_of(accepted.begin(), accepted.end(),
                                             [&](const std::string& other) { return cp1252::equalsNoCase(other, name); });
            // Other table fields count as clashes, but the block's own opening outputs do not.
            if (earlier || IsOtherFieldName(name))
                problem = kMsgDuplicateField;
        }
        if (problem != 0) {
            ShowMessage(MB_ICONSTOP, problem);
            RowName(row)->setFocus();
            return false;
        }
        block.SetOutputFieldName(row, name);
        accepted.push_back(name);
    }
    // At least one output must be named.
    if (accepted.empty()) {
        ShowMessage(MB_ICONSTOP, kMsgNoOutputs);
        RowBox(0)->setFocus();
        return false;
    }
    return m_sheet.CheckBeforeFinish();
}

} // namespace tarnwick
