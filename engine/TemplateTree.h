#pragma once
// The template tree as the engine uses it: items carry template numbers; the
// tree control of the user interface implements it, tests use a model of it.

#include <cstdint>

namespace tarnwick {

using TreeItem = std::uintptr_t;
inline constexpr TreeItem kNoTreeItem = 0;

class ITemplateTree {
public:
    virtual ~ITemplateTree() = default;
    virtual TreeItem GetRootItem() const = 0;
    virtual TreeItem GetParentItem(TreeItem item) const = 0;
    virtual TreeItem GetChildItem(TreeItem item) const = 0;
    virtual TreeItem GetNextSiblingItem(TreeItem item) const = 0;
    // The template number of an item; -1 for none.
    virtual int GetItemData(TreeItem item) const = 0;
    // Depth first from start (itself first) for the first item of that template.
    virtual TreeItem FindItemByData(TreeItem start, int level) const = 0;
    // Inserts an item for item's template under newParent with copies of its children.
    virtual TreeItem CopyBranch(TreeItem item, TreeItem newParent) = 0;
    // Places the template's item after `after` (first among its siblings without
    // one), renumbering the siblings' order; returns the item now standing for it.
    virtual TreeItem MoveTemplate(TreeItem item, TreeItem after) = 0;
    virtual void DeleteItem(TreeItem item) = 0;
};

} // namespace tarnwick
