// Texts of the table view, its commands and its field style dialogs.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kRows[] = {
    {246, "Filter Applied"},
    {4475, "Rows copied to the clipboard: %d."},
    {4476, "Rows copied to the clipboard: %d of the %d selected."},
};

} // namespace

StringTablePart TableStrings() { return kRows; }

} // namespace resources
