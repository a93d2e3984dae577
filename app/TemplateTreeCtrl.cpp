/*
 * Shows the level array's templates as a tree under one root item, and changes that array when the
 * user drags, promotes, demotes, deletes or renames a template. Each item holds its level index as
 * item data, and siblings sort by the levels' sequence numbers, so each move renumbers sequences
 * and then resorts the parent. A change of parent sets the parent in the level array, copies the
 * item's branch under the new parent and deletes the old items, so item pointers do not survive
 * such a move. Label edits go through CheckTemplateLabel, and a refused name shows its message and
 * reopens the editor with the refused text. Keyboard, double-click and context-menu commands go to
 * the host, which also decides whether templates may change now.
 */
#include "app/TemplateTreeCtrl.h"

#include "app/CommandIds.h"
#include "app/Commands.h"
#include "app/TemplateLabel.h"
#include "app/TemplateTreeHost.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/TreeDrag.h"
#include "engine/LevelArray.h"
#include "resources/StringIds.h"
#include "resources/icons/ProgramIcons.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kRootText = 218;
constexpr unsigned kDemoteText = 240;
constexpr unsigned kDemoteToChildOfText = 241;
constexpr char kTemplateTreeMenu[] = "155";
constexpr char kTemplateTreeRootMenu[] = "158";

// Items without a valid level, such as the root, sort as 0.
int orderOf(const QTreeWidgetItem& item)
{
    const int level = CTemplateTreeCtrl::LevelOf(&item);
    return IsValidLevel(level) ? GetLevelArray()[level].GetSequence() : 0;
}

// Siblings sort by their templates' order numbers.
class CTemplateTreeItem final : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override { return orderOf(*this) < orderOf(other); }
};

// The in-place label editor: at most 31 characters; the tree decides whether
// the typed name is taken.
class CTemplateLabelDelegate final : public QStyledItemDelegate {
public:
    explicit CTemplateLabelDelegate(CTemplateTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("LabelEdit"));
        editor->setMaxLength(CTemplateTreeCtrl::kMaxLabelLength);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // A refused name held by the tree replaces the item's text, so the reopened editor shows
        // what the user typed; a null string means none is held.
        const QString rejected = m_tree->TakeRejectedLabel(index);
        line->setText(rejected.isNull() ? index.data(Qt::DisplayRole).toString() : rejected);
        line->selectAll();
    }
    // The model is not written here: EndLabelEdit renames the template and sets the item's text
    // only when the name passes.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_tree->EndLabelEdit(index, line->text());
    }

private:
    CTemplateTreeCtrl* m_tree;
};

QIcon itemIcon(bool root)
{
    const QString name = root ? QStringLiteral("view-list-tree") : QStringLiteral("text-x-generic");
    // The theme's icon is used when it has one, else the program's toolbar icon of the same name.
    return QIcon::fromTheme(name, ProgramIcon(QStringLiteral("toolbar"), name));
}

} // namespace

CTemplateTreeCtrl::CTemplateTreeCtrl(QWidget* parent) : CTreeCtrlEx(parent)
{
    setItemDelegate(new CTemplateLabelDelegate(this));
    // Expanding is the commands' (ExpandAll); a double click edits the template.
    setExpandsOnDoubleClick(false);
    TreeDragRules rules;
    // The root has no parent and cannot be dragged.
    rules.canDrag = [this](const QModelIndex& index) {
        const QTreeWidgetItem* item = itemFromIndex(index);
        return item && item->parent() && canChange();
    };
    rules.canDropAfter = [this](const QModelIndex& dragged, const QModelIndex& target) {
        const QTreeWidgetItem* from = itemFromIndex(dragged);
        const QTreeWidgetItem* onto = itemFromIndex(target);
        // Nothing lands beside the root or inside its own branch; no build may be reading the parents.
        return from && onto && onto->parent() && !IsInBranch(onto, from) && canChange();
    };
    rules.moveAfter = [this](const QModelIndex& dragged, const QModelIndex& target) {
        // The dragged item may have been replaced by a copy, so the returned item is the one
        // selected.
        QTreeWidgetItem* moved = MoveTemplate(itemFromIndex(dragged), itemFromIndex(target));
        ExpandAll(-1);
        setCurrentItem(moved);
        if (m_host)
            m_host->TemplatesChanged();
    };
    m_drag = new CTreeDrag(this, std::move(rules));
}

