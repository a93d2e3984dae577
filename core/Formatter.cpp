/*
 * Formats numbers, durations, dates and times as display text from the one LocaleSnapshot a
 * CFormatter holds. The constructor widens the date pictures to four-digit years and works out
 * trailing pads for non-negative grouped and currency numbers. FormatNumber writes fixed digits
 * with "." and passes them to groupedNumber for grouping, separators and sign or currency
 * placement. FormatDateTime splits an OLE date into parts and expands date and time pictures one
 * letter run at a time. One process-wide formatter is built lazily from the system locale unless
 * InstallFormatter set one first.
 */
#include "core/Formatter.h"

#include "core/Messages.h"
#include "core/NumberUtils.h"
#include "core/ParseDate.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

namespace tarnwick {

namespace {

std::size_t runLength(std::string_view s, std::size_t i)
{
    std::size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i])
        ++n;
    return n;
}

void appendNumber(std::string& out, long value, int width)
{
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    // Zero-pads up to width, and a longer number is written whole: 7 at width 2 gives "07", and
    // 2001 at width 1 gives "2001".
    for (long len = end - buf; len < width; ++len)
        out.push_back('0');
    out.append(buf, end);
}

// Copies quoted text ('' is one apostrophe); returns the index after it.
std::size_t appendQuoted(std::string& out, std::string_view pattern, std::size_t i)
{
    // An apostrophe with no closing one quotes the rest of the pattern; "'o''clock'" writes
    // o'clock.
    ++i;
    while (i < pattern.size()) {
        if (pattern[i] == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out.push_back('\'');
                i += 2;
                continue;
            }
            return i + 1;
        }
        out.push_back(pattern[i++]);
    }
    return i;
}

// Expands a date or time picture: quoted text as written, every run of one
// letter through field(letter, run length, out), which returns false for a
// letter that is no field (the run is then copied).
template <typename Field>
std::string expandPicture(std::string_view pattern, Field&& field)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '\'') {
            i = appendQuoted(out, pattern, i);
            continue;
        }
        const std::size_t n = runLength(pattern, i);
        if (!field(pattern[i], n, out))
            out.append(n, pattern[i]);
        i += n;
    }
    return out;
}

std::string widenYear(std::string pattern)
{
    bool quoted = false;
    bool anyYear = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || pattern[i] != 'y')
            continue;
        anyYear = true;
        const std::size_t n = runLength(pattern, i);
        // Only the first unquoted run of y is widened: "M/d/yy" becomes "M/d/yyyy", and a pattern
        // with no year gets " yyyy" appended.
        if (n < 4)
            pattern.replace(i, n, "yyyy");
        break;
    }
    if (!anyYear)
        pattern += pattern.empty() ? "yyyy" : " yyyy";
    return pattern;
}

std::string fixedDigits(double value, int decimals)
{
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return {};
    return std::string(buf, end);
}

std::unique_ptr<CFormatter>& formatterSlot()
{
    static std::unique_ptr<CFormatter> slot;
    return slot;
}
// Shared by GetFormatter and InstallFormatter, so the lazy system formatter is built at most once
// and never after an install.
std::once_flag g_formatterOnce;

} // namespace

