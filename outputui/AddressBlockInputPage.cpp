/*
 * Builds and runs the Input Fields page of the address block wizard: two one-column lists, with
 * available fields kept in collated order and selected fields in the order the block reads them.
 * OnInitDialog fills them from the sheet's block and field table. Add, Add Nearby, Remove, Clear
 * and a right-click menu move names between the lists and keep the buttons in step with which list
 * holds the selection. OnWizardNext validates the selected names and writes them, in list order,
 * to the block.
 */
#include "outputui/AddressBlockInputPage.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "dialogbase/MakeButton.h"
#include "engine/AddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/AddressBlockIds.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace tarnwick {

using namespace addressui;

namespace {

// Each list has one column headed by the loaded field-column string, and selects one whole row at
// a time.
CListCtrlEx* MakeList(QWidget* parent, int id, const QRect& geometry)
{
    auto* list = new CListCtrlEx(0, parent);
    list->setObjectName(ControlName(id));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->AddColumn(cp1252::toQString(LoadResString(kTextFieldColumn)), 0);
    return list;
}

// The texts of column 0, top to bottom.
std::vector<std::string> NamesOf(const CListCtrlEx* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->GetItemCount(); ++i)
        names.push_back(cp1252::fromQString(list->GetItemText(i, 0)));
    return names;
}

// The item gets the focus mark without being selected.
void FocusItem(CListCtrlEx* list, int item)
{
    // Out-of-range items (such as item 0 of an empty list) have no entry and are ignored.
    if (QTreeWidgetItem* entry = list->topLevelItem(item))
        list->setCurrentItem(entry, 0, QItemSelectionModel::NoUpdate);
}

} // namespace

CAddressBlockInputPage::CAddressBlockInputPage(CAddressBlockPropertiesSheet& sheet)
    : CAddressBlockPage(sheet, kInputPageId)
{
    resize(440, 380);
    auto* availableLabel = new QLabel(tr("Available &Fields"), this);
    availableLabel->setGeometry(10, 10, 160, 18);
    m_available = MakeList(this, kIdAvailableFields, {10, 30, 160, 270});
    availableLabel->setBuddy(m_available);
    auto* selectedLabel = new QLabel(tr("&Selected Fields"), this);
    selectedLabel->setGeometry(270, 10, 160, 18);
    m_selected = MakeList(this, kIdSelectedFields, {270, 30, 160, 270});
    selectedLabel->setBuddy(m_selected);
    m_selected->setContextMenuPolicy(Qt::CustomContextMenu);

    m_add = MakeButton(this, kIdAdd, tr("&Add >>"), {178, 60, 84, 24});
    m_addNearby = MakeButton(this, kIdAddNearby, tr("Add &Nearby Fields >>"), {178, 92, 84, 24});
    m_remove = MakeButton(this, kIdRemove, tr("<< &Remove"), {178, 124, 84, 24});
    m_clear = MakeButton(this, kIdClear, tr("&Clear"), {178, 156, 84, 24});

    auto* hint = new QLabel(tr("The selected input fields should be arranged in normal postal address order. Right "
                               "click on a field name to move it up or down in the list."),
                            this);
    hint->setWordWrap(true);
    hint->setGeometry(10, 310, 420, 60);

    connect(m_add, &QPushButton::clicked, this, &CAddressBlockInputPage::Add);
    connect(m_addNearby, &QPushButton::clicked, this, &CAddressBlockInputPage::AddNearby);
    connect(m_remove, &QPushButton::clicked, this, &CAddressBlockInputPage::Remove);
    connect(m_clear, &QPushButton::clicked, this, &CAddressBlockInputPage::Clear);
    connect(m_available, &QTreeWidget::itemSelectionChanged, this, &CAddressBlockInputPage::OnAvailableSelected);
    connect(m_selected, &QTreeWidget::itemSelectionChanged, this, &CAddressBlockInputPage::OnSelectedSelected);
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { Add(); });
    connect(m_selected, &QTreeWidget::itemDoubleClicked, this, [this] { Remove(); });
    connect(m_selected, &QWidget::customContextMenuRequested, this, &CAddressBlockInputPage::OnSelectedContextMenu);
}

