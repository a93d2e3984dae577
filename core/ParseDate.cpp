/*
 * Converts dates and times written for people into OLE DATE values, and rounds dates and spans to
 * whole seconds. ParseDateText first tries a fast path for three plain numeric groups. Failing
 * that, it walks the comma-separated pattern list, reading the date part (parseDatePart) and the
 * time part (ParseTimePart) at most once each and combining them as each item needs. parseDatePart
 * gathers digits and month names into three groups or one compact run, and validateDate assigns
 * them to day, month and year by the order letter. The chosen fields are carried with
 * NormalizeDateTimeFields, converted and rounded to whole seconds.
 */
#include "core/ParseDate.h"

#include "core/ByteCopy.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tarnwick {

namespace {

// One table row: a lower-case three-letter prefix and the month number it maps to.
struct MonthName {
    char name[4];
    int month;
};

// Three-letter names in lower case (Windows-1252), several languages.
constexpr MonthName kMonths[] = {
    {"jan", 1},  {"ene", 1},  {"feb", 2},     {"f\xE9v", 2}, {"mar", 3},     {"m\xE4r", 3}, {"mrz", 3},
    {"apr", 4},  {"avr", 4},  {"abr", 4},     {"may", 5},    {"mai", 5},     {"jun", 6},    {"jul", 7},
    {"aug", 8},  {"ao\xFB", 8}, {"ago", 8},   {"sep", 9},    {"oct", 10},    {"okt", 10},   {"nov", 11},
    {"dec", 12}, {"dez", 12}, {"d\xE9" "c", 12}, {"dic", 12},
};

// An AM/PM spelling, matched without regard to case against a whole blank-delimited word;
// afternoon adds 12 hours.
struct Designator {
    std::string_view text;
    bool afternoon;
};
constexpr Designator kDesignators[] = {{"am", false}, {"a.m.", false}, {"pm", true}, {"p.m.", true}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return cp1252::isSpace(static_cast<unsigned char>(c)); }
bool isLetter(char c) { return cp1252::isAlpha(static_cast<unsigned char>(c)); }
// Only these four characters separate date groups; white space is handled on its own in the walk.
bool isDateSeparator(char c) { return c == ',' || c == '-' || c == '.' || c == '/'; }

// The text up to the stop character (or a zero byte).
std::string_view untilStop(std::string_view text, char stop)
{
    std::size_t end = bytes::Find(text.data(), text.size(), '\0');
    // A stop of 0 means only a zero byte ends the text.
    if (stop != 0)
        end = bytes::Find(text.data(), end, stop);
    return text.substr(0, end);
}

bool onlySpace(std::string_view text)
{
    for (char c : text)
        if (!isSpace(c))
            return false;
    return true;
}

int lookUpMonth(std::string_view word)
{
    // "jui" alone fits two months, so the fourth letter decides: "juin..." gives 6 and "juil..."
    // gives 7; any other fourth letter falls through to the three-letter table.
    if (word.size() > 3 && word.substr(0, 3) == "jui") {
        if (word[3] == 'n')
            return 6;
        if (word[3] == 'l')
            return 7;
    }
    if (word.size() < 3)
        return 0;
    // Only the first three letters are compared, so a full month name matches its prefix entry; a
    // word shorter than three letters never matches.
    for (const auto& m : kMonths)
        if (word.substr(0, 3) == std::string_view(m.name, 3))
            return m.month;
    return 0;
}

// One number read from the text, with its digit count; the count tells a four-digit year such as
// 0024 from a two-digit one.
struct Group {
    int value = 0;
    int digits = 0;
};

// order picks the layout: 'D' is day-month-year, 'Y' is year-month-day, and anything else is
// month-day-year.
bool validateDate(char order, const Group& first, const Group& second, const Group& third, int startYearOffset,
                  int& year, int& month, int& day)
{
    Group y, m, d;
    if (order == 'D') {
        d = first; m = second; y = third;
    } else if (order == 'Y') {
        y = first; m = second; d = third;
    } else {
        m = first; d = second; y = third;
    }
    if (m.value < 1 || m.value > 12)
        return false;
    if (y.value < 0 || y.value > 2400)
        return false;
    int fullYear = y.value;
    // Two-digit years pivot on startYearOffset: with an offset of 50, 24 becomes 2024 and 75
    // becomes 1975. A year written with four digits but below 100 is rejected rather than pivoted.
    if (y.value < 100) {
        if (y.digits == 4)
            return false;
        fullYear = y.value < startYearOffset ? 2000 + y.value : 1900 + y.value;
    }
    // The day is checked against the month's real length in the full year, so the 29th of February
    // passes only in leap years.
    if (d.value < 1 || d.value > DaysInMonth(fullYear, m.value))
        return false;
    // Years below 1601, such as a three-digit 999, fail here even though they passed the range
    // test above.
    if (fullYear < 1601)
        return false;
    year = fullYear;
    month = m.value;
    day = d.value;
    return true;
}

// Walks the text one character at a time, collecting digit runs in pending; a separator or blank
// stores the run as a group, and a month name becomes two digits appended to pending. The walk
// must end with exactly three groups or with one compact run of 6 or 8 digits; consumed is where
// it stopped.
bool parseDatePart(std::string_view full, char stop, char order, int startYearOffset, int& year, int& month,
                   int& day, int& consumed)
{
    const std::string_view text = untilStop(full, stop);
    const std::size_t n = text.size();
    Group groups[3];
    int stored = 0;
    char pending[12];
    int pendingCount = 0;
    bool anyDigit = false;
    bool blankSeparated = false; // the last group ended at white space
    std::size_t i = 0;

    // Moves the pending digits into the next group; fails for an empty run, for one of more than
    // four digits, or when three groups are already stored.
    auto storePending = [&]() -> bool {
        if (pendingCount < 1 || pendingCount > 4 || stored >= 3)
            return false;
        int value = 0;
        for (int k = 0; k < pendingCount; ++k)
            value = value * 10 + (pending[k] - '0');
        groups[stored++] = {value, pendingCount};
        pendingCount = 0;
        return true;
    };

    while (i < n) {
        const char c = text[i];
        if (isDigit(c)) {
            // Eight digits is the longest compact run (two, two and four), so a ninth digit fails
            // at once.
            if (pendingCount >= 8)
                return false; // no group or compact form is that long
            pending[pendingCount++] = c;
            anyDigit = true;
            ++i;
            continue;
        }
        if (isDateSeparator(c)) {
            if (stored == 2 && pendingCount > 0)
                return false; // a fourth group
            // A slash may not follow a group that ended at white space, so "5 /1/2024" is
            // rejected.
            if (c == '/' && blankSeparated && pendingCount == 0)
                return false;
            // With nothing pending, a separator is allowed only straight after a blank-ended
            // group, as in "5 , jan 2024", and is then absorbed.
            if (pendingCount == 0) {
                if (!blankSeparated)
                    return false; // two separators in a row
                blankSeparated = false;
                ++i;
                continue;
            }
            if (!storePending())
                return false;
            blankSeparated = false;
            ++i;
            continue;
        }
        // Neither a digit nor a separator: the third group, or a compact
        // form, ends the walk here.
        if (stored == 2 && pendingCount > 0)
            break;
        // A compact run ends the same way: "240131 10:00" stops at the blank with six digits
        // pending.
        if (stored == 0 && (pendingCount == 6 || pendingCount == 8))
            break;
        if (isSpace(c)) {
            if (pendingCount > 0) {
                if (!storePending())
                    return false;
                blankSeparated = true;
            }
            ++i;
            continue;
        }
        if (!isLetter(c))
            return false;
        // A letter needs at least three characters left in order to start a month name.
        if (n - i < 3)
            return false;
        // "de" followed by a blank, as in "5 de ene 2024", is skipped as a connecting word.
        if (cp1252::toLower(text[i]) == 'd' && cp1252::toLower(text[i + 1]) == 'e' && isSpace(text[i + 2])) {
            i += 2;
            continue;
        }
        char word[24];
        int length = 0;
        // The word is capped at 23 letters to fit the buffer; only its first three or four letters
        // are examined.
        while (i < n && isLetter(text[i]) && length < 23)
            word[length++] = cp1252::toLower(text[i++]);
        const int found = lookUpMonth(std::string_view(word, static_cast<std::size_t>(length)));
        if (found == 0)
            return false;
        // With month-first order the name must come before any digit; with the other orders a
        // digit must come first. So "jan 5 2024" suits only month-first order, and "5 jan 2024"
        // only the others.
        if (order == 'M' ? anyDigit : !anyDigit)
            return false;
        // A lone pending digit right before a name is widened to two digits so the compact layout
        // stays aligned: "5jan2024" builds 05, then 01, then 2024, giving 05012024.
        if (pendingCount == 1) {
            pending[1] = pending[0];
            pending[0] = '0';
            pendingCount = 2;
        }
        if (pendingCount + 2 > 8)
            return false;
        // The month is appended as two digits. In "5 jan 2024", 5 is already stored as a group, so
        // "01" becomes the second group at the next blank and 2024 the third.
        pending[pendingCount++] = static_cast<char>('0' + found / 10);
        pending[pendingCount++] = static_cast<char>('0' + found % 10);
        anyDigit = true;
        blankSeparated = false;
    }

    Group first, second, third;
    // A compact run splits by length: eight digits hold a four-digit year and six hold a two-digit
    // one. With order 'Y' the year leads (20240131 gives 2024, 01, 31); otherwise it trails
    // (310124 with order 'D' gives 31, 01, 24).
    if (stored == 0) {
        if (pendingCount != 6 && pendingCount != 8)
            return false;
        auto take = [&](int from, int count) {
            Group g;
            for (int k = 0; k < count; ++k)
                g.value = g.value * 10 + (pending[from + k] - '0');
            g.digits = count;
            return g;
        };
        const int yearDigits = pendingCount == 8 ? 4 : 2;
        if (order == 'Y') {
            first = take(0, yearDigits);
            second = take(yearDigits, 2);
            third = take(yearDigits + 2, 2);
        } else {
            first = take(0, 2);
            second = take(2, 2);
            third = take(4, yearDigits);
        }
    } else if (stored == 2) {
        // The third group is still pending when the walk ends; storePending fails if nothing is
        // pending, as in "1/2/".
        if (!storePending())
            return false;
        first = groups[0];
        second = groups[1];
        third = groups[2];
    } else {
        return false; // one group, or two
    }
    if (!validateDate(order, first, second, third, startYearOffset, year, month, day))
        return false;
    // consumed counts from the start of the text, leading blanks included, up to the character
    // that ended the walk.
    consumed = static_cast<int>(i);
    return true;
}

// The next item of a comma-separated pattern list from start (which moves
// past it), without surrounding white space; false when the list is used up.
bool nextListItem(std::string_view list, std::size_t& start, std::string_view& item)
{
    // After the last item, start is one past the list's end, so start == size still yields a final
    // (possibly empty) item. "D," gives "D" and then "", and an empty list gives one empty item.
    if (start > list.size())
        return false;
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos)
        comma = list.size();
    item = list.substr(start, comma - start);
    start = comma + 1;
    while (!item.empty() && isSpace(item.front()))
        item.remove_prefix(1);
    while (!item.empty() && isSpace(item.back()))
        item.remove_suffix(1);
    return true;
}

