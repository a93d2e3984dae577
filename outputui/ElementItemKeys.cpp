/*
 * Gives items of one watched element tree numeric keys in both directions, handing out a key the
 * first time KeyOf is asked for an item. As a listener of the tree, it drops the keys of a branch
 * about to be removed and all keys on a reset, a change of tree or the tree's destruction.
 * m_nextKey only ever grows, even through Forget, so a forgotten key can never name a later item.
 */
#include "outputui/ElementItemKeys.h"

#include "schema/ElementTree.h"

#include <vector>

namespace tarnwick {

CElementItemKeys::~CElementItemKeys() { Watch(nullptr); }

void CElementItemKeys::Watch(CElementTree* tree)
{
    // Watching the same tree again keeps every key.
    if (tree == m_tree)
        return;
    if (m_tree)
        m_tree->RemoveListener(this);
    Forget();
    m_tree = tree;
    if (m_tree)
        m_tree->AddListener(this);
}

std::uint64_t CElementItemKeys::KeyOf(const CElementTreeItem* item)
{
    // Items outside the watched tree get 0, and 0 is never given out because keys start at 1.
    if (!item || !m_tree || !m_tree->Contains(item))
        return 0;
    if (const auto known = m_keys.find(item); known != m_keys.end())
        return known->second;
    const std::uint64_t key = m_nextKey++;
    m_keys.emplace(item, key);
    // Stored as non-const so that Find can return a mutable item.
    m_items.emplace(key, const_cast<CElementTreeItem*>(item));
    return key;
}

CElementTreeItem* CElementItemKeys::Find(std::uint64_t key) const
{
    const auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : found->second;
}

void CElementItemKeys::Forget()
{
    m_items.clear();
    m_keys.clear();
}

void CElementItemKeys::ItemAboutToBeRemoved(const CElementTreeItem* parent, int row)
{
    if (!m_tree || row < 0)
        return;
    // Runs before the removal, so the row still names the item that is going. Each keyed item is
    // walked up to the root; for example, removing row 2 under P drops the keys of that child and
    // of all its descendants, while P and its other children keep theirs.
    const CElementTreeItem* going = nullptr;
    if (parent)
        going = parent->GetChild(row);
    else if (row < static_cast<int>(m_tree->GetRootItems().size()))
        going = m_tree->GetRootItems()[static_cast<std::size_t>(row)].get();
    if (!going)
        return;
    // Every keyed item still lives here: those in the branch going lose their keys.
    std::vector<const CElementTreeItem*> lost;
    for (const auto& [item, key] : m_keys) {
        for (const CElementTreeItem* up = item; up; up = up->GetParent()) {
            if (up == going) {
                lost.push_back(item);
                break;
            }
        }
    }
    // Collected first and erased afterwards, because erasing from m_keys while iterating over it
    // would invalidate the loop.
    for (const CElementTreeItem* item : lost) {
        m_items.erase(m_keys[item]);
        m_keys.erase(item);
    }
}

void CElementItemKeys::TreeDestroyed(CElementTree& tree)
{
    if (&tree != m_tree)
        return;
    Forget();
    m_tree = nullptr; // it has taken this listener off already
}

} // namespace tarnwick
