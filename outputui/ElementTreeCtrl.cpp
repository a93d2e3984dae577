/*
 * Presents the engine's element tree in a QTreeView through a CElementTreeModel and turns user
 * actions into tree edits or frame commands. Structural edits (insert, copy, move, delete, paste)
 * go to CElementTree, and the model re-emits the tree's notices to the view. Renames, double
 * clicks, the Delete key and context menus go through the IOutputFrame set with SetFrame, which
 * also decides through IsEngineIdle whether anything may change. A rejected rename is held in
 * m_rejected, so the reopened editor starts with the refused text. Until SetTree gives a tree
 * there is no model, and the item helpers return null or invalid indexes.
 */
#include "outputui/ElementTreeCtrl.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "dialogbase/TreeDrag.h"
#include "outputui/ElementClipboard.h"
#include "outputui/ElementTreeModel.h"
#include "outputui/OutputFrame.h"
#include "resources/StringIds.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

namespace tarnwick {

namespace {

constexpr unsigned kNameRequired = 1217;
constexpr unsigned kNotAnElementName = 1410;
constexpr unsigned kTooDeep = 1470;
constexpr unsigned kEmptyTreeHint = 445;

constexpr char kElementMenu[] = "56";
constexpr char kRootMenu[] = "156";
constexpr char kEmptyMenu[] = "157";

// The in-place label editor; the control decides whether the typed name is taken.
class CElementLabelDelegate final : public QStyledItemDelegate {
public:
    // The delegate only builds and fills the line edit; every typed name goes through
    // CElementTreeCtrl::EndLabelEdit, so the model is never written by the delegate itself.
    explicit CElementLabelDelegate(CElementTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("LabelEdit"));
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // A null string means no refused name is held for this index, so the editor starts with
        // the element's current name.
        const QString rejected = m_tree->TakeRejectedLabel(index);
        line->setText(rejected.isNull() ? index.data(Qt::EditRole).toString() : rejected);
        line->selectAll();
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The return value is dropped: a refused name has already queued its message and a new
        // edit through EndLabelEdit.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_tree->EndLabelEdit(index, line->text());
    }

private:
    CElementTreeCtrl* m_tree;
};

// Strips only ASCII spaces at both ends, not tabs or other blanks: "  a b " becomes "a b", and "
// " becomes empty, which EndLabelEdit refuses as a missing name.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

CElementTreeCtrl::CElementTreeCtrl(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QString::number(kId));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // F2 or a click on the already selected item starts a rename; the overridden edit still
    // refuses while CanChange is false or a drag runs.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A double click edits the element; it does not expand or collapse it.
    setExpandsOnDoubleClick(false);
    setItemDelegate(new CElementLabelDelegate(this));
    // A collapsed branch takes the selection from the element it hides, as a
    // native tree does: the commands and the Properties pane act on what shows.
    connect(this, &QTreeView::collapsed, this, &CElementTreeCtrl::OnCollapsed);

    TreeDragRules rules;
    rules.canDrag = [this](const QModelIndex& index) {
        const CElementTreeItem* item = ItemFromIndex(index);
        // Dragging also waits for CanChange, so no branch moves while the engine is busy or no
        // frame is set.
        return item && item->GetParent() && CanChange(); // the root stays where it is
    };
    rules.canDropAfter = [this](const QModelIndex& dragged, const QModelIndex& target) {
        const CElementTreeItem* from = ItemFromIndex(dragged);
        const CElementTreeItem* onto = ItemFromIndex(target);
        if (!from || !onto || !onto->GetParent() || !CanChange())
            return false; // nothing lands beside the root, and nothing moves while a build reads the tree
        // Walks up from the drop target; reaching the dragged item means the target is that item
        // or lies inside its branch, where a move would detach the branch from the tree.
        for (const CElementTreeItem* above = onto; above; above = above->GetParent())
            if (above == from)
                return false;
        return true;
    };
    rules.moveAfter = [this](const QModelIndex& dragged, const QModelIndex& target) {
        CElementTreeItem* item = ItemFromIndex(dragged);
        CElementTreeItem* moved = MoveItemAfter(item, ItemFromIndex(target));
        // Every null result from MoveItemAfter is reported with the too-deep message.
        if (!moved) {
            reportTooDeep();
            return;
        }
        SelectItem(moved);
        if (m_frame)
            m_frame->OnElementsChanged();
    };
    // The drag helper is created as a child of this view (see the member's note), so Qt deletes it
    // with the view.
    m_drag = new CTreeDrag(this, std::move(rules));
}

