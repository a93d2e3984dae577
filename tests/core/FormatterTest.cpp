/*
 * Tests CFormatter, which renders numbers, durations, dates and date-times from a LocaleSnapshot
 * instead of the process locale. Most cases use a fixed US snapshot and a decimal-comma variant
 * built from it. Snapshots read from QLocale are checked for values the formatter can use,
 * including marks with no Windows-1252 byte and time patterns whose hour letters must match the
 * snapshot's meaning. Values beyond the digits a number may show come out as an empty string.
 * Negative values that round to zero look exactly like positive zero. GetFormatter returns
 * whatever formatter InstallFormatter last put in place for the process.
 */
#include "core/Formatter.h"

#include "DecimalCommaLocale.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarnwick;

namespace {

// The formatter is built once, on first use, and shared by the tests that need the US conventions.
const CFormatter& us()
{
    static const CFormatter f(LocaleSnapshot::englishUnitedStates());
    return f;
}

// Decimal comma, dot grouping, the currency symbol after the amount and a 24-hour clock. Its
// two-digit short-date year is widened by the formatter, so dates come out as 07.03.2005.
LocaleSnapshot continental()
{
    LocaleSnapshot s = LocaleSnapshot::englishUnitedStates();
    s.decimalSeparator = s.currencyDecimalSeparator = ",";
    s.thousandSeparator = s.currencyThousandSeparator = ".";
    s.currencySymbol = "\x80";
    // As the decimal-comma test expects, positive order 3 writes the amount, a blank and the
    // symbol. Negative order 8 adds a leading minus to that form.
    s.positiveCurrencyOrder = 3;
    s.negativeCurrencyOrder = 8;
    s.shortDatePattern = "dd.MM.yy";
    s.timePattern = "HH:mm:ss";
    return s;
}

// Builds an OLE date through PartsToOleDate. If the parts are rejected, the test fails and the
// date is 0.
DATE date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    DATE v = 0;
    EXPECT_TRUE(PartsToOleDate(y, mo, d, h, mi, s, v));
    return v;
}

} // namespace

