#pragma once
// What listing the templates that can drive an output element needs of the
// element tree and of the XML writer: whether the tree has a root, and the
// writer's list for one item. The XML output installs the real one.

#include <vector>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
class CReportDB;
class CXmlEngine;

class IElementTemplateSource {
public:
    virtual ~IElementTemplateSource() = default;
    virtual bool HasRootItem() const = 0;
    // The numbers of the templates that can drive the repetition of the item's element.
    virtual bool ListTemplatesForItem(const CElementTreeItem* item, std::vector<int>& out) = 0;
};

// The XML writer's answer over an element tree: a writer without its build
// switch walks a copy of the tree that refers to the live nodes, towards the
// item's node, through the template sets of every used template.
class CXmlOutputTemplateSource final : public IElementTemplateSource {
public:
    explicit CXmlOutputTemplateSource(CElementTree& tree, CReportDB* fields = nullptr)
        : m_tree(tree), m_fields(fields)
    {
    }
    bool HasRootItem() const override;
    // False, out empty, for an item outside the tree's first root's branch
    // or one the walk does not reach.
    bool ListTemplatesForItem(const CElementTreeItem* item, std::vector<int>& out) override;

private:
    CElementTree& m_tree;
    CReportDB* m_fields;
};

// The engine's question for an item of its element tree (the Repetition
// page): the templates that can drive the item's element, ascending. False,
// out empty, without a tree, a template in use or an answer.
bool GetTemplatesForItem(CXmlEngine& engine, const CElementTreeItem* item, std::vector<int>& out);

} // namespace tarnwick
