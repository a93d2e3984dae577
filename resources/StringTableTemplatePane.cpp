// Texts of the template property pane and the template context dialog.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kRows[] = {
    {244, "Type"},
    {245, "Not Filtered"},
    {253, "Okay to delete field \"%s\"?"},
    {412, "Does not apply to (Root)."},
    {413, "Does not apply to (Root)."},
    {414, "Does not apply when parent is (Root)."},
    {415, "Does not apply when parent is (Root)."},
    {456, "Does not apply to (Root)."},
    {457, "Suppressed."},
    {458, "Not suppressed."},
    {2027, "Calculated"},
    {2032, "Date"},
    {2067, "Original"},
};

} // namespace

StringTablePart TemplatePaneStrings() { return kRows; }

} // namespace resources
