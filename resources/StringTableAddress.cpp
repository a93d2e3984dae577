// Texts of the address block list and wizard.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kAddressStrings[] = {
    {1383, "No postal code formats have been chosen. Please select at least one expected format."},
    {1384, "No input fields have been chosen for this address block."},
    {1385, "Too many input fields have been chosen for this address block. At most 12 input fields are allowed."},
    {1386, "No output fields have been chosen for this address block."},
    {1387, "The changes to this address block could not be applied to the field table."},
    {1388, "Input fields for this address block are missing or not defined. See the \"Input Fields\" tab."},
    {2093, "*** INVALID OBJECT ***\r\nPress 'Edit' to examine the object and make changes to fix the problem.\r\n\r\n"},
    {3018, "Move Up"},
    {3019, "Move Down"},
    {3020, "Remove"},
    {3090, "Address Block Properties - "},
    {3091, "Address Blocks"},
    {3092, "&Address Blocks"},
    {5033, "Field"},
};

} // namespace

StringTablePart AddressStrings() { return kAddressStrings; }

} // namespace resources
