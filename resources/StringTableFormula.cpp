// Texts of the formula and filter editors and the function help.
// When it holds texts: a constexpr StringRow array sorted by id, as in
// StringTable.cpp, returned as the part.

#include "resources/StringTableParts.h"

namespace resources {

StringTablePart FormulaStrings() { return {}; }

} // namespace resources
