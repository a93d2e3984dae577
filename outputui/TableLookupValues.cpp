/*
 * Gathers the distinct values a field takes in its template's work table and writes each as the
 * text the lookup grid's input column reads back. GetDistinctFieldValues picks one of two readers:
 * SQL over a report field's column, or evaluation row by row for a calculated field. Both feed
 * every value into a DistinctCollector, which drops nulls and values of the wrong kind, removes
 * duplicates by kind and stops at the limit. Finish then sorts the values and converts them
 * through NumberText, DayText and PlainText. LookupTextOf uses the same three helpers, so a single
 * value and a gathered one come out as the same text.
 */
#include "outputui/TableLookupValues.h"

#include "buildengine/OleDbWrapper.h"
#include "buildengine/SqlName.h"
#include "buildengine/WorkDbContext.h"
#include "core/OleDate.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/WorkTableNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>
#include <unordered_set>

namespace tarnwick {

namespace {

enum class ValueKind { Number, Date, Text };

// Any field type other than date, character and memo is gathered and written as a number.
ValueKind KindOf(int type)
{
    switch (type) {
    case kFieldDate: return ValueKind::Date;
    case kFieldCharacter:
    case kFieldMemo: return ValueKind::Text;
    default: return ValueKind::Number;
    }
}

// year * 10000 + month * 100 + day of an OLE date; false for no valid day.
bool DayKeyOf(double date, int& key)
{
    DateTimeParts parts;
    // The finiteness test comes before the conversion, so NaN and infinities never reach
    // OleDateToParts.
    if (!std::isfinite(date) || !OleDateToParts(date, parts))
        return false;
    // Keys order by calendar day, since year outweighs month and month outweighs day; year 1,
    // month 2, day 3 gives 10203.
    key = parts.year * 10000 + parts.month * 100 + parts.day;
    return true;
}

std::string DayText(int key)
{
    // Splitting the key 10203 gives 10203 / 10000 = 1, 10203 / 100 % 100 = 2 and 10203 % 100 = 3.
    const int year = key / 10000;
    const int month = key / 100 % 100;
    const int day = key % 100;
    // The order of the program's date pattern: the check reads the groups in it.
    const std::string pattern = GetNumberDateSettings().datePattern;
    // Only the pattern's first letter is used: D puts the day first, Y the year first, and
    // anything else, including an empty pattern, the month first.
    const char order = pattern.empty() ? 'M' : cp1252::toUpper(pattern[0]);
    // Every field is zero-padded, so day 3 is written as "03" and year 1 as "0001".
    char text[32];
    if (order == 'D')
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    else if (order == 'Y')
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
    else
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

std::string NumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // 15 significant digits drop the binary noise of sums (0.1 + 0.2 is 0.3);
    // the value so rounded is then written in plain digits, since the check
    // reads no exponent.
    char buffer[400];
    // The 400 bytes hold the fixed form of any finite double, whose integer part has at most 309
    // digits.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (error != std::errc())
        return {};
    double rounded = value;
    // Reading the 15-digit text back yields the rounded double that the fixed form then writes in
    // its shortest exact digits.
    std::from_chars(buffer, end, rounded);
    if (rounded == 0)
        rounded = 0; // no "-0"
    auto [fixedEnd, fixedError] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (fixedError != std::errc())
        return {};
    std::string text(buffer, fixedEnd);
    const char decimal = GetDecimalChar();
    // The decimal character is applied last, so the text conversions above always work with '.'.
    std::replace(text.begin(), text.end(), '.', decimal);
    return text;
}

std::string PlainText(std::string text)
{
    // Line breaks are joined first, so whitespace left at the end of a joined text is trimmed as
    // well.
    JoinLines(text);
    TrimTrailingWhitespace(text);
    return text;
}

// Distinct values of one kind, gathered up to a limit.
class DistinctCollector {
public:
    DistinctCollector(ValueKind kind, std::size_t limit) : m_kind(kind), m_limit(limit) {}

    // False once a value beyond the limit was met: nothing more is taken.
    bool Add(const Variant& value)
    {
        if (value.isEmpty() || value.isNull())
            return true;
        switch (m_kind) {
        case ValueKind::Number: {
            const auto number = value.toDouble();
            // A value with no numeric form, or a non-finite one, is skipped rather than ending the
            // scan.
            if (!number || !std::isfinite(*number))
                return true;
            // The set already treats -0.0 and 0.0 as one key; the sign is normalized so that a -0
            // met first is not the one kept.
            return Take(m_numbers, *number == 0 ? 0.0 : *number);
        }
        case ValueKind::Date: {
            const auto date = value.toDouble();
            int key = 0;
            if (!date || !DayKeyOf(*date, key))
                return true;
            return Take(m_days, key);
        }
        case ValueKind::Text: {
            if (!value.isText())
                return true;
            std::string text = PlainText(value.asText());
            if (text.empty())
                return true;
            // Case is folded only for the key, and the first spelling met is the one listed. With
            // limit 2 and "a", "A", "b", "c", the values "a" and "b" are kept, "A" is a duplicate,
            // and "c" sets more and ends the scan.
            std::string key = cp1252::toLower(text);
            if (m_textKeys.count(key))
                return true;
            if (Full())
                return false;
            m_textKeys.insert(std::move(key));
            m_texts.push_back(std::move(text));
            return true;
        }
        }
        return true;
    }