bool CAddressBlockInputPage::OnInitDialog()
{
    const CAddressBlock& block = m_sheet.GetBlock();
    const CReportDB& fields = m_sheet.GetFields();
    // The block's inputs keep their stored order in the selected list.
    const std::vector<std::string> inputs = block.GetInputFieldNames();
    const std::vector<std::string> outputs = block.GetOutputFieldNames();
    for (const std::string& name : inputs)
        AppendSelected(name);
    for (int i = 0; i < fields.GetDisplayFieldCount(); ++i) {
        const CDisplayField* display = fields.GetDisplayFieldAt(i);
        const CTableField* field = display ? display->GetField() : nullptr;
        if (!field || !field->IsValid())
            continue;
        // A negative block level accepts fields of any level; otherwise only fields at the block's
        // level are offered.
        if (block.GetLevel() >= 0 && field->GetLevel() != block.GetLevel())
            continue;
        // Fields already used as inputs are left out, as are fields depending on any of the
        // block's outputs, which would make the block feed itself.
        if (block.HasInputField(field->GetName()) || DependsOnAnyName(field, outputs))
            continue;
        InsertAvailable(field->GetName());
    }
    FocusItem(m_available, 0);
    FocusItem(m_selected, 0);
    // No list has a selection yet, so only Clear can be on, and only when inputs exist.
    m_add->setEnabled(false);
    m_addNearby->setEnabled(false);
    m_remove->setEnabled(false);
    m_clear->setEnabled(m_selected->GetItemCount() > 0);
    FitColumns();
    return true;
}

std::vector<std::string> CAddressBlockInputPage::AvailableNames() const
{
    return NamesOf(m_available);
}

std::vector<std::string> CAddressBlockInputPage::SelectedNames() const
{
    return NamesOf(m_selected);
}

void CAddressBlockInputPage::InsertAvailable(const std::string& name)
{
    int at = 0;
    const std::vector<std::string> names = AvailableNames();
    // Linear search for the first name collating after the new one, so equal names land after
    // existing ones; e.g. inserting "Name" into [Addr, City, Zip] stops at Zip and gives index 2.
    while (at < static_cast<int>(names.size()) && CompareCollated(names[static_cast<size_t>(at)], name, true) <= 0)
        ++at;
    m_available->AddItem(at, 0, cp1252::toQString(name));
}

// Case-insensitive; deletes only the first match and returns false when no item matches.
bool CAddressBlockInputPage::TakeAvailable(const std::string& name)
{
    for (int i = 0; i < m_available->GetItemCount(); ++i) {
        if (cp1252::equalsNoCase(cp1252::fromQString(m_available->GetItemText(i, 0)), name))
            return m_available->DeleteItem(i);
    }
    return false;
}

void CAddressBlockInputPage::AppendSelected(const std::string& name)
{
    m_selected->AddItem(m_selected->GetItemCount(), 0, cp1252::toQString(name));
}

void CAddressBlockInputPage::FitColumns()
{
    m_available->resizeColumnToContents(0);
    m_selected->resizeColumnToContents(0);
}

void CAddressBlockInputPage::SelectOnly(CListCtrlEx* list, int item)
{
    list->SelectItem(item);
}

void CAddressBlockInputPage::OnAvailableSelected()
{
    // Selection changes that leave nothing selected, including the ones clearSelection below sets
    // off in the other list, change no buttons.
    if (m_available->GetSelectedItem() < 0)
        return;
    m_add->setEnabled(true);
    // Add Nearby is offered only while the selected list is still empty.
    m_addNearby->setEnabled(m_selected->GetItemCount() == 0);
    m_remove->setEnabled(false);
    // Only one list holds a selection at a time, so the enabled buttons always refer to it.
    m_selected->clearSelection();
}

void CAddressBlockInputPage::OnSelectedSelected()
{
    if (m_selected->GetSelectedItem() < 0)
        return;
    m_remove->setEnabled(true);
    m_add->setEnabled(false);
    m_addNearby->setEnabled(false);
    m_available->clearSelection();
}

void CAddressBlockInputPage::Add()
{
    const int item = m_available->GetSelectedItem();
    if (item < 0)
        return;
    const std::string name = cp1252::fromQString(m_available->GetItemText(item, 0));
    m_available->DeleteItem(item);
    // The list moves its selection to the next item; Add stays off, so no
    // item may look chosen for it.
    m_available->clearSelection();
    AppendSelected(name);
    // The new last item gets the focus mark but stays unselected, matching Remove being off.
    FocusItem(m_selected, m_selected->GetItemCount() - 1);
    m_clear->setEnabled(true);
    m_selected->setFocus();
    m_add->setEnabled(false);
    m_addNearby->setEnabled(false);
    FitColumns();
}

void CAddressBlockInputPage::AddNearby()
{
    const int item = m_available->GetSelectedItem();
    if (item < 0)
        return;
    const std::string chosen = cp1252::fromQString(m_available->GetItemText(item, 0));
    // Each name GetNearbyFields finds for the chosen field is appended in the order returned and
    // taken out of the available list.
    for (const std::string& name : GetNearbyFields(chosen, m_sheet.GetFields())) {
        AppendSelected(name);
        TakeAvailable(name);
    }
    m_available->clearSelection();
    const bool any = m_selected->GetItemCount() > 0;
    (any ? m_selected : m_available)->setFocus();
    m_clear->setEnabled(any);
    m_add->setEnabled(false);
    m_addNearby->setEnabled(false);
    FitColumns();
}

