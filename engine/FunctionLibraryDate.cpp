// Date and time functions of the formula language. Dates are OLE dates; the
// current date and time come from the stamped clock.

#include "core/Formatter.h"
#include "core/ParseDate.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/FunctionLibrarySupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tarnwick::fnlib {

using namespace formula;

namespace {

// The stamped clock in local time.
std::tm clockLocalTime()
{
    const std::time_t now = static_cast<std::time_t>(GetStampedTime());
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

int handleToday(CEvaluationContext&, parsenode& node)
{
    // Registered for both date and today: date with one argument keeps only the calendar day of
    // its argument and drops the time, while today and date without an argument give midnight of
    // the stamped clock's current day.
    if (node.Code() == kFnDate && node.ChildCount() == 1) {
        DateTimeParts p;
        // An argument that GetParts rejects gives the null date as the value, not a failure.
        if (!Dat(node, 0).GetParts(p))
            return SetDate(node, NullDate());
        return SetDate(node, COleDateTime(p.year, p.month, p.day, 0, 0, 0));
    }
    const std::tm now = clockLocalTime();
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the calendar year and the
    // month 1..12.
    return SetDate(node, COleDateTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, 0, 0, 0));
}

int handleTime(CEvaluationContext&, parsenode& node)
{
    // With an argument, only its time of day is kept and put on 1899-12-30, the OLE day whose
    // serial is 0, so the result is a pure time.
    if (node.ChildCount() == 1) {
        DateTimeParts p;
        if (!Dat(node, 0).GetParts(p))
            return SetDate(node, NullDate());
        return SetDate(node, COleDateTime(1899, 12, 30, p.hour, p.minute, p.second));
    }
    const std::tm now = clockLocalTime();
    // tm_sec can be 60 for a leap second; capping it at 59 keeps the value inside the minute.
    return SetDate(node, COleDateTime(1899, 12, 30, now.tm_hour, now.tm_min, std::min(now.tm_sec, 59)));
}

// The date and time of day that GetParts gives, without the day of the week
// and of the year, which only dayofyear needs of these functions: year(),
// month() and the others run for every row a formula reads a date in.
bool CalendarParts(const COleDateTime& date, DateTimeParts& p)
{
    // The range GetParts accepts, 0100-01-01 to 9999-12-31, and the OLE epoch,
    // taken from the date functions themselves.
    static const double kFirst = [] {
        DATE value = 0;
        PartsToOleDate(100, 1, 1, 0, 0, 0, value);
        return value;
    }();
    static const double kEnd = [] {
        DATE value = 0;
        PartsToOleDate(9999, 12, 31, 0, 0, 0, value);
        // One is added so that all of 9999-12-31, up to just before the following midnight, lies
        // below kEnd for the value >= kEnd test.
        return value + 1;
    }();
    // Day number of the OLE epoch in DaysFromCivil's count; adding it to an OLE day count gives
    // the civil day number that CivilFromDays takes.
    static const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);
    const double value = date.m_dt;
    // The isfinite test is needed for NaN, which compares false with both bounds and would
    // otherwise pass the range test.
    if (!date.IsValid() || !std::isfinite(value) || value < kFirst || value >= kEnd)
        return false;
    // trunc rounds toward zero, so a negative serial such as -1.25 gives day -1 and, through fabs,
    // a time of 0.25 of a day, 6:00, counted forward from that day's start.
    const double whole = std::trunc(value);
    std::int64_t days = static_cast<std::int64_t>(whole);
    // The time of day in whole seconds, halves rounded up, as llround of
    // OleDateTimeOfDay gives it (both parts of the sum are exact).
    const double time = std::fabs(value - whole) * 86400.0;
    long long seconds = static_cast<long long>(time);
    if (time - static_cast<double>(seconds) >= 0.5)
        ++seconds;
    // Rounding can reach a full day: a fraction of 0.999999999 gives 86399.99991 seconds, rounded
    // to 86400, which becomes second 0 of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    CivilFromDays(days + kEpoch, p.year, p.month, p.day);
    // The carry can move the last second of 9999-12-31 into the year 10000, which this rejects.
    if (p.year < 100 || p.year > 9999)
        return false;
    // seconds lies in 0..86399 here, so the hour is 0..23 and minute and second 0..59.
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return true;
}