CFormatter::CFormatter(LocaleSnapshot snapshot) : m_locale(std::move(snapshot))
{
    // Widening once here makes every short or long date show a four-digit year, whatever the
    // system pattern says.
    m_locale.shortDatePattern = widenYear(m_locale.shortDatePattern);
    m_locale.longDatePattern = widenYear(m_locale.longDatePattern);

    const int sign = static_cast<int>(m_locale.negativeSign.size());
    const int symbol = static_cast<int>(m_locale.currencySymbol.size());
    // m_numberPad counts the characters a negative grouped number writes after its digits,
    // following groupedNumber's cases: 1 for ")", the sign, or a blank and the sign; forms with
    // the sign in front need none. Appended to non-negative values, it lines their digits up with
    // negative ones when right-aligned.
    switch (m_locale.negativeNumberOrder) {
    case 0: m_numberPad = 1; break;
    case 3: m_numberPad = sign; break;
    case 4: m_numberPad = sign + 1; break;
    default: m_numberPad = 0; break;
    }
    int width = 0;
    // Works the same way for currency: the width of what the negative form puts after the digits,
    // less what the positive form puts there, never below zero. With negative order 0 "($5)" and
    // positive order 0 "$5", the pad is 1, so "$5 " lines up with "($5)".
    switch (m_locale.negativeCurrencyOrder) {
    case 0: case 14: width = 1; break;
    case 3: case 11: width = sign; break;
    case 4: case 8: width = symbol + 1; break;
    case 5: width = symbol; break;
    case 6: case 7: width = sign + symbol; break;
    case 10: case 13: width = sign + symbol + 1; break;
    case 15: width = symbol + 2; break;
    default: width = 0; break;
    }
    if (m_locale.positiveCurrencyOrder == 1)
        width -= symbol;
    else if (m_locale.positiveCurrencyOrder == 3)
        width = width - symbol - 1 > 0 ? width - symbol - 1 : 0;
    m_currencyPad = width > 0 ? width : 0;
}

std::string CFormatter::groupedNumber(std::string_view digits, bool currency) const
{
    // digits: optional "-", integer digits, optional "." and fraction digits.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    const auto dot = digits.find('.');
    std::string_view whole = digits.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
    const int grouping = currency ? m_locale.currencyGrouping : m_locale.grouping;
    const std::string& thousands = currency ? m_locale.currencyThousandSeparator : m_locale.thousandSeparator;
    const std::string& decimalSep = currency ? m_locale.currencyDecimalSeparator : m_locale.decimalSeparator;

    std::string number;
    // Without leadingZero, "0.5" shows as ".5"; a whole zero with no fraction still shows "0".
    if (whole == "0" && !fraction.empty() && !m_locale.leadingZero)
        whole = {};
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const std::size_t left = whole.size() - i;
        number.push_back(whole[i]);
        // A separator follows a digit when the count of digits after it is a multiple of grouping:
        // "1234567" with grouping 3 gives "1,234,567". A grouping of 0 or less writes no
        // separators.
        if (grouping > 0 && left > 1 && (left - 1) % static_cast<std::size_t>(grouping) == 0)
            number += thousands;
    }
    if (!fraction.empty()) {
        number += decimalSep;
        number.append(fraction);
    }
    const std::string& neg = m_locale.negativeSign;
    if (!currency) {
        if (!negative)
            return number;
        switch (m_locale.negativeNumberOrder) {
        case 0: return "(" + number + ")";
        case 2: return neg + " " + number;
        case 3: return number + neg;
        case 4: return number + " " + neg;
        default: return neg + number;
        }
    }
    const std::string& sym = m_locale.currencySymbol;
    if (!negative) {
        switch (m_locale.positiveCurrencyOrder) {
        case 1: return number + sym;
        case 2: return sym + " " + number;
        case 3: return number + " " + sym;
        default: return sym + number;
        }
    }
    switch (m_locale.negativeCurrencyOrder) {
    case 1: return neg + sym + number;
    case 2: return sym + neg + number;
    case 3: return sym + number + neg;
    case 4: return "(" + number + sym + ")";
    case 5: return neg + number + sym;
    case 6: return number + neg + sym;
    case 7: return number + sym + neg;
    case 8: return neg + number + " " + sym;
    case 9: return neg + sym + " " + number;
    case 10: return number + " " + sym + neg;
    case 11: return sym + " " + number + neg;
    case 12: return sym + " " + neg + number;
    case 13: return number + neg + " " + sym;
    case 14: return "(" + sym + " " + number + ")";
    case 15: return "(" + number + " " + sym + ")";
    default: return "(" + sym + number + ")";
    }
}

