#pragma once
// What an object list dialog puts back on Cancel: the whole field table (the
// calculated fields with their order, and the filter fields whose formulas
// renames rewrote), the address block list, every template's filter and the
// data items and triggers of the output tree, as they were when the dialog
// opened.

#include "engine/AddressBlockList.h"
#include "engine/CriteriaObject.h"
#include "engine/LevelTypes.h"
#include "engine/ReportDB.h"
#include "schema/ElementNode.h"

#include <array>
#include <vector>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;

class CObjectListSnapshot {
public:
    // elements may be null (no output tree to keep).
    void Take(const CReportDB& fields, const CElementTree* elements);
    // Puts everything back: the field table's contents (its own settings
    // kept; the tables stay out of date when either state says so), its
    // formulas bound to its own fields, the block list relinked, the template field lists
    // rebuilt, the report's cached pages analysed again, every filter and
    // every changed element node restored. Field objects are new afterwards:
    // a caller holding fields of the table finds them again by name.
    void Restore(CReportDB& fields, CElementTree* elements) const;
    bool IsTaken() const { return m_taken; }

private:
    struct ItemState {
        CElementTreeItem* item = nullptr;
        CElementNode node;
    };

    bool m_taken = false;
    CReportDB m_fields;
    CAddressBlockList m_blocks;
    std::array<CCriteriaObject, kLevelCount> m_filters;
    std::vector<ItemState> m_items;
};

} // namespace tarnwick
