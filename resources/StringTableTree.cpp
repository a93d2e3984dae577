// Texts of element branches built from schemas and templates, and the element paths and walks.
// When it holds texts: a constexpr StringRow array sorted by id, as in
// StringTable.cpp, returned as the part.

#include "resources/StringTableParts.h"

namespace resources {

StringTablePart TreeStrings() { return {}; }

} // namespace resources
