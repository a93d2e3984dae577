/*
 * Builds the element properties pane and keeps its list of rows in step with the element tree.
 * Refill rebuilds the rows from the element shown: first its attribute items, then the text item
 * of each child element. Each row's RowKey is stored in m_rows under the row's item data. The
 * buttons resolve a key back to a live item and datum through m_keys, change the tree, then call
 * ElementsChanged, whose m_changing flag stops the frame's update of every view from refilling
 * this pane over the rows just arranged. Dialogs and message boxes run their own event loops, so
 * each handler looks its row and element up again afterwards and gives up if either has gone or
 * the engine is busy.
 */
#include "outputui/ElementPropertyView.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementDialogSupport.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/OutputFrame.h"
#include "resources/icons/ProgramIcons.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"
#include "resources/HelpMap.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

using elementui::Q;

namespace {

// Loads the resource string with this id and converts it with Q.
QString Text(unsigned id) { return Q(LoadResString(id)); }

template <typename Widget>
Widget* Make(QWidget* parent, int id)
{
    // The widget is owned by parent and takes the object name derived from the control id.
    auto* widget = new Widget(parent);
    widget->setObjectName(ControlName(id));
    return widget;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    QPushButton* button = Make<QPushButton>(parent, id);
    button->setText(text);
    return button;
}

// The data item dialog over the element's node, with the element tree's
// suggestion of a template.
CDatumDialogServices DialogServices()
{
    CDatumDialogServices services;
    // GetLevelArray is called inside the lambda, so each suggestion uses the level array as it is
    // when the dialog asks.
    services.suggestTemplate = [](const CElementTreeItem* item, int proposed) {
        return SuggestTemplate(item, proposed, GetLevelArray());
    };
    return services;
}

} // namespace

CElementPropertyView::CElementPropertyView(IOutputFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    setObjectName(ControlName(kId));
    setProperty(resources::kHelpContextProperty, kHelpTopic);
    CreateControls();
    // The frame's tree is watched before the first Refill, although Refill watches it again in
    // case the frame has replaced the tree.
    m_keys.Watch(&m_frame.ElementTree());
    // A null element leaves the information labels empty and the editing buttons disabled until
    // SetElement or OnUpdate names an element.
    Refill(nullptr);
}

CElementPropertyView::~CElementPropertyView() = default;