// True when the list holds a "D" item.
bool listHasDateItem(std::string_view list)
{
    std::size_t start = 0;
    std::string_view item;
    while (nextListItem(list, start, item)) {
        // Lower-case "d" counts too, matching the case-blind test in ParseDateText.
        if (item.size() == 1 && (item[0] == 'D' || item[0] == 'd'))
            return true;
    }
    return false;
}

// listHasDateItem, remembered for the list asked last: every date of a
// report is read with the same list.
bool listHasDateItemRemembered(std::string_view list)
{
    // A per-thread copy of the last list's text; lastSize starts at npos, so the first call always
    // scans.
    thread_local char last[kMaxExtractionPatternLength + 1];
    thread_local std::size_t lastSize = std::string_view::npos;
    thread_local bool lastHas = false;
    if (list.size() == lastSize && std::equal(list.begin(), list.end(), last))
        return lastHas;
    const bool has = listHasDateItem(list);
    // Lists longer than the buffer are answered but not remembered, so they are scanned on every
    // call.
    if (list.size() <= kMaxExtractionPatternLength) {
        std::memcpy(last, list.data(), list.size());
        lastSize = list.size();
        lastHas = has;
    }
    return has;
}

// Days from 1970-01-01 to the OLE dates' day 0, 1899-12-30.
std::int64_t oleEpochDays()
{
    // Computed once, on first use.
    static const std::int64_t epoch = DaysFromCivil(1899, 12, 30);
    return epoch;
}

