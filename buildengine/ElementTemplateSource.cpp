/*
 * Lists the templates that can drive an item's element. The engine-side function wraps the
 * engine's element tree and field table in a writer-backed source and hands it to the engine. The
 * source checks that the item is in the tree, finds its topmost ancestor, and lets a writer built
 * over a copy of the tree list the item's node's templates.
 */
#include "buildengine/ElementTemplateSource.h"

#include "buildengine/XmlContext.h"
#include "buildengine/XmlEngine.h"
#include "buildengine/XmlExport.h"
#include "buildengine/XmlOutput.h"
#include "schema/ElementTree.h"
#include "schema/VirtualTree.h"

namespace tarnwick {

bool CXmlOutputTemplateSource::HasRootItem() const
{
    return m_tree.GetRootItem() != nullptr;
}

bool CXmlOutputTemplateSource::ListTemplatesForItem(const CElementTreeItem* item, std::vector<int>& out)
{
    out.clear();
    if (!m_tree.Contains(item))
        return false;
    // Climbing parent links reaches the item's topmost ancestor, so items under any other root are
    // turned away.
    const CElementTreeItem* top = item;
    while (top->GetParent())
        top = top->GetParent();
    // The writer sees the first root's branch only.
    if (top != m_tree.GetRootItem())
        return false;
    CVirtualTree copy(false);
    if (!CopyElementTree(m_tree, copy))
        return false;
    CXMLContext context;
    CXMLOutput writer(context, copy, m_fields, nullptr, false);
    return writer.GetTemplatesForNode(item->GetNode().GetVirtualNode(), out);
}

bool GetTemplatesForItem(CXmlEngine& engine, const CElementTreeItem* item, std::vector<int>& out)
{
    // Clearing first keeps out empty when there is no tree.
    out.clear();
    CElementTree* tree = engine.GetElementTree();
    if (!tree)
        return false;
    CXmlOutputTemplateSource source(*tree, engine.GetFieldTable());
    return engine.GetTemplatesForNode(&source, item, out);
}

} // namespace tarnwick