std::string CFormatter::FormatNumber(double value, int decimals, int style) const
{
    // The digit bound is checked on the value as given, before the percent scaling below.
    if (!std::isfinite(value) || !IsWithinDigits(value, decimals))
        return {};
    if (style == kNumberPercent) {
        value *= 100;
        // Percent moves two decimals into the whole part: 0.125 with 4 decimals becomes 12.5 shown
        // with 2, "12.50%"; fewer than 3 decimals show none.
        decimals = decimals < 3 ? 0 : decimals - 2;
    }
    if (style == kNumberDuration)
        return FormatDuration(value, decimals);

    std::string digits;
    if (decimals > 0) {
        digits = fixedDigits(value, decimals);
    } else {
        // With no decimals, rounding first sends halves away from zero (2.5 gives "3", -2.5 gives
        // "-3") before the digits are written.
        digits = fixedDigits(RoundHalfAwayFromZero(value), 0);
    }
    if (digits.empty())
        return {};
    // A value that rounds to zero is shown without a sign ("0.00", not "-0.00").
    if (digits.front() == '-' && digits.find_first_not_of("0.", 1) == std::string::npos)
        digits.erase(0, 1);
    const bool negative = digits.front() == '-';

    switch (style) {
    case kNumberPlain:
    case kNumberPercent: {
        // Plain and percent use the locale's decimal separator, but no grouping, sign placement or
        // currency.
        if (m_locale.decimalSeparator != ".") {
            const auto dot = digits.find('.');
            if (dot != std::string::npos)
                digits.replace(dot, 1, m_locale.decimalSeparator);
        }
        if (style == kNumberPercent)
            digits.push_back('%');
        return digits;
    }
    case kNumberGrouped: {
        std::string out = groupedNumber(digits, false);
        if (!negative)
            out.append(static_cast<std::size_t>(m_numberPad), ' ');
        return out;
    }
    case kNumberCurrency: {
        std::string out = groupedNumber(digits, true);
        if (!negative)
            out.append(static_cast<std::size_t>(m_currencyPad), ' ');
        return out;
    }
    default:
        return digits;
    }
}

std::string CFormatter::FormatDuration(double seconds, int decimals) const
{
    // The same bounds as every number shown: beyond them the text would be noise.
    if (!IsWithinDigits(seconds, decimals))
        return {};
    const double rounded = RoundToDecimals(seconds, decimals);
    const double magnitude = std::fabs(rounded);
    const double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;
    // For 3725.5 seconds with 1 decimal: 1 hour, a rest of 125 giving 2 minutes and 5 seconds, and
    // a fraction of 0.5, shown as "01:02:05.5" with ":" and ".".
    const double hours = std::floor(whole / 3600);
    const double rest = whole - hours * 3600;
    const long minutes = static_cast<long>(rest / 60);
    const long secs = static_cast<long>(rest - minutes * 60.0);

    std::string out;
    if (rounded < 0)
        out += m_locale.negativeSign;
    std::string h = fixedDigits(hours, 0);
    // Hours take at least two digits and have no upper limit, so 360000 seconds shows as
    // "100:00:00".
    if (h.size() < 2)
        h.insert(0, 2 - h.size(), '0');
    out += h;
    out += m_locale.timeSeparator;
    appendNumber(out, minutes, 2);
    out += m_locale.timeSeparator;
    appendNumber(out, secs, 2);
    if (decimals > 0) {
        double scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        std::string f;
        // The fraction is scaled to whole units of the last decimal and zero-padded, so 0.05 with
        // 2 decimals writes "05"; the resize keeps exactly decimals characters.
        appendNumber(f, static_cast<long>(std::lround(fraction * scale)), decimals);
        if (f.size() > static_cast<std::size_t>(decimals))
            f.resize(static_cast<std::size_t>(decimals));
        out += m_locale.decimalSeparator;
        out += f;
    }
    return out;
}

