#pragma once
// The string table is kept in parts, one per area of the program, so that
// each area's texts live beside each other. Each part is sorted by id; no id
// stands in two parts.

#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace resources {

using StringRow = std::pair<unsigned, std::string_view>;
using StringTablePart = std::span<const StringRow>;

// The engine's, the shell's and the first windows' texts (StringTable.cpp).
StringTablePart CoreStrings();
// The report view, template editing and the input side's dialogs.
StringTablePart InputStrings();
// Fields, tables, formulas, lookups and address blocks.
StringTablePart FieldStrings();
// The element tree, schemas, export and preview.
StringTablePart OutputStrings();
// Element branches built from schemas and templates; element paths and walks.
StringTablePart TreeStrings();
// The formula and filter editors and the function help.
StringTablePart FormulaStrings();

inline std::array<StringTablePart, 6> StringTableParts()
{
    return {CoreStrings(), InputStrings(), FieldStrings(), OutputStrings(), TreeStrings(), FormulaStrings()};
}

} // namespace resources