CTemplateTreeCtrl::~CTemplateTreeCtrl() = default;

bool CTemplateTreeCtrl::canChange() const { return m_host && m_host->CanChangeTemplates(); }

int CTemplateTreeCtrl::LevelOf(const QTreeWidgetItem* item)
{
    // A null item, or data outside 0 to kLevelCount - 1, reads as the root.
    if (!item)
        return kRootData;
    const qlonglong data = ItemData(item);
    return data >= 0 && data < kLevelCount ? static_cast<int>(data) : kRootData;
}

QTreeWidgetItem* CTemplateTreeCtrl::ItemOf(int level) const { return CTreeCtrlEx::FindItemByData(level); }

// ---------------------------------------------------------------- items

QTreeWidgetItem* CTemplateTreeCtrl::InsertTemplateItem(int level, QTreeWidgetItem* parent)
{
    // Only kRootData or a level index is accepted, and a given parent must belong to this tree.
    // The root's text comes from resources, and the root cannot be edited.
    if (level < kRootData || level >= kLevelCount || (parent && parent->treeWidget() != this))
        return nullptr;
    const bool root = level == kRootData;
    auto* item = new CTemplateTreeItem;
    item->setText(0, cp1252::toQString(root ? LoadResString(kRootText) : GetLevelArray()[level].GetName()));
    item->setIcon(0, itemIcon(root));
    item->setFlags(root ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                        : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    SetItemData(item, level);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

// Builds new items for the branch in its current child order and appends them to newParent. The
// original items stay, and the caller deletes them.
QTreeWidgetItem* CTemplateTreeCtrl::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent)
{
    if (!item || IsInBranch(newParent, item))
        return nullptr; // a branch never goes inside itself
    QTreeWidgetItem* copy = InsertTemplateItem(LevelOf(item), newParent);
    if (!copy)
        return nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        CopyBranch(item->child(i), copy);
    return copy;
}

// Puts item right after after among after's siblings, or first among its own siblings when after
// is null. It returns the item now shown, which is a new copy when the parent changed. For
// example, children X, Y, Z with M copied in last are numbered 1, 3, 5, 7, then M takes Y's 3 + 1
// = 4, giving X, Y, M, Z.
QTreeWidgetItem* CTemplateTreeCtrl::MoveTemplate(QTreeWidgetItem* item, QTreeWidgetItem* after)
{
    const int level = LevelOf(item);
    if (!item || !IsValidLevel(level) || after == item)
        return item;
    CLevelArray& levels = GetLevelArray();
    QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* afterParent = after ? after->parent() : nullptr;
    if (after && parent != afterParent) {
        // Templates stand under the root, never beside it, and a template
        // never goes under its own branch.
        if (!afterParent || IsInBranch(afterParent, item) || !levels[level].SetParent(LevelOf(afterParent)))
            return item;
        // Reset after each parent change in the level array.
        levels.ResetRelationCache();
        QTreeWidgetItem* copy = CopyBranch(item, afterParent);
        delete item;
        item = copy;
    }
    if (after) {
        // Odd numbers leave room for the moved template right behind after.
        for (int i = 0; i < afterParent->childCount(); ++i)
            if (const int sibling = LevelOf(afterParent->child(i)); IsValidLevel(sibling))
                levels[sibling].SetSequence(2 * i + 1);
        const int afterLevel = LevelOf(after);
        levels[level].SetSequence((IsValidLevel(afterLevel) ? levels[afterLevel].GetSequence() : 0) + 1);
        parent = afterParent;
    } else if (parent) {
        // Moving to the front: with children A, B, C and item B, A gets 2, C gets 4 and then B
        // gets 1, giving B, A, C.
        for (int i = 0; i < parent->childCount(); ++i)
            if (const int sibling = LevelOf(parent->child(i)); IsValidLevel(sibling))
                levels[sibling].SetSequence(i + 2);
        levels[level].SetSequence(1);
    }
    SortChildren(parent, false);
    return item;
}

// With after set to the parent, the template moves up among its grandparent's children, right
// after its former parent.
void CTemplateTreeCtrl::PromoteTemplate(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !item->parent()->parent())
        return; // a template directly under the root stays there
    QTreeWidgetItem* moved = MoveTemplate(item, item->parent());
    ExpandAll(-1);
    setCurrentItem(moved);
}

