#pragma once
// The output element tree as the engine keeps it: items in order, each owning
// its element node and its child items. The element tree control shows this
// model; schema readers, the profile and the build engine work on it directly.

#include "schema/AuditItem.h"
#include "schema/ElementNode.h"
#include "schema/ElementTreeListener.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Levels of nesting a tree may hold, the root's included: as deep as a
// profile is read back.
inline constexpr int kMaxElementDepth = 256;

class CElementTree;

// One item: stands for a tree-control item and owns the node shown by it.
class CElementTreeItem {
public:
    using Children = std::vector<std::unique_ptr<CElementTreeItem>>;

    CElementTreeItem(const CElementTreeItem&) = delete;
    CElementTreeItem& operator=(const CElementTreeItem&) = delete;

    CElementNode& GetNode() { return m_node; }
    const CElementNode& GetNode() const { return m_node; }
    CElementTreeItem* GetParent() const { return m_parent; }
    const Children& GetChildren() const { return m_children; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CElementTreeItem* GetChild(int index) const;
    // The item's position among its parent's children (the top level's
    // items without a parent).
    int GetRow() const { return m_row; }
    // 2 for an element with text, 0 for one without.
    int GetImage() const { return m_node.HasText() ? 2 : 0; }
    // Distance from the top level (0 for a root item).
    int GetDepth() const;

private:
    friend class CElementTree;
    CElementTreeItem(CElementNode node, CElementTreeItem* parent, const CElementTree* tree);

    CElementNode m_node;
    CElementTreeItem* m_parent = nullptr;
    const CElementTree* m_tree = nullptr;
    Children m_children;
    int m_row = 0;
};

class CElementTree {
public:
    CElementTree() = default;
    CElementTree(const CElementTree&) = delete;
    CElementTree& operator=(const CElementTree&) = delete;
    ~CElementTree();

    // Top-level items in order; the profile stores the first only.
    const CElementTreeItem::Children& GetRootItems() const { return m_roots; }
    CElementTreeItem* GetRootItem() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    bool IsEmpty() const { return m_roots.empty(); }
    void Clear();

    // Inserts a copy of the node as the parent's last child (a top-level item
    // without a parent) and points the copy at its new item. Null, inserting
    // nothing, when the parent is not an item of this tree or the item would
    // stand kMaxElementDepth levels or more below the top.
    CElementTreeItem* InsertElement(const CElementNode& node, CElementTreeItem* parent);
    CElementTreeItem* InsertElement(CElementNode&& node, CElementTreeItem* parent);
    // Deletes the item with its descendants and their nodes; false when the
    // item is not in this tree.
    bool DeleteItem(CElementTreeItem* item);
    // Deletes every child of the item with their branches.
    void DeleteChildren(CElementTreeItem* item);
    // Places the item with its branch directly after target among target's
    // siblings: target's parent's children are numbered 0, 2, 4... in their
    // order (a newcomer from another parent comes last) and the item takes
    // target's number plus 1, then they stand by their numbers. Returns the
    // item; null, moving nothing, when either is not in this tree, target is
    // the item or lies in its branch, or the branch would nest too deep there.
    CElementTreeItem* MoveItemAfter(CElementTreeItem* item, CElementTreeItem* target);
    // Renames the item's element (CElementNode::SetName) and tells the listeners.
    bool SetItemName(CElementTreeItem* item, std::string_view name);
    // The item's node becomes a copy of node (its own tree item kept).
    bool AssignNode(CElementTreeItem* item, const CElementNode& node);
    // Tells the listeners that the item's node was changed in place.
    void NotifyItemChanged(const CElementTreeItem* item);
    // True for a live item of this tree.
    bool Contains(const CElementTreeItem* item) const;
    // Levels of the item's subtree (1 for an item without children).
    static int GetSubtreeHeight(const CElementTreeItem& item);
    // True when a subtree of that height fits under parent (top level when null).
    bool CanHoldSubtree(const CElementTreeItem* parent, int height) const;

    // The element names from the root down to the item, joined by "/"; empty
    // for no item.
    static std::string GetItemPath(const CElementTreeItem* item);
    // True when the item or one of its ancestors holds a node of exactly that name.
    static bool HasAncestorNamed(const CElementTreeItem* item, std::string_view name);
    // The item at a slash-separated path of element names from a top-level
    // item (first match at each step); null when there is none.
    CElementTreeItem* FindPath(std::string_view path) const;

    // Every item depth first, parents before their children, in display order.
    // The visit must not insert or delete items.
    void ForEachItem(const std::function<void(CElementTreeItem&)>& visit) const;

    // Notes of a schema build: while a list is attached, AddAuditItem appends
    // to it; without one it does nothing. The tree does not own the list.
    void AttachAuditList(CAuditList* list) { m_auditList = list; }
    CAuditList* GetAuditList() const { return m_auditList; }
    void AddAuditItem(const CElementTreeItem* item, int category, std::string_view text);

    // ---- Change notices ----
    // The listener hears of every change from now on; the tree does not own it.
    void AddListener(IElementTreeListener* listener);
    void RemoveListener(IElementTreeListener* listener);

    // While one lives (they nest), the tree's listeners hear of no single
    // items: they are told the tree is about to reset when the outermost
    // starts and that it was reset when it ends. For a clear, a profile load
    // or a schema build, which change many items at once.
    class BulkChange {
    public:
        explicit BulkChange(CElementTree& tree);
        ~BulkChange();
        BulkChange(const BulkChange&) = delete;
        BulkChange& operator=(const BulkChange&) = delete;

    private:
        CElementTree& m_tree;
    };

private:
    CElementTreeItem* Insert(CElementNode node, CElementTreeItem* parent);
    static void Release(CElementTreeItem::Children& items);
    CElementTreeItem::Children& SiblingsOf(const CElementTreeItem* parent);
    static void Renumber(CElementTreeItem::Children& items, std::size_t from);
    template <typename Notice>
    void Tell(Notice notice);

    CElementTreeItem::Children m_roots;
    CAuditList* m_auditList = nullptr;
    std::vector<IElementTreeListener*> m_listeners;
    int m_bulkDepth = 0;
};

// A deep copy of the item's subtree as the last child of parent (top level
// when null); null, copying nothing, when the copy would not fit there.
CElementTreeItem* CopySubtree(CElementTree& target, const CElementTreeItem& item, CElementTreeItem* parent);

// Renames a field in every datum and key list of the tree; only when both
// names are non-empty and differ (exact comparison).
void RenameFieldInElementTree(CElementTree& tree, std::string_view oldName, std::string_view newName);
// Moves every datum and trigger of template oldLevel to newLevel (negative:
// the template was deleted).
void RenumberTemplateInElementTree(CElementTree& tree, int oldLevel, int newLevel);

} // namespace tarnwick