void CAddressBlockInputPage::Remove()
{
    const int item = m_selected->GetSelectedItem();
    if (item < 0)
        return;
    const std::string name = cp1252::fromQString(m_selected->GetItemText(item, 0));
    m_selected->DeleteItem(item);
    // As after Add: Remove stays off, so the next item is not left selected.
    m_selected->clearSelection();
    // The name returns to its collated place among the available fields.
    InsertAvailable(name);
    if (m_selected->GetItemCount() == 0)
        m_clear->setEnabled(false);
    m_available->setFocus();
    m_remove->setEnabled(false);
    FitColumns();
}

void CAddressBlockInputPage::Clear()
{
    // Every selected name goes back to its sorted place before the list is emptied.
    for (const std::string& name : SelectedNames())
        InsertAvailable(name);
    m_selected->DeleteAllItems();
    m_available->setFocus();
    m_remove->setEnabled(false);
    m_clear->setEnabled(false);
    FitColumns();
}

void CAddressBlockInputPage::MoveSelected(int step)
{
    const int item = m_selected->GetSelectedItem();
    const int target = item + step;
    // Moves past either end are ignored.
    if (item < 0 || target < 0 || target >= m_selected->GetItemCount())
        return;
    // MoveItem places the item before the one at its target index.
    const int moved = m_selected->MoveItem(item, step > 0 ? target + 1 : target);
    // A negative result leaves the selection as it was.
    if (moved < 0)
        return;
    SelectOnly(m_selected, moved);
    m_selected->setFocus();
}

QMenu* CAddressBlockInputPage::MakeContextMenu(QWidget* parent)
{
    const int item = m_selected->GetSelectedItem();
    // No menu without a selected item.
    if (item < 0)
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const int command : {kCmdMoveUp, kCmdMoveDown, kCmdRemove}) {
        // Each action's text is the string whose id equals the command id, and its data carries
        // the command for OnContextCommand.
        QAction* action = menu->addAction(cp1252::toQString(LoadResString(static_cast<unsigned>(command))));
        action->setData(command);
        action->setObjectName(ControlName(command));
        // Move Up is off on the first item and Move Down on the last; Remove is always on.
        if (command == kCmdMoveUp)
            action->setEnabled(item > 0);
        else if (command == kCmdMoveDown)
            action->setEnabled(item < m_selected->GetItemCount() - 1);
    }
    return menu;
}

void CAddressBlockInputPage::OnSelectedContextMenu(const QPoint& point)
{
    // Only a right click on the selected item opens the menu.
    QTreeWidgetItem* under = m_selected->itemAt(point);
    if (!under || m_selected->indexOfTopLevelItem(under) != m_selected->GetSelectedItem())
        return;
    // The menu is deleted when this returns; exec yields null when the menu is dismissed without a
    // choice.
    std::unique_ptr<QMenu> menu(MakeContextMenu(this));
    if (!menu)
        return;
    if (QAction* chosen = menu->exec(m_selected->viewport()->mapToGlobal(point)))
        OnContextCommand(chosen->data().toInt());
}

void CAddressBlockInputPage::OnContextCommand(int command)
{
    switch (command) {
    case kCmdMoveUp: MoveSelected(-1); break;
    case kCmdMoveDown: MoveSelected(+1); break;
    case kCmdRemove: Remove(); break;
    default: break;
    }
}

bool CAddressBlockInputPage::OnWizardNext()
{
    const std::vector<std::string> names = SelectedNames();
    // Focus goes to the available list so the user can pick a field.
    if (names.empty()) {
        ShowMessage(MB_ICONSTOP, kMsgNoInputs);
        m_available->setFocus();
        return false;
    }
    if (static_cast<int>(names.size()) > kAddressInputCount) {
        ShowMessage(MB_ICONSTOP, kMsgTooManyInputs);
        m_selected->setFocus();
        return false;
    }
    CAddressBlock& block = m_sheet.GetBlock();
    const std::vector<std::string> outputs = block.GetOutputFieldNames();
    // Checks stop at the first problem: a name missing from the sheet's fields, a repeat of an
    // earlier name ignoring case, or a field depending on one of the block's outputs.
    for (size_t i = 0; i < names.size(); ++i) {
        unsigned problem = 0;
        const CTableField* field = m_sheet.GetFields().FindField(names[i]);
        if (!field) {
            problem = kMsgFieldNotFound;
        } else {
            for (size_t j = 0; j < i && problem == 0; ++j) {
                if (cp1252::equalsNoCase(names[j], names[i]))
                    problem = kMsgDuplicateField;
            }
            if (problem == 0 && DependsOnAnyName(field, outputs))
                problem = kMsgCircular;
        }
        if (problem != 0) {
            ShowMessage(MB_ICONSTOP, problem);
            m_selected->setFocus();
            return false;
        }
    }
    // Stored in the list's order, which is the address order the hint asks the user to arrange.
    block.SetInputFieldNames(names);
    return true;
}

} // namespace tarnwick
