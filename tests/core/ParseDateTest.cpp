/*
 * Checks date and time parsing under the default settings. The parse helper turns each text into
 * year, month, day, hour, minute and second, or nothing on failure, and check runs a table of
 * cases under one date pattern with the list "D,DT,T". Cases cover the three date orders,
 * separators, packed digits and month names, time forms, list items, the stop character, the
 * process-wide settings, the part parsers' consumed counts, and the calendar and rounding helpers.
 */
#include "ParseDateSupport.h"

#include <optional>
#include <tuple>

using namespace tarnwick;

namespace {

using parsedatetest::parse;
using parsedatetest::Stamp;

// Resets the shared settings before and after each test, so a test that changes them cannot affect
// another.
class ParseDateTest : public parsedatetest::DefaultSettingsTest {};

// An empty want means the parse must fail.
struct DateCase {
    const char* text;
    std::optional<Stamp> want;
};

void check(const DateCase* begin, const DateCase* end, const char* pattern)
{
    for (auto c = begin; c != end; ++c) {
        auto got = parse(c->text, pattern);
        EXPECT_EQ(got, c->want) << "'" << c->text << "' with " << pattern;
    }
}

} // namespace

TEST_F(ParseDateTest, MonthDayYear)
{
    // Two-digit years pivot on the start year: 49 gives 2049, 50 gives 1950. Packed digits read
    // two each for month and day, then two or four for the year; seven digits fail. Years before
    // 1601 or after 2400 fail, as do trailing punctuation and stray separators.
    const DateCase cases[] = {
        {"3/7/05", Stamp{2005, 3, 7, 0, 0, 0}},
        {"3/7/50", Stamp{1950, 3, 7, 0, 0, 0}},
        {"3/7/49", Stamp{2049, 3, 7, 0, 0, 0}},
        {"3-7-2005", Stamp{2005, 3, 7, 0, 0, 0}},
        {"03.07.2005", Stamp{2005, 3, 7, 0, 0, 0}},
        {"030705", Stamp{2005, 3, 7, 0, 0, 0}},
        {"03072005", Stamp{2005, 3, 7, 0, 0, 0}},
        {"May 5, 2005", Stamp{2005, 5, 5, 0, 0, 0}},
        {"  3/7/2005  ", Stamp{2005, 3, 7, 0, 0, 0}},
        {"2/29/2000", Stamp{2000, 2, 29, 0, 0, 0}},
        {"2/29/2001", {}},
        {"13/1/2005", {}},
        {"1/1/1600", {}},
        {"1/1/0099", {}},
        {"1/1/2401", {}},
        {"3/7", {}},
        {"3/7/2005.", {}},
        {"3/7/2005,", {}},
        {"3//7/2005", {}},
        {"/3/7/2005", {}},
        {"3/7/", {}},
        {"3/7/12345", {}},
        {"5 May 2005", {}},          // the month name must come first in M/D/Y
        {"Foo 5, 2005", {}},
        {"0307051", {}},
        {"3 /7/2005", {}},
    };
    check(std::begin(cases), std::end(cases), "M/D/Y");
}

TEST_F(ParseDateTest, DayMonthYearAndYearFirst)
{
    // In day-first order a month name may follow the day, with or without a blank or a dot after
    // the day, in either letter case.
    const DateCase dmy[] = {
        {"5 de mayo de 2005", Stamp{2005, 5, 5, 0, 0, 0}},
        {"5. Mai 2005", Stamp{2005, 5, 5, 0, 0, 0}},
        {"3/7/05", Stamp{2005, 7, 3, 0, 0, 0}},
        {"5May2005", Stamp{2005, 5, 5, 0, 0, 0}},
        {"12 d\xE9" "c 2005", Stamp{2005, 12, 12, 0, 0, 0}},
        {"1 juin 2005", Stamp{2005, 6, 1, 0, 0, 0}},
        {"1 juillet 2005", Stamp{2005, 7, 1, 0, 0, 0}},
        {"1 F\xC9V 2005", Stamp{2005, 2, 1, 0, 0, 0}},
        {"May 5 2005", {}},          // month name before any digit
    };
    check(std::begin(dmy), std::end(dmy), "D/M/Y");
    // Six packed digits in year-first order read two each: 050307 is 2005-03-07.
    const DateCase ymd[] = {
        {"2005/03/07", Stamp{2005, 3, 7, 0, 0, 0}},
        {"20050307", Stamp{2005, 3, 7, 0, 0, 0}},
        {"050307", Stamp{2005, 3, 7, 0, 0, 0}},
    };
    check(std::begin(ymd), std::end(ymd), "Y/M/D");
}

