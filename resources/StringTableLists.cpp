// Texts of the calculated-field and object list dialogs.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kRowArray[] = {
    {2009, "Calculated Fields"},
    {2010, "&Field"},
};

constexpr std::span<const StringRow> kRows{kRowArray};

} // namespace

StringTablePart ListStrings() { return kRows; }

} // namespace resources
