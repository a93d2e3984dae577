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
// The Export XML, overwrite, output options and folder dialogs.
StringTablePart ExportStrings();
// The XML preview and its file series.
StringTablePart PreviewStrings();
// Finding text in the views and searching element and attribute names.
StringTablePart FindStrings();
// The element property pane and the mapping analysis.
StringTablePart PaneStrings();
// Lookup tables of calculated fields.
StringTablePart LookupStrings();
// The address block list and wizard.
StringTablePart AddressStrings();
// The table view, its commands and its field style dialogs.
StringTablePart TableStrings();
// The calculated-field and object list dialogs.
StringTablePart ListStrings();
// The template property pane and the template context dialog.
StringTablePart TemplatePaneStrings();

inline std::array<StringTablePart, 15> StringTableParts()
{
    return {CoreStrings(),    InputStrings(),   FieldStrings(), OutputStrings(), TreeStrings(),
            FormulaStrings(), ExportStrings(),  PreviewStrings(), FindStrings(), PaneStrings(),
            LookupStrings(),  AddressStrings(), TableStrings(),   ListStrings(), TemplatePaneStrings()};
}

} // namespace resources
