#pragma once
// The values a lookup table's input column is filled with: the distinct
// values an input field takes in its template's table of the work database,
// read with SQL for a report field and by evaluation for a calculated one,
// sorted by kind and written as texts that the input column's own check
// (ConvertTextToVariant) reads back as the same values, whatever the process
// locale and the program's decimal character and date order.

#include "core/Variant.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class CCalcField;
class CReportDB;
class CTableField;

// Most rows a lookup table takes from one gathering or one paste; what lies
// beyond is left out with a message, so that a field of a million different
// values cannot make a grid nobody can use.
inline constexpr std::size_t kMaxLookupRows = 10000;

// The text of a value as a cell of a column of the field type reads it back:
// numbers to 15 significant digits, without exponent, with the program's
// decimal character; dates as day, month and four-digit year in the
// program's date order; texts with their line breaks joined into blanks and
// trailing blanks removed. Empty for a null or empty value and for a value
// that is not of the type's kind.
std::string LookupTextOf(const Variant& value, int type);

struct DistinctValues {
    std::vector<std::string> texts; // sorted, each written by LookupTextOf
    bool more = false;              // further values were left out at the limit
};

// The distinct values of the field in its template's table, at most limit of
// them. Null and empty values are skipped; numbers are distinct by value,
// dates by day, texts without regard to case (the first spelling met is
// listed). Numbers sort by value, dates by day, texts by the program's
// collation without case. No table, no connection or a failed query: none.
DistinctValues GetDistinctFieldValues(CTableField* field, CReportDB& fields, std::size_t limit = kMaxLookupRows);
// A report field's values, read with one SELECT DISTINCT on its column.
DistinctValues GetDistinctValuesBySql(const CTableField& field, std::size_t limit = kMaxLookupRows);
// A calculated field's values, evaluated row by row over the fields' table
// until the rows end or an evaluation fails.
DistinctValues GetDistinctValuesByEvaluation(CCalcField& field, CReportDB& fields,
                                             std::size_t limit = kMaxLookupRows);

} // namespace tarnwick
