/*
 * Keeps an ordered tree of items, each owning its node and its child items through unique_ptr, and
 * reports every structural change to the listeners it holds. Insertion, deletion and moves all go
 * through the tree, so each item's m_row stays equal to its index among its siblings and each item
 * records the tree that made it, which Contains checks before any edit. Notices go out as
 * before/after pairs through Tell; while a BulkChange lives they are replaced by a single reset
 * pair. Teardown and whole-tree walks use explicit stacks, and every insertion or move to another
 * parent is first checked against kMaxElementDepth.
 */
#include "schema/ElementTree.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

CElementTree::~CElementTree()
{
    // Clear runs inside a BulkChange, so listeners get a reset pair before they hear
    // TreeDestroyed.
    Clear();
    // A listener may stop listening from its notice: it is taken off first.
    const std::vector<IElementTreeListener*> listeners = std::move(m_listeners);
    // A moved-from vector is valid but not guaranteed empty, so it is cleared; any RemoveListener
    // call made during TreeDestroyed then finds nothing to erase in m_listeners.
    m_listeners.clear();
    for (IElementTreeListener* listener : listeners)
        listener->TreeDestroyed(*this);
}

void CElementTree::AddListener(IElementTreeListener* listener)
{
    // A null listener is ignored, and a listener already present is not added again, so each one
    // hears every notice once.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CElementTree::RemoveListener(IElementTreeListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Item notices; a bulk change tells its listeners of the whole instead.
template <typename Notice>
void CElementTree::Tell(Notice notice)
{
    // While any BulkChange is alive, item notices are dropped, because listeners get
    // TreeAboutToReset and TreeReset instead.
    if (m_bulkDepth > 0)
        return;
    // The loop indexes the vector and re-reads its size each round, so a listener added during a
    // notice is reached without holding an iterator across a reallocation.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        notice(*m_listeners[i]);
}

CElementTree::BulkChange::BulkChange(CElementTree& tree) : m_tree(tree)
{
    // Only the outermost BulkChange speaks. For two nested ones, depth goes 0 to 1
    // (TreeAboutToReset is sent), then 1 to 2 (silent); on the way out, 2 to 1 is silent and 1 to
    // 0 sends TreeReset.
    if (m_tree.m_bulkDepth++ == 0)
        for (std::size_t i = 0; i < m_tree.m_listeners.size(); ++i)
            m_tree.m_listeners[i]->TreeAboutToReset();
}

CElementTree::BulkChange::~BulkChange()
{
    if (--m_tree.m_bulkDepth == 0)
        for (std::size_t i = 0; i < m_tree.m_listeners.size(); ++i)
            m_tree.m_listeners[i]->TreeReset();
}

CElementTreeItem::Children& CElementTree::SiblingsOf(const CElementTreeItem* parent)
{
    // A null parent selects the top-level list. The const_cast is needed because callers pass
    // const parents, but the tree owns the items and must edit their children.
    return parent ? const_cast<CElementTreeItem*>(parent)->m_children : m_roots;
}

void CElementTree::Renumber(CElementTreeItem::Children& items, std::size_t from)
{
    // This restores the invariant that m_row equals the item's index from position from onward.
    // DeleteItem relies on it to find an item in its parent.
    for (std::size_t i = from; i < items.size(); ++i)
        items[i]->m_row = static_cast<int>(i);
}

// Items are taken down without recursion, so a very deep tree (a damaged
// profile) cannot exhaust the stack.
void CElementTree::Release(CElementTreeItem::Children& items)
{
    // Each item is popped and has its children moved out before its unique_ptr goes out of scope.
    // Its destructor therefore always meets an empty child list, and nothing is destroyed
    // recursively.
    std::vector<std::unique_ptr<CElementTreeItem>> pending;
    for (auto& item : items)
        pending.push_back(std::move(item));
    items.clear();
    while (!pending.empty()) {
        std::unique_ptr<CElementTreeItem> item = std::move(pending.back());
        pending.pop_back();
        for (auto& child : item->m_children)
            pending.push_back(std::move(child));
        item->m_children.clear();
    }
}

CElementTreeItem::CElementTreeItem(CElementNode node, CElementTreeItem* parent, const CElementTree* tree)
    : m_node(std::move(node)), m_parent(parent), m_tree(tree)
{
    m_node.SetTreeItem(this);
}

CElementTreeItem* CElementTreeItem::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

int CElementTreeItem::GetDepth() const
{
    int depth = 0;
    for (const CElementTreeItem* item = m_parent; item; item = item->m_parent)
        ++depth;
    return depth;
}

int CElementTree::GetSubtreeHeight(const CElementTreeItem& item)
{
    int height = 0;
    // This is a depth-first walk carrying each item's level, starting at 1. For an item with one
    // child that has one child, the levels are 1, 2 and 3, so the height is 3.
    std::vector<std::pair<const CElementTreeItem*, int>> pending{{&item, 1}};
    while (!pending.empty()) {
        const auto [next, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        for (const auto& child : next->GetChildren())
            pending.emplace_back(child.get(), level + 1);
    }
    return height;
}

bool CElementTree::CanHoldSubtree(const CElementTreeItem* parent, int height) const
{
    if (parent && !Contains(parent))
        return false;
    // A new item sits one level below its parent, or at depth 0 at the top. For example, a child
    // of a depth-254 item is at depth 255; with height 1 the total is 256, which is still allowed,
    // while a height of 2 is refused.
    const int depth = parent ? parent->GetDepth() + 1 : 0;
    return height >= 0 && depth + height <= kMaxElementDepth;
}

void CElementTree::Clear()
{
    const BulkChange change(*this);
    Release(m_roots);
}

bool CElementTree::Contains(const CElementTreeItem* item) const
{
    // Membership is read from the owner pointer that the item constructor stores, so an item of
    // another tree, or null, is rejected.
    return item && item->m_tree == this;
}

// Every insertion comes here: a tree never nests deeper than a profile is
// read back, so whatever an edit makes can be saved and opened again.
CElementTreeItem* CElementTree::Insert(CElementNode node, CElementTreeItem* parent)
{
    // A single new item has height 1, so this applies the same depth rule as moves and copies.
    if (!CanHoldSubtree(parent, 1))
        return nullptr;
    std::unique_ptr<CElementTreeItem> item(new CElementTreeItem(std::move(node), parent, this));
    CElementTreeItem::Children& siblings = SiblingsOf(parent);
    // The new item goes last, so its row is the sibling count before the push. Both notices carry
    // that row.
    const int row = static_cast<int>(siblings.size());
    item->m_row = row;
    Tell([&](IElementTreeListener& l) { l.ItemAboutToBeInserted(parent, row); });
    siblings.push_back(std::move(item));
    Tell([&](IElementTreeListener& l) { l.ItemInserted(parent, row); });
    return siblings.back().get();
}

CElementTreeItem* CElementTree::InsertElement(const CElementNode& node, CElementTreeItem* parent)
{
    // The copy is made here and then moved into Insert, which takes its node by value.
    return Insert(CElementNode(node), parent);
}

CElementTreeItem* CElementTree::InsertElement(CElementNode&& node, CElementTreeItem* parent)
{
    return Insert(std::move(node), parent);
}

bool CElementTree::DeleteItem(CElementTreeItem* item)
{
    if (!Contains(item))
        return false;
    CElementTreeItem::Children& siblings = SiblingsOf(item->m_parent);
    const int row = item->m_row;
    // The stored row must still point back at this item among its parent's children. Otherwise
    // nothing is removed, and the row is not trusted.
    if (row < 0 || row >= static_cast<int>(siblings.size()) || siblings[static_cast<std::size_t>(row)].get() != item)
        return false;
    const CElementTreeItem* parent = item->m_parent;
    Tell([&](IElementTreeListener& l) { l.ItemAboutToBeRemoved(parent, row); });
    CElementTreeItem::Children removed;
    // The item is moved into a one-element list so that Release can take its whole branch down
    // iteratively after it has left its siblings.
    removed.push_back(std::move(siblings[static_cast<std::size_t>(row)]));
    siblings.erase(siblings.begin() + row);
    // Later siblings shift down by one before ItemRemoved is sent, so listeners see rows that are
    // already consistent.
    Renumber(siblings, static_cast<std::size_t>(row));
    Release(removed);
    Tell([&](IElementTreeListener& l) { l.ItemRemoved(parent, row); });
    return true;
}

void CElementTree::DeleteChildren(CElementTreeItem* item)
{
    if (!Contains(item))
        return;
    // Children are deleted from the back, so no remaining sibling needs renumbering, and each pass
    // ends with one child fewer.
    while (!item->m_children.empty())
        DeleteItem(item->m_children.back().get());
}

CElementTreeItem* CElementTree::MoveItemAfter(CElementTreeItem* item, CElementTreeItem* target)
{
    if (!Contains(item) || !Contains(target) || item == target)
        return nullptr;
    // Walking up from target to the root catches the case where target lies inside the item's own
    // branch.
    for (const CElementTreeItem* above = target; above; above = above->m_parent)
        if (above == item)
            return nullptr; // a branch never goes inside itself
    CElementTreeItem* toParent = target->m_parent;
    CElementTreeItem* fromParent = item->m_parent;
    // Within the same parent the branch keeps its depth, so the height check is needed only when
    // the parent changes.
    if (toParent != fromParent && !CanHoldSubtree(toParent, GetSubtreeHeight(*item)))
        return nullptr; // the moved branch must still read back from a profile
    const int fromRow = item->m_row;
    // Where the item ends: right after target, counted without the item.
    const int toRow = target->m_row + (toParent == fromParent && fromRow < target->m_row ? 0 : 1);
    Tell([&](IElementTreeListener& l) { l.ItemAboutToMove(fromParent, fromRow, toParent, toRow); });

    CElementTreeItem::Children& siblings = SiblingsOf(toParent);
    if (toParent != fromParent) {
        // A newcomer comes last among its new siblings, as a copy would.
        CElementTreeItem::Children& old = SiblingsOf(fromParent);
        std::unique_ptr<CElementTreeItem> held = std::move(old[static_cast<std::size_t>(fromRow)]);
        old.erase(old.begin() + fromRow);
        Renumber(old, static_cast<std::size_t>(fromRow));
        // The branch's items keep their own parent links and their tree pointer. Only the moved
        // item's parent changes, and with it every depth in the branch.
        held->m_parent = toParent;
        siblings.push_back(std::move(held));
    }
    // Siblings get even keys 0, 2, 4 and so on in their current order. The item then takes
    // target's key plus 1, the only odd key, so a stable sort puts it directly after target. For
    // A(0), B(2), C(4) with A moved after C, A gets 5 and the order becomes B, C, A.
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->m_node.SetSortKey(static_cast<int>(2 * i));
    item->m_node.SetSortKey(target->m_node.GetSortKey() + 1);
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const std::unique_ptr<CElementTreeItem>& a, const std::unique_ptr<CElementTreeItem>& b) {
                         return a->m_node.GetSortKey() < b->m_node.GetSortKey();
                     });
    // After sorting, every row is rewritten because the item's old and new positions can lie
    // anywhere in the list.
    Renumber(siblings, 0);
    Tell([&](IElementTreeListener& l) { l.ItemMoved(); });
    return item;
}