    DistinctValues Finish()
    {
        DistinctValues result;
        result.more = m_more;
        switch (m_kind) {
        case ValueKind::Number:
            // By value, never through a text the process locale reads.
            for (double number : m_numbers)
                if (std::string text = NumberText(number); !text.empty())
                    result.texts.push_back(std::move(text));
            break;
        case ValueKind::Date:
            for (int key : m_days)
                result.texts.push_back(DayText(key));
            break;
        case ValueKind::Text:
            // The sort is stable, so texts the collation ranks equal keep the order they were met
            // in.
            std::stable_sort(m_texts.begin(), m_texts.end(), [](const std::string& a, const std::string& b) {
                return CompareCollated(a, b, true) < 0;
            });
            result.texts = std::move(m_texts);
            break;
        }
        return result;
    }

private:
    bool Full()
    {
        // The three containers are summed, but only the one for the collector's kind is ever
        // filled. With a limit of 0, the first new value already sets more.
        if (Count() < m_limit)
            return false;
        m_more = true;
        return true;
    }
    std::size_t Count() const { return m_numbers.size() + m_days.size() + m_texts.size(); }

    template <typename Set, typename Key>
    bool Take(Set& set, const Key& key)
    {
        if (set.count(key))
            return true;
        if (Full())
            return false;
        set.insert(key);
        return true;
    }

    ValueKind m_kind;
    std::size_t m_limit;
    bool m_more = false;
    std::set<double> m_numbers;
    std::set<int> m_days;
    std::unordered_set<std::string> m_textKeys;
    std::vector<std::string> m_texts;
};

} // namespace

std::string LookupTextOf(const Variant& value, int type)
{
    if (value.isEmpty() || value.isNull())
        return {};
    switch (KindOf(type)) {
    case ValueKind::Number: {
        const auto number = value.toDouble();
        // A value held as text yields nothing for a number or date type, even when it would
        // convert.
        return number && !value.isText() ? NumberText(*number) : std::string();
    }
    case ValueKind::Date: {
        const auto date = value.toDouble();
        int key = 0;
        return date && !value.isText() && DayKeyOf(*date, key) ? DayText(key) : std::string();
    }
    case ValueKind::Text:
        return value.isText() ? PlainText(value.asText()) : std::string();
    }
    return {};
}

DistinctValues GetDistinctValuesBySql(const CTableField& field, std::size_t limit)
{
    DistinctCollector values(KindOf(field.GetType()), limit);
    COleDbWrapper db;
    // Each failure before the rowset is read returns an empty result with more false, the same as
    // a table with no values.
    if (!db.Connect())
        return {};
    const std::string table = FormatLevelTableName(field.GetLevel());
    // A report whose template has no table yet simply has no values.
    if (!db.TableExists(table))
        return {};
    const std::string column = QuoteSqlName(field.GetName());
    // The field and table names go through QuoteSqlName, so names with blanks or reserved words
    // still form a valid query.
    const std::string sql = "SELECT DISTINCT " + column + " FROM " + QuoteSqlName(table) + " ORDER BY " + column;
    if (!db.OpenRowset(sql, false, true))
        return {};
    // Rows are read forwards one at a time, and no further than the limit needs.
    for (int row = 0; db.MoveToRow(row); ++row) {
        Variant value;
        // Column 0 is the only column selected. A row whose value cannot be read is skipped, not
        // treated as the end.
        if (!db.GetColumnValue(0, value))
            continue;
        if (!values.Add(value))
            break;
    }
    db.CloseRowset();
    return values.Finish();
}

DistinctValues GetDistinctValuesByEvaluation(CCalcField& field, CReportDB& fields, std::size_t limit)
{
    DistinctCollector values(KindOf(field.GetType()), limit);
    CWorkDbContext context(&fields, false);
    // The table test comes before the query, so a template with no table yet gives no values
    // instead of a failed open.
    if (!context.Connect() || !context.Database() ||
        !context.Database()->TableExists(FormatLevelTableName(field.GetLevel())))
        return {};
    if (!context.OpenQuery(FormatLevelTableName(field.GetLevel()), 1))
        return {};
    if (context.MoveFirst()) {
        do {
            Variant value;
            // Evaluate reads the context's current row. A failed evaluation ends the scan, and the
            // values gathered so far are still returned.
            if (!field.Evaluate(value, &context))
                break;
            if (!values.Add(value))
                break;
        } while (context.MoveNext());
    }
    context.Disconnect();
    return values.Finish();
}

DistinctValues GetDistinctFieldValues(CTableField* field, CReportDB& fields, std::size_t limit)
{
    if (!field)
        return {};
    // The cast relies on IsCalculated being true only for objects that are CCalcFields.
    if (field->IsCalculated())
        return GetDistinctValuesByEvaluation(static_cast<CCalcField&>(*field), fields, limit);
    return GetDistinctValuesBySql(*field, limit);
}

} // namespace tarnwick
