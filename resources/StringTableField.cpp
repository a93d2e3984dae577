// Texts of fields, tables, formulas, lookups and address blocks.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kFieldStrings[] = {
    {243, "Original Field - "},
    {411, "Attributes and text subelements"},
    {1371, "The expression for this calculated field does not match the specified data type. Either change the "
           "field data type on the \"General\" tab, or fix the expression on the \"Formula\" tab."},
    {1372, "The expression for this calculated field cannot be evaluated. Please go to the \"Formula\" tab to fix "
           "the expression."},
    {1375, "No data type has been chosen for this field. Choose a data type from the drop down list."},
    {1380, "An output value for this lookup field does not match the specified data type. Either change the field "
           "data type on the \"General\" tab, or fix the value on the \"Lookup\" tab."},
    {1381, "This lookup field cannot be properly evaluated. Please fix the problem on the \"Lookup\" tab."},
    {1506, "This field depends either directly or indirectly on a bad calculated field \"%s\". Accept this field "
           "anyway?"},
    {3095, "* Because this field is on the Trap Line of a Floating Trap template, its effective starting position "
           "and width depend on the content of actual lines.  The Template Width setting is a maximum that may be "
           "increased beyond its size in the sample line."},
    {3096, "This field is part of address block \"%s\". Edit this block to change other related address fields or "
           "to adjust the address extraction settings."},
    {9362, "L&ine number %d"},
};

} // namespace

// Returns the whole of kFieldStrings, a namespace-scope constexpr array that exists for the entire
// run. Its texts are unformatted: 1506 and 3096 keep a %s and 9362 a %d for the caller to fill. Of
// the ids here, only 1375 and 1381 have rows in the help table, which sends them to anchors on
// field_properties.htm. Ids such as 1371, 1372 and 1380 have no help row there, so helpPageFor
// returns the index page for them.
StringTablePart FieldStrings() { return kFieldStrings; }

} // namespace resources