CElementTreeCtrl::~CElementTreeCtrl()
{
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

void CElementTreeCtrl::SetTree(CElementTree* tree)
{
    if (tree == Tree())
        return;
    // The old model stays alive until the function returns, so setModel switches the view away
    // from it before it is destroyed.
    std::unique_ptr<CElementTreeModel> old = std::move(m_model);
    // With a null tree m_model stays empty after the move, and the view is left with no model.
    if (tree)
        m_model = std::make_unique<CElementTreeModel>(*tree);
    setModel(m_model.get());
    // setModel creates a new selection model, so these connections are made again for each tree
    // shown.
    if (QItemSelectionModel* selection = selectionModel()) {
        // A mouse press moves the current item before it selects it, keys
        // select it first: both signals are watched, and the selection is
        // told once per element it moves to.
        auto changed = [this] {
            const QPersistentModelIndex selected = IndexOf(SelectedItem());
            // Comparing against m_toldSelection keeps elementSelectionChanged from firing twice
            // when both signals report the same move.
            if (selected == m_toldSelection)
                return;
            m_toldSelection = selected;
            emit elementSelectionChanged();
        };
        connect(selection, &QItemSelectionModel::currentChanged, this, changed);
        connect(selection, &QItemSelectionModel::selectionChanged, this, changed);
    }
    // Clearing the remembered selection makes the first change on the new tree always notify
    // listeners.
    m_toldSelection = QPersistentModelIndex();
    viewport()->update();
}

CElementTree* CElementTreeCtrl::Tree() const { return m_model ? m_model->Tree() : nullptr; }

bool CElementTreeCtrl::CanChange() const { return m_frame && m_frame->IsEngineIdle() && Tree(); }

// ---------------------------------------------------------------- items

CElementTreeItem* CElementTreeCtrl::ItemFromIndex(const QModelIndex& index) const
{
    return m_model ? m_model->ItemFromIndex(index) : nullptr;
}

QModelIndex CElementTreeCtrl::IndexOf(const CElementTreeItem* item) const
{
    return m_model ? m_model->IndexOf(item) : QModelIndex();
}

CElementTreeItem* CElementTreeCtrl::RootItem() const { return Tree() ? Tree()->GetRootItem() : nullptr; }

CElementTreeItem* CElementTreeCtrl::SelectedItem() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return nullptr;
    const QModelIndex current = selection->currentIndex();
    // A current index that is not also selected counts as no selection, so commands do not act on
    // an item that only has focus.
    return selection->isSelected(current) ? ItemFromIndex(current) : nullptr;
}

void CElementTreeCtrl::SelectItem(const CElementTreeItem* item)
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    const QModelIndex index = IndexOf(item);
    // An item not in the tree, or null, maps to an invalid index and clears the selection rather
    // than leaving a stale one.
    if (!index.isValid()) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// m_commandItem is a persistent index, so removing its row invalidates it and this returns null.
CElementTreeItem* CElementTreeCtrl::CommandItem() const { return ItemFromIndex(m_commandItem); }

void CElementTreeCtrl::SetCommandItem(const CElementTreeItem* item) { m_commandItem = IndexOf(item); }

void CElementTreeCtrl::ExpandItem(const CElementTreeItem* item)
{
    const QModelIndex index = IndexOf(item);
    if (index.isValid())
        expand(index);
}

CElementTreeItem* CElementTreeCtrl::InsertElement(const CElementNode& source, CElementTreeItem* parent)
{
    return Tree() ? Tree()->InsertElement(source, parent) : nullptr;
}

CElementTreeItem* CElementTreeCtrl::CopySubtree(const CElementTreeItem* source, CElementTreeItem* parent)
{
    if (!Tree() || !source)
        return nullptr;
    // Copying a branch under itself or its own descendants is refused before the tree is asked,
    // because the copy would keep meeting its own new children.
    for (const CElementTreeItem* above = parent; above; above = above->GetParent())
        if (above == source)
            return nullptr; // a branch copied into itself would never end
    return tarnwick::CopySubtree(*Tree(), *source, parent);
}

CElementTreeItem* CElementTreeCtrl::MoveItemAfter(CElementTreeItem* item, CElementTreeItem* target)
{
    return Tree() ? Tree()->MoveItemAfter(item, target) : nullptr;
}

bool CElementTreeCtrl::DeleteItem(CElementTreeItem* item) { return Tree() && Tree()->DeleteItem(item); }

// ---------------------------------------------------------------- expanding