TEST(FormatNumber, EnglishUnitedStates)
{
    struct Case { double value; int decimals; int style; const char* want; };
    // Rounding is half away from zero, so 2.5 gives 3 and -2.5 gives -3. Positive currency ends
    // with a blank that lines up with the closing parenthesis of the negative form. 1e15 with no
    // decimals or 1e14 with two exceeds the digits allowed and gives an empty string, as do NaN
    // and infinity. Raw output has no grouping. As a duration, 3725.5 seconds is 1 hour, 2 minutes
    // and 5.5 seconds.
    const Case cases[] = {
        {1234.5, 2, kNumberPlain, "1234.50"},
        {1234.5, 2, kNumberGrouped, "1,234.50"},
        {1234.5, 2, kNumberCurrency, "$1,234.50 "},
        {-1234.5, 2, kNumberCurrency, "($1,234.50)"},
        {-1234.5, 2, kNumberGrouped, "-1,234.50"},
        {0.125, 3, kNumberPercent, "12.5%"},
        {0.125, 2, kNumberPercent, "13%"},
        {1234567.891, 0, kNumberGrouped, "1,234,568"},
        {2.5, 0, kNumberPlain, "3"},
        {-2.5, 0, kNumberPlain, "-3"},
        {-0.4, 0, kNumberPlain, "0"},
        {3e9, 0, kNumberPlain, "3000000000"},
        {0.5, 1, kNumberGrouped, "0.5"},
        {999.0, 2, kNumberGrouped, "999.00"},
        {1234.5, 2, kNumberRaw, "1234.50"},
        {1e15, 0, kNumberPlain, ""},
        {1e14, 2, kNumberPlain, ""},
        {std::numeric_limits<double>::quiet_NaN(), 2, kNumberPlain, ""},
        {std::numeric_limits<double>::infinity(), 0, kNumberRaw, ""},
        {3725.5, 1, kNumberDuration, "01:02:05.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(us().FormatNumber(c.value, c.decimals, c.style), c.want) << c.value << " style " << c.style;
}

// A negative value that rounds to zero is zero: no sign, and the pad of a
// positive value so that the column stays aligned.
TEST(FormatNumber, NegativeValuesRoundingToZeroHaveNoSign)
{
    struct Case { double value; int decimals; int style; const char* want; };
    // -0.006 with two decimals rounds to -0.01 and keeps its sign. -0.001 rounds to 0.00 and is
    // written like a positive zero, including the trailing blank of the currency form.
    const Case cases[] = {
        {-0.001, 2, kNumberPlain, "0.00"},
        {-0.001, 2, kNumberGrouped, "0.00"},
        {-0.001, 2, kNumberCurrency, "$0.00 "},
        {-0.001, 2, kNumberRaw, "0.00"},
        {-0.00001, 2, kNumberPercent, "0%"},
        {-0.4, 0, kNumberGrouped, "0"},
        {-0.006, 2, kNumberPlain, "-0.01"},
        {-0.006, 2, kNumberCurrency, "($0.01)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(us().FormatNumber(c.value, c.decimals, c.style), c.want) << c.value << " style " << c.style;
}

TEST(FormatNumber, DecimalCommaLocale)
{
    // The raw style keeps the dot whatever the locale. The fraction of a duration uses the
    // locale's decimal separator.
    const CFormatter f(continental());
    EXPECT_EQ(f.FormatNumber(1.5, 1, kNumberPlain), "1,5");
    EXPECT_EQ(f.FormatNumber(1234.5, 2, kNumberGrouped), "1.234,50");
    EXPECT_EQ(f.FormatNumber(1234.5, 2, kNumberCurrency), "1.234,50 \x80");
    EXPECT_EQ(f.FormatNumber(-1234.5, 2, kNumberCurrency), "-1.234,50 \x80");
    EXPECT_EQ(f.FormatNumber(1234.5, 2, kNumberRaw), "1234.50");
    EXPECT_EQ(f.FormatNumber(3725.25, 2, kNumberDuration), "01:02:05,25");
}

TEST(FormatNumber, DoesNotFollowTheProcessLocale)
{
    // Switches the C locale to one with a decimal comma for this scope, and skips the test when
    // the system lacks such a locale. The US formatter must still write dots.
    DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << DecimalCommaLocale::kMissing;
    EXPECT_EQ(us().FormatNumber(1234.5, 2, kNumberPlain), "1234.50");
    EXPECT_EQ(us().FormatNumber(1234.5, 2, kNumberRaw), "1234.50");
    EXPECT_EQ(us().FormatNumber(1234.5, 2, kNumberGrouped), "1,234.50");
}

TEST(FormatNumber, PadsLineUpPositiveWithNegative)
{
    struct Case { int order; int pad; };
    // The number pad is how many characters the negative form writes after the last digit. Order 0
    // closes with a parenthesis, order 3 ends with the sign, order 4 with a blank and the sign,
    // and orders 1 and 2 end on the digit.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 2}}) {
        LocaleSnapshot s = LocaleSnapshot::englishUnitedStates();
        s.negativeNumberOrder = c.order;
        const CFormatter f(s);
        EXPECT_EQ(f.numberPad(), c.pad) << c.order;
        // The last digit stands equally far from the right edge either way.
        const std::string positive = f.FormatNumber(5, 0, kNumberGrouped);
        const std::string negative = f.FormatNumber(-5, 0, kNumberGrouped);
        EXPECT_EQ(positive.size() - positive.rfind('5'), negative.size() - negative.rfind('5')) << c.order;
    }
    // Currency: symbol "$" (1), sign "-" (1).
    const int want[16] = {1, 0, 0, 1, 2, 1, 2, 2, 2, 0, 3, 1, 0, 3, 1, 3};
    // Each negative currency order is tried on its own. The expected pad is the length of what
    // that order's negative form writes after the digits.
    for (int order = 0; order < 16; ++order) {
        LocaleSnapshot s = LocaleSnapshot::englishUnitedStates();
        s.negativeCurrencyOrder = order;
        const CFormatter f(s);
        EXPECT_EQ(f.currencyPad(), want[order]) << order;
    }
    // The pad only counts what the negative form adds beyond the positive form. Order 8 ends with
    // a blank and the symbol, as does positive order 3, so no pad is needed. Positive order 1 ends
    // with the symbol alone and needs one.
    LocaleSnapshot after = LocaleSnapshot::englishUnitedStates();
    after.negativeCurrencyOrder = 8;
    after.positiveCurrencyOrder = 3;
    EXPECT_EQ(CFormatter(after).currencyPad(), 0);
    after.positiveCurrencyOrder = 1;
    EXPECT_EQ(CFormatter(after).currencyPad(), 1);
}

TEST(FormatDuration, HoursMinutesSeconds)
{
    // 59.999 with two decimals rounds up into the next minute, giving 00:01:00.00 rather than a 60
    // in the seconds. Hours are not limited to two digits: 360000 seconds is 100 hours.
    EXPECT_EQ(us().FormatDuration(3725.5, 1), "01:02:05.5");
    EXPECT_EQ(us().FormatDuration(-59, 0), "-00:00:59");
    EXPECT_EQ(us().FormatDuration(360000, 0), "100:00:00");
    EXPECT_EQ(us().FormatDuration(59.999, 2), "00:01:00.00");
    EXPECT_EQ(us().FormatDuration(1.05, 2), "00:00:01.05");
    // Beyond the digits a number may show: nothing, not hundreds of hour digits.
    EXPECT_EQ(us().FormatDuration(1e300, 0), "");
    EXPECT_EQ(us().FormatDuration(-1e16, 0), "");
    EXPECT_EQ(us().FormatDuration(std::numeric_limits<double>::quiet_NaN(), 0), "");
    // Forty decimals is out of range, just as 16 is for IsWithinDigits below, so the result is
    // empty.
    EXPECT_EQ(us().FormatDuration(1, 40), "");
}

TEST(FormatDate, Patterns)
{
    // March 7, 2005 is a Monday, and kDateGeneral writes year, month and day with no separators.
    // February 30 and all-negative parts are invalid and give an empty string.
    EXPECT_EQ(us().FormatDate(3, 7, 2005, kDateShort), "3/7/2005");
    EXPECT_EQ(us().FormatDate(3, 7, 2005, kDateLong), "Monday, March 7, 2005");
    EXPECT_EQ(us().FormatDate(3, 7, 2005, kDateGeneral), "20050307");
    EXPECT_EQ(us().FormatDate(2, 30, 2005, kDateShort), "");
    EXPECT_EQ(us().FormatDate(-1, -1, -1, kDateShort), "");
    LocaleSnapshot s = LocaleSnapshot::englishUnitedStates();
    // A two-digit year in the short pattern is widened to four digits when the formatter is built.
    // In the long pattern the quoted yy is copied as text, and the year then appears after the
    // month.
    s.shortDatePattern = "M/d/yy";
    s.longDatePattern = "'yy' d MMM";
    const CFormatter f(s);
    EXPECT_EQ(f.locale().shortDatePattern, "M/d/yyyy");
    EXPECT_EQ(f.FormatDate(3, 7, 2005, kDateShort), "3/7/2005");
    EXPECT_EQ(f.FormatDate(3, 7, 2005, kDateLong), "yy 7 Mar 2005");
    EXPECT_EQ(CFormatter(continental()).FormatDate(3, 7, 2005, kDateShort), "07.03.2005");
}

TEST(FormatDateTime, StylesChooseDateAndTime)
{
    // Serial 0 is 30 December 1899, so that date shows only its time under kDateChoose and
    // kDateGeneral. For a whole day with no time, kDateChoose shows only the date, while
    // kDateShortTime still adds midnight. A date before 1899 must still show its own hour.
    EXPECT_EQ(us().FormatDateTime(date(1899, 12, 30, 14, 30, 0), kDateChoose), "2:30:00 PM");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7), kDateShortTime), "3/7/2005 12:00:00 AM");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7), kDateChoose), "3/7/2005");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7, 9, 5, 1), kDateChoose), "3/7/2005 9:05:01 AM");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7), kDateGeneral), "20050307");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7, 14, 30), kDateGeneral), "20050307 2:30:00 PM");
    EXPECT_EQ(us().FormatDateTime(date(1899, 12, 30, 14, 30), kDateGeneral), "2:30:00 PM");
    EXPECT_EQ(us().FormatDateTime(date(2005, 3, 7, 14, 30), kTimeOnly), "2:30:00 PM");
    EXPECT_EQ(us().FormatDateTime(date(1850, 1, 2, 6, 0), kDateShortTime), "1/2/1850 6:00:00 AM");
    EXPECT_EQ(CFormatter(continental()).FormatDateTime(date(2005, 3, 7, 14, 30), kDateShortTime),
              "07.03.2005 14:30:00");
    EXPECT_EQ(us().FormatDateTime(Variant::date(date(2005, 3, 7)), kDateShort), "3/7/2005");
    // A plain number is read as a date serial, so 38418.5 is noon on 7 March 2005. An empty
    // Variant or a serial as large as 1e300 gives an empty string.
    EXPECT_EQ(us().FormatDateTime(Variant::number(38418.5), kDateShortTime), "3/7/2005 12:00:00 PM");
    EXPECT_EQ(us().FormatDateTime(Variant(), kDateShort), "");
    EXPECT_EQ(us().FormatDateTime(1e300, kDateShort), "");
}