void CElementPropertyView::CreateControls()
{
    auto* information = new QGroupBox(tr("Element Information"), this);
    auto* grid = new QGridLayout(information);
    grid->addWidget(new QLabel(tr("Contents:"), information), 0, 0);
    m_contents = Make<QLabel>(information, kIdContents);
    m_contents->setTextFormat(Qt::PlainText);
    grid->addWidget(m_contents, 0, 1);
    grid->addWidget(new QLabel(tr("Repetition:"), information), 1, 0);
    m_repetition = Make<QLabel>(information, kIdRepetition);
    m_repetition->setTextFormat(Qt::PlainText);
    grid->addWidget(m_repetition, 1, 1);
    grid->setColumnStretch(1, 1);
    m_change = MakeButton(information, kIdChange, tr("&Change..."));
    grid->addWidget(m_change, 2, 0, 1, 2, Qt::AlignLeft);

    m_group = Make<QGroupBox>(this, kIdGroup);
    auto* rows = new QVBoxLayout(m_group);
    m_list = new CListCtrlEx(CListCtrlEx::kSortOnHeaderClick, m_group);
    m_list->setObjectName(ControlName(kIdList));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Index 0 is an empty icon; kImageText (1) and kImageAttribute (2) index this list, so its
    // order must match those constants.
    m_list->SetImageList({QIcon(), ProgramIcon(QStringLiteral("mapping"), QStringLiteral("element-text")),
                          ProgramIcon(QStringLiteral("mapping"), QStringLiteral("attribute"))});
    m_list->AddColumn(Text(elementpanetext::kNameColumn), 0);
    m_list->AddColumn(Text(elementpanetext::kSourceColumn), 1);
    // The list starts sorted by name, ascending; Refill reapplies whatever sort column and
    // direction the user has chosen since.
    m_list->SortByColumn(0, CListCtrlEx::kSortAscending, false);
    rows->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_add = MakeButton(m_group, kIdAdd, tr("&Add..."));
    m_edit = MakeButton(m_group, kIdEdit, tr("&Edit..."));
    m_delete = MakeButton(m_group, kIdDelete, tr("&Delete..."));
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    rows->addLayout(buttons);

    m_help = MakeButton(this, kIdHelp, tr("&Help"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(information);
    layout->addWidget(m_group, 1);
    layout->addWidget(m_help, 0, Qt::AlignLeft);

    m_list->viewport()->installEventFilter(this);
    connect(m_change, &QPushButton::clicked, this, &CElementPropertyView::OnChange);
    connect(m_add, &QPushButton::clicked, this, &CElementPropertyView::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CElementPropertyView::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CElementPropertyView::OnDelete);
    connect(m_help, &QPushButton::clicked, this, &CElementPropertyView::OnHelp);
    // A selection change only re-enables Edit and Delete; a double click acts as Edit, which
    // itself returns when no row with a key is selected.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CElementPropertyView::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

void CElementPropertyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

bool CElementPropertyView::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden tab's list learns its width only when it shows.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // The resize is never consumed, so the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

void CElementPropertyView::FitColumns()
{
    // A third for the names, the rest for the sources, leaving room for a
    // vertical scroll bar so that none is ever needed across; neither
    // narrower than its title.
    QHeaderView* header = m_list->header();
    const int nameTitle = header->sectionSizeHint(0);
    const int sourceTitle = header->sectionSizeHint(1);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The minimum width is both titles, a scroll bar and the frame on both sides, so the columns
    // set below never have to go under their titles.
    m_list->setMinimumWidth(nameTitle + sourceTitle + scrollBar + 2 * m_list->frameWidth());
    const int width = m_list->viewport()->width();
    // For example, with a viewport 600 wide, a 16-pixel scroll bar and titles of 50 and 60, names
    // get max(50, 200) = 200 and sources get max(60, 600 - 200 - 16) = 384, which leaves 16 pixels
    // for a scroll bar.
    const int names = std::max(nameTitle, width / 3);
    m_list->setColumnWidth(0, names);
    m_list->setColumnWidth(1, std::max(sourceTitle, width - names - scrollBar));
}

// ---------------------------------------------------------------- filling

CElementTreeItem* CElementPropertyView::Element() const { return m_keys.Find(m_element); }

void CElementPropertyView::SetElement(const CElementTreeItem* item)
{
    // Ignored while this pane's own change is being broadcast, so the rows it has just arranged
    // are not replaced.
    if (m_changing)
        return;
    Refill(item);
}

void CElementPropertyView::OnUpdate()
{
    if (m_changing)
        return;
    CElementTreeCtrl* ctrl = m_frame.ElementTreeCtrl();
    // Prefers the tree control's current selection; without a tree control it refills for the
    // element already shown, rebuilding its rows from the tree as it is now.
    Refill(ctrl ? ctrl->SelectedItem() : Element());
    emit statusMessage(QString());
}

void CElementPropertyView::Refill(const CElementTreeItem* element)
{
    // The window may have put another tree in place since.
    m_keys.Watch(&m_frame.ElementTree());
    // The list and m_rows are cleared together, because m_rows is indexed by the item data of rows
    // that are about to go.
    m_list->DeleteAllItems();
    m_rows.clear();
    m_keys.Forget();
    m_element = m_keys.KeyOf(element);
    // A child element without a text item gets no row, so child elements appear here only as text
    // subelements.
    if (const CElementTreeItem* shown = Element()) {
        for (const auto& datum : shown->GetNode().GetDatums())
            if (datum->IsAttribute())
                AddRow(KeyFor(*shown, *datum, true), *datum);
        for (const auto& child : shown->GetChildren())
            if (const CDatum* text = child->GetNode().FindTextDatum())
                AddRow(KeyFor(*child, *text, false), *text);
    }
    // Rows were appended in tree order; the list's current sort is reapplied to them, and is
    // skipped when the sort column is negative.
    if (m_list->GetSortColumn() >= 0)
        m_list->SortByColumn(m_list->GetSortColumn(), m_list->GetSortDirection(), false);
    UpdateInformation();
}

CElementPropertyView::RowKey CElementPropertyView::KeyFor(const CElementTreeItem& item, const CDatum& datum,
                                                           bool attribute)
{
    // For an attribute, occurrence counts the earlier attributes of the same name on the node, so
    // duplicates stay apart: with attributes a, b, a, the second a gets occurrence 1. A text row
    // needs no occurrence, because each child gives only its single FindTextDatum result.
    RowKey key;
    key.item = m_keys.KeyOf(&item);
    key.attribute = attribute;
    key.name = datum.GetName();
    if (attribute) {
        for (const auto& other : item.GetNode().GetDatums()) {
            if (other.get() == &datum)
                break;
            if (other->IsAttribute() && other->GetName() == key.name)
                ++key.occurrence;
        }
    }
    return key;
}

CElementPropertyView::Resolved CElementPropertyView::Resolve(const RowKey& key) const
{
    // Returns an empty Resolved whenever the key no longer matches the tree: the element shown or
    // the key's item is gone, an attribute's item is not the element shown, a text item's element
    // is no longer a child of it, or the name differs.
    CElementTreeItem* shown = Element();
    CElementTreeItem* item = m_keys.Find(key.item);
    if (!shown || !item)
        return {};
    if (key.attribute) {
        if (item != shown)
            return {};
        int occurrence = key.occurrence;
        // The attribute is found again by name and occurrence: with a, b, a and occurrence 1, the
        // first a takes occurrence from 1 to 0 without matching, and the second a matches at 0.
        for (const auto& datum : item->GetNode().GetDatums())
            if (datum->IsAttribute() && datum->GetName() == key.name && occurrence-- == 0)
                return {item, datum.get()};
        return {};
    }
    if (item->GetParent() != shown)
        return {};
    CDatum* text = item->GetNode().FindTextDatum();
    if (!text || text->GetName() != key.name)
        return {};
    return {item, text};
}

int CElementPropertyView::AddRow(const RowKey& key, const CDatum& datum)
{
    // Rows are appended at the end; a negative result from AddItem adds no key and is passed back
    // as -1.
    const int row = m_list->AddItem(m_list->GetItemCount(), 0, Q(datum.GetName()),
                                    key.attribute ? kImageAttribute : kImageText);
    if (row < 0)
        return -1;
    m_list->SetItemText(row, 1, Q(datum.GetDisplayText()));
    // The key is stored under the row's item data, not its index; handlers map item data back to a
    // row with RowOf, so row indexes are never kept across calls.
    m_rows[m_list->GetItemData(row)] = key;
    return row;
}

void CElementPropertyView::SetRowTexts(int row, const CDatum& datum)
{
    m_list->SetItemText(row, 0, Q(datum.GetName()));
    m_list->SetItemText(row, 1, Q(datum.GetDisplayText()));
}

const CElementPropertyView::RowKey* CElementPropertyView::RowKeyAt(int row) const
{
    if (row < 0)
        return nullptr;
    const auto found = m_rows.find(m_list->GetItemData(row));
    return found == m_rows.end() ? nullptr : &found->second;
}

int CElementPropertyView::RowOf(std::int64_t itemData) const
{
    // A linear scan, because a row's index can change as rows are sorted or removed.
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->GetItemData(row) == itemData)
            return row;
    return -1;
}

void CElementPropertyView::UpdateInformation()
{
    const CElementTreeItem* shown = Element();
    if (shown) {
        const CElementNode& node = shown->GetNode();
        m_contents->setText(Q(node.GetContentText()));
        m_repetition->setText(Q(node.GetTriggerText()));
        // The group's title depends on whether the element's own node HasText.
        m_group->setTitle(Text(node.HasText() ? elementpanetext::kAttributes
                                              : elementpanetext::kAttributesAndSubelements));
    } else {
        m_contents->clear();
        m_repetition->clear();
        m_group->setTitle(Text(elementpanetext::kAttributesAndSubelements));
    }
    UpdateButtons();
}

void CElementPropertyView::UpdateButtons()
{
    // The group holds the list and its buttons: disabling it greys them all.
    const bool editable = Element() && m_frame.IsEngineIdle();
    // Edit and Delete also need a selected row; no editing is offered while the engine is not
    // idle.
    const bool rowSelected = editable && m_list->GetSelectedItem() >= 0;
    m_change->setEnabled(editable);
    m_group->setEnabled(editable);
    m_add->setEnabled(editable);
    m_edit->setEnabled(rowSelected);
    m_delete->setEnabled(rowSelected);
}

void CElementPropertyView::SelectRow(int row)
{
    m_list->SelectItem(row);
    // Callers pass -1 when no row is left, and then nothing is scrolled.
    if (row >= 0)
        m_list->scrollToItem(m_list->topLevelItem(row));
    UpdateButtons();
}

// ---------------------------------------------------------------- changes

void CElementPropertyView::ElementsChanged()
{
    // The window updates every view; this pane keeps its rows as it has
    // just arranged them.
    m_changing = true;
    m_frame.OnElementsChanged();
    m_changing = false;
}

int CElementPropertyView::AddDatum(CElementTreeItem& element, const CDatum& datum)
{
    CElementTree& tree = m_frame.ElementTree();
    if (datum.IsAttribute()) {
        // The new row's key is made after adding, so its occurrence counts the attributes of that
        // name already on the node.
        const CDatum* added = element.GetNode().AddDatum(datum);
        tree.NotifyItemChanged(&element);
        return AddRow(KeyFor(element, *added, true), *added);
    }
    // A text subelement: a child element of the item's name that holds it.
    CElementNode node(datum.GetName());
    node.AddDatum(datum);
    CElementTreeItem* child = tree.InsertElement(node, &element);
    // A null child is reported with kTooDeep and the depth limit, and no row is added.
    if (!child) {
        ShowMessage(MB_OK | MB_ICONSTOP, elementpanetext::kTooDeep, kMaxElementDepth);
        return -1;
    }
    // The text item is read from the inserted child rather than from the local node.
    const CDatum* text = child->GetNode().FindTextDatum();
    return text ? AddRow(KeyFor(*child, *text, false), *text) : -1;
}

void CElementPropertyView::RemoveDatum(const RowKey& key, const Resolved& resolved)
{
    CElementTree& tree = m_frame.ElementTree();
    // An attribute is removed from the element's own node; a text subelement goes with its whole
    // child item.
    if (key.attribute) {
        resolved.item->GetNode().RemoveDatum(resolved.datum);
        tree.NotifyItemChanged(resolved.item);
    } else {
        tree.DeleteItem(resolved.item);
    }
}

void CElementPropertyView::RemoveRow(int row)
{
    // The key is erased first, while the row's item data can still be read.
    m_rows.erase(m_list->GetItemData(row));
    m_list->DeleteItem(row);
}

void CElementPropertyView::OnChange()
{
    CElementTreeCtrl* ctrl = m_frame.ElementTreeCtrl();
    if (!ctrl)
        return;
    // The element shown is the one changed: the window's command edits the
    // tree's selection, so the two are made one first.
    CElementTreeItem* shown = Element();
    if (!shown)
        return;
    if (ctrl->SelectedItem() != shown)
        ctrl->SelectItem(shown);
    // After selecting, the shown element is also named as the command item before the frame's edit
    // command is sent.
    ctrl->SetCommandItem(shown);
    m_frame.SendCommand(elementcmd::kEdit);
}

void CElementPropertyView::OnAdd()
{
    if (!Element() || !m_frame.IsEngineIdle())
        return;
    // A null datum tells the dialog that a new item is being defined on the element's node.
    CDatumDefinitionDlg dialog(this, nullptr, &Element()->GetNode(), GetLevelArray(), m_frame.Fields(),
                               DialogServices());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog ran its own event loop: the element is looked up again.
    CElementTreeItem* shown = Element();
    if (!shown || !m_frame.IsEngineIdle())
        return;
    const int row = AddDatum(*shown, dialog.m_datum);
    if (row < 0)
        return;
    // ElementsChanged comes after the row is added, so the new row survives the frame's update and
    // can then be selected.
    ElementsChanged();
    SelectRow(row);
}

void CElementPropertyView::OnEdit()
{
    const RowKey* key = RowKeyAt(m_list->GetSelectedItem());
    if (!key || !m_frame.IsEngineIdle())
        return;
    const Resolved before = Resolve(*key);
    if (!before.datum)
        return;
    // The item data, not the row index, is kept across the dialog, because the row may move while
    // the dialog runs.
    const std::int64_t itemData = m_list->GetItemData(m_list->GetSelectedItem());
    CDatumDefinitionDlg dialog(this, before.datum, &Element()->GetNode(), GetLevelArray(), m_frame.Fields(),
                               DialogServices());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Whatever happened while the dialog was up, the row is looked up again.
    const int row = RowOf(itemData);
    key = RowKeyAt(row);
    const Resolved now = key ? Resolve(*key) : Resolved{};
    // Nothing is changed when the dialog returns an item equal to the current one.
    if (!now.datum || !m_frame.IsEngineIdle() || dialog.m_datum == *now.datum)
        return;
    const CDatum& edited = dialog.m_datum;

    if (edited.IsAttribute() != key->attribute) {
        // Between attribute and text subelement: the old one goes and the
        // new one comes as Add makes it, last in the list.
        CElementTreeItem* shown = Element();
        RemoveDatum(*key, now);
        RemoveRow(row);
        // When the add fails (-1), the removal is still reported and the selection is cleared.
        const int added = shown ? AddDatum(*shown, edited) : -1;
        ElementsChanged();
        SelectRow(added);
        return;
    }

    // Taken before the assignment below overwrites the old name.
    const bool renamed = edited.GetName() != now.datum->GetName();
    *now.datum = edited;
    if (key->attribute) {
        m_frame.ElementTree().NotifyItemChanged(now.item);
    } else if (renamed) {
        // The text subelement is named like its text.
        m_frame.ElementTree().SetItemName(now.item, edited.GetName());
    }
    // The key is rebuilt because the name, and with it an attribute's occurrence, may have
    // changed; the row keeps its item data.
    m_rows[itemData] = KeyFor(*now.item, *now.datum, key->attribute);
    SetRowTexts(row, *now.datum);
    ElementsChanged();
    UpdateButtons();
}

void CElementPropertyView::OnDelete()
{
    const int row = m_list->GetSelectedItem();
    const RowKey* key = RowKeyAt(row);
    if (!key || !m_frame.IsEngineIdle())
        return;
    const Resolved before = Resolve(*key);
    if (!before.datum)
        return;
    const std::int64_t itemData = m_list->GetItemData(row);
    const unsigned question = key->attribute ? elementpanetext::kDeleteAttribute : elementpanetext::kDeleteElement;
    // Without the question text, the item is deleted without asking; with it, any answer but OK
    // cancels.
    if (HasResString(question) && ShowMessage(MB_OKCANCEL, question, before.datum->GetName().c_str()) != IDOK)
        return;
    // The message box ran its own event loop, so the row is found again by its item data and
    // resolved once more.
    const int at = RowOf(itemData);
    key = RowKeyAt(at);
    const Resolved now = key ? Resolve(*key) : Resolved{};
    if (!now.datum || !m_frame.IsEngineIdle())
        return;
    RemoveDatum(*key, now);
    ElementsChanged();
    RemoveRow(at);
    const int count = m_list->GetItemCount();
    // Selects the row that has moved into the same place, or else the last row: deleting index 4
    // of five rows leaves four and selects index 3, and deleting the only row selects none.
    SelectRow(count == 0 ? -1 : std::min(at, count - 1));
    // Refreshes the information labels and the buttons for the element as it is now.
    UpdateInformation();
}

void CElementPropertyView::OnHelp()
{
    const unsigned context = GetCurrentHelpContext();
    // A current help context takes precedence; zero falls back to the pane's own topic.
    ShowHelpTopic(context ? context : kHelpTopic);
}

} // namespace tarnwick