std::string CFormatter::FormatDate(int month, int day, int year, int style) const
{
    DATE value = 0;
    if (!PartsToOleDate(year, month, day, 0, 0, 0, value))
        return {};
    DateTimeParts parts;
    OleDateToParts(value, parts);
    // Styles other than short and long, kDateGeneral among them, use "yyyyMMdd": 31 December 2001
    // gives "20011231".
    std::string_view pattern = "yyyyMMdd";
    if (style == kDateShort || style == kDateShortTime)
        pattern = m_locale.shortDatePattern;
    else if (style == kDateLong || style == kDateLongTime)
        pattern = m_locale.longDatePattern;
    return expandPicture(pattern, [&](char c, std::size_t n, std::string& out) {
        switch (c) {
        case 'd':
            if (n <= 2)
                appendNumber(out, day, static_cast<int>(n));
            else
                out += (n == 3 ? m_locale.abbreviatedDayNames : m_locale.dayNames)[parts.dayOfWeek - 1];
            return true;
        case 'M':
            if (n <= 2)
                appendNumber(out, month, static_cast<int>(n));
            else
                out += (n == 3 ? m_locale.abbreviatedMonthNames : m_locale.monthNames)[month - 1];
            return true;
        case 'y':
            // "yy" writes the year modulo 100 in two digits, "y" modulo 100 unpadded, and three or
            // more letters the full year: 2005 gives "05", "5" and "2005".
            appendNumber(out, n <= 2 ? year % 100 : year, n == 2 ? 2 : 1);
            return true;
        case 'g':
            out += "A.D.";
            return true;
        default:
            return false;
        }
    });
}

std::string CFormatter::formatTime(int hour, int minute, int second) const
{
    const std::string& designator = hour < 12 ? m_locale.amDesignator : m_locale.pmDesignator;
    return expandPicture(m_locale.timePattern, [&](char c, std::size_t n, std::string& out) {
        const int width = n >= 2 ? 2 : 1;
        switch (c) {
        // The 12-hour clock shows 0 and 12 as 12, and 13 as 1.
        case 'h': appendNumber(out, hour % 12 == 0 ? 12 : hour % 12, width); return true;
        case 'H': appendNumber(out, hour, width); return true;
        case 'm': appendNumber(out, minute, width); return true;
        case 's': appendNumber(out, second, width); return true;
        // A single t writes only the designator's first character, "P" for "PM".
        case 't': out += n == 1 ? designator.substr(0, 1) : designator; return true;
        default: return false;
        }
    });
}

std::string CFormatter::FormatDateTime(DATE value, int style) const
{
    DateTimeParts parts;
    if (!OleDateToParts(value, parts))
        return {};
    if (style == kDateChoose)
        style = DefaultDateStyle(value);
    const bool datePart = HasDatePart(value);
    const bool timePart = HasTimePart(value);
    std::string out;
    bool wroteDate = false;
    // kDateGeneral writes the date only when the value has a whole-day part, and the time unless
    // the value is a date with no time, so a value of 0 shows as a time alone.
    if ((style >= kDateShort && style <= kDateLongTime) || (style == kDateGeneral && datePart)) {
        out = FormatDate(parts.month, parts.day, parts.year, style);
        wroteDate = true;
    }
    const bool withTime = style == kDateShortTime || style == kDateLongTime || style == kTimeOnly ||
                          (style == kDateGeneral && !(datePart && !timePart));
    if (withTime) {
        if (wroteDate)
            out.push_back(' ');
        out += formatTime(parts.hour, parts.minute, parts.second);
    }
    return out;
}

std::string CFormatter::FormatDateTime(const Variant& value, int style) const
{
    DATE date = 0;
    // Text is read as a date through ParseDateText; any other variant is taken as its number, an
    // OLE date.
    if (value.isText()) {
        if (!ParseDateText(value.asText(), date))
            return {};
    } else if (auto number = value.toDouble()) {
        date = *number;
    } else {
        return {};
    }
    return FormatDateTime(date, style);
}