TEST(FormatDateTime, Widths)
{
    // Widths are those of the longest text each style can produce. A style the formatter does not
    // know gives 0.
    EXPECT_EQ(us().GetDateTimeWidth(kDateShort), 10);          // 12/31/2001
    EXPECT_EQ(us().GetDateTimeWidth(kDateShortTime), 22);      // 12/31/2001 12:59:59 PM
    EXPECT_EQ(us().GetDateTimeWidth(kTimeOnly), 11);           // 12:59:59 PM
    EXPECT_EQ(us().GetDateTimeWidth(kDateGeneral), 20);        // 20011231 12:59:59 PM
    EXPECT_EQ(us().GetDateTimeWidth(9), 0);
}

TEST(FormatHelpers, StylesAndNames)
{
    // Integer digits plus decimals may not exceed 15. 99999999999999 has 14 digits and fits with
    // one decimal, while 1e14 has 15 and does not. With two decimals, 1e13 fails for the same
    // reason. A negative decimal count fails too.
    EXPECT_FALSE(IsWithinDigits(1e14, 1));
    EXPECT_TRUE(IsWithinDigits(99999999999999.0, 1));
    EXPECT_FALSE(IsWithinDigits(-1e13, 2));
    EXPECT_TRUE(IsWithinDigits(9999999999999.9, 2));
    EXPECT_FALSE(IsWithinDigits(1, 16));
    EXPECT_FALSE(IsWithinDigits(1, -1));
    EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3);
    // A serial with no whole part is a time, one with both a whole part and a fraction is a date
    // and time, and a whole number is a date.
    EXPECT_EQ(DefaultDateStyle(0.25), kTimeOnly);
    EXPECT_EQ(DefaultDateStyle(38418.25), kDateShortTime);
    EXPECT_EQ(DefaultDateStyle(38418), kDateShort);
    // Type 7 is Numeric and type 8 Date/Time, as GetTypeName confirms below. A numeric sample
    // containing the currency symbol selects currency. A date sample holding only a time selects
    // kTimeOnly, and an empty or unreadable sample falls back to kDateShort. Character type gives
    // 0.
    EXPECT_EQ(GuessDisplayStyle(7, "$1,234.00", us()), kNumberCurrency);
    EXPECT_EQ(GuessDisplayStyle(7, "1,234.00", us()), kNumberPlain);
    EXPECT_EQ(GuessDisplayStyle(8, "", us()), kDateShort);
    EXPECT_EQ(GuessDisplayStyle(8, "14:30", us()), kTimeOnly);
    EXPECT_EQ(GuessDisplayStyle(8, "3/7/2005 14:30", us()), kDateShortTime);
    EXPECT_EQ(GuessDisplayStyle(8, "3/7/2005", us()), kDateShort);
    EXPECT_EQ(GuessDisplayStyle(8, "not a date", us()), kDateShort);
    EXPECT_EQ(GuessDisplayStyle(10, "$", us()), 0);
    for (short type : {7, 8, 10, 12})
        EXPECT_EQ(GetDefaultFormatType(type, -1), 0);
    EXPECT_EQ(GetTypeName(7), "Numeric");
    EXPECT_EQ(GetTypeName(8), "Date/Time");
    EXPECT_EQ(GetTypeName(10), "Character");
    EXPECT_EQ(GetTypeName(12), "Memo");
    EXPECT_EQ(GetTypeName(2), "");
    // Truncating to more characters than the string holds leaves it unchanged.
    std::string t = "abcdef";
    TruncateString(t, 3);
    EXPECT_EQ(t, "abc");
    TruncateString(t, 10);
    EXPECT_EQ(t, "abc");
}

