/*
 * Keeps the program's texts in one constant table of id/text pairs sorted by id and finds a text
 * by binary search. lookupString returns views into that table, not copies, so the Windows-1252
 * bytes and any printf placeholders come back exactly as stored. stringTableIsSorted verifies the
 * order that the search depends on: strictly ascending ids with no id repeated.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace resources {

namespace {

using Row = std::pair<unsigned, std::string_view>;

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr Row kStrings[] = {
    {88, "M/D/Y"},
    {89, "D/M/Y"},
    {90, "Y/M/D"},
    {207, "Schema Log"},
    {227, "Extracting report data..."},
    {228, "Forming joins..."},
    {230, "Building XML"},
    {231, "Validation Error"},
    {232, "Validation Error:"},
    {233, "Error on line %d, position %d in \"%s\"."},
    {234, "Report Files (*.prn;*.txt)|*.prn;*.txt"},
    {235, "DTD Files (*.dtd)|*.dtd"},
    {236, "All Files (*.*)|*.*"},
    {237, "Schema Files (*.xdr;*.xsd)|*.xdr;*.xsd"},
    {247, "HTML Files (*.htm;*.html;*.asp)|*.htm;*.html;*.asp"},
    {248, "Tarnwick Analysis"},
    {250, "Building Tables"},
    {252, "Creating Indexes..."},
    {254, "Tarnwick"},
    {433, "Not validating."},
    {434, "Validating with \"%s\"."},
    {435, "Not including a stylesheet."},
    {436, "Including \"%s\"."},
    {438, "Stylesheet Files (*.xsl;*.css)|*.xsl;*.css"},
    {470, "XSD Files (*.xsd)|*.xsd"},
    {1202, "Cannot open file %s."},
    {1205, "Directory %s may not be accessible"},
    {1207, "Duplicate names not allowed."},
    {1210, "Files with extension %s are not allowed here."},
    {1212, "Insufficient room on disk for file."},
    {1217, "Name required."},
    {1234, "Too many fields. You may define up to 255 fields."},
    {1258, "Finished searching."},
    {1275, "A table cannot have more than 255 columns."},
    {1277, "Cannot open file %s. File is missing or version is incorrect."},
    {1281, "Maximum record length exceeded."},
    {1286, "The table \"%s\" already exists in the work database."},
    {1291, "Column \"%s\" was not found in the destination table."},
    {1292, "Illegal character in name. Period(.), exclamation point(!), accent grave(`), and brackets([]) "
           "are not allowed."},
    {1303, "Internal field count exceeded."},
    {1304, "Internal record length exceeded."},
    {1331, "Field name exceeds 62 character limit."},
    {1332, "Field name may not begin with an underscore character."},
    {1400, "Failed to load DTD or Schema \"%s\""},
    {1407, "Cannot open profile %s"},
    {1408, "File \"%s\" is not a profile. Do you wish to load it as a report?"},
    {1410, "\"%s\" is not a valid XML element name."},
    {1411, "\"%s\" is not a valid XML attribute name."},
    {1417, "Cannot parse URL \"%s\""},
    {1418, "%s"},
    {1421, "Invalid entity reference %s."},
    {1422, "Out of memory during normal operation."},
    {1424, "Can't open XML file for writing."},
    {1425, "Can't write to XML file."},
    {1426, "Can't close XML file."},
    {1427, "Can't create XML output folder."},
    {1431, "Zero records returned while generating XML."},
    {1449, "DTD parse error: %s\nContext: ...%s..."},
    {1452, "No element definitions were found in \"%s\"."},
    {1453, "No schema found in \"%s\"."},
    {1454, "Invalid processing instructions."},
    {1467, "Cannot access Dtd/Schema specified in Output Options.\nValidation will not be performed."},
    {2019, "Untitled"},
    {2037, "ASCII"},
    {2038, "ANSI"},
    {4000, "Character"},
    {4001, "Date/Time"},
    {4002, "Numeric"},
    {4003, "Memo"},
    {4033, "Circular reference: a field may not depend on itself directly or indirectly."},
    {4034, "Compound expressions not allowed in this view"},
    {4035, "Data file I/O error %s"},
    {4036, "Workfile I/O error"},
    {4037, "Duplicate field name"},
    {4038, "Field name not found"},
    {4039, "Field not found"},
    {4040, "Index I/O error"},
    {4041, "Internal error"},
    {4042, "Invalid delimiter"},
    {4043, "Invalid expr type"},
    {4044, "Invalid field name"},
    {4045, "Invalid field type"},
    {4046, "Invalid file name"},
    {4047, "Invalid filter function"},
    {4048, "Invalid index function"},
    {4049, "Invalid key value"},
    {4050, "Invalid parameter"},
    {4051, "Invalid separator character"},
    {4052, "Invalid term"},
    {4053, "Invalid value"},
    {4054, "Key expression length too long"},
    {4055, "Key length too long"},
    {4056, "Max list size"},
    {4057, "Max record length exceeded"},
    {4058, "Missing term"},
    {4059, "No fields"},
    {4060, "No last key match"},
    {4061, "No record found"},
    {4062, "Operand count"},
    {4063, "Operand types"},
    {4064, "Out of memory"},
    {4065, "Value overflow"},
    {4066, "Text eof"},
    {4067, "Text too long"},
    {4430, "InputPath"},
    {4431, "ProfilePath"},
    {4432, "DTDPath"},
    {4433, "XMLExportPath"},
    {4434, "WorkPath"},
    {4435, "StylesheetPath"},
    {13506, "Loading Input File"},
    {17663, "English"},
};

} // namespace

// The returned view points into static storage and stays valid for the whole run. A text such as
// 1202 still holds its %s for the caller to fill.
std::optional<std::string_view> lookupString(unsigned id)
{
    const Row* end = std::end(kStrings);
    // Binary search for the first row whose id is not below id. Looking up 1212 lands on its own
    // row, "Insufficient room on disk for file.", while 1213 lands on the 1217 row.
    const Row* it = std::lower_bound(std::begin(kStrings), end, id,
                                     [](const Row& row, unsigned key) { return row.first < key; });
    // The end check covers ids above 17663. The equality check rejects the larger row found for a
    // missing id, so 1213 yields nullopt and not the text of 1217.
    if (it != end && it->first == id)
        return it->second;
    return std::nullopt;
}

bool stringTableIsSorted()
{
    // is_sorted alone accepts equal neighbours, so two rows with id 4000 would pass it.
    // adjacent_find with equality catches such repeats, and together the two checks demand
    // strictly ascending ids. An empty table would also pass.
    return std::is_sorted(std::begin(kStrings), std::end(kStrings),
                          [](const Row& a, const Row& b) { return a.first < b.first; }) &&
           std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                              [](const Row& a, const Row& b) { return a.first == b.first; }) ==
               std::end(kStrings);
}

} // namespace resources
