// Texts of the element tree, schemas, export and preview.
// When it holds texts: a constexpr StringRow array sorted by id, as in
// StringTable.cpp, returned as the part.

#include "resources/StringTableParts.h"

namespace resources {

StringTablePart OutputStrings() { return {}; }

} // namespace resources
