// Texts of finding text in the views and searching element and attribute names.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kRows[] = {
    {64, "Find in Table"},
    {65, "Find in Report"},
    {67, "Find in Browser"},
    {70, "Searching "},
    {211, "Full path of matching elements and attributes"},
};

} // namespace

StringTablePart FindStrings() { return kRows; }

} // namespace resources