// The commonest date in a report: three groups of one to four digits with a
// date separator between them, then nothing but white space. No time item can
// take such a text (a time never ends at a date separator), so a list with a
// "D" item reads it as that item does. False: another shape, or no valid date
// (the general walk then decides).
bool readPlainDate(std::string_view body, char order, int startYearOffset, int& year, int& month, int& day)
{
    Group groups[3];
    const std::size_t n = body.size();
    std::size_t i = 0;
    for (int g = 0; g < 3; ++g) {
        const std::size_t start = i;
        int value = 0;
        // Up to five digits are read, so a five-digit run is seen whole and rejected by the count
        // test below rather than split.
        while (i < n && i - start < 5 && isDigit(body[i]))
            value = value * 10 + (body[i++] - '0');
        const int digits = static_cast<int>(i - start);
        if (digits == 0 || digits > 4)
            return false;
        groups[g] = {value, digits};
        if (g < 2) {
            if (i >= n || !isDateSeparator(body[i]))
                return false;
            ++i;
        }
    }
    // Trailing white space is allowed; anything else sends the text on to the general walk.
    return onlySpace(body.substr(i))
        && validateDate(order, groups[0], groups[1], groups[2], startYearOffset, year, month, day);
}

// Reads an optional decimal part at i. If text[i] is not the decimal character followed by a
// digit, fraction is 0 and i is left alone. At most three digits are taken: ".5" gives 0.5, while
// ".1234" fails.
bool readFraction(std::string_view text, std::size_t& i, char decimal, double& fraction)
{
    fraction = 0;
    if (i + 1 >= text.size() || text[i] != decimal || !isDigit(text[i + 1]))
        return true;
    ++i;
    double scale = 0.1;
    int count = 0;
    while (i < text.size() && isDigit(text[i])) {
        if (++count > 3)
            return false;
        fraction += (text[i] - '0') * scale;
        scale /= 10;
        ++i;
    }
    return true;
}

