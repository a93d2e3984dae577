#pragma once
// What listing the templates that can drive an output element needs of the
// element tree and of the XML writer: whether the tree has a root, and the
// writer's list for one item. The XML output installs the real one.

#include <vector>

namespace tarnwick {

class CElementTreeItem;

class IElementTemplateSource {
public:
    virtual ~IElementTemplateSource() = default;
    virtual bool HasRootItem() const = 0;
    // The numbers of the templates that can drive the repetition of the item's element.
    virtual bool ListTemplatesForItem(const CElementTreeItem* item, std::vector<int>& out) = 0;
};

} // namespace tarnwick
