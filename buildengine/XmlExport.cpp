#include "buildengine/XmlExport.h"

#include "buildengine/XmlContext.h"
#include "buildengine/XmlEngine.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

namespace tarnwick {

namespace {

bool CopyChildren(CVirtualTree& target, const CVirtualTreeNode* from, CVirtualTreeNode* to)
{
    if (!from->GetChildren())
        return true;
    for (CVirtualTreeNode* child = from->GetChildren()->GetHead(); child; child = child->GetNextSibling()) {
        if (!child->GetElement())
            continue;
        // An owning tree copies the element it is given.
        CVirtualTreeNode* node = nullptr;
        if (!target.AddNode(child->GetElement(), to, node) || !CopyChildren(target, child, node))
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<CVirtualTree> CopyVirtualTree(const CVirtualTree& tree)
{
    auto copy = std::make_shared<CVirtualTree>(true);
    const CVirtualTreeNode* root = tree.GetRoot();
    if (!root || !root->GetElement())
        return copy;
    CVirtualTreeNode* node = nullptr;
    if (!copy->AddNode(root->GetElement(), nullptr, node) || !CopyChildren(*copy, root, node))
        return nullptr;
    return copy;
}

void InstallXmlOutput(CXmlEngine& engine)
{
    engine.SetXmlJobPreparer([](CBuildXMLTask& job, const CXMLContext* settings) {
        if (!settings || !settings->GetTree())
            return false;
        auto copy = std::make_shared<CXMLContext>(*settings);
        std::shared_ptr<CVirtualTree> tree = CopyVirtualTree(*settings->GetTree());
        if (!tree)
            return false;
        copy->SetTree(std::move(tree));
        job.SetSettings(std::move(copy));
        return true;
    });
    engine.SetXmlWriter([&engine](CXMLContext* settings, int& errorId) {
        const bool written = settings->WriteXml(engine, engine.GetFieldTable());
        errorId = settings->GetErrorId();
        return written;
    });
}

} // namespace tarnwick
