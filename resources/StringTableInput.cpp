// Texts of the report view, template editing and the input side's dialogs.
// When it holds texts: a constexpr StringRow array sorted by id, as in
// StringTable.cpp, returned as the part.

#include "resources/StringTableParts.h"

namespace resources {

StringTablePart InputStrings() { return {}; }

} // namespace resources