// Reads one or two digits at i and returns -1 when there are none or more than two: "5" gives 5,
// while "123" fails.
int readTwoDigits(std::string_view text, std::size_t& i)
{
    int value = 0;
    int count = 0;
    while (i < text.size() && isDigit(text[i])) {
        if (++count > 2)
            return -1;
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return count == 0 ? -1 : value;
}

} // namespace

bool ParseDatePart(std::string_view text, char stop, const char* datePattern, int& year, int& month, int& day,
                   int& consumed)
{
    // Nothing below asks for the settings again, so the thread's copy stays put.
    const NumberDateSettings& settings = ThreadNumberDateSettings();
    const char* pattern = datePattern ? datePattern : settings.datePattern.c_str();
    // Only the pattern's first letter matters, upper-cased; any letter other than D or Y means
    // month-first.
    const char order = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(pattern[0])));
    return parseDatePart(text, stop, order == 'D' || order == 'Y' ? order : 'M', settings.startYearOffset, year,
                         month, day, consumed);
}

bool ParseTimePart(std::string_view full, char stop, int& hour, int& minute, double& seconds, int& consumed)
{
    const std::string_view text = untilStop(full, stop);
    const char decimal = GetDecimalChar();
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    const std::size_t start = i;
    // Counts up to seven digits, so a run longer than six is caught and rejected.
    while (i < text.size() && isDigit(text[i]) && i - start < 7)
        ++i;
    const std::size_t run = i - start;
    if (run == 0 || run > 6)
        return false;
    auto num = [&](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t k = 0; k < count; ++k)
            v = v * 10 + (text[start + from + k] - '0');
        return v;
    };

    int h = 0, m = 0, s = 0;
    double fraction = 0;
    bool afternoon = false;
    bool designator = false;
    // Three or more digits form a compact time, and an odd count gives a one-digit hour: "930" is
    // 9:30, "93015" is 9:30:15 and "143015" is 14:30:15. A colon right after a compact run is
    // rejected, and no AM/PM is read for one.
    if (run >= 3) {
        const std::size_t hourDigits = run % 2 == 1 ? 1 : 2;
        h = num(0, hourDigits);
        m = num(hourDigits, 2);
        if (run >= 5) {
            s = num(hourDigits + 2, 2);
            if (!readFraction(text, i, decimal, fraction))
                return false;
        }
        if (i < text.size() && text[i] == ':')
            return false;
    } else {
        // One or two digits are the hour, optionally followed by ":mm" and then ":ss"; a decimal
        // part is read only after the seconds.
        h = num(0, run);
        if (i < text.size() && text[i] == ':') {
            ++i;
            m = readTwoDigits(text, i);
            if (m < 0)
                return false;
            if (i < text.size() && text[i] == ':') {
                ++i;
                s = readTwoDigits(text, i);
                if (s < 0)
                    return false;
                if (!readFraction(text, i, decimal, fraction))
                    return false;
            }
        }
        // The designator is the next blank-delimited word, so both "9:30 pm" and "9:30pm" match.
        // Only a match moves i past it; otherwise consumed ends after the digits.
        std::size_t j = i;
        while (j < text.size() && isSpace(text[j]))
            ++j;
        std::size_t end = j;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        const std::string_view word = text.substr(j, end - j);
        for (const auto& d : kDesignators) {
            if (cp1252::equalsNoCase(word, d.text)) {
                designator = true;
                afternoon = d.afternoon;
                i = end;
                break;
            }
        }
    }

    // Fractional seconds count here: 59.9 passes, while 60.0 does not.
    if (s + fraction >= 60)
        return false;
    if (designator) {
        if (h < 1 || h > 12 || m > 59)
            return false;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13; hours of 0 or 13 to 23 with a
        // designator were rejected just above.
        h = h % 12 + (afternoon ? 12 : 0);
    } else if (h == 24) {
        if (m != 0 || s != 0 || fraction != 0)
            return false;
    } else if (h > 23 || m > 59) {
        return false;
    }
    hour = h;
    minute = m;
    seconds = s + fraction;
    consumed = static_cast<int>(i);
    return consumed > 0;
}