TEST(LocaleSnapshot, ReadFromQtLocales)
{
    // Negative order 1 is a leading minus. The time pattern marks the AM/PM designator with tt.
    const LocaleSnapshot en = LocaleSnapshot::fromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(en.decimalSeparator, ".");
    EXPECT_EQ(en.thousandSeparator, ",");
    EXPECT_EQ(en.grouping, 3);
    EXPECT_EQ(en.currencySymbol, "$");
    EXPECT_EQ(en.negativeNumberOrder, 1);
    EXPECT_EQ(en.positiveCurrencyOrder, 0);
    EXPECT_NE(en.timePattern.find("tt"), std::string::npos) << en.timePattern;
    EXPECT_EQ(en.timeSeparator, ":");
    EXPECT_EQ(en.monthNames[2], "March");
    EXPECT_EQ(en.dayNames[0], "Sunday");
    const CFormatter enFormatter(en);
    EXPECT_EQ(enFormatter.FormatNumber(1234.5, 2, kNumberGrouped), "1,234.50");
    EXPECT_EQ(enFormatter.FormatDate(3, 7, 2005, kDateShort), "3/7/2005");

    // German data must read as the hand-built decimal-comma snapshot does, with the currency
    // symbol held as a single code-page byte. The designator text is still present although the
    // pattern shows none.
    const LocaleSnapshot de = LocaleSnapshot::fromQLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.decimalSeparator, ",");
    EXPECT_EQ(de.thousandSeparator, ".");
    EXPECT_EQ(de.currencySymbol, "\x80");
    EXPECT_EQ(de.positiveCurrencyOrder, 3);
    EXPECT_EQ(de.negativeCurrencyOrder, 8);
    EXPECT_EQ(de.amDesignator.empty(), false);
    const CFormatter deFormatter(de);
    EXPECT_EQ(deFormatter.FormatNumber(1.5, 1, kNumberPlain), "1,5");
    EXPECT_EQ(deFormatter.FormatNumber(1234.5, 2, kNumberCurrency), "1.234,50 \x80");
    EXPECT_EQ(deFormatter.FormatDate(3, 7, 2005, kDateShort), "07.03.2005");
}