// sibling counts the parent's other children and skips item itself. With A, B, C and item B, 0
// means A and 1 means C, the same order as the context menu's demote entries. The branch becomes
// the target's last child.
void CTemplateTreeCtrl::DemoteTemplate(QTreeWidgetItem* item, int sibling)
{
    const int level = LevelOf(item);
    if (!item || !item->parent() || !IsValidLevel(level) || sibling < 0)
        return;
    QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* target = nullptr;
    for (int i = 0, n = 0; i < parent->childCount(); ++i) {
        if (parent->child(i) == item)
            continue;
        if (n++ == sibling) {
            target = parent->child(i);
            break;
        }
    }
    if (!target || !GetLevelArray()[level].SetParent(LevelOf(target)))
        return;
    GetLevelArray().ResetRelationCache();
    QTreeWidgetItem* copy = CopyBranch(item, target);
    delete item;
    ExpandAll(-1);
    setCurrentItem(copy);
}

// The root cannot be deleted. Each child is taken from index 0 because copying its branch to the
// parent and deleting it empties that slot. The host clears the template before its item goes.
void CTemplateTreeCtrl::DeleteTemplateItem(QTreeWidgetItem* item)
{
    const int level = LevelOf(item);
    if (!item || !item->parent() || !IsValidLevel(level))
        return;
    QTreeWidgetItem* parent = item->parent();
    CLevelArray& levels = GetLevelArray();
    // The children move up with their branches, keeping their order numbers.
    while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        if (const int childLevel = LevelOf(child); IsValidLevel(childLevel))
            levels[childLevel].SetParent(LevelOf(parent));
        CopyBranch(child, parent);
        delete child;
    }
    levels.ResetRelationCache();
    ExpandBranch(parent, 0, -1);
    setCurrentItem(parent);
    if (m_host)
        m_host->ClearTemplate(level);
    delete item;
}

// Counts the item's other siblings, including among top-level items, so an only child gives 0.
int CTemplateTreeCtrl::GetSiblingCount(const QTreeWidgetItem* item)
{
    if (!item)
        return 0;
    if (const QTreeWidgetItem* parent = item->parent())
        return parent->childCount() - 1;
    const QTreeWidget* tree = item->treeWidget();
    return tree ? tree->topLevelItemCount() - 1 : 0;
}

// out is cleared first and stays empty for a level without an item; children come in the order
// shown.
void CTemplateTreeCtrl::GetChildTemplates(int level, std::vector<int>& out) const
{
    out.clear();
    const QTreeWidgetItem* item = ItemOf(level);
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        out.push_back(LevelOf(item->child(i)));
}

// Sorting uses the templates' order numbers; items of another tree are left alone.
void CTemplateTreeCtrl::SortChildren(QTreeWidgetItem* item, bool recursive)
{
    if (!item || item->treeWidget() != this)
        return;
    item->sortChildren(0, Qt::AscendingOrder);
    if (recursive)
        for (int i = 0; i < item->childCount(); ++i)
            SortChildren(item->child(i), true);
}

// Stops at the first used level whose name matches in any case, even when that level has no item.
void CTemplateTreeCtrl::SelectTemplateByName(const std::string& name)
{
    const CLevelArray& levels = GetLevelArray();
    for (int level = 0; level < kLevelCount; ++level) {
        if (!levels[level].IsUsed() || !cp1252::equalsNoCase(levels[level].GetName(), name))
            continue;
        if (QTreeWidgetItem* item = ItemOf(level)) {
            setCurrentItem(item);
            scrollToItem(item);
            setFocus();
        }
        return;
    }
}

void CTemplateTreeCtrl::BeginRename(QTreeWidgetItem* item)
{
    if (item && item->treeWidget() == this && IsValidLevel(LevelOf(item)) && canChange())
        editItem(item);
}

// ---------------------------------------------------------------- label editing

bool CTemplateTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The root has no name to change, and names wait while a build reads the templates.
    if (!index.isValid() || !IsValidLevel(LevelOf(itemFromIndex(index))) || !canChange())
        return false;
    // Label editing started by the view, by BeginRename or by restartLabelEdit all passes this
    // gate.
    return CTreeCtrlEx::edit(index, trigger, event);
}