TEST_F(ParseDateTest, Times)
{
    // A time without a date falls on 1899-12-30, the day of OLE value 0. 24:00 is the only hour-24
    // time and rolls to the next day. Seconds round to the nearest whole, carrying into the
    // minute, and more than three fraction digits fail. 12 am is hour 0, while 13 pm and 0 am
    // fail.
    const DateCase cases[] = {
        {"14:30", Stamp{1899, 12, 30, 14, 30, 0}},
        {"2:30 pm", Stamp{1899, 12, 30, 14, 30, 0}},
        {"2:30 P.M.", Stamp{1899, 12, 30, 14, 30, 0}},
        {"12:00 am", Stamp{1899, 12, 30, 0, 0, 0}},
        {"12:00 pm", Stamp{1899, 12, 30, 12, 0, 0}},
        {"1430", Stamp{1899, 12, 30, 14, 30, 0}},
        {"930", Stamp{1899, 12, 30, 9, 30, 0}},
        {"143015", Stamp{1899, 12, 30, 14, 30, 15}},
        {"12", Stamp{1899, 12, 30, 12, 0, 0}},
        {"24:00", Stamp{1899, 12, 31, 0, 0, 0}},
        {"10:00:59.6", Stamp{1899, 12, 30, 10, 1, 0}},
        {"10:00:59.4", Stamp{1899, 12, 30, 10, 0, 59}},
        {"13:00 pm", {}},
        {"0:30 am", {}},
        {"12:60", {}},
        {"10:00:60", {}},
        {"24:01", {}},
        {"25:00", {}},
        {"10:", {}},
        {"10:123", {}},
        {"1430:00", {}},
        {"1234567", {}},
        {"10:00:00.1234", {}},
        {"2:30 xm", {}},
    };
    check(std::begin(cases), std::end(cases), "M/D/Y");
}

TEST_F(ParseDateTest, PatternItems)
{
    // The date and time may be joined by a blank, a T or "at", but trailing words fail.
    EXPECT_EQ(parse("3/7/2005 14:30"), (Stamp{2005, 3, 7, 14, 30, 0}));
    EXPECT_EQ(parse("3/7/2005T14:30:05"), (Stamp{2005, 3, 7, 14, 30, 5}));
    EXPECT_EQ(parse("3/7/2005 at 2:30 pm"), (Stamp{2005, 3, 7, 14, 30, 0}));
    EXPECT_EQ(parse("3/7/2005 with trailing words"), std::nullopt);
    EXPECT_EQ(parse("14:30 on May 5, 2005", "M/D/Y", "TD"), std::nullopt); // only marks are skipped before the date
    EXPECT_EQ(parse("3/7/2005 14:30", "M/D/Y", "D"), std::nullopt);
    EXPECT_EQ(parse("14:30 3/7/2005", "M/D/Y", "TD"), (Stamp{2005, 3, 7, 14, 30, 0}));
    // List items are trimmed and case-insensitive, and an unknown item is passed over.
    EXPECT_EQ(parse("14:30, May 5, 2005", "M/D/Y", " x , td "), (Stamp{2005, 5, 5, 14, 30, 0}));
    // A list with no usable item reads nothing.
    EXPECT_EQ(parse("3/7/2005", "M/D/Y", ""), std::nullopt);
    EXPECT_EQ(parse("3/7/2005", "M/D/Y", ",,"), std::nullopt);
    EXPECT_EQ(parse("3/7/2005", "M/D/Y", "T"), std::nullopt);
    // Rounding the seconds can carry into the next day.
    EXPECT_EQ(parse("3/7/2005 23:59:59.7", "M/D/Y", "DT"), (Stamp{2005, 3, 8, 0, 0, 0}));
}

TEST_F(ParseDateTest, StopCharacter)
{
    // The stop character ends the text; blanks may come before it, but other text may not.
    EXPECT_EQ(parse("3/7/2005}rest", "M/D/Y", "D", '}'), (Stamp{2005, 3, 7, 0, 0, 0}));
    EXPECT_EQ(parse("3/7/2005 }rest", "M/D/Y", "D", '}'), (Stamp{2005, 3, 7, 0, 0, 0}));
    EXPECT_EQ(parse("3/7/2005 x}rest", "M/D/Y", "D", '}'), std::nullopt);
}

TEST_F(ParseDateTest, ProcessSettingsAndStartYear)
{
    NumberDateSettings s;
    s.datePattern = "D/M/Y";
    s.startYearOffset = 30;
    s.extractionPattern = "T";
    SetNumberDateSettings(s);
    COleDateTime out;
    // A null pattern takes D/M/Y from the settings, so 3/7 is 3 July, and start year offset 30
    // puts 29 in 2029 and 30 in 1930.
    ASSERT_TRUE(ParseDateText("3/7/29", out, nullptr, "D"));
    EXPECT_EQ(out.GetYear(), 2029);
    EXPECT_EQ(out.GetMonth(), 7);
    ASSERT_TRUE(ParseDateText("3/7/30", out, nullptr, "D"));
    EXPECT_EQ(out.GetYear(), 1930);
    // Without a list argument the settings' list "T" applies, so a date fails and a time succeeds.
    EXPECT_FALSE(ParseDateText("3/7/30", out)); // list "T" only
    ASSERT_TRUE(ParseDateText("1:05", out));
    EXPECT_EQ(out.GetMinute(), 5);
}

