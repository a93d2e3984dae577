/*
 * Turns field values into the lexical forms of XML Schema datatypes, with "." as the decimal
 * point. FormatXsdValue picks the path by field type: numeric values go through FormatXsdNumber,
 * date values through FormatXsdDate, and text values straight to NormalizeXsdText. FormatXsdNumber
 * handles boolean and the integer types (integral, within kIntegerRanges) before FormatRawNumber
 * writes the digits. FormatXsdDate splits an OLE date into parts and writes the form the type
 * names. A numeric or date value under a text type is first written untyped and then normalised as
 * text.
 */
#include "schema/XsdValueFormat.h"

#include "core/Formatter.h"
#include "core/NumberUtils.h"
#include "core/XmlText.h"
#include "engine/TableField.h"
#include "schema/XsdTypes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tarnwick {

namespace {

// A type name with inclusive bounds held as doubles; kNoLimit on a side leaves that side open.
struct IntegerRange {
    std::string_view type;
    double low;
    double high;
};

// A bound set to this never rejects a finite whole number, since no finite double exceeds it.
constexpr double kNoLimit = HUGE_VAL;

// Bounds are inclusive; positiveInteger starts above 0, negativeInteger ends below 0.
constexpr IntegerRange kIntegerRanges[] = {
    {"int", -2147483648.0, 2147483647.0},
    {"short", -32768.0, 32767.0},
    {"byte", -128.0, 127.0},
    {"positiveInteger", 1.0, kNoLimit},
    {"negativeInteger", -kNoLimit, -1.0},
    {"nonPositiveInteger", -kNoLimit, 0.0},
    {"nonNegativeInteger", 0.0, kNoLimit},
    {"unsignedInt", 0.0, 4294967295.0},
    {"unsignedLong", 0.0, kNoLimit},
    {"unsignedShort", 0.0, 65535.0},
    {"unsignedByte", 0.0, 255.0},
    {"integer", -kNoLimit, kNoLimit},
    {"long", -kNoLimit, kNoLimit},
};

// Linear search with exact, case-sensitive comparison; nullptr for a name not in the table, which
// FormatXsdNumber turns into empty text.
const IntegerRange* FindIntegerRange(std::string_view type)
{
    for (const IntegerRange& range : kIntegerRanges) {
        if (range.type == type)
            return &range;
    }
    return nullptr;
}

// A date variant is taken as it is and a numeric one is read as an OLE date; any other kind gives
// nullopt, so the caller leaves its output untouched.
std::optional<DATE> ReadDate(const Variant& value)
{
    if (value.isDate())
        return value.asDate();
    if (value.isNumeric())
        return value.toDouble();
    return std::nullopt;
}

// Every call passes six ints; snprintf ignores those the format does not use, and output longer
// than 63 characters is cut off.
std::string Printf(const char* format, int a, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    return buffer;
}

// value zero-padded to width digits, as "%0*d" writes it.
void AppendPadded(std::string& out, int value, int width)
{
    // The fast path writes exactly `width` digits, so negatives and values needing more digits go
    // to snprintf, which widens the field: year 12345 at width 4 gives "12345".
    if (value < 0 || (width == 2 && value > 99) || (width == 4 && value > 9999)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        out += buffer;
        return;
    }
    char digits[4];
    // Fills from the right: 7 at width 2 gives '0','7'. The 4-byte buffer holds the widest case,
    // width 4.
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

// The four XML whitespace characters; other control characters are not blanks here.
bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void ReplaceLineBreaksAndTabs(std::string& text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
}

// What the formatter writes in its raw style (digits, a point, no grouping),
// without its general path when the value is a whole number of the last
// decimal place, as amounts and counts read from reports are. Otherwise (or
// at the edges of the digit limit) the formatter writes it.
std::string FormatRawNumber(double number, int decimals)
{
    constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The fast path needs decimals within the power table, a finite number, and IsWithinDigits to
    // accept it; anything else goes to the formatter.
    if (decimals >= 0 && decimals <= 15 && std::isfinite(number) && IsWithinDigits(number, decimals)) {
        // Whole numbers are rounded half away from zero, as the formatter does.
        const double scaled = decimals == 0 ? std::round(number) : number * kPowers[decimals];
        // Below 2^53 a scaled value that is whole is the decimal the formatter
        // would round to: its distance from the exact product is far below a half.
        if (scaled == std::trunc(scaled) && std::fabs(scaled) < 9007199254740992.0) {
            // Worked example: 12.5 with 2 decimals scales to 1250, giving digits "1250"; the last
            // 2 become the fraction, so the result is "12.50".
            const long long whole = static_cast<long long>(scaled);
            const unsigned long long magnitude = whole < 0 ? 0ull - static_cast<unsigned long long>(whole)
                                                           : static_cast<unsigned long long>(whole);
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
            std::string_view text(digits, static_cast<size_t>(end - digits));
            std::string out;
            if (whole < 0)
                out += '-'; // a value that rounds to zero has no sign
            const size_t count = text.size();
            const size_t width = static_cast<size_t>(decimals);
            // Fewer digits than decimals means the magnitude is below 1. For example, 0.5 with 2
            // decimals gives scaled 50 and is written "0.50"; -0.25 gives "-0.25".
            if (count <= width) {
                out += '0';
                if (width > 0)
                    out += '.';
                out.append(width - count, '0');
                out += text;
            } else {
                out += text.substr(0, count - width);
                if (width > 0) {
                    out += '.';
                    out += text.substr(count - width);
                }
            }
            return out;
        }
    }
    // This covers fractions beyond the last decimal place, decimals outside 0-15, non-finite
    // numbers and values that fail the digit check.
    return GetFormatter().FormatNumber(number, decimals, kNumberRaw);
}

} // namespace

// boolean accepts only exactly 0 or 1. Any other type besides float, double and decimal must be an
// integer type in the table; a type not in the table, such as "date", gives empty text.
std::string FormatXsdNumber(double number, int decimals, std::string_view type)
{
    if (!type.empty()) {
        if (type == "boolean") {
            if (number == 0.0)
                return "false";
            if (number == 1.0)
                return "true";
            return {};
        }
        if (type != "float" && type != "double" && type != "decimal") {
            const IntegerRange* range = FindIntegerRange(type);
            if (!range || !std::isfinite(number))
                return {};
            // trunc rounds towards zero. A value just below an integer, such as 2.9999999999, has
            // a fractional part near 1 and is rejected. A value just above one passes only if
            // IsNearZero accepts the difference.
            const double whole = std::trunc(number);
            if (!IsNearZero(number - whole))
                return {};
            // Example: 128 under "byte" exceeds 127 and gives empty text, and 0 under
            // "positiveInteger" falls below 1.
            if (whole < range->low || whole > range->high)
                return {};
            // The integral part, without decimals: "3.00" is no integer's lexical form.
            return FormatRawNumber(whole, 0);
        }
    }
    // Reached for an empty type and for float, double and decimal, which all keep the requested
    // decimals.
    return FormatRawNumber(number, decimals);
}

void FormatXsdNumber(const Variant& value, std::string& out, int decimals, std::string_view type)
{
    // The result always overwrites out, with empty text included. The date overload instead leaves
    // out alone for a value that is not a date.
    out = FormatXsdNumber(GetVariantNumber(value), decimals, type);
}

// A value OleDateToParts cannot split leaves out unchanged.
void FormatXsdDate(DATE value, std::string& out, std::string_view type)
{
    DateTimeParts p;
    if (!OleDateToParts(value, p))
        return;
    // With no type, a value without a time part is written as a date, one with both parts as a
    // dateTime, and a time-only value as a time.
    if (type.empty()) {
        if (!HasTimePart(value))
            type = "date";
        else if (HasDatePart(value))
            type = "dateTime";
        else
            type = "time";
    }
    // The two forms written for nearly every date value, without printf.
    if (type == "date" || type == "dateTime") {
        // Cleared first because the steps below append.
        out.clear();
        // Years below 0 or above 9999 take AppendPadded's snprintf path.
        AppendPadded(out, p.year, 4);
        out += '-';
        AppendPadded(out, p.month, 2);
        out += '-';
        AppendPadded(out, p.day, 2);
        if (type == "dateTime") {
            out += 'T';
            AppendPadded(out, p.hour, 2);
            out += ':';
            AppendPadded(out, p.minute, 2);
            out += ':';
            AppendPadded(out, p.second, 2);
        }
    } else if (type == "time")
        out = Printf("%02d:%02d:%02d.000", p.hour, p.minute, p.second);
    else if (type == "gYear")
        out = Printf("%04d", p.year);
    else if (type == "gYearMonth")
        out = Printf("%04d-%02d", p.year, p.month);
    else if (type == "gMonth")
        out = Printf("--%02d", p.month);
    else if (type == "gMonthDay")
        out = Printf("--%02d-%02d", p.month, p.day);
    else if (type == "gDay")
        out = Printf("---%02d", p.day);
    else
        out.clear();
}

// A variant that ReadDate cannot read leaves out unchanged.
void FormatXsdDate(const Variant& value, std::string& out, std::string_view type)
{
    if (const std::optional<DATE> date = ReadDate(value))
        FormatXsdDate(*date, out, type);
}

void NormalizeXsdText(std::string& text, std::string_view type)
{
    // Only the exact lowercase words survive; "1", "TRUE" or " true" become empty.
    if (type == "boolean") {
        if (text != "true" && text != "false")
            text.clear();
    } else if (type == "normalizedString") {
        ReplaceLineBreaksAndTabs(text);
    } else if (type == "token") {
        // Trimming first, then mapping tabs and line breaks to spaces, then collapsing runs of
        // spaces: "  a\t\tb \n" becomes "a\t\tb", then "a  b", then "a b".
        std::size_t first = 0;
        while (first < text.size() && IsXmlBlank(text[first]))
            ++first;
        std::size_t last = text.size();
        while (last > first && IsXmlBlank(text[last - 1]))
            --last;
        text = text.substr(first, last - first);
        ReplaceLineBreaksAndTabs(text);
        std::string collapsed;
        collapsed.reserve(text.size());
        for (char c : text) {
            if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ')
                continue;
            collapsed += c;
        }
        text = std::move(collapsed);
    } else if (type == "Name") {
        // An NCName must also pass this check and, in addition, contain no colon.
        if (!IsValidQName(text))
            text.clear();
    } else if (type == "NCName") {
        if (text.find(':') != std::string::npos || !IsValidQName(text))
            text.clear();
    }
}

// XsdTypeCategory gives -1 for an unknown name, which matches neither category, so only the three
// names listed here are added whatever their category.
bool IsXsdTextType(std::string_view type)
{
    const int category = XsdTypeCategory(type);
    return category == kXsdStrings || category == kXsdIdentifiers || type == "QName" || type == "anyURI"
        || type == "anySimpleType";
}

// An empty or null value gives empty text before the field type is looked at.
std::string FormatXsdValue(const Variant& value, int fieldType, int decimals, std::string_view type)
{
    if (value.isEmpty() || value.isNull())
        return {};
    std::string text;
    if (fieldType == kFieldNumeric || fieldType == kFieldDate) {
        // Under a text type the number or date is written untyped and then normalised. For
        // example, 42 under "token" becomes "42", so a string-like datum of a numeric field is not
        // empty.
        const bool asText = !type.empty() && IsXsdTextType(type);
        const std::string_view form = asText ? std::string_view() : type;
        if (fieldType == kFieldNumeric)
            FormatXsdNumber(value, text, decimals, form);
        else
            FormatXsdDate(value, text, form);
        if (asText)
            NormalizeXsdText(text, type);
        return text;
    }
    // A non-text value in a text field leaves the text empty, and normalising keeps it empty.
    if (value.isText())
        text = value.asText();
    NormalizeXsdText(text, type);
    return text;
}

} // namespace tarnwick