int handlePart(CEvaluationContext&, parsenode& node)
{
    DateTimeParts p;
    // Only dayofyear goes through GetParts, the one source of dayOfYear; every other part uses
    // CalendarParts.
    const bool known = node.Code() == kFnDayOfYear ? Dat(node, 0).GetParts(p) : CalendarParts(Dat(node, 0), p);
    if (!known)
        return SetNumber(node, node.Code() == kFnQtr ? 0.0 : -1.0);
    switch (node.Code()) {
    case kFnYear: return SetNumber(node, p.year);
    case kFnMonth: return SetNumber(node, p.month);
    case kFnDay: return SetNumber(node, p.day);
    case kFnHour: return SetNumber(node, p.hour);
    case kFnMinute: return SetNumber(node, p.minute);
    case kFnSecond: return SetNumber(node, p.second);
    // Months 1 to 3 give quarter 1 and so on: May gives (5 + 2) / 3 = 2.
    case kFnQtr: return SetNumber(node, (p.month + 2) / 3);
    // Of the codes registered to this handler, only dayofyear reaches here.
    default: return SetNumber(node, p.dayOfYear);
    }
}

// A true modulo: the result lies in 0..divisor-1 for negative values too.
int modulo(int value, int divisor)
{
    // The C++ % keeps the sign of value, for example -3 % 7 is -3, which this turns into 4.
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

int handleWeekday(CEvaluationContext& context, parsenode& node)
{
    // The start day defaults to 1, Sunday in GetParts' numbering; a start outside 1..7 or a date
    // without parts gives 0 and a failure.
    const int start = node.ChildCount() > 1 ? ToInt(Num(node, 1)) : 1;
    DateTimeParts p;
    if (start < 1 || start > 7 || !Dat(node, 0).GetParts(p)) {
        SetNumber(node, 0.0);
        return Fail(context);
    }
    const int dayOfWeek = p.dayOfWeek - 1;   // Sunday 0
    // The start day becomes day 1: with start 2, a Monday (1 here) gives (1 - 2 + 8) mod 7 + 1 = 1
    // and the Sunday before it (0 - 2 + 8) mod 7 + 1 = 7.
    return SetNumber(node, modulo(dayOfWeek - start + 8, 7) + 1);
}

int handleWeek(CEvaluationContext& context, parsenode& node)
{
    DateTimeParts p;
    if (!Dat(node, 0).GetParts(p)) {
        SetNumber(node, 0.0);
        return Fail(context);
    }
    // By default weeks start on 1 January's own weekday, so days 1 to 7 of the year are week 1.
    const COleDateTime newYear(p.year, 1, 1, 0, 0, 0);
    const int newYearWeekday = newYear.GetDayOfWeek();   // 1 Sunday .. 7 Saturday
    const int start = node.ChildCount() > 1 ? ToInt(Num(node, 1)) : newYearWeekday;
    // Both the start day and 1 January's weekday must lie in 1..7, else the value is 0 and the
    // call fails.
    if (start < 1 || start > 7 || newYearWeekday < 1) {
        SetNumber(node, 0.0);
        return Fail(context);
    }
    // Day of the year of the first start day; a true modulo, so that a start
    // day before 1 January's weekday lands in the first seven days.
    const int first = modulo(start - newYearWeekday, 7) + 1;
    if (p.dayOfYear < first)
        return SetNumber(node, 0.0);
    // With first 5, days 5 to 11 are week 1 and day 12 begins week 2, since (12 - 5) / 7 + 1 = 2.
    return SetNumber(node, (p.dayOfYear - first) / 7 + 1);
}

int handleCtod(CEvaluationContext& context, parsenode& node)
{
    // Blanks are trimmed from both ends before parsing.
    std::string text = Txt(node, 0);
    TrimTrailingBlanks(text);
    TrimLeadingBlanks(text);
    std::string order;
    if (node.ChildCount() > 1)
        order = Txt(node, 1);
    std::string list;
    if (node.ChildCount() > 2)
        list = Txt(node, 2);
    COleDateTime value;
    // The second and third arguments reach ParseDateText only when given, else as null pointers.
    if (!ParseDateText(text, value, node.ChildCount() > 1 ? order.c_str() : nullptr,
                       node.ChildCount() > 2 ? list.c_str() : nullptr, 0) ||
        !value.IsValid()) {
        // A text that does not parse, or parses to an invalid date, gives the null date and a
        // failure.
        SetDate(node, NullDate());
        return Fail(context);
    }
    return SetDate(node, value);
}

int handleDtoc(CEvaluationContext&, parsenode& node)
{
    const COleDateTime& date = Dat(node, 0);
    DateTimeParts p;
    // A date that is unusable or has no parts gives empty text, without a failure.
    if (!IsUsableDate(date) || !date.GetParts(p)) {
        node.SetText({});
        return 0;
    }
    std::string& out = node.string;
    out.clear();
    // A day with no time gives only the date, a time with no day only the time, both give date,
    // blank and time, and a value with neither still prints 00:00:00.
    const bool hasDay = HasDatePart(date.m_dt);
    if (hasDay)
        out = FormatDateByPattern(p.year, p.month, p.day);
    if (HasTimePart(date.m_dt) || !hasDay) {
        char time[16];
        // Always eight characters in 24-hour form, each field two digits, for example 07:05:09.
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", p.hour, p.minute, p.second);
        if (hasDay)
            out.push_back(' ');
        out.append(time);
    }
    // node.string was filled directly rather than through SetText, so hasString is set here.
    node.hasString = true;
    return 0;
}

int handleCdate(CEvaluationContext&, parsenode& node)
{
    DateTimeParts p;
    // The year test keeps %04d to four digits, so the text is always eight digits, year, month and
    // day.
    if (!Dat(node, 0).GetParts(p) || p.year < 0 || p.year > 9999) {
        node.SetText({});
        // A date without parts gives empty text, without a failure.
        return 0;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", p.year, p.month, p.day);
    node.SetText(text);
    return 0;
}

int handleDateToJulian(CEvaluationContext& context, parsenode& node)
{
    // The length defaults to 5; empty text is set first, so a length other than 3, 4, 5 or 7 fails
    // with empty text.
    const int length = node.ChildCount() > 1 ? ToInt(Num(node, 1)) : 5;
    node.SetText({});
    if (length != 3 && length != 4 && length != 5 && length != 7)
        return Fail(context);
    DateTimeParts p;
    if (!Dat(node, 0).GetParts(p))
        return 0;   // a null date has no day of the year: the empty text
    char text[16];
    switch (length) {
    case 3: std::snprintf(text, sizeof text, "%03d", p.dayOfYear); break;
    // Year digits are kept from the right: for day 64 of the year 1987, length 3 gives 064, length
    // 4 gives 7064, length 5 gives 87064 and length 7 gives 1987064.
    case 4: std::snprintf(text, sizeof text, "%01d%03d", p.year % 10, p.dayOfYear); break;
    case 5: std::snprintf(text, sizeof text, "%02d%03d", p.year % 100, p.dayOfYear); break;
    default: std::snprintf(text, sizeof text, "%04d%03d", p.year, p.dayOfYear); break;
    }
    node.SetText(text);
    return 0;
}

int handleJulianToDate(CEvaluationContext& context, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const std::size_t length = text.size();
    // Only digits are allowed, so a sign or a blank makes the text invalid; an empty text has
    // length 0 and fails the length test.
    const bool digitsOnly = std::all_of(text.begin(), text.end(), isDigit);
    if (!digitsOnly || (length != 3 && length != 4 && length != 5 && length != 7)) {
        SetDate(node, NullDate());
        return Fail(context);
    }
    int value = 0;
    // At most seven digits, so value fits in an int.
    for (char c : text)
        value = value * 10 + (c - '0');
    // The last three digits are the day of the year and the rest the year digits: 87064 gives day
    // 64 and year digits 87.
    const int dayOfYear = value % 1000;
    const int yearDigits = value / 1000;
    // The current year comes from the stamped clock, like today().
    const int currentYear = clockLocalTime().tm_year + 1900;
    int year = 0;
    switch (length) {
    // Three digits carry no year, so the stamped clock's current year is used.
    case 3: year = currentYear; break;
    case 4: {
        // The latest year not after the current one that ends in the given digit: with a current
        // year of 2027 and digit 9, 2027 - (2027 - 9) mod 10 = 2027 - 8 = 2019.
        year = currentYear - modulo(currentYear - yearDigits, 10);
        break;
    }
    // Two digits below the startYearOffset setting are read as 20xx and the others as 19xx: with
    // an offset of 50, 49 gives 2049 and 50 gives 1950.
    case 5: year = yearDigits < GetNumberDateSettings().startYearOffset ? 2000 + yearDigits : 1900 + yearDigits; break;
    default: year = yearDigits; break;
    }
    // The year must lie in 1601..2400 and the day within that year's 365 or 366 days; otherwise
    // the null date and a failure.
    if (year < 1601 || year > 2400 || dayOfYear < 1 || dayOfYear > DaysInYear(year)) {
        SetDate(node, NullDate());
        return Fail(context);
    }
    int month = 1;
    int day = dayOfYear;
    // Month lengths are taken off from January on: day 64 of a non-leap year leaves 64 - 31 - 28 =
    // 5, so 5 March.
    while (day > DaysInMonth(year, month)) {
        day -= DaysInMonth(year, month);
        ++month;
    }
    return SetDate(node, COleDateTime(year, month, day, 0, 0, 0));
}

// Seconds since midnight of a time text; false when it is not one.
bool charToSeconds(std::string_view text, double& out)
{
    std::size_t i = 0;
    // Leading white space is skipped before the digits.
    while (i < text.size() && isWhite(text[i]))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t digits = i - digitsStart;
    // One to six leading digits: one or two start the punctuated form such as 9:30:15.5, three to
    // six the packed form such as 930 or 093015.
    if (digits < 1 || digits > 6)
        return false;
    // Reads count characters from from as a decimal number; the callers have checked that they are
    // digits.
    const auto number = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t k = 0; k < count; ++k)
            v = v * 10 + (text[from + k] - '0');
        return v;
    };
    // Up to three fractional digits after a '.' are added to seconds; any further digit stays
    // unread and then makes the text fail, as a marker in the punctuated form or at the end test
    // in the packed form.
    const auto readFraction = [&](double& seconds) {
        if (i < text.size() && text[i] == '.') {
            ++i;
            double scale = 0.1;
            std::size_t count = 0;
            while (i < text.size() && isDigit(text[i]) && count < 3) {
                seconds += (text[i] - '0') * scale;
                scale /= 10;
                ++i;
                ++count;
            }
        }
    };
    int hours = 0, minutes = 0;
    double seconds = 0;
    char marker = 0;
    if (digits <= 2) {
        hours = number(digitsStart, digits);
        // Returns 0 when no punctuation follows, -1 when punctuation is followed by no digit, and
        // 1 after reading one or two digits into value; any character cp1252::isPunct accepts
        // separates, so 9.30 reads like 9:30.
        const auto group = [&](int& value) {
            if (i >= text.size() || !cp1252::isPunct(static_cast<unsigned char>(text[i])))
                return 0;   // no further group
            ++i;
            const std::size_t from = i;
            while (i < text.size() && isDigit(text[i]) && i - from < 2)
                ++i;
            if (i == from)
                return -1;
            value = number(from, i - from);
            return 1;
        };
        // Seconds are read only after minutes, and a fraction only after seconds: 9:30 gives 9 *
        // 3600 + 30 * 60 = 34200.
        const int gotMinutes = group(minutes);
        if (gotMinutes < 0)
            return false;
        if (gotMinutes > 0) {
            int wholeSeconds = 0;
            const int gotSeconds = group(wholeSeconds);
            if (gotSeconds < 0)
                return false;
            if (gotSeconds > 0) {
                seconds = wholeSeconds;
                readFraction(seconds);
            }
        }
        while (i < text.size() && isWhite(text[i]))
            ++i;
        // Only the first character after the groups and blanks becomes the marker, lowercased;
        // what follows it is not read.
        if (i < text.size())
            marker = cp1252::toLower(text[i]);
    } else {
        // h mm, hh mm, h mm ss or hh mm ss.
        const std::size_t hourDigits = digits % 2 == 1 ? 1 : 2;
        hours = number(digitsStart, hourDigits);
        minutes = number(digitsStart + hourDigits, 2);
        if (digits >= 5) {
            seconds = number(digitsStart + hourDigits + 2, 2);
            readFraction(seconds);
        }
        while (i < text.size() && isWhite(text[i]))
            ++i;
        // The packed form takes no marker: anything but white space after the digits fails.
        if (i < text.size())
            return false;
    }
    // Minutes and seconds must stay below 60 in both forms; the hour is checked below, against the
    // marker.
    if (seconds >= 60 || minutes > 59)
        return false;
    if (marker != 0) {
        if (marker != 'a' && marker != 'p')
            return false;
        if (hours < 1 || hours > 12)
            return false;
        // 12 a gives 0, 12 p gives 12, and other p hours add 12: 3 p gives 15.
        hours = hours % 12 + (marker == 'p' ? 12 : 0);
    } else if (hours > 23) {
        return false;
    }
    out = hours * 3600.0 + minutes * 60.0 + seconds;
    return true;
}