TEST_F(ParseDateTest, PartsReportConsumed)
{
    int y = 0, m = 0, d = 0, used = 0;
    // used counts the characters read: 8 for the date, 9 for the time with its leading blanks and
    // pm mark, and 4 when the blank before a word is left unread.
    ASSERT_TRUE(ParseDatePart("3/7/2005 rest", 0, "M/D/Y", y, m, d, used));
    EXPECT_EQ(used, 8);
    int h = 0, mi = 0;
    double s = 0;
    ASSERT_TRUE(ParseTimePart("  2:30 pm later", 0, h, mi, s, used));
    EXPECT_EQ(used, 9);
    EXPECT_EQ(h, 14);
    ASSERT_TRUE(ParseTimePart("2:30 later", 0, h, mi, s, used));
    EXPECT_EQ(used, 4);
}

TEST(DateHelpers, CalendarAndRounding)
{
    // Months outside 1 to 12 give 30 days instead of failing.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_EQ(DaysInYear(2004), 366);
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(2004, 13), 30);
    EXPECT_EQ(DaysInMonth(2004, 0), 30);
    // A second of 60 carries through minute, hour, day and month into the next year.
    int y = 2005, mo = 12, d = 31, h = 23, mi = 59, s = 60;
    EXPECT_EQ(NormalizeDateTimeFields(y, mo, d, h, mi, s), 31);
    EXPECT_EQ(std::tie(y, mo, d, h, mi, s), std::make_tuple(2006, 1, 1, 0, 0, 0));
    // Half a second rounds up: 10:00:59.5 becomes 10:01:00.
    DATE v = 38418.0 + (10 * 3600 + 59.5) / 86400.0;
    RoundDateToSeconds(v);
    EXPECT_DOUBLE_EQ(v, 38418.0 + (10 * 3600 + 60) / 86400.0);
    // Before the epoch the fraction is time forward from the day's start, so 20.4 s rounds down to
    // 20 s, not away from zero.
    DATE neg = -(1.0 + 20.4 / 86400.0);
    RoundDateToSeconds(neg);
    EXPECT_DOUBLE_EQ(neg, -(1.0 + 20.0 / 86400.0));
    COleDateTimeSpan span(1.4 / 86400.0);
    RoundSpanToSeconds(span);
    EXPECT_DOUBLE_EQ(span.GetTotalSeconds(), 1.0);
    // Rounding an invalid span sets its value to 0.
    COleDateTimeSpan bad;
    bad.m_status = COleDateTimeSpan::invalid;
    bad.m_span = 5;
    RoundSpanToSeconds(bad);
    EXPECT_EQ(bad.m_span, 0.0);
    // The default pattern pads month and day to two digits but not the year.
    EXPECT_EQ(FormatDateByPattern(2005, 3, 7), "03/07/2005");
    EXPECT_EQ(FormatDateByPattern(5, 12, 25), "12/25/5");
}

// A time of day that rounds up to midnight belongs to the next calendar day,
// also before 1899-12-30, where the whole part counts days backwards.
TEST(DateHelpers, RoundingToMidnightMovesToTheNextDayOnBothSidesOfTheEpoch)
{
    // As a fraction of a day, this lies 0.3 s before midnight, so rounding to the second carries
    // it into the next day.
    const double almost = 86399.7 / 86400.0; // 23:59:59.7
    struct DateCase { DATE value; int year, month, day; };
    const DateCase cases[] = {
        {38418.0 + almost, 2005, 3, 8},   // 2005-03-07 23:59:59.7
        {-0.0 - almost, 1899, 12, 31},    // 1899-12-30 23:59:59.7, written with a minus
        {-1.0 - almost, 1899, 12, 30},    // 1899-12-29 23:59:59.7
        {-2.0 - almost, 1899, 12, 29},    // 1899-12-28 23:59:59.7
        {-36522.0 - almost, 1800, 1, 2},  // 1800-01-01 23:59:59.7
    };
    for (const auto& c : cases) {
        DATE v = c.value;
        RoundDateToSeconds(v);
        DateTimeParts p;
        ASSERT_TRUE(OleDateToParts(v, p)) << c.value;
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second),
                  std::make_tuple(c.year, c.month, c.day, 0, 0, 0))
            << c.value << " became " << v;
    }
    // A value already on a whole second is left unchanged.
    DATE noon = -1.5; // 1899-12-29 12:00 stays as it is
    RoundDateToSeconds(noon);
    EXPECT_EQ(noon, -1.5);
}