bool CElementTree::SetItemName(CElementTreeItem* item, std::string_view name)
{
    if (!Contains(item))
        return false;
    item->m_node.SetName(name);
    NotifyItemChanged(item);
    return true;
}

bool CElementTree::AssignNode(CElementTreeItem* item, const CElementNode& node)
{
    if (!Contains(item))
        return false;
    item->m_node = node;
    // The node is pointed back at this item, whatever tree item the assigned node referred to.
    item->m_node.SetTreeItem(item);
    NotifyItemChanged(item);
    return true;
}

void CElementTree::NotifyItemChanged(const CElementTreeItem* item)
{
    if (Contains(item))
        Tell([&](IElementTreeListener& l) { l.ItemChanged(*item); });
}

std::string CElementTree::GetItemPath(const CElementTreeItem* item)
{
    std::vector<const std::string*> names;
    // Names are collected from the item up to its root and then joined in reverse. A root named a
    // with a child b gives the path a/b; a null item gives an empty string.
    for (; item; item = item->GetParent())
        names.push_back(&item->GetNode().GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A slash goes before every name except the first, even when an earlier name was empty.
        if (!path.empty() || it != names.rbegin())
            path += '/';
        path += **it;
    }
    return path;
}

bool CElementTree::HasAncestorNamed(const CElementTreeItem* item, std::string_view name)
{
    for (; item; item = item->GetParent()) {
        if (item->GetNode().GetName() == name)
            return true;
    }
    return false;
}

