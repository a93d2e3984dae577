// Texts of the element property pane and the mapping analysis.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
// Add rows as {id, "text"}; an empty part is an empty span.
constexpr std::span<const StringRow> kRows{};

} // namespace

StringTablePart PaneStrings() { return kRows; }

} // namespace resources