void CElementTreeCtrl::OnCollapsed(const QModelIndex& index)
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection || !index.isValid())
        return;
    const QModelIndex current = selection->currentIndex();
    bool hidden = false;
    // Walks every ancestor of the current index; only a current index inside the collapsed branch
    // is moved.
    for (QModelIndex above = current.parent(); above.isValid() && !hidden; above = above.parent())
        hidden = above == index;
    if (!hidden)
        return;
    const bool selected = selection->isSelected(current);
    // The collapsed item becomes current, and it is selected only if the hidden item was selected,
    // so a focus-only current index stays unselected.
    selection->setCurrentIndex(index, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
}

void CElementTreeCtrl::ExpandBranch(const CElementTreeItem* item, int maxDepth)
{
    // A maxDepth of 0 expands nothing; any negative value has no limit, because the depth test
    // below only applies when maxDepth is at least 0.
    if (!item || maxDepth == 0)
        return;
    // Iterative: a branch may nest as deep as a profile allows.
    std::vector<std::pair<const CElementTreeItem*, int>> pending{{item, 0}};
    while (!pending.empty()) {
        const auto [next, depth] = pending.back();
        pending.pop_back();
        // With maxDepth 1 only the starting item is expanded: its children are pushed at depth 1
        // and skipped here, so its grandchildren stay hidden.
        if (maxDepth >= 0 && depth >= maxDepth)
            continue;
        // Leaves are skipped so that only items with children are expanded.
        if (next->GetChildCount() == 0)
            continue;
        expand(IndexOf(next));
        for (const auto& child : next->GetChildren())
            pending.emplace_back(child.get(), depth + 1);
    }
}

void CElementTreeCtrl::ExpandAll(int maxDepth)
{
    // maxDepth counts levels of items left visible, while expandToDepth counts expanded levels
    // from 0, hence the minus one: ExpandAll(2) expands the top level and shows three levels of
    // items.
    if (maxDepth < 0)
        expandAll();
    else if (maxDepth > 0)
        expandToDepth(maxDepth - 1);
}

int CElementTreeCtrl::FitDepth(const CElementTree& tree, int maxItems)
{
    std::vector<long long> perDepth;
    std::vector<std::pair<const CElementTreeItem*, std::size_t>> pending;
    for (const auto& root : tree.GetRootItems())
        pending.emplace_back(root.get(), 0);
    // Counts items per depth across all top-level items with an explicit stack, so deep trees do
    // not recurse.
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        if (perDepth.size() <= depth)
            perDepth.resize(depth + 1, 0);
        ++perDepth[depth];
        for (const auto& child : item->GetChildren())
            pending.emplace_back(child.get(), depth + 1);
    }
    long long total = 0;
    int fit = -1;
    // Adds levels until the running count passes maxItems. With 1, 4, 30 and 40 items at depths 0
    // to 3 and maxItems 50, the totals are 1, 5, 35 and 75, so this returns 2 and ExpandAll(2)
    // shows 35 items.
    for (std::size_t depth = 0; depth < perDepth.size(); ++depth) {
        total += perDepth[depth];
        if (total > maxItems)
            return fit < 0 ? 0 : fit;
        fit = static_cast<int>(depth);
    }
    return -1; // the whole tree fits (or it is empty)
}

void CElementTreeCtrl::ExpandToFit()
{
    if (!Tree())
        return;
    ExpandAll(FitDepth(*Tree()));
}

bool CElementTreeCtrl::SelectPath(std::string_view path)
{
    if (!Tree())
        return false;
    CElementTreeItem* item = tarnwick::SelectPath(*Tree(), path);
    if (!item)
        return false;
    SelectItem(item);
    // Focus moves to the tree so the selected element is active after a link is followed.
    setFocus();
    return true;
}

// ---------------------------------------------------------------- label editing

bool CElementTreeCtrl::BeginRename(const CElementTreeItem* item)
{
    const QModelIndex index = IndexOf(item);
    if (!index.isValid() || !CanChange())
        return false;
    setFocus();
    setCurrentIndex(index);
    // AllEditTriggers lets the edit start whatever the view's own edit triggers are.
    return edit(index, AllEditTriggers, nullptr);
}

bool CElementTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Names wait while a build reads the tree; a drag keeps the keyboard.
    if (!index.isValid() || !ItemFromIndex(index) || !CanChange() || m_drag->IsDragging())
        return false;
    return QTreeView::edit(index, trigger, event);
}

