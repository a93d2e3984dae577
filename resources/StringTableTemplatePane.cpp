// Texts of the template property pane and the template context dialog.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
// Add rows as {id, "text"}; an empty part is an empty span.
constexpr std::span<const StringRow> kRows{};

} // namespace

StringTablePart TemplatePaneStrings() { return kRows; }

} // namespace resources