// A refused name goes back to the user through restartLabelEdit after this editor closes, and
// returning false keeps the item's old text. An accepted name goes to the host, and the item then
// shows the name the level array stored.
bool CTemplateTreeCtrl::EndLabelEdit(const QModelIndex& index, const QString& text)
{
    QTreeWidgetItem* item = itemFromIndex(index);
    const int level = LevelOf(item);
    if (!item || !IsValidLevel(level) || !canChange())
        return false;
    const TemplateLabelCheck check = CheckTemplateLabel(text, level, GetLevelArray());
    if (check.message != 0) {
        // The reopened editor ended with the text refused: the old name stays, quietly.
        if (m_rejected.WasRefused(index, text))
            return false;
        // The message and the new edit come once this editor has closed.
        QTimer::singleShot(0, this, [this, index = QPersistentModelIndex(index), text, message = check.message] {
            restartLabelEdit(index, text, message);
        });
        return false;
    }
    if (!m_host || !m_host->RenameTemplate(level, check.name))
        return false;
    item->setText(0, cp1252::toQString(GetLevelArray()[level].GetName()));
    return true;
}

// The refused text is kept before the editor opens because setEditorData takes it then. When the
// editor cannot open, the text is forgotten so it does not reach a later edit.
void CTemplateTreeCtrl::restartLabelEdit(QPersistentModelIndex index, QString text, unsigned message)
{
    if (message == ids::kOutsideCharacterSet)
        ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, text);
    else
        ShowMessage(MB_OK | MB_ICONSTOP, message);
    setFocus();
    if (!index.isValid())
        return;
    m_rejected.Keep(index, text);
    setCurrentIndex(index);
    if (!edit(index, AllEditTriggers, nullptr))
        m_rejected.Forget();
}

QString CTemplateTreeCtrl::TakeRejectedLabel(const QModelIndex& index)
{
    return m_rejected.Take(index);
}

// ---------------------------------------------------------------- keyboard and mouse

void CTemplateTreeCtrl::sendCommand(int id)
{
    if (m_host)
        m_host->SendCommand(id);
}

void CTemplateTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tree's own expanding on a double click does not happen: it edits the template.
    event->accept();
    // A double click during a drag does nothing.
    if (m_drag->IsDragging())
        return;
    if (currentItem())
        sendCommand(cmd::kEditTemplate);
}

void CTemplateTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Delete sends its command only outside label editing, so an open editor keeps the key. On the
    // root the key is swallowed without a command.
    if (event->key() == Qt::Key_Delete && !m_drag->IsDragging() && state() != EditingState) {
        event->accept();
        if (QTreeWidgetItem* item = currentItem(); item && IsValidLevel(LevelOf(item)))
            sendCommand(cmd::kDeleteTemplate);
        return;
    }
    CTreeCtrlEx::keyPressEvent(event);
}

void CTemplateTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint at = event->globalPos();
    // From the keyboard the menu opens at the middle of the current item; from the mouse it acts
    // on the item under the pointer, else on the current item.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = currentItem();
        if (item)
            at = viewport()->mapToGlobal(visualItemRect(item).center());
    } else {
        item = itemAt(event->pos());
        if (!item)
            item = currentItem();
    }
    if (!item)
        return;
    // The item the menu acts on is the selection the commands read.
    setCurrentItem(item);
    const std::unique_ptr<QMenu> menu = CreateContextMenu(item);
    menu->exec(at);
}

// The root's menu holds only New. For a template, one or no other sibling gives a single demote
// entry with kFirstDemoteCommand. More siblings give a submenu of at most kMaxDemoteEntries names,
// with ids kFirstDemoteCommand + n in DemoteTemplate's sibling order.
std::unique_ptr<QMenu> CTemplateTreeCtrl::CreateContextMenu(QTreeWidgetItem* item)
{
    auto menu = std::make_unique<QMenu>(this);
    const bool root = !IsValidLevel(LevelOf(item));
    if (m_host)
        m_host->UpdateCommands(); // the entries show the rules' answers for this selection
    menu->setObjectName(QString::fromLatin1(root ? kTemplateTreeRootMenu : kTemplateTreeMenu));
    const auto add = [this](QMenu* into, int id, const QString& text) {
        QAction* action = into->addAction(text);
        action->setObjectName(QString::number(id));
        action->setData(id);
        action->setEnabled(m_host && m_host->IsCommandEnabled(id));
        connect(action, &QAction::triggered, this, [this, id] { sendCommand(id); });
    };
    const auto commandText = [](int id) {
        const CommandInfo* info = FindCommand(id);
        return info ? QString::fromUtf8(info->text) : QString::number(id);
    };
    add(menu.get(), cmd::kNewTemplate, commandText(cmd::kNewTemplate));
    if (root)
        return menu;
    for (int id : {cmd::kEditTemplate, cmd::kDeleteTemplate, cmd::kRenameTemplate})
        add(menu.get(), id, commandText(id));
    menu->addSeparator();
    add(menu.get(), cmd::kPromoteTemplate, commandText(cmd::kPromoteTemplate));

    std::vector<QTreeWidgetItem*> siblings;
    if (QTreeWidgetItem* parent = item ? item->parent() : nullptr)
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i) != item)
                siblings.push_back(parent->child(i));
    if (siblings.size() <= 1) {
        add(menu.get(), kFirstDemoteCommand, cp1252::toQString(LoadResString(kDemoteText)));
    } else {
        QMenu* demote = menu->addMenu(cp1252::toQString(LoadResString(kDemoteToChildOfText)));
        demote->setObjectName(QString::number(kDemoteToChildOfText));
        const int shown = std::min(static_cast<int>(siblings.size()), kMaxDemoteEntries);
        for (int n = 0; n < shown; ++n)
            add(demote, kFirstDemoteCommand + n, siblings[static_cast<std::size_t>(n)]->text(0));
    }
    return menu;
}