bool CElementTreeCtrl::EndLabelEdit(const QModelIndex& index, const QString& text)
{
    CElementTreeItem* item = ItemFromIndex(index);
    if (!item || !CanChange())
        return false;
    // Checks run in order: an empty name, then a character with no Windows-1252 byte, then an
    // invalid XML name; the first failure picks the message.
    const QString trimmed = trimBlanks(text);
    unsigned message = 0;
    unsigned style = MB_OK;
    std::optional<std::string> name;
    if (trimmed.isEmpty()) {
        message = kNameRequired;
        style = MB_OK | MB_ICONSTOP;
    } else {
        // A character without a Windows-1252 byte makes no XML name the program can write.
        name = cp1252::fromQStringExact(trimmed);
        if (!name) {
            message = ids::kOutsideCharacterSet;
            style = MB_OK | MB_ICONSTOP;
        } else if (!IsValidQName(*name)) {
            // This refusal keeps the plain MB_OK style, without the stop icon the other two use.
            message = kNotAnElementName;
        }
    }
    if (message != 0) {
        // The reopened editor ended with the text refused: the old name stays, quietly.
        if (m_rejected.WasRefused(index, trimmed))
            return false;
        // The message and the new edit come once this editor has closed.
        QTimer::singleShot(0, this, [this, index = QPersistentModelIndex(index), trimmed, message, style] {
            restartLabelEdit(index, trimmed, message, style);
        });
        return false;
    }
    // CanChange above has confirmed m_frame is set; the frame does the rename and reports whether
    // it was taken.
    return m_frame->RenameElement(*item, *name);
}

void CElementTreeCtrl::restartLabelEdit(QPersistentModelIndex index, QString text, unsigned message, unsigned style)
{
    // The character-set refusal has its own display; every other message is shown quoting the
    // refused text.
    if (message == ids::kOutsideCharacterSet)
        ShowOutsideCharacterSet(style, text);
    else
        ShowMessageQuoting(style, message, text);
    setFocus();
    // The element may have been deleted while the message was open; then there is nothing to
    // reopen.
    if (!index.isValid())
        return;
    // The refused text is kept before the edit starts, so setEditorData picks it up through
    // TakeRejectedLabel.
    m_rejected.Keep(index, text);
    setCurrentIndex(index);
    // If the editor cannot open, for example because the engine became busy, the kept text is
    // dropped so it cannot show up in a later edit.
    if (!edit(index, AllEditTriggers, nullptr))
        m_rejected.Forget();
}

QString CElementTreeCtrl::TakeRejectedLabel(const QModelIndex& index)
{
    return m_rejected.Take(index);
}

// ---------------------------------------------------------------- drag and drop

bool CElementTreeCtrl::IsDragging() const { return m_drag->IsDragging(); }

void CElementTreeCtrl::CancelDrag() { m_drag->Cancel(); }

void CElementTreeCtrl::reportTooDeep() const
{
    ShowMessage(MB_OK | MB_ICONSTOP, kTooDeep, kMaxElementDepth);
}

// ---------------------------------------------------------------- clipboard

bool CElementTreeCtrl::CanCopy() const { return SelectedItem() != nullptr; }

bool CElementTreeCtrl::CanCut() const { return SelectedItem() != nullptr; }

bool CElementTreeCtrl::CanPaste() const
{
    if (!Tree() || !ClipboardHasData(kElementMimeType))
        return false;
    const CElementTreeItem* selected = SelectedItem();
    // With a selection, pasting goes under it and needs an element without text content; without
    // one, pasting is allowed only into an empty tree, where it lands at top level.
    return selected ? !selected->GetNode().HasText() : Tree()->IsEmpty();
}

bool CElementTreeCtrl::CopyToClipboard()
{
    const CElementTreeItem* selected = SelectedItem();
    return selected && CopyDataToClipboard(MakeElementMimeData(*selected));
}

bool CElementTreeCtrl::CutToClipboard()
{
    CElementTreeItem* selected = SelectedItem();
    // The element is deleted only after the copy to the clipboard succeeded; a failed copy leaves
    // the tree as it was.
    return selected && CopyToClipboard() && DeleteItem(selected);
}

bool CElementTreeCtrl::PasteFromClipboard()
{
    CElementTree* tree = Tree();
    if (!tree)
        return false;
    // A null target pastes the branch at top level.
    CElementTreeItem* target = SelectedItem();
    QByteArray bytes;
    if (!CopyDataFromClipboard(kElementMimeType, bytes))
        return false;
    // Read apart first: a damaged, oversized or too deep fragment inserts
    // nothing, and the user is told which it is.
    CElementTree fresh;
    std::string why;
    const ElementFragmentResult read = ReadElementFragment(bytes, fresh, &why);
    if (read != ElementFragmentResult::Ok) {
        ShowElementFragmentRefusal(read, why);
        return false;
    }
    const CElementTreeItem& branch = *fresh.GetRootItem();
    // The depth check for the whole branch runs before copying, so a paste that would be too deep
    // adds no part of it.
    if (!tree->CanHoldSubtree(target, CElementTree::GetSubtreeHeight(branch))) {
        reportTooDeep();
        return false;
    }
    if (!tarnwick::CopySubtree(*tree, branch, target))
        return false;
    // The target is expanded so the pasted branch shows; a null target maps to an invalid index
    // and nothing is expanded.
    ExpandItem(target);
    return true;
}

