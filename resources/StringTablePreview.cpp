// Texts of the XML preview and its file series.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kRows[] = {
    {848, "%d of  %d"},
};

} // namespace

StringTablePart PreviewStrings() { return kRows; }

} // namespace resources