bool ParseDateText(std::string_view text, DATE& out, const char* datePattern, const char* patternList, char stop)
{
    // The thread's copy of the settings: nothing this conversion calls asks for
    // them again, so they stay as they are until it returns.
    const NumberDateSettings& settings = ThreadNumberDateSettings();
    const char* patternText = datePattern ? datePattern : settings.datePattern.c_str();
    const std::string_view list = patternList ? std::string_view(patternList) : settings.extractionPattern;
    const char order0 = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(patternText[0])));
    const char order = order0 == 'D' || order0 == 'Y' ? order0 : 'M';
    const std::string_view body = untilStop(text, stop);

    int plainYear = 0, plainMonth = 0, plainDay = 0;
    // The fast path needs a leading digit and a "D" item in the list, since only that item takes a
    // bare date; anything it can't settle falls through to the item walk.
    if (!body.empty() && isDigit(body[0]) && listHasDateItemRemembered(list)
        && readPlainDate(body, order, settings.startYearOffset, plainYear, plainMonth, plainDay)) {
        // A whole day, already checked as a calendar date of the years 1601 to
        // 2400: no fields to carry, no seconds to round, no range to test.
        out = static_cast<DATE>(DaysFromCivil(plainYear, plainMonth, plainDay) - oleEpochDays());
        return true;
    }

    // Each part is read at most once, when an item first needs it.
    int dateState = 0, timeState = 0; // 0 unread, 1 read, -1 failed
    int y = 0, mo = 0, d = 0, dateUsed = 0;
    int h = 0, mi = 0, timeUsed = 0;
    double sec = 0;
    // Memoized, so items that share a part, such as "D" and "DT", parse it once; a failed read is
    // stored as -1 and not retried.
    auto readDate = [&] {
        if (dateState == 0)
            dateState = parseDatePart(text, stop, order, settings.startYearOffset, y, mo, d, dateUsed) ? 1 : -1;
        return dateState == 1;
    };
    auto readTime = [&] {
        if (timeState == 0)
            timeState = ParseTimePart(text, stop, h, mi, sec, timeUsed) ? 1 : -1;
        return timeState == 1;
    };

    bool fits = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0;
    std::size_t start = 0;
    std::string_view item;
    while (!fits && nextListItem(list, start, item)) {
        if (item.empty())
            continue;
        char upper[4] = {};
        if (item.size() > 2)
            continue; // no item of that length fits
        for (std::size_t k = 0; k < item.size(); ++k)
            upper[k] = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(item[k])));
        const std::string_view kind(upper, item.size());

        // "D" and "DT" both start with the date. "DT" then skips non-digits to reach the time, so
        // "2024-01-31 at 10:00" fits with a year-first pattern.
        if (kind == "D" || kind == "DT") {
            if (!readDate())
                continue;
            if (kind == "D") {
                // dateUsed comes from a walk over the same start of text, so it indexes body
                // directly.
                if (!onlySpace(body.substr(static_cast<std::size_t>(dateUsed))))
                    continue;
                year = y; month = mo; day = d; hour = 0; minute = 0; seconds = 0;
                fits = true;
            } else {
                std::size_t p = static_cast<std::size_t>(dateUsed);
                while (p < body.size() && !isDigit(body[p]))
                    ++p;
                int th = 0, tm = 0, used = 0;
                double ts = 0;
                if (!ParseTimePart(text.substr(p), stop, th, tm, ts, used))
                    continue;
                if (!onlySpace(body.substr(p + static_cast<std::size_t>(used))))
                    continue;
                year = y; month = mo; day = d; hour = th; minute = tm; seconds = ts;
                fits = true;
            }
        } else if (kind == "T" || kind == "TD") {
            if (!readTime())
                continue;
            if (kind == "T") {
                if (!onlySpace(body.substr(static_cast<std::size_t>(timeUsed))))
                    continue;
                // A time alone takes OLE day 0, 1899-12-30, so the value is just the fraction of a
                // day.
                year = 1899; month = 12; day = 30; hour = h; minute = mi; seconds = sec;
                fits = true;
            } else {
                std::size_t p = static_cast<std::size_t>(timeUsed);
                // For "TD", letters also end the skip so that a named month can begin the date, as
                // in "10:00 jan 5 2024" with month-first order.
                while (p < body.size() && !isDigit(body[p]) && !isLetter(body[p]))
                    ++p;
                int dy = 0, dm = 0, dd = 0, used = 0;
                if (!parseDatePart(text.substr(p), stop, order, settings.startYearOffset, dy, dm, dd, used))
                    continue;
                if (!onlySpace(body.substr(p + static_cast<std::size_t>(used))))
                    continue;
                year = dy; month = dm; day = dd; hour = h; minute = mi; seconds = sec;
                fits = true;
            }
        }
    }
    if (!fits)
        return false;

    // Seconds are rounded to the nearest whole: 59.6 becomes 60, which the normalization below
    // carries into the next minute.
    int second = static_cast<int>(std::floor(seconds + 0.5));
    // One carry per field is enough here: 2023-12-31 23:59:60 becomes 2024-01-01 00:00:00.
    NormalizeDateTimeFields(year, month, day, hour, minute, second);
    DATE value = 0;
    if (!PartsToOleDate(year, month, day, hour, minute, second, value))
        return false;
    RoundDateToSeconds(value);
    out = value;
    return true;
}

