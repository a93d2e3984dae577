/*
 * Writes a field's mapping change into the data items of an element tree. Released items go back
 * to the fixed-value level with no field name; then taken items get the given level and field
 * name. Only datums still held by some tree node are touched, and the result tells whether any
 * item changed.
 */
#include "outputui/FieldPropertiesMapping.h"

#include "schema/Datum.h"
#include "schema/ElementTree.h"

#include <unordered_set>

namespace tarnwick {

bool ApplyFieldMappings(CElementTree& tree, const FieldMappingChange& change, int level,
                        std::string_view fieldName)
{
    // An empty change returns false without walking the tree.
    if (change.IsEmpty())
        return false;
    // The items were found when the page opened; only those the tree still
    // holds are written.
    std::unordered_set<const CDatum*> live;
    tree.ForEachItem([&](CElementTreeItem& item) {
        for (const auto& datum : item.GetNode().GetDatums())
            live.insert(datum.get());
    });
    // An item that is both released and taken is not cleared first. One that already has the level
    // and name is therefore left untouched and does not count as a change.
    const std::unordered_set<const CDatum*> taken(change.taken.begin(), change.taken.end());
    bool changed = false;
    for (CDatum* datum : change.released) {
        if (!live.count(datum) || taken.count(datum)
            || (datum->GetLevel() == kFixedValueLevel && datum->GetFieldName().empty()))
            continue;
        datum->SetLevel(kFixedValueLevel);
        datum->SetFieldName("");
        changed = true;
    }
    for (CDatum* datum : change.taken) {
        if (!live.count(datum) || (datum->GetLevel() == level && datum->GetFieldName() == fieldName))
            continue;
        datum->SetLevel(level);
        datum->SetFieldName(fieldName);
        changed = true;
    }
    return changed;
}

} // namespace tarnwick
