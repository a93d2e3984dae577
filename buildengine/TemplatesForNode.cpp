// Which templates can drive an output element's repetition: the writer's
// template sets over every used template, followed from the root down to
// the element as the mapping check follows them.

#include "buildengine/XmlOutput.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <algorithm>

namespace tarnwick {

bool CXMLOutput::GetTemplatesForNode(const CVirtualTreeNode* node, std::vector<int>& out)
{
    out.clear();
    if (!node)
        return false;
    std::vector<const CVirtualTreeNode*> way;
    for (const CVirtualTreeNode* up = node; up; up = up->GetParent())
        way.push_back(up);
    std::reverse(way.begin(), way.end());
    if (way.front() != m_tree.GetRoot())
        return false;
    CollectUsedLevels();
    if (m_usedLevels.empty() || !BuildTemplateSets(false))
        return false;

    std::vector<int> path;
    auto extend = [&](int level) {
        if (std::find(path.begin(), path.end(), level) == path.end())
            path.push_back(level);
        return !SetsContaining(path).empty();
    };
    const std::vector<int>* answer = nullptr;
    std::vector<int> ancestorPath;
    bool ancestorFound = false;
    for (const CVirtualTreeNode* step : way) {
        const CElementNode* element = step->GetElement();
        // Unmapped branches are not written; neither are branches whose
        // levels no template set holds together.
        if (!element || element->GetTriggerMode() == kTriggerUnmapped)
            return false;
        const int mode = element->GetTriggerMode();
        if ((mode == kTriggerPerTemplate || mode == kTriggerPerKeyValue) && !extend(element->GetTriggerLevel()))
            return false;
        for (const auto& datum : element->GetDatums())
            if (datum->GetLevel() >= 0 && !extend(datum->GetLevel()))
                return false;
        const bool hasTrigger = mode != kTriggerOnce;
        const bool hasDatums = element->GetDatumCount() > 0;
        if (step == node) {
            if (hasTrigger || hasDatums)
                answer = &path;
        } else if (hasTrigger && hasDatums) {
            ancestorPath = path;
            ancestorFound = true;
        }
    }
    if (!answer && ancestorFound)
        answer = &ancestorPath;
    if (answer) {
        for (int set : SetsContaining(*answer))
            out.insert(out.end(), m_sets[static_cast<std::size_t>(set)].begin(),
                       m_sets[static_cast<std::size_t>(set)].end());
    } else {
        out = m_usedLevels;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

} // namespace tarnwick