// Locale data holds characters that Windows-1252 lacks (the minus sign U+2212,
// narrow no-break spaces, direction marks, the rupee sign, Arabic separators).
// Numbers shown with such a locale must not come out with "?" in them.
TEST(LocaleSnapshot, MarksWithoutAWindows1252ByteGetAReadableForm)
{
    const DATE when = date(2005, 3, 7, 14, 2, 9);
    // For each locale, no mark and no formatted number may contain a question mark. The time
    // pattern must hold no zone or brackets, and the minute 02 must appear in the formatted time.
    for (const char* name : {"sv_SE", "fi_FI", "nb_NO", "fr_FR", "de_CH", "hi_IN", "ar_EG", "es_ES"}) {
        const QLocale locale{QString::fromLatin1(name)};
        const LocaleSnapshot s = LocaleSnapshot::fromQLocale(locale);
        for (const std::string* mark : {&s.negativeSign, &s.decimalSeparator, &s.thousandSeparator,
                                        &s.currencySymbol, &s.timeSeparator})
            EXPECT_EQ(mark->find('?'), std::string::npos) << name << " [" << *mark << "]";
        const CFormatter f(s);
        for (int style : {kNumberPlain, kNumberGrouped, kNumberCurrency}) {
            const std::string shown = f.FormatNumber(-1234567.5, 2, style);
            EXPECT_FALSE(shown.empty()) << name;
            EXPECT_EQ(shown.find('?'), std::string::npos) << name << " style " << style << " [" << shown << "]";
        }
        // The time zone is not shown, and neither is what framed it.
        EXPECT_EQ(s.timePattern.find_first_of("()[]"), std::string::npos) << name << " " << s.timePattern;
        EXPECT_NE(f.FormatDateTime(when, kTimeOnly).find("02"), std::string::npos) << name;
    }
    // The Swedish minus sign and the rupee sign have no Windows-1252 byte, so they are replaced by
    // - and INR.
    const LocaleSnapshot swedish = LocaleSnapshot::fromQLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(swedish.negativeSign, "-");
    const LocaleSnapshot indian = LocaleSnapshot::fromQLocale(QLocale(QLocale::Hindi, QLocale::India));
    EXPECT_EQ(indian.currencySymbol, "INR");
}

// Qt writes "h" for the 24-hour clock when no designator is shown; the
// snapshot's "h" is the 12-hour clock, so such a pattern must read as "H".
TEST(LocaleSnapshot, HoursWithoutDesignatorUseTheTwentyFourHourClock)
{
    for (const char* name : {"es_ES", "fi_FI", "de_DE", "ja_JP", "en_US"}) {
        const LocaleSnapshot s = LocaleSnapshot::fromQLocale(QLocale(QString::fromLatin1(name)));
        // Only patterns without a designator are checked. In them every hour letter must be H, so
        // 14:02:09 shows 14 rather than 2.
        if (s.timePattern.find("tt") == std::string::npos) {
            EXPECT_EQ(s.timePattern.find('h'), std::string::npos) << name << " " << s.timePattern;
            EXPECT_NE(CFormatter(s).FormatDateTime(date(2005, 3, 7, 14, 2, 9), kTimeOnly).find("14"),
                      std::string::npos)
                << name;
        }
    }
}

TEST(ProcessFormatter, CanBePinned)
{
    // The test ends by installing the US snapshot again, so later tests that call GetFormatter
    // still get dots.
    InstallFormatter(continental());
    EXPECT_EQ(GetFormatter().FormatNumber(1.5, 1, kNumberPlain), "1,5");
    InstallFormatter(LocaleSnapshot::englishUnitedStates());
    EXPECT_EQ(GetFormatter().FormatNumber(1.5, 1, kNumberPlain), "1.5");
}