CElementTreeItem* CElementTree::FindPath(std::string_view path) const
{
    if (path.empty())
        return nullptr;
    const CElementTreeItem::Children* level = &m_roots;
    CElementTreeItem* found = nullptr;
    while (true) {
        const std::size_t slash = path.find('/');
        // With no slash left, substr takes the rest of the path as the last name. For a/b, the
        // first round finds root a and strips a/, and the second round finds b among a's children
        // and returns it.
        const std::string_view name = path.substr(0, slash);
        const auto it = std::find_if(level->begin(), level->end(), [name](const std::unique_ptr<CElementTreeItem>& item) {
            return item->GetNode().GetName() == name;
        });
        if (it == level->end())
            return nullptr;
        found = it->get();
        if (slash == std::string_view::npos)
            return found;
        path.remove_prefix(slash + 1);
        level = &found->GetChildren();
    }
}

void CElementTree::ForEachItem(const std::function<void(CElementTreeItem&)>& visit) const
{
    std::vector<CElementTreeItem*> pending;
    // Roots and children are pushed in reverse, so popping visits them in display order, with each
    // parent before its children.
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        CElementTreeItem* item = pending.back();
        pending.pop_back();
        visit(*item);
        const auto& children = item->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(it->get());
    }
}

void CElementTree::AddAuditItem(const CElementTreeItem* item, int category, std::string_view text)
{
    // Without an attached list, nothing is recorded.
    if (m_auditList)
        m_auditList->emplace_back(item, category, text);
}

