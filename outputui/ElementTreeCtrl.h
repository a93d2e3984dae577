#pragma once
// The output element tree of output mode, in the tree bar: a view of the
// application's engine tree (CElementTree), which owns every item and node.
// Items show the element's name with image 0, or 2 for an element with text
// content. The user renames elements in place (checked as XML names), moves
// branches by dragging them behind another element, opens the context menus
// of the element commands, edits with a double click and deletes with the
// Delete key; the main window's element commands work on its selection.
// Nothing here changes the tree while the build engine is not idle.

#include "dialogbase/RejectedLabel.h"
#include "schema/AuditItem.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <memory>
#include <string>
#include <string_view>

class QMenu;

namespace tarnwick {

class CElementNode;
class CElementTree;
class CElementTreeItem;
class CElementTreeModel;
class CTreeDrag;
class IOutputFrame;

class CElementTreeCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kId = 175;
    // ExpandToFit shows at most this many items.
    static constexpr int kMaxFitItems = 50;

    explicit CElementTreeCtrl(QWidget* parent = nullptr);
    ~CElementTreeCtrl() override;

    // The tree the control shows (none: an empty control); the tree outlives
    // the control or tells it when it goes.
    void SetTree(CElementTree* tree);
    CElementTree* Tree() const;
    CElementTreeModel* Model() const { return m_model.get(); }
    // The window the control works in (null: nothing may change, no commands go out).
    void SetFrame(IOutputFrame* frame) { m_frame = frame; }
    IOutputFrame* Frame() const { return m_frame; }

    // ---- Items ----
    CElementTreeItem* ItemFromIndex(const QModelIndex& index) const;
    QModelIndex IndexOf(const CElementTreeItem* item) const;
    // The first top-level item; null for an empty tree.
    CElementTreeItem* RootItem() const;
    CElementTreeItem* SelectedItem() const;
    // Selects the item (none: no selection) and scrolls it into view.
    void SelectItem(const CElementTreeItem* item);
    // The item the last double click, Delete key or context menu acted on;
    // null when none, or when that item has been deleted since.
    CElementTreeItem* CommandItem() const;
    void SetCommandItem(const CElementTreeItem* item);
    void ExpandItem(const CElementTreeItem* item);

    // ---- Operations ----
    // A copy of source last under parent (top level when null); null when the
    // tree refuses it (too deep).
    CElementTreeItem* InsertElement(const CElementNode& source, CElementTreeItem* parent);
    // A copy of the source branch last under parent; the source stays. Null,
    // copying nothing, when the whole branch does not fit there.
    CElementTreeItem* CopySubtree(const CElementTreeItem* source, CElementTreeItem* parent);
    // The element with its branch directly after target; null when refused
    // (see CElementTree::MoveItemAfter).
    CElementTreeItem* MoveItemAfter(CElementTreeItem* item, CElementTreeItem* target);
    bool DeleteItem(CElementTreeItem* item);

    // Expands the item's branch down to maxDepth levels below it (-1: all).
    void ExpandBranch(const CElementTreeItem* item, int maxDepth);
    // Items at depths below maxDepth expanded (-1: all, 0: none).
    void ExpandAll(int maxDepth);
    // As deep as can be while at most kMaxFitItems items show.
    void ExpandToFit();
    // The depth ExpandToFit expands to (-1: all) for a tree.
    static int FitDepth(const CElementTree& tree, int maxItems = kMaxFitItems);

    // Selects the element a page's link names: a slash-separated path whose
    // names may carry the "(2)" numbering of repeated siblings; a marked
    // path's trailing blanks are dropped. False when it names nothing.
    bool SelectPath(std::string_view path);

    // Starts editing the item's label (false while the tree may not change).
    bool BeginRename(const CElementTreeItem* item);
    // The label editor's end with text: true when the name was taken;
    // otherwise the message shows and editing starts again with the text.
    bool EndLabelEdit(const QModelIndex& index, const QString& text);
    // The text the next label editor starts with (a rejected name), once.
    QString TakeRejectedLabel(const QModelIndex& index);

    // ---- Drag and drop ----
    CTreeDrag& Drag() const { return *m_drag; }
    bool IsDragging() const;
    void CancelDrag();

    // ---- Clipboard ----
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool CopyToClipboard();
    bool CutToClipboard();
    bool PasteFromClipboard();

    // ---- Schema builds ----
    // While a schema load builds the tree, its notes go to the list.
    void AttachAuditList(CAuditList* list);

    // The context menu for the item (none: the empty tree's): 157 for no item
    // or an empty tree, 156 for the root, 56 for any other element.
    std::unique_ptr<QMenu> CreateContextMenu(const CElementTreeItem* item);

    // What an empty tree shows (string 445).
    static QString EmptyTreeHint();

    // True when the tree may change now: a frame is installed and the build
    // engine is idle.
    bool CanChange() const;

signals:
    // The selection moved to another element (or to none).
    void elementSelectionChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sendCommand(int id);
    // The current element is under the collapsed one: the collapsed one takes its place.
    void OnCollapsed(const QModelIndex& index);
    void restartLabelEdit(QPersistentModelIndex index, QString text, unsigned message, unsigned style);
    void reportTooDeep() const;

    std::unique_ptr<CElementTreeModel> m_model;
    IOutputFrame* m_frame = nullptr;
    CTreeDrag* m_drag = nullptr; // a child of this view
    QPersistentModelIndex m_commandItem;
    QPersistentModelIndex m_toldSelection; // the selection elementSelectionChanged last told
    CRejectedLabel m_rejected;
};

} // namespace tarnwick
