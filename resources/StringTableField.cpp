// Texts of fields, tables, formulas, lookups and address blocks.
// When it holds texts: a constexpr StringRow array sorted by id, as in
// StringTable.cpp, returned as the part.

#include "resources/StringTableParts.h"

namespace resources {

StringTablePart FieldStrings() { return {}; }

} // namespace resources
