// Texts of lookup tables of calculated fields.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kLookupStrings[] = {
    {1376, "No input field has been chosen for this lookup field. Choose an input field from the drop down list."},
    {1377, "Invalid input value. The given value cannot be converted into the data type of the input field."},
    {1378, "Duplicate input value. Input values in a lookup must be unique."},
    {1379, "Invalid output value. The given value cannot be converted into the data type of the output field."},
    {1389, "A lookup table takes at most %d rows at a time. The rows beyond that were left out."},
    {1390, "The value is on line %d of the pasted text. Nothing was pasted."},
    {2070, "Input Value"},
    {2071, "Output Value"},
};

constexpr std::span<const StringRow> kRows{kLookupStrings};

} // namespace

StringTablePart LookupStrings() { return kRows; }

} // namespace resources