int handleCharToSeconds(CEvaluationContext& context, parsenode& node)
{
    double seconds = 0;
    if (!charToSeconds(Txt(node, 0), seconds)) {
        // A text that is no time gives 0 and a failure.
        SetNumber(node, 0.0);
        return Fail(context);
    }
    return SetNumber(node, seconds);
}

int handleSecondsToChar(CEvaluationContext& context, parsenode& node)
{
    double x = Num(node, 0);
    node.SetText({});
    // Infinity and NaN fail as an overflow, with empty text.
    if (!std::isfinite(x))
        return Fail(context, kErrOverflow);
    // Brought into one day with a modulo, never by a loop over huge values.
    if (x < 0) {
        // fmod keeps the sign of x, so a negative remainder is moved up a day: -60 becomes 86340,
        // a minute before midnight.
        x = std::fmod(x, 86400.0);
        if (x < 0)
            x += 86400.0;
    } else if (x > 86400.0) {
        x = std::fmod(x, 86400.0);
    }
    if (x >= 86399.9995)
        x = 0;
    // The user's time format; milliseconds are not shown, so they are dropped.
    node.SetText(GetFormatter().FormatDateTime(std::floor(x) / 86400.0, kTimeOnly));
    return 0;
}

} // namespace

void RegisterDateHandlers(HandlerTable& table)
{
    // Each function code gets its handler; date and today share handleToday, which tells them
    // apart by code and argument count, and the eight part functions share handlePart.
    table[kFnToday] = handleToday;
    table[kFnDate] = handleToday;
    table[kFnTime] = handleTime;
    table[kFnYear] = handlePart;
    table[kFnMonth] = handlePart;
    table[kFnDay] = handlePart;
    table[kFnHour] = handlePart;
    table[kFnMinute] = handlePart;
    table[kFnSecond] = handlePart;
    table[kFnQtr] = handlePart;
    table[kFnDayOfYear] = handlePart;
    table[kFnWeek] = handleWeek;
    table[kFnWeekday] = handleWeekday;
    table[kFnCtod] = handleCtod;
    table[kFnDtoc] = handleDtoc;
    table[kFnCdate] = handleCdate;
    table[kFnDateToJulian] = handleDateToJulian;
    table[kFnJulianToDate] = handleJulianToDate;
    table[kFnCharToSeconds] = handleCharToSeconds;
    table[kFnSecondsToChar] = handleSecondsToChar;
}

} // namespace tarnwick::fnlib