int CFormatter::GetDateTimeWidth(int style) const
{
    DATE sample = 0;
    switch (style) {
    case kDateGeneral:
    case kDateShortTime:
    case kDateLongTime:
        // The sample's month, day, hour, minute and second all have two digits, so every numeric
        // field of the picture is written at two digits.
        PartsToOleDate(2001, 12, 31, 12, 59, 59, sample);
        break;
    case kDateShort:
    case kDateLong:
        PartsToOleDate(2001, 12, 31, 0, 0, 0, sample);
        break;
    case kTimeOnly:
        // 30 December 1899 is day 0 of OLE dates, so the sample has a time and no date part.
        PartsToOleDate(1899, 12, 30, 12, 59, 59, sample);
        break;
    default:
        return 0;
    }
    return static_cast<int>(FormatDateTime(sample, style).size());
}

const CFormatter& GetFormatter()
{
    // Built on first use from the system locale; an earlier InstallFormatter has already spent the
    // flag, so its formatter stays.
    std::call_once(g_formatterOnce, [] {
        if (!formatterSlot())
            formatterSlot() = std::make_unique<CFormatter>(LocaleSnapshot::fromQLocale(QLocale::system()));
    });
    return *formatterSlot();
}

void InstallFormatter(const LocaleSnapshot& snapshot)
{
    // Spending the flag first stops a later GetFormatter from replacing this formatter with the
    // system one.
    std::call_once(g_formatterOnce, [] {});
    // Replacing the slot destroys any former formatter, so references returned by GetFormatter
    // before this must not be used afterwards.
    formatterSlot() = std::make_unique<CFormatter>(snapshot);
}

void InstallSystemFormatter()
{
    InstallFormatter(LocaleSnapshot::fromQLocale(QLocale::system()));
}

bool IsWithinDigits(double value, int decimals)
{
    // 10^(15 - decimals): every one of them is exact in a double.
    static constexpr double kLimits[] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                         1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1, 1e0};
    if (!std::isfinite(value) || decimals < 0 || decimals > 15)
        return false;
    // With 2 decimals the bound is 1e13: 9999999999999.99 passes, and 1e13 itself fails.
    return std::fabs(value) < kLimits[decimals];
}

double RoundHalfAwayFromZero(double value)
{
    return std::round(value);
}

bool HasDatePart(DATE value)
{
    // The whole-day count is the date part, so a value between -1 and 1 has none, whatever its
    // fraction.
    return std::trunc(value) != 0;
}

bool HasTimePart(DATE value)
{
    return value - std::trunc(value) != 0;
}

int DefaultDateStyle(DATE value)
{
    if (!HasDatePart(value))
        return kTimeOnly;
    return HasTimePart(value) ? kDateShortTime : kDateShort;
}

int GuessDisplayStyle(short fieldType, std::string_view sample, const CFormatter& formatter)
{
    if (fieldType == 7) {
        const std::string& symbol = formatter.GetCurrencySymbol();
        // The style is currency only when the sample contains the locale's symbol; an empty symbol
        // never matches.
        return !sample.empty() && !symbol.empty() && sample.find(symbol) != std::string_view::npos ? kNumberCurrency
                                                                                                    : kNumberPlain;
    }
    if (fieldType == 8) {
        DATE value = 0;
        if (!sample.empty() && ParseDateText(sample, value))
            return DefaultDateStyle(value);
        return kDateShort;
    }
    return 0;
}

int GetDefaultFormatType(short fieldType, int threshold)
{
    int style = 0;
    // The largest defaultStyle among this type's rows whose threshold is at most the given one
    // (any row when threshold is negative); 0 when no row matches.
    for (const auto& row : kFieldTypeTable)
        if (row.type == fieldType && (threshold < 0 || row.threshold <= threshold) && row.defaultStyle > style)
            style = row.defaultStyle;
    return style;
}

std::string GetTypeName(short fieldType)
{
    switch (fieldType) {
    case 7: return LoadResString(4002);
    case 8: return LoadResString(4001);
    case 10: return LoadResString(4000);
    case 12: return LoadResString(4003);
    default: return {};
    }
}

void TruncateString(std::string& text, int length)
{
    // A negative length leaves the text alone; the cut counts bytes.
    if (length >= 0 && text.size() > static_cast<std::size_t>(length))
        text.resize(static_cast<std::size_t>(length));
}

} // namespace tarnwick
