#pragma once
// Notices of every change of an element tree's items, each told before and
// after the change, as an item model of a view needs them. Rows count an
// item's position among its parent's children (a null parent: the top level).

namespace tarnwick {

class CElementTree;
class CElementTreeItem;

class IElementTreeListener {
public:
    virtual ~IElementTreeListener() = default;

    // One item (with its branch) comes in at row under parent.
    virtual void ItemAboutToBeInserted(const CElementTreeItem* parent, int row) = 0;
    virtual void ItemInserted(const CElementTreeItem* parent, int row) = 0;
    // The item at row under parent goes, with its branch.
    virtual void ItemAboutToBeRemoved(const CElementTreeItem* parent, int row) = 0;
    virtual void ItemRemoved(const CElementTreeItem* parent, int row) = 0;
    // The item at fromRow under fromParent moves with its branch to stand at
    // toRow under toParent (toRow counted once the move is done).
    virtual void ItemAboutToMove(const CElementTreeItem* fromParent, int fromRow, const CElementTreeItem* toParent,
                                 int toRow) = 0;
    virtual void ItemMoved() = 0;
    // The item's name or text content (and so its image) changed.
    virtual void ItemChanged(const CElementTreeItem& item) = 0;
    // Many items change at once (a clear, a profile load, a schema build):
    // the item notices are left out in between.
    virtual void TreeAboutToReset() = 0;
    virtual void TreeReset() = 0;
    // The tree is being destroyed: no notices and no items follow.
    virtual void TreeDestroyed(CElementTree& tree) = 0;
};

} // namespace tarnwick
