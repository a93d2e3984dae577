// Texts of the element property pane and the mapping analysis.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kTable[] = {
    {212, "Name"},
    {213, "Source"},
    {242, "Okay to delete attribute \"%s\"?"},
    {410, "Attributes"},
};

constexpr std::span<const StringRow> kRows{kTable};

} // namespace

StringTablePart PaneStrings() { return kRows; }

} // namespace resources
