#pragma once
// Texts of the mapping's parts that a list dialog's Cancel must put back: the
// output tree's data items and triggers, and the templates' filters. A test
// compares them before a dialog's changes and after its Cancel.

#include "engine/LevelArray.h"
#include "schema/ElementTree.h"

#include <string>
#include <vector>

namespace outputtest {

// The datums and triggers of the output tree.
inline std::vector<std::string> DumpElements(const tarnwick::CElementTree& elements)
{
    std::vector<std::string> rows;
    elements.ForEachItem([&rows](tarnwick::CElementTreeItem& item) {
        const tarnwick::CElementNode& node = item.GetNode();
        std::string row =
            node.GetName() + "|" + std::to_string(node.GetTriggerMode()) + "|" + std::to_string(node.GetTriggerLevel());
        for (const std::string& key : node.GetKeyFields())
            row += "|key " + key;
        for (const auto& datum : node.GetDatums())
            row += "|" + datum->GetName() + "=" + std::to_string(datum->GetLevel()) + ":" + datum->GetFieldName();
        rows.push_back(row);
    });
    return rows;
}

// Every template's filter: name, expression and whether it is on.
inline std::vector<std::string> DumpFilters()
{
    std::vector<std::string> rows;
    for (int i = 0; i < tarnwick::kLevelCount; ++i) {
        const tarnwick::CCriteriaObject& criteria = tarnwick::GetLevelArray()[i].GetCriteria();
        if (!criteria.GetName().empty() || !criteria.GetExpression().empty())
            rows.push_back(std::to_string(i) + "|" + criteria.GetName() + "|" + criteria.GetExpression() + "|" +
                           std::to_string(tarnwick::GetLevelArray()[i].IsFilterOn()));
    }
    return rows;
}

} // namespace outputtest
