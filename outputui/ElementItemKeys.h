#pragma once
// Stable keys for items of an element tree: a number that names one item for
// as long as it lives and names nothing once it has been deleted, so that a
// pane can hold on to rows across changes of the tree without holding a
// pointer that may dangle. Keys are never reused.

#include "schema/ElementTreeListener.h"

#include <cstdint>
#include <unordered_map>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;

class CElementItemKeys final : public IElementTreeListener {
public:
    CElementItemKeys() = default;
    ~CElementItemKeys() override;
    CElementItemKeys(const CElementItemKeys&) = delete;
    CElementItemKeys& operator=(const CElementItemKeys&) = delete;

    // The tree whose items are keyed (null: none); every key given out before
    // is forgotten when the tree changes.
    void Watch(CElementTree* tree);
    CElementTree* Tree() const { return m_tree; }

    // The item's key (0 for null or an item of another tree); the same key
    // for as long as the item lives.
    std::uint64_t KeyOf(const CElementTreeItem* item);
    // The live item a key names; null once it was deleted (with its branch,
    // or in a change of the whole tree) or for a key never given out.
    CElementTreeItem* Find(std::uint64_t key) const;
    // Every key given out names nothing from now on.
    void Forget();

    // IElementTreeListener
    void ItemAboutToBeInserted(const CElementTreeItem*, int) override {}
    void ItemInserted(const CElementTreeItem*, int) override {}
    void ItemAboutToBeRemoved(const CElementTreeItem* parent, int row) override;
    void ItemRemoved(const CElementTreeItem*, int) override {}
    void ItemAboutToMove(const CElementTreeItem*, int, const CElementTreeItem*, int) override {}
    void ItemMoved() override {}
    void ItemChanged(const CElementTreeItem&) override {}
    void TreeAboutToReset() override { Forget(); }
    void TreeReset() override {}
    void TreeDestroyed(CElementTree& tree) override;

private:
    CElementTree* m_tree = nullptr;
    std::uint64_t m_nextKey = 1;
    std::unordered_map<std::uint64_t, CElementTreeItem*> m_items;
    std::unordered_map<const CElementTreeItem*, std::uint64_t> m_keys;
};

} // namespace tarnwick
