// Texts of element branches built from schemas and templates, and the element paths and walks.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kTreeStrings[] = {
    {201, " Unmapped (Occurence=Zero Or One)."},
    {202, " Unmapped (Occurence=Zero Or More)."},
    {203, " Unmapped (Occurence=One Or More)."},
    {209, " %d elements belonging to choice group(s) were added: %s."},
    {219, "NewElement"},
};

} // namespace

StringTablePart TreeStrings() { return kTreeStrings; }

} // namespace resources
