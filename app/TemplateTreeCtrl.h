#pragma once
// The template tree of input mode: "(Root)" and under it the templates
// without a parent, each template's children under it, siblings in the order
// of their order numbers. It is a view of the template records: every edit of
// the tree (moving by dragging, promoting, demoting, deleting, renaming in
// place) writes the parent and the order number back into the records. Other
// parts of the program reach it as an ITemplateTree.

#include "app/TreeCtrlEx.h"
#include "dialogbase/RejectedLabel.h"
#include "engine/TemplateTree.h"

#include <QPersistentModelIndex>

#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tarnwick {

class CLevelArray;
class CTreeDrag;
class ITemplateTreeHost;

class CTemplateTreeCtrl : public CTreeCtrlEx, public ITemplateTree {
    Q_OBJECT
public:
    static constexpr int kRootData = -1;
    static constexpr int kMaxLabelLength = 31;
    static constexpr int kFirstDemoteCommand = 32864;
    static constexpr int kMaxDemoteEntries = 16;

    explicit CTemplateTreeCtrl(QWidget* parent = nullptr);
    ~CTemplateTreeCtrl() override;

    // The window the tree works in (null: nothing may change, no commands go out).
    void SetHost(ITemplateTreeHost* host) { m_host = host; }

    // ---- Items ----
    // A new last item under parent (top level without one) for template level
    // (-1: the root), with its name and image; null when level is out of range.
    QTreeWidgetItem* InsertTemplateItem(int level, QTreeWidgetItem* parent);
    QTreeWidgetItem* RootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    static int LevelOf(const QTreeWidgetItem* item);
    // The item of template level, searched from the root; null when none.
    QTreeWidgetItem* ItemOf(int level) const;

    // ---- Operations ----
    // The double click, the Delete key and the context menu act on the
    // selected item (the context menu selects its item first), and so do the
    // main window's commands.
    QTreeWidgetItem* CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent);
    QTreeWidgetItem* MoveTemplate(QTreeWidgetItem* item, QTreeWidgetItem* after);
    void PromoteTemplate(QTreeWidgetItem* item);
    void DemoteTemplate(QTreeWidgetItem* item, int sibling);
    void DeleteTemplateItem(QTreeWidgetItem* item);
    // The other children of the item's parent; 0 for null.
    static int GetSiblingCount(const QTreeWidgetItem* item);
    // The templates of the children of level's item, in tree order.
    void GetChildTemplates(int level, std::vector<int>& out) const;
    // Children by their templates' order numbers (the root counts as 0).
    void SortChildren(QTreeWidgetItem* item, bool recursive);
    // The first defined template of that name in any case: selected, shown, focused.
    void SelectTemplateByName(const std::string& name);
    // Starts editing the item's label (nothing for the root or while templates may not change).
    void BeginRename(QTreeWidgetItem* item);

    // The context menu of an item: 158 for the root, 155 for a template with
    // its Demote entry or submenu. Its entries send the main window's commands.
    std::unique_ptr<QMenu> CreateContextMenu(QTreeWidgetItem* item);

    CTreeDrag& Drag() const { return *m_drag; }

    // ---- ITemplateTree ----
    using CTreeCtrlEx::FindItemByData;
    TreeItem GetRootItem() const override;
    TreeItem GetParentItem(TreeItem item) const override;
    TreeItem GetChildItem(TreeItem item) const override;
    TreeItem GetNextSiblingItem(TreeItem item) const override;
    int GetItemData(TreeItem item) const override;
    TreeItem FindItemByData(TreeItem start, int level) const override;
    TreeItem CopyBranch(TreeItem item, TreeItem newParent) override;
    TreeItem MoveTemplate(TreeItem item, TreeItem after) override;
    void DeleteItem(TreeItem item) override;

    // Called by the label editor when the user ends an edit with text: true
    // when the name was stored; otherwise the editing starts again later with
    // the rejected text, after the message.
    bool EndLabelEdit(const QModelIndex& index, const QString& text);
    // The text the next label editor starts with (a rejected name), once.
    QString TakeRejectedLabel(const QModelIndex& index);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool canChange() const;
    QTreeWidgetItem* itemOf(TreeItem item) const;
    static TreeItem handleOf(QTreeWidgetItem* item);
    void sendCommand(int id);
    void restartLabelEdit(QPersistentModelIndex index, QString text, unsigned message);

    ITemplateTreeHost* m_host = nullptr;
    CTreeDrag* m_drag = nullptr; // a child of this tree
    CRejectedLabel m_rejected;
};

} // namespace tarnwick
