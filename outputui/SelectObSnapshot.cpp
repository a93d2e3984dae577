#include "outputui/SelectObSnapshot.h"

#include "engine/LevelArray.h"
#include "engine/PelicorDoc.h"
#include "engine/TemplateFieldLists.h"
#include "schema/ElementTree.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool SameDatums(const CElementNode& a, const CElementNode& b)
{
    const auto& left = a.GetDatums();
    const auto& right = b.GetDatums();
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](const auto& x, const auto& y) { return *x == *y; });
}

bool SameMapping(const CElementNode& a, const CElementNode& b)
{
    return a.GetTriggerMode() == b.GetTriggerMode() && a.GetTriggerLevel() == b.GetTriggerLevel() &&
           a.GetKeyFields() == b.GetKeyFields() && a.GetSortKey() == b.GetSortKey() && SameDatums(a, b);
}

} // namespace

void CObjectListSnapshot::Take(const CReportDB& fields, const CElementTree* elements)
{
    m_fields = fields;
    m_blocks = GetAddressBlockList();
    for (int i = 0; i < kLevelCount; ++i)
        m_filters[static_cast<size_t>(i)] = GetLevelArray()[i].GetCriteria();
    m_items.clear();
    if (elements) {
        elements->ForEachItem(
            [this](CElementTreeItem& item) { m_items.push_back(ItemState{&item, item.GetNode()}); });
    }
    m_taken = true;
}

void CObjectListSnapshot::Restore(CReportDB& fields, CElementTree* elements) const
{
    if (!m_taken)
        return;
    const bool main = fields.IsMainTable();
    const bool outOfDate = fields.AreTablesOutOfDate() || m_fields.AreTablesOutOfDate();
    fields = m_fields;
    fields.SetMainTable(main);
    fields.SetTablesOutOfDate(outOfDate);
    // The copy's formulas, filters and lookups are bound to the table's own
    // fields as they are copied, valid or not as they were when taken.

    GetAddressBlockList() = m_blocks;
    RelinkAddressBlocks(&fields);

    CLevelArray& levels = GetLevelArray();
    for (int i = 0; i < kLevelCount; ++i)
        levels[i].GetCriteria() = m_filters[static_cast<size_t>(i)];
    // The templates' variable-field lists and the report's analysed pages
    // refer to the report fields, which are the restored table's own now.
    RebuildTemplateFieldLists(levels, &fields);
    if (CPelicorDoc* report = GetReportDoc())
        report->GetPages().ReclassifyPages();

    if (!elements)
        return;
    // The dialog adds and deletes no element, so each item is still there.
    for (const ItemState& state : m_items) {
        if (elements->Contains(state.item) && !SameMapping(state.item->GetNode(), state.node))
            elements->AssignNode(state.item, state.node);
    }
}

} // namespace tarnwick