void CElementTreeCtrl::AttachAuditList(CAuditList* list)
{
    if (Tree())
        Tree()->AttachAuditList(list);
}

// ---------------------------------------------------------------- keyboard, mouse, menus

void CElementTreeCtrl::sendCommand(int id)
{
    if (m_frame)
        m_frame->SendCommand(id);
}

void CElementTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The event is not passed to QTreeView, so a double click neither expands the item nor starts
    // a rename; it sends the Edit command instead.
    event->accept();
    if (m_drag->IsDragging())
        return;
    const CElementTreeItem* item = SelectedItem();
    SetCommandItem(item);
    if (item)
        sendCommand(elementcmd::kEdit);
}

void CElementTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Delete counts, and not during a drag or while a label is being edited; every
    // other key goes to QTreeView.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !m_drag->IsDragging() &&
        state() != EditingState) {
        event->accept();
        const CElementTreeItem* item = SelectedItem();
        SetCommandItem(item);
        if (item)
            sendCommand(elementcmd::kDelete);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CElementTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    CElementTreeItem* item = nullptr;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = SelectedItem();
        // A keyboard-opened menu appears at the centre of the selected item's row rather than at
        // the mouse position.
        if (item)
            at = viewport()->mapToGlobal(visualRect(IndexOf(item)).center());
    } else {
        item = ItemFromIndex(indexAt(viewport()->mapFromGlobal(event->globalPos())));
        if (item)
            SelectItem(item); // the item under the click is the one the commands act on
        else
            item = SelectedItem();
    }
    SetCommandItem(item);
    const std::unique_ptr<QMenu> menu = CreateContextMenu(item);
    menu->exec(at);
}

std::unique_ptr<QMenu> CElementTreeCtrl::CreateContextMenu(const CElementTreeItem* item)
{
    auto menu = std::make_unique<QMenu>(this);
    // The frame refreshes its command states first, so the shared actions below are enabled
    // according to the current selection.
    if (m_frame)
        m_frame->UpdateCommands(); // the entries show the rules' answers for this selection
    const CElementTreeItem* root = RootItem();
    std::vector<int> ids;
    if (!item || !root) {
        menu->setObjectName(QString::fromLatin1(kEmptyMenu));
        ids = {elementcmd::kNew, elementcmd::kImport};
    } else if (item == root) {
        menu->setObjectName(QString::fromLatin1(kRootMenu));
        ids = {elementcmd::kNew,        elementcmd::kEdit,       elementcmd::kDelete,
               elementcmd::kRename,     0,                       elementcmd::kInsertRoot,
               elementcmd::kRemoveRoot, 0,                       elementcmd::kSearchXmlNames,
               elementcmd::kImport};
    } else {
        menu->setObjectName(QString::fromLatin1(kElementMenu));
        ids = {elementcmd::kNew,    elementcmd::kEdit,    elementcmd::kDelete, elementcmd::kRename,
               0,                   elementcmd::kClone,   elementcmd::kPromote, elementcmd::kDemote,
               0,                   elementcmd::kSearchXmlNames, elementcmd::kImport};
    }
    // A zero in the list stands for a separator; ids the frame has no action for are left out.
    for (int id : ids) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        // The window's own action: its text, and its rule's answer as enabled state.
        if (QAction* action = m_frame ? m_frame->CommandAction(id) : nullptr)
            menu->addAction(action);
    }
    return menu;
}

void CElementTreeCtrl::paintEvent(QPaintEvent* event)
{
    // No tree or an empty tree both show the hint instead of the normal tree painting.
    if (Tree() && !Tree()->IsEmpty()) {
        QTreeView::paintEvent(event);
        return;
    }
    // An empty tree says how to start one.
    QPainter painter(viewport());
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.setPen(palette().color(QPalette::Text));
    // The hint is drawn 4 pixels inside the viewport and wraps to its width.
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     EmptyTreeHint());
}

QString CElementTreeCtrl::EmptyTreeHint() { return cp1252::toQString(LoadResString(kEmptyTreeHint)); }

} // namespace tarnwick