// ---------------------------------------------------------------- ITemplateTree

QTreeWidgetItem* CTemplateTreeCtrl::itemOf(TreeItem item) const
{
    // A handle maps back only to an item of this tree; any other handle gives null.
    auto* tree = reinterpret_cast<QTreeWidgetItem*>(item);
    return tree && tree->treeWidget() == this ? tree : nullptr;
}

TreeItem CTemplateTreeCtrl::handleOf(QTreeWidgetItem* item) { return reinterpret_cast<TreeItem>(item); }

TreeItem CTemplateTreeCtrl::GetRootItem() const { return handleOf(RootItem()); }

TreeItem CTemplateTreeCtrl::GetParentItem(TreeItem item) const
{
    const QTreeWidgetItem* tree = itemOf(item);
    return tree ? handleOf(tree->parent()) : kNoTreeItem;
}

TreeItem CTemplateTreeCtrl::GetChildItem(TreeItem item) const
{
    const QTreeWidgetItem* tree = itemOf(item);
    return tree && tree->childCount() > 0 ? handleOf(tree->child(0)) : kNoTreeItem;
}

TreeItem CTemplateTreeCtrl::GetNextSiblingItem(TreeItem item) const
{
    QTreeWidgetItem* tree = itemOf(item);
    if (!tree)
        return kNoTreeItem;
    if (QTreeWidgetItem* parent = tree->parent()) {
        const int next = parent->indexOfChild(tree) + 1;
        return next < parent->childCount() ? handleOf(parent->child(next)) : kNoTreeItem;
    }
    // Top-level items step through the tree's top-level list.
    const int next = indexOfTopLevelItem(tree) + 1;
    return next < topLevelItemCount() ? handleOf(topLevelItem(next)) : kNoTreeItem;
}

// The root and handles of other trees give kRootData.
int CTemplateTreeCtrl::GetItemData(TreeItem item) const { return LevelOf(itemOf(item)); }

TreeItem CTemplateTreeCtrl::FindItemByData(TreeItem start, int level) const
{
    // A start handle not in this tree passes null to the base search.
    return handleOf(CTreeCtrlEx::FindItemByData(itemOf(start), level));
}

TreeItem CTemplateTreeCtrl::CopyBranch(TreeItem item, TreeItem newParent)
{
    QTreeWidgetItem* from = itemOf(item);
    QTreeWidgetItem* under = itemOf(newParent);
    // Unlike the item version, both handles must map to items of this tree.
    return from && under ? handleOf(CopyBranch(from, under)) : kNoTreeItem;
}

TreeItem CTemplateTreeCtrl::MoveTemplate(TreeItem item, TreeItem after)
{
    QTreeWidgetItem* moved = itemOf(item);
    if (!moved)
        return kNoTreeItem;
    // An after handle not in this tree reads as null, which moves the template to the front of its
    // siblings.
    return handleOf(MoveTemplate(moved, itemOf(after)));
}

// Deletes the item with its whole branch but leaves the level array unchanged, unlike
// DeleteTemplateItem.
void CTemplateTreeCtrl::DeleteItem(TreeItem item) { delete itemOf(item); }

} // namespace tarnwick