CElementTreeItem* CopySubtree(CElementTree& target, const CElementTreeItem& item, CElementTreeItem* parent)
{
    // Whole or not at all: a subtree cut at the depth limit would lose elements unseen.
    if (!target.CanHoldSubtree(parent, CElementTree::GetSubtreeHeight(item)))
        return nullptr;
    // Iterative, so that a deep subtree cannot exhaust the stack.
    struct Pending {
        const CElementTreeItem* source;
        CElementTreeItem* parent;
    };
    CElementTreeItem* top = nullptr;
    std::vector<Pending> pending{{&item, parent}};
    while (!pending.empty()) {
        // The first item popped is the source itself, so top becomes the copy of the subtree's
        // root.
        const Pending next = pending.back();
        pending.pop_back();
        CElementTreeItem* copy = target.InsertElement(next.source->GetNode(), next.parent);
        if (!copy)
            continue;
        if (!top)
            top = copy;
        const auto& children = next.source->GetChildren();
        // Children are pushed in reverse so they are popped, and appended under their new parent,
        // in their original order.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({child->get(), copy});
    }
    return top;
}

void RenameFieldInElementTree(CElementTree& tree, std::string_view oldName, std::string_view newName)
{
    // An empty name on either side, or no change at all, leaves every node untouched.
    if (oldName.empty() || newName.empty() || oldName == newName)
        return;
    tree.ForEachItem([&](CElementTreeItem& item) { item.GetNode().RenameField(oldName, newName); });
}

void RenumberTemplateInElementTree(CElementTree& tree, int oldLevel, int newLevel)
{
    // Equal levels mean no change, so the walk over the tree is skipped.
    if (oldLevel == newLevel)
        return;
    tree.ForEachItem([&](CElementTreeItem& item) { item.GetNode().RenumberTemplate(oldLevel, newLevel); });
}

} // namespace tarnwick