bool ParseDateText(std::string_view text, COleDateTime& out, const char* datePattern, const char* patternList,
                   char stop)
{
    DATE value = 0;
    if (!ParseDateText(text, value, datePattern, patternList, stop))
        return false;
    out = COleDateTime(value);
    return true;
}

// Each field is carried at most once, which covers inputs at most one unit over, as the parsers
// produce them. An overflowing day is set to 1 rather than reduced, which relies on that.
int NormalizeDateTimeFields(int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    if (second >= 60) {
        second -= 60;
        ++minute;
    }
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    if (hour > 23) {
        hour -= 24;
        ++day;
    }
    if (day > DaysInMonth(year, month)) {
        day = 1;
        ++month;
    }
    if (month > 12) {
        month = 1;
        ++year;
    }
    return DaysInMonth(year, month);
}

namespace {

double roundSecondsOfDay(double time)
{
    // The time is scaled to seconds and rounded half up with a small tolerance: a part of a second
    // above 0.49999 rounds up, which absorbs error in the binary fraction.
    const double scaled = time * 86400.0;
    double whole = std::floor(scaled);
    if (scaled - whole > 0.5 - 0.00001)
        whole += 1;
    return whole / 86400.0;
}

} // namespace

void RoundDateToSeconds(DATE& value)
{
    if (!std::isfinite(value))
        return;
    // The whole part counts days (backwards before 1899-12-30) and the
    // fraction is the time of day on either side, so a time that rounds up
    // to midnight moves to the next calendar day: one day forward in both cases.
    const double days = std::trunc(value);
    // For example, -1.25 (1899-12-29 06:00) gives days -1 and time 0.25, and is rebuilt as -1.25;
    // 0.99999999 gives a time of 1.0 and becomes 1.0.
    const double time = roundSecondsOfDay(std::fabs(value - days));
    if (time >= 1.0)
        value = days + 1.0;
    else
        value = value < 0 ? days - time : days + time;
}

void RoundSpanToSeconds(COleDateTimeSpan& span)
{
    // An invalid or non-finite span becomes a valid zero span.
    if (span.m_status != COleDateTimeSpan::valid || !std::isfinite(span.m_span)) {
        span.m_span = 0;
        span.m_status = COleDateTimeSpan::valid;
        return;
    }
    // Rounding the magnitude keeps both signs alike: 1.5 s becomes 2 s and -1.5 s becomes -2 s.
    const double magnitude = std::fabs(span.m_span * 86400.0);
    double whole = std::floor(magnitude);
    if (magnitude - whole > 0.5 - 0.00001)
        whole += 1;
    span.m_span = (span.m_span < 0 ? -whole : whole) / 86400.0;
}

std::string FormatDateByPattern(int year, int month, int day)
{
    char text[48];
    // For example, 2024, 3, 5 gives "03/05/2024"; the year has no padding, so 999 stays "999".
    std::snprintf(text, sizeof text, "%02d/%02d/%d", month, day, year);
    return text;
}

} // namespace tarnwick
