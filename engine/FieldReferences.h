#pragma once
// Keeping what refers to fields consistent after fields change or a profile
// is read: default column types and lengths, formulas parsed again against the
// whole field list, and renamed fields carried into the template filters.

#include <string_view>

namespace tarnwick {

class CDisplayField;
class CLevelArray;
class CReportDB;

// The type and data length a column of the field's type starts with: numeric
// 18, date 8, logical 1; character and memo: a calculated field becomes
// character of its declared length, a report field character of its data
// length (a field with variable-length rules: the longest text its rules
// allow), or memo of length 10 when it has rules allowing 254 bytes. Null does
// nothing.
void SetDefaultDisplayWidth(CDisplayField* display);

// Parses every calculated field of the table, filter fields included, again
// against the table's complete field list. Fields that name calculated fields
// further down the list are parsed again until nothing changes. True when
// every calculated field is valid afterwards.
bool ReparseAllFormulas(CReportDB& table);

// When both names are non-empty and differ (case-sensitively): every
// template's filter formula that is not empty names the field anew.
void RenameFieldInTemplateFilters(CLevelArray& levels, std::string_view oldName, std::string_view newName,
                                  CReportDB* fields);

} // namespace tarnwick
