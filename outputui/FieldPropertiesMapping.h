#pragma once
// Where a field is mapped in the output tree, as the field sheet's Mapping
// page leaves it: the data items that lose the field and those that take it.
// The page only prepares the change; the sheet's caller writes it once the
// field change itself has been applied, so that a refused or cancelled edit
// leaves every data item as it was.

#include <string_view>
#include <vector>

namespace tarnwick {

class CDatum;
class CElementTree;

struct FieldMappingChange {
    // Data items mapped to the field when the page opened: they lose it first.
    std::vector<CDatum*> released;
    // Data items listed on the page at OK: they take the field.
    std::vector<CDatum*> taken;

    bool IsEmpty() const { return released.empty() && taken.empty(); }
};

// Every released item loses its field (no template, no field name), then
// every taken item takes the field's template and name. Items no longer in
// the tree are passed over. True when some item changed.
bool ApplyFieldMappings(CElementTree& tree, const FieldMappingChange& change, int level,
                        std::string_view fieldName);

} // namespace tarnwick
