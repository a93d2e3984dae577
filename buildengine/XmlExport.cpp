/*
 * Copies the output element tree into a virtual tree, and installs on the engine the two callbacks
 * of an XML job. The preparer runs before the job starts and gives it its own copy of the
 * settings, holding its own copy of the tree. The writer runs WriteXml on those copies and hands
 * back the error id.
 */
#include "buildengine/XmlExport.h"

#include "buildengine/XmlContext.h"
#include "buildengine/XmlEngine.h"
#include "core/DebugLog.h"
#include "schema/ElementNode.h"
#include "schema/ElementTree.h"
#include "schema/VirtualTree.h"

#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

bool CopyElementTree(CElementTree& source, CVirtualTree& tree)
{
    tree.Clear();
    CElementTreeItem* rootItem = source.GetRootItem();
    CVirtualTreeNode* root = nullptr;
    if (!rootItem || !tree.AddNode(&rootItem->GetNode(), nullptr, root))
        return false;
    // Depth first without recursion: each item's children follow it, in order.
    std::vector<std::pair<const CElementTreeItem*, CVirtualTreeNode*>> pending{{rootItem, root}};
    // Siblings are added together when their parent is popped, so each parent's children keep
    // their order even though the last pushed subtree is expanded first.
    while (!pending.empty()) {
        const auto [item, node] = pending.back();
        pending.pop_back();
        for (const auto& child : item->GetChildren()) {
            CVirtualTreeNode* added = nullptr;
            if (!tree.AddNode(&child->GetNode(), node, added)) {
                tree.Clear();
                return false;
            }
            pending.emplace_back(child.get(), added);
        }
    }
    return true;
}

void InstallXmlOutput(CXmlEngine& engine)
{
    // On the user-interface thread, before the job starts: the job writes
    // from its own copies, so the user may go on editing the live tree.
    engine.SetXmlJobPreparer([&engine](CBuildXMLTask& job, const CXMLContext* settings) {
        if (!settings)
            return false;
        auto copy = std::make_shared<CXMLContext>(*settings);
        WriteDebugLog("Before virtual tree copy");
        auto tree = std::make_shared<CVirtualTree>(true);
        // Clears the tree and fills it. This returns false when the engine has no element tree, so
        // the job never starts.
        if (!engine.CopyElementTree(tree.get()))
            return false;
        WriteDebugLog("After virtual tree copy");
        copy->SetTree(std::move(tree));
        job.SetSettings(std::move(copy));
        return true;
    });
    engine.SetXmlWriter([&engine](CXMLContext* settings, int& errorId) {
        // The engine is passed as the host, so WriteXml polls its cancel flag and posts progress
        // through it; errorId is copied on success too.
        const bool written = settings->WriteXml(engine, engine.GetFieldTable());
        errorId = settings->GetErrorId();
        return written;
    });
}

} // namespace tarnwick
