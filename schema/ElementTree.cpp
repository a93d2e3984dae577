#include "schema/ElementTree.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

} // namespace

// Items are taken down without recursion, so a very deep tree (a damaged
// profile) cannot exhaust the stack.
void CElementTree::Release(CElementTreeItem::Children& items)
{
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
    const int depth = parent ? parent->GetDepth() + 1 : 0;
    return height >= 0 && depth + height <= kMaxElementDepth;
}

void CElementTree::Clear()
{
    Release(m_roots);
}

bool CElementTree::Contains(const CElementTreeItem* item) const
{
    return item && item->m_tree == this;
}

// Every insertion comes here: a tree never nests deeper than a profile is
// read back, so whatever an edit makes can be saved and opened again.
CElementTreeItem* CElementTree::Insert(CElementNode node, CElementTreeItem* parent)
{
    if (!CanHoldSubtree(parent, 1))
        return nullptr;
    std::unique_ptr<CElementTreeItem> item(new CElementTreeItem(std::move(node), parent, this));
    CElementTreeItem::Children& siblings = parent ? parent->m_children : m_roots;
    siblings.push_back(std::move(item));
    return siblings.back().get();
}

CElementTreeItem* CElementTree::InsertElement(const CElementNode& node, CElementTreeItem* parent)
{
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
    CElementTreeItem::Children& siblings = item->m_parent ? item->m_parent->m_children : m_roots;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [item](const std::unique_ptr<CElementTreeItem>& held) { return held.get() == item; });
    if (it == siblings.end())
        return false;
    CElementTreeItem::Children removed;
    removed.push_back(std::move(*it));
    siblings.erase(it);
    Release(removed);
    return true;
}

std::string CElementTree::GetItemPath(const CElementTreeItem* item)
{
    std::vector<const std::string*> names;
    for (; item; item = item->GetParent())
        names.push_back(&item->GetNode().GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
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
        const Pending next = pending.back();
        pending.pop_back();
        CElementTreeItem* copy = target.InsertElement(next.source->GetNode(), next.parent);
        if (!copy)
            continue;
        if (!top)
            top = copy;
        const auto& children = next.source->GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({child->get(), copy});
    }
    return top;
}

void RenameFieldInElementTree(CElementTree& tree, std::string_view oldName, std::string_view newName)
{
    if (oldName.empty() || newName.empty() || oldName == newName)
        return;
    tree.ForEachItem([&](CElementTreeItem& item) { item.GetNode().RenameField(oldName, newName); });
}

void RenumberTemplateInElementTree(CElementTree& tree, int oldLevel, int newLevel)
{
    if (oldLevel == newLevel)
        return;
    tree.ForEachItem([&](CElementTreeItem& item) { item.GetNode().RenumberTemplate(oldLevel, newLevel); });
}

} // namespace tarnwick
