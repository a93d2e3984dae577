/*
 * Edits which data items of the output element tree take their value from the field shown in the
 * properties sheet. OnInitDialog fills three path-keyed maps from the sheet's tree: the mappings
 * at opening, a working copy of them, and the free items. Add moves an item from the free map to
 * the working one through CInputMappingDlg, and Delete moves it back. Fill redraws the list from
 * the working map after each change, and OnOK turns the opening and working maps into the sheet's
 * mapping change.
 */
#include "outputui/WhereUsedPage.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/DisplayField.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/InputMappingDlg.h"
#include "resources/icons/ProgramIcons.h"
#include "schema/Datum.h"
#include "schema/ElementTree.h"

#include <QPushButton>

namespace tarnwick {

namespace {

constexpr int kMinColumnChars = 30;
constexpr unsigned kNothingToMap = 1524;

} // namespace

// Index 0 is an empty icon, so the image numbers kImageElementText and kImageAttribute index this
// vector directly.
std::vector<QIcon> MappingListImages()
{
    return {QIcon(), ProgramIcon(QStringLiteral("mapping"), QStringLiteral("element-text")),
            ProgramIcon(QStringLiteral("mapping"), QStringLiteral("attribute"))};
}

void FillMappingList(CListCtrlEx& list, const DatumPathMap& items)
{
    list.DeleteAllItems();
    for (const auto& [path, datum] : items) {
        // A null datum is shown with the element-text image.
        const int image = datum && datum->IsAttribute() ? kImageAttribute : kImageElementText;
        list.AddItem(list.GetItemCount(), 0, cp1252::toQString(path), image);
    }
    if (list.GetItemCount() > 0) {
        list.resizeColumnToContents(0);
        list.SetColumnWidthChars(0, kMinColumnChars, true);
    }
}

CWhereUsedPage::CWhereUsedPage(CFieldPropertiesSheet& sheet) : CResizablePage(kWhereUsedPageId), m_sheet(sheet)
{
    resize(420, 280);
    m_list = new CListCtrlEx(0, this);
    m_list->setObjectName(ControlName(kIdMappingList));
    m_list->setGeometry(10, 10, 400, 225);
    m_add = new QPushButton(tr("&Add..."), this);
    m_add->setObjectName(ControlName(kIdAddMapping));
    m_add->setGeometry(10, 245, 75, 23);
    m_delete = new QPushButton(tr("&Delete..."), this);
    m_delete->setObjectName(ControlName(kIdDeleteMapping));
    m_delete->setGeometry(92, 245, 75, 23);
    connect(m_add, &QPushButton::clicked, this, &CWhereUsedPage::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CWhereUsedPage::OnDelete);
}

bool CWhereUsedPage::OnInitDialog()
{
    CElementTree* tree = m_sheet.GetElementTree();
    // Without a tree or root item all three maps stay empty: the list shows no rows and Add only
    // reports that nothing can be mapped.
    if (CElementTreeItem* root = tree ? tree->GetRootItem() : nullptr) {
        const std::string path = root->GetNode().GetName();
        // Both maps are collected the same way: m_opening stays as it was for OnOK, while
        // m_working is what Add and Delete change.
        CollectFieldMappings(*root, path, m_sheet.GetStartingName(), m_opening);
        CollectFieldMappings(*root, path, m_sheet.GetStartingName(), m_working);
        CollectFreeItems(*root, path, m_free);
    }
    m_list->SetImageList(MappingListImages());
    m_list->AddColumn(cp1252::toQString(LoadResString(kTextMappingHeading)), 0);
    Fill();
    m_list->FitHeightToRows(0);
    m_list->SelectItem(0);
    Resizer().Add(m_list, kAnchorAll);
    Resizer().Add(m_add, kAnchorLeft | kAnchorBottom);
    Resizer().Add(m_delete, kAnchorLeft | kAnchorBottom);
    // Until this point OnAdd, OnDelete and OnOK do nothing, since the maps are not yet filled.
    m_initialized = true;
    return true;
}

void CWhereUsedPage::Fill()
{
    FillMappingList(*m_list, m_working);
    m_delete->setEnabled(m_list->GetItemCount() > 0);
}

void CWhereUsedPage::OnAdd()
{
    if (!m_initialized)
        return;
    // The name as typed on the General page, else the name the sheet opened with.
    const std::string& name =
        m_sheet.GetAcceptedName().empty() ? m_sheet.GetStartingName() : m_sheet.GetAcceptedName();
    // An empty list would leave the user guessing: say why nothing is offered.
    if (m_free.empty()) {
        ShowMessage(MB_OK | MB_ICONINFORMATION, kNothingToMap);
        return;
    }
    CInputMappingDlg dialog(name, this);
    dialog.SetFreeItems(&m_free);
    if (dialog.exec() != QDialog::Accepted || !dialog.GetChosenItem())
        return;
    const std::string path = dialog.GetChosenPath();
    CDatum* datum = dialog.GetChosenItem();
    // Moving the entry out of the free map keeps the next Add from offering it again.
    m_free.erase(path);
    m_working[path] = datum;
    Fill();
}

void CWhereUsedPage::OnDelete()
{
    const int row = m_list->GetSelectedItem();
    if (!m_initialized || row < 0)
        return;
    // FillMappingList wrote the row's text from the same path, so converting it back gives the map
    // key.
    const std::string path = cp1252::fromQString(m_list->GetItemText(row, 0));
    m_list->DeleteItem(row);
    // A path not in the working map leaves both maps unchanged, and Fill still rebuilds the list
    // from the working map.
    if (const auto it = m_working.find(path); it != m_working.end()) {
        m_free[path] = it->second;
        m_working.erase(it);
    }
    Fill();
}

void CWhereUsedPage::OnOK()
{
    // Only a page that was shown can have changed a mapping.
    if (!m_initialized || !m_sheet.GetElementTree())
        return;
    // Every opening mapping is released and every working one is taken, so a mapping kept
    // unchanged appears in both lists.
    FieldMappingChange change;
    for (const auto& [path, datum] : m_opening)
        change.released.push_back(datum);
    for (const auto& [path, datum] : m_working)
        change.taken.push_back(datum);
    m_sheet.SetMappingChange(std::move(change));
}

} // namespace tarnwick
