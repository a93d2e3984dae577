// Texts of the element tree, schemas, export and preview: a constexpr
// StringRow array sorted by id, as in StringTable.cpp.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kOutputStrings[] = {
    {224, "Select a Document Type Definition (DTD) or Schema file."},
    {239, "Element - "},
    {1109, "String and Name"},
    {1110, "Numeric"},
    {1111, "Date and Time"},
    {1112, "Legacy"},
    {1113, "Other"},
    {1419, "This element contains subelements which will consequently be discarded if you change the element's "
           "content to \"Text\". Do you wish to discard the subelements?"},
    {1560, "Cannot write the schema file \"%s\"."},
};

} // namespace

StringTablePart OutputStrings() { return kOutputStrings; }

} // namespace resources
