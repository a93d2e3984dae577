// The operators and functions of the formula language: one table of cases per
// family, each a formula and the value (or failure) it must give on a row.

#include "FormulaTestSupport.h"

#include "core/Formatter.h"
#include "core/LocaleSnapshot.h"
#include "core/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

// One expected result. kind picks which member the check compares, code is the evaluation error
// expected for Fail, and checkFailValue asks for the node's number to be compared even though
// evaluation failed.
struct Expect {
    enum Kind { Number, Text, Date, Fail } kind = Number;
    double number = 0;
    std::string text;
    DATE date = 0;
    int code = 0;
    bool checkFailValue = false;
};

Expect N(double value) { return {Expect::Number, value, {}, 0, 0, false}; }
Expect T(std::string text) { return {Expect::Text, 0, std::move(text), 0, 0, false}; }
Expect D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return {Expect::Date, 0, {}, MakeDate(y, mo, d, h, mi, s), 0, false}; }
// F with no argument expects a failed evaluation whose error code reads 0.
Expect F(int code = 0) { return {Expect::Fail, 0, {}, 0, code, false}; }
// Fails, leaving the value on the node.
Expect FV(double value) { return {Expect::Fail, value, {}, 0, 0, true}; }

struct Case {
    std::string formula;
    Expect expect;
};

// The row every case is evaluated on.
class FunctionLibraryTest : public ::testing::Test {
protected:
    // A fixed clock makes today(), date(), time() and the juliantodate cases that read the current
    // year give known answers.
    static constexpr std::int64_t kClock = 1781524800;   // 2026-06-15 12:00:00 UTC

    FunctionLibraryTest()
    {
        SetClockSource([] { return kClock; });
        StampCurrentTime();
        InstallFormatter(LocaleSnapshot::englishUnitedStates());
        t.AddReal("n", kFieldNumeric, 10, 2);
        t.AddReal("t", kFieldCharacter, 20);
        t.AddReal("d", kFieldDate);
        t.AddReal("en", kFieldNumeric, 10, 2);
        t.AddReal("et", kFieldCharacter, 20);
        t.AddReal("ed", kFieldDate);
        t.AddReal("nt", kFieldCharacter, 20);
        // The single row: n is 12.5, t is 'Hello World', d is a date, en and ed are empty, et is
        // an empty text and nt is a null.
        t.SetRows({{Variant::number(12.5), Variant::text("Hello World"), Variant::date(MakeDate(2000, 1, 15)),
                    Variant(), Variant::text(""), Variant(), Variant::null()}});
    }
    // Clearing the clock source at teardown keeps the fixed clock from reaching other tests.
    ~FunctionLibraryTest() override { SetClockSource(nullptr); }

    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.formula);
            const Outcome out = t.Run(c.formula);
            // Every case must parse; only evaluation is allowed to fail.
            ASSERT_TRUE(out.parsed) << "parse error " << out.parseError << " at " << out.parsePosition;
            switch (c.expect.kind) {
            case Expect::Fail:
                EXPECT_FALSE(out.evaluated);
                EXPECT_EQ(out.evalError, c.expect.code);
                if (c.expect.checkFailValue) {
                    EXPECT_EQ(out.number, c.expect.number);
                }
                break;
            case Expect::Number:
                ASSERT_TRUE(out.evaluated) << "error " << out.evalError;
                EXPECT_EQ(out.type, kTypeNumeric);
                // Infinity is compared exactly, because EXPECT_NEAR on two infinities subtracts
                // them, gets NaN and fails.
                if (std::isinf(c.expect.number)) {
                    EXPECT_EQ(out.number, c.expect.number);
                } else {
                    EXPECT_NEAR(out.number, c.expect.number, 1e-9);
                }
                break;
            case Expect::Text:
                ASSERT_TRUE(out.evaluated) << "error " << out.evalError;
                EXPECT_EQ(out.type, kTypeChar);
                EXPECT_EQ(out.text, c.expect.text);
                break;
            case Expect::Date:
                ASSERT_TRUE(out.evaluated) << "error " << out.evalError;
                EXPECT_EQ(out.type, kTypeDate);
                EXPECT_TRUE(out.date.IsValid());
                // Dates must match within half a second, expressed in days.
                EXPECT_NEAR(out.date.m_dt, c.expect.date, 0.5 / 86400);
                break;
            }
        }
    }

    FormulaTable t;
};

// Dividing by 1e-12 fails just as dividing by zero does. ^ groups to the right (2 ^ 3 ^ 2 = 2 ^ 9
// = 512), and unary minus binds tighter than ^ (-2 ^ 2 = 4). An empty numeric field counts as 0 in
// en + 1.
TEST_F(FunctionLibraryTest, ArithmeticOperators)
{
    // Text minus text joins the two after dropping the left side's trailing spaces. A date plus a
    // number adds days, while a date plus a date fails unless one side is a time only. Any result
    // before 1601 or after 2400 fails.
    check({
        {"7 / 0", F()},
        {"mod(7, 0)", F()},
        {"7 / 0.000000000001", F()},
        {"mod(7, 0.000000000001)", F()},
        {"7 / 2", N(3.5)},
        {"2 ^ 2000", F(kErrOverflow)},
        {"2 ** 3", N(8)},
        {"2 ^ 3 ^ 2", N(512)},
        {"-2 ^ 2", N(4)},
        {"2 ^ -1", N(0.5)},
        {"- - 3", N(3)},
        {"n * 2 + 1", N(26)},
        {"en + 1", N(1)},
        {"'ab  ' - 'cd'", T("abcd")},
        {"'ab  ' + 'cd'", T("ab  cd")},
        {"'  ' - 'cd'", T("cd")},
        {"{1/15/2000} + 1.5", D(2000, 1, 16, 12)},
        {"1.5 + {1/15/2000}", D(2000, 1, 16, 12)},
        {"{1/15/2000} + 0.0000001", D(2000, 1, 15)},
        {"{1/15/2000 10:30} + {1/15/2000 10:30}", F()},
        {"{1/15/2000} + {1/16/2000}", F()},
        {"{1/15/2000} + {10:30}", D(2000, 1, 15, 10, 30)},
        {"{10:30} + {1/15/2000}", D(2000, 1, 15, 10, 30)},
        {"{1/15/2000} - {1/10/2000 12:00}", N(4.5)},
        {"{1/15/2000} - 1", D(2000, 1, 14)},
        {"{1/1/1601} - 1", F()},
        {"{12/31/2400} + 1", F()},
        {"{1/1/1700} - {1/1/1900}", N(-73048)},
        {"{6/1/1850 06:00} + 0.25", D(1850, 6, 1, 12)},
    });
}

// Text equality ignores case and trailing spaces, and it lets * and ? on either side match. 0.1 +
// 0.2 = 0.3 holds, yet 0.1 + 0.2 > 0.3 holds as well.
TEST_F(FunctionLibraryTest, ComparisonsAndLogic)
{
    // .and. and .or. skip the failing side when the other side alone decides the result (false for
    // .and., true for .or.), in either order. iif evaluates only the branch it takes, and a
    // failing condition takes the else branch.
    check({
        {"1 < 2 < 3", N(1)},
        {"0.1 + 0.2 = 0.3", N(1)},
        {"0.1 + 0.2 > 0.3", N(1)},
        {"0.1 + 0.2 <> 0.3", N(0)},
        {"'abc' = 'ABC'", N(1)},
        {"'Hell*' = t", N(1)},
        {"t = 'HELLO WORLD   '", N(1)},
        {"'H?llo World' = t", N(1)},
        {"'A' < 'AB'", N(1)},
        {"'A*C' = 'AXB'", N(1)},
        {"{1/15/2000} = d", N(1)},
        {"{1/15/2000} < {1/16/2000}", N(1)},
        {"{1/15/2000 00:00:01} > d", N(1)},
        {"date(d) >= d", N(1)},
        // Before 30 December 1899 the time of day still orders the moments.
        {"{12/29/1899 18:00} > {12/29/1899 06:00}", N(1)},
        {"{12/29/1899 06:00} < {12/29/1899 18:00}", N(1)},
        {"{12/28/1899 23:00} < {12/29/1899 01:00}", N(1)},
        {"{1/1/1700 12:00} >= {1/1/1700 11:00}", N(1)},
        {".t. .and. (1/0 = 1)", F()},
        {".f. .and. (1/0 = 1)", N(0)},
        {"(1/0 = 1) .and. .f.", N(0)},
        {"(1/0 = 1) .or. .t.", N(1)},
        {"(1/0 = 1) .or. .f.", F()},
        {".t. #or# (1/0 = 1)", N(1)},
        {"0.5 .and. 1", N(0)},
        {"1 .and. 0.5", N(1)},
        {"0.5 .or. 0", N(0)},
        {".not. 0.5", N(1)},
        {".not. 2", N(0)},
        {"iif(1/0 = 1, 'a', 'b')", T("b")},
        {"iif(1, 1/0, 2)", F()},
        {"iif(0, 1/0, 2)", N(2)},
        {"if(0.9, 'y', 'n')", T("n")},
        {"2 .in. (1, 2, 3)", N(1)},
        {"2 .notin. (1, 2, 3)", N(0)},
        {"2.000000000001 .in. (2)", N(1)},
        {"'b' .in. ('a', 'B*')", N(1)},
        {"d .in. ({1/15/2000})", N(1)},
        {"isnull(1/0)", N(1)},
        {"isnull(1)", N(0)},
    });
}

// round sends halves away from zero and takes negative places to the left of the point; more than
// 308 places either way overflows. ceiling moves away from zero and floor toward it, so
// ceiling(-2.5) = -3 and floor(-2.5) = -2.
TEST_F(FunctionLibraryTest, NumericFunctions)
{
    // mod takes the dividend's sign: mod(-7, 3) = -1 and mod(7, -3) = 1. val reads one sign and
    // stops at the first character it cannot use, giving 0 when nothing is read. str pads to the
    // width and, when the number does not fit, fills the width with the pad character or spaces. A
    // width or decimal count of 5000 fails.
    check({
        {"round(2.5)", N(3)},
        {"round(-2.5)", N(-3)},
        {"round(1234, -2)", N(1200)},
        {"round(3.14159, 2)", N(3.14)},
        {"round(123456789, 300)", N(123456789)},
        {"round(2, 309)", F(kErrOverflow)},
        {"round(2, -309)", F(kErrOverflow)},
        {"ceiling(-2.5)", N(-3)},
        {"floor(-2.5)", N(-2)},
        {"mround(2.5)", N(3)},
        {"ceiling(7, 5)", N(10)},
        {"floor(7, 5)", N(5)},
        {"mround(7, 5)", N(5)},
        {"mround(7.5, 5)", N(10)},
        {"ceiling(2.0000000000001)", N(2)},
        {"ceiling(0)", N(0)},
        {"ceiling(7, 0)", F()},
        {"ceiling(-7, 5)", F()},
        {"floor(0, -1)", F()},
        {"mod(-7, 3)", N(-1)},
        {"mod(7, -3)", N(1)},
        {"mod(6, 3)", N(0)},
        {"mod(0.3, 0.1)", N(0)},
        {"abs(-3)", N(3)},
        {"int(-2.7)", N(-2)},
        {"exp(0)", N(1)},
        {"exp(1000)", F(kErrOverflow)},
        {"log(0)", N(-std::numeric_limits<double>::infinity())},
        {"sqrt(16)", N(4)},
        {"sqrt(-1)", F(kErrOverflow)},
        {"max(1, 3, 2)", N(3)},
        {"min(1, 3, 2, 0)", N(0)},
        {"max('b', 'A', 'B')", T("b")},
        {"min('b', 'A')", T("A")},
        {"max({1/1/2000}, {1/2/2000})", D(2000, 1, 2)},
        {"min({1/1/1700}, {1/1/1800})", D(1700, 1, 1)},
        {"val(' 1,234.50 ')", N(1234.5)},
        {"val('(12)')", N(-12)},
        {"val('12abc')", N(12)},
        {"val('1e3')", N(1000)},
        {"val('abc')", N(0)},
        // One sign only, as the C library reads it.
        {"val('--5')", N(0)},
        {"val('+-5e1x')", N(0)},
        {"val(' -5x')", N(-5)},
        {"str(3.14159, 8, 2)", T("    3.14")},
        {"str(123456789012, 5)", T("     ")},
        {"str(12, 5, 0, '0')", T("00012")},
        {"str(123456789012, 5, 0, '0')", T("00000")},
        {"str(12, 5, 0, '')", T("12")},
        {"str(12)", T("        12")},
        {"str(-1.5, 6, 1, '*')", T("**-1.5")},
        {"str(2.5, 3)", T("  3")},
        {"str(1, 0)", T("")},
        {"str(1, 5, -1)", T("")},
        {"str(1, 5000)", F(kErrOutOfMemory)},
        {"str(1, 10, 5000)", F(kErrOutOfMemory)},
    });
}

// Position arguments out of range give an empty text or are clipped to the text. chr(321) gives
// the same 'A' as chr(65), 321 - 256 being 65, and chr(0) gives an empty text.
TEST_F(FunctionLibraryTest, TextFunctions)
{
    // replicate and space stop at 4000 characters. replicate('x', 4000) succeeds, while
    // replicate('ab', 2001), which would be 4002 characters, and space(4001) fail with
    // kErrOutOfMemory. isempty('') is 0 for a literal, but 1 for the empty field et.
    check({
        {"substr('abc', 3)", T("c")},
        {"substr('abc', 4)", T("")},
        {"substr('abc', 0)", T("")},
        {"substr('abcdef', 2, 3)", T("bcd")},
        {"substr('abc', 2, 10)", T("bc")},
        {"substr('abc', 2, 0)", T("")},
        {"left('abc', 0)", T("")},
        {"left('abc', 5)", T("abc")},
        {"right('abc', 2)", T("bc")},
        {"right('abc', 9)", T("abc")},
        {"at('B', 'abc')", N(2)},
        {"at('', '')", N(0)},
        {"at('', 'x')", N(1)},
        {"at('z', 'abc')", N(0)},
        {"instr('WORLD', t)", N(7)},
        {"len('abc')", N(3)},
        {"len(t)", N(11)},
        {"asc('A')", N(65)},
        {"asc('')", N(0)},
        {"chr(65)", T("A")},
        {"chr(321)", T("A")},
        {"chr(0)", T("")},
        {"replicate('ab', 3)", T("ababab")},
        {"replicate('ab', 0)", T("")},
        {"replicate('x', 4000)", T(std::string(4000, 'x'))},
        {"replicate('ab', 2001)", F(kErrOutOfMemory)},
        {"replicate('ab', 2000000000)", F(kErrOutOfMemory)},
        {"space(3)", T("   ")},
        {"space(-1)", T("")},
        {"space(4001)", F(kErrOutOfMemory)},
        {"upper('abc\xE9')", T("ABC\xC9")},
        {"lower('ABC\xC9')", T("abc\xE9")},
        {"proper('hELLO wORLD')", T("Hello World")},
        {"ltrim('  a  ')", T("a  ")},
        {"rtrim('  a  ')", T("  a")},
        {"trim(' a ')", T("a")},
        {"trim(chr(9) + 'a' + chr(13) + chr(10))", T("a")},
        {"ltrim(chr(9) + 'a')", T("\ta")},
        {"strip('a-b-c', '-')", T("abc")},
        {"strip('a-b c', '- ')", T("abc")},
        {"stuff('abcdef', 3, 2, 'XY')", T("abXYef")},
        {"stuff('abc', 0, 1, 'X')", T("Xbc")},
        {"stuff('abc', 9, 1, 'X')", T("abcX")},
        {"stuff('abc', 2, 9, 'X')", T("aX")},
        {"stuff('abc', -1, 1, 'X')", T("")},
        {"extract('key=value;x', 'KEY=', ';')", T("value")},
        {"extract('abc', 'z')", T("")},
        {"extract('a;b', '', ';')", T("a")},
        {"extract('abc', '')", T("abc")},
        {"extract('key=value', 'key=')", T("value")},
        {"extract('k=v', 'k=', ';')", T("v")},
        {"isalpha('a1')", N(1)},
        {"isalpha('1a')", N(0)},
        {"isalpha('\xE9')", N(1)},
        {"islower('a')", N(1)},
        {"isupper('a')", N(0)},
        {"isalpha('')", N(0)},
        {"isempty('')", N(0)},
        {"isempty(et)", N(1)},
        {"isempty(nt)", N(1)},
        {"isempty(t)", N(0)},
        {"isempty(n)", N(0)},
        {"isblank('  ')", N(1)},
        {"isblank(' a')", N(0)},
        {"isblank('')", N(1)},
        {"lsplit('a;b;c', 3, ';', 2)", T("b")},
        {"lsplit('a;b;c', 2, ';', 2)", T("b;c")},
        {"lsplit('a;b;c', 3, ';', 1)", T("a")},
        {"lsplit('a;b', 3, ';', 3)", T("")},
        {"lsplit('a;b;c', 1, ';', 2)", T("")},
        {"rsplit('a;b;c', 3, ';', 1)", T("c")},
        {"rsplit('a;b;c', 3, ';', 2)", T("b")},
        {"rsplit('a;b;c', 2, ';', 2)", T("a;b")},
        {"rsplit('', 2, ';', 1)", T("")},
        {"rsplit('abc', 2, ';', 2)", T("")},
    });
}

// A calculated field may name another: stuff must not let texts double from
// field to field without a bound.
TEST_F(FunctionLibraryTest, StuffIsBoundedLikeConcatenation)
{
    // half holds 2^19 + 1 = 524289 characters. t + t, or inserting t into itself, would reach
    // 1048578 and fails, while growing by one character to 524290 is still allowed.
    const std::string half((std::size_t{1} << 19) + 1, 'x');
    t.SetRows({{Variant::number(0), Variant::text(half), Variant::date(MakeDate(2000, 1, 15)), Variant(),
                Variant::text(""), Variant(), Variant::null()}});
    check({
        {"len(t)", N(static_cast<double>(half.size()))},
        {"stuff(t, 1, 0, t)", F(kErrOutOfMemory)},
        {"t + t", F(kErrOutOfMemory)},
        {"len(stuff(t, 2, 1, 'ab'))", N(static_cast<double>(half.size() + 1))},
    });
}

// weekday counts Sunday as 1 unless a start day from 1 to 7 is given; 8 and 0 fail and leave 0 on
// the node.
TEST_F(FunctionLibraryTest, DateFunctions)
{
    // localtime_r turns the fixed clock into the local year, month, day and time used by the
    // today(), date(), time() and juliantodate cases.
    std::tm now{};
    const std::time_t clock = kClock;
    // chartoseconds reads four or six digits without a colon as hhmm or hhmmss, so '1930' = 19:30
    // = 70200 seconds, and three digits as hmm, so '730' = 27000. 12 am is 0 and 12:30 pm is
    // 45000; an hour of 25 fails and leaves 0.
    localtime_r(&clock, &now);
    const int year = now.tm_year + 1900;
    // juliantodate reads a five-digit code as a two-digit year, 99 giving 1999 and 49 giving 2049.
    // A three-digit code takes the current year. A four-digit code takes the latest year, up to
    // the current one, that ends in its digit, so (year + 1) % 10 gives year - 9.
    check({
        {"year({3/7/2005})", N(2005)},
        {"month({3/7/2005})", N(3)},
        {"day({3/7/2005})", N(7)},
        {"hour({3/7/2005 14:30})", N(14)},
        {"minute({3/7/2005 14:30})", N(30)},
        {"second({3/7/2005 14:30:15})", N(15)},
        {"qtr({3/7/2005})", N(1)},
        {"qtr({10/1/2005})", N(4)},
        {"dayofyear({3/1/2004})", N(61)},
        {"year(ed)", F(kErrInvalidValue)},
        {"weekday({1/2/2000})", N(1)},
        {"weekday({1/2/2000}, 2)", N(7)},
        {"weekday({1/8/2000}, 7)", N(1)},
        {"weekday({1/2/2000}, 8)", FV(0)},
        {"weekday({1/2/2000}, 0)", FV(0)},
        {"week({1/1/2000})", N(1)},
        {"week({1/7/2000})", N(1)},
        {"week({1/8/2000})", N(2)},
        {"week({1/1/2000}, 1)", N(0)},
        {"week({1/2/2000}, 1)", N(1)},
        // 1 January 2003 is a Wednesday; a Monday start falls on 6 January.
        {"week({1/5/2003}, 2)", N(0)},
        {"week({1/6/2003}, 2)", N(1)},
        {"week({1/1/2000}, 9)", FV(0)},
        {"ctod('3/7/2005')", D(2005, 3, 7)},
        {"ctod(' 3/7/2005 ')", D(2005, 3, 7)},
        {"ctod('7.3.2005', 'd.m.y')", D(2005, 3, 7)},
        {"ctod('3/7/2005 14:30', 'm/d/y', 'DT')", D(2005, 3, 7, 14, 30)},
        {"ctod('xx')", F()},
        {"dtoc({3/7/2005})", T("03/07/2005")},
        {"dtoc({3/7/2005 14:30})", T("03/07/2005 14:30:00")},
        {"dtoc({14:30})", T("14:30:00")},
        {"cdate({3/7/2005})", T("20050307")},
        {"datetojulian({2/29/2000})", T("00060")},
        {"datetojulian({2/29/2000}, 7)", T("2000060")},
        {"datetojulian({2/29/2000}, 3)", T("060")},
        {"datetojulian({2/29/2000}, 4)", T("0060")},
        {"datetojulian({2/29/2000}, 6)", F()},
        {"juliantodate('2000060')", D(2000, 2, 29)},
        {"juliantodate('1999366')", F()},
        {"juliantodate('1999000')", F()},
        {"juliantodate('99001')", D(1999, 1, 1)},
        {"juliantodate('49001')", D(2049, 1, 1)},
        {"juliantodate('12a45')", F()},
        {"juliantodate('123456')", F()},
        {"juliantodate('001')", D(year, 1, 1)},
        {"juliantodate('" + std::to_string(year % 10) + "032')", D(year, 2, 1)},
        {"juliantodate('" + std::to_string((year + 1) % 10) + "001')", D(year - 9, 1, 1)},
        {"juliantodate('2401001')", F()},
        {"chartoseconds('7:30 pm')", N(70200)},
        {"chartoseconds('1930')", N(70200)},
        {"chartoseconds('193000')", N(70200)},
        {"chartoseconds('730')", N(27000)},
        {"chartoseconds(' 7:30:15.5')", N(27015.5)},
        {"chartoseconds('12:00 am')", N(0)},
        {"chartoseconds('12:30 PM')", N(45000)},
        {"chartoseconds('25:00')", FV(0)},
        {"chartoseconds('13:00 pm')", F()},
        {"chartoseconds('7:')", F()},
        {"chartoseconds('1234567')", F()},
        {"chartoseconds('10:00:60')", F()},
        {"chartoseconds('7:30 xm')", F()},
        {"chartoseconds('1930 x')", F()},
        {"chartoseconds('')", F()},
        {"today()", D(year, now.tm_mon + 1, now.tm_mday)},
        {"date()", D(year, now.tm_mon + 1, now.tm_mday)},
        {"time()", D(1899, 12, 30, now.tm_hour, now.tm_min, now.tm_sec)},
        {"date({3/7/2005 14:30})", D(2005, 3, 7)},
        {"time({3/7/2005 14:30})", D(1899, 12, 30, 14, 30)},
    });
}

TEST_F(FunctionLibraryTest, SecondsToCharUsesTheTimeFormatAndNeverLoops)
{
    // Renders a count of seconds as a time of day, the form that secondstochar must match.
    const auto format = [](double seconds) {
        return GetFormatter().FormatDateTime(seconds / 86400.0, kTimeOnly);
    };
    // secondstochar wraps into one day: -3600 gives 82800, and ±(86400 × 1e9 + 60) give 60 and
    // 86340 without stepping through the days. 2 ^ 1023 * 2 is infinite and overflows.
    check({
        {"secondstochar(70200)", T(format(70200))},
        {"secondstochar(70200.9)", T(format(70200))},
        {"secondstochar(-3600)", T(format(82800))},
        {"secondstochar(86400 * 1000000000 + 60)", T(format(60))},
        {"secondstochar(-86400 * 1000000000 - 60)", T(format(86340))},
        {"secondstochar(86399.9996)", T(format(0))},
        {"secondstochar(2 ^ 1023 * 2)", F(kErrOverflow)},
        {"secondstochar(-(2 ^ 1023 * 2))", F(kErrOverflow)},
    });
}

// nsplit parts are 1 title, 2 first name, 3 middle, 4 last name and 5 suffix. A particle such as
// van stays with the last name, and a part that is absent gives an empty text.
TEST_F(FunctionLibraryTest, NamesAndPostalLines)
{
    // psplit parts are 1 city, 2 state and 3 postal code, and the code may hold a hyphen or be two
    // trailing words. Texts that it cannot split give an empty part.
    check({
        {"nsplit('Dr. John A. Smith Jr', 1)", T("Dr.")},
        {"nsplit('Dr. John A. Smith Jr', 2)", T("John")},
        {"nsplit('Dr. John A. Smith Jr', 3)", T("A.")},
        {"nsplit('Dr. John A. Smith Jr', 4)", T("Smith")},
        {"nsplit('Dr. John A. Smith Jr', 5)", T("Jr")},
        {"nsplit('Dr. John A. Smith Jr', 6)", T("")},
        {"nsplit('Ludwig van Beethoven', 2)", T("Ludwig")},
        {"nsplit('Ludwig van Beethoven', 3)", T("")},
        {"nsplit('Ludwig van Beethoven', 4)", T("van Beethoven")},
        {"nsplit('Smith, Jr.', 5)", T("Jr.")},
        {"nsplit('John Smith, III ', 5)", T("III")},
        {"nsplit('Mr Smith', 1)", T("Mr")},
        {"nsplit('Mr Smith', 2)", T("")},
        {"nsplit('Mr Smith', 4)", T("Smith")},
        {"nsplit('John Ng', 5)", T("")},
        {"nsplit('John Ng', 4)", T("Ng")},
        {"nsplit('Capt Jean Luc Picard PhD', 1)", T("Capt")},
        {"nsplit('Capt Jean Luc Picard PhD', 5)", T("PhD")},
        {"nsplit('M. Jean Dupont', 1)", T("M.")},
        {"nsplit(', ,', 4)", T("")},
        {"psplit('Springfield, IL 62701', 1)", T("Springfield")},
        {"psplit('Springfield, IL 62701', 2)", T("IL")},
        {"psplit('Springfield, IL 62701', 3)", T("62701")},
        {"psplit('PO BOX 12345', 3)", T("")},
        {"psplit('New York NY 10001-1234', 1)", T("New York")},
        {"psplit('New York NY 10001-1234', 2)", T("NY")},
        {"psplit('New York NY 10001-1234', 3)", T("10001-1234")},
        {"psplit('D-12345 Berlin', 1)", T("D-12345")},
        {"psplit('D-12345 Berlin', 2)", T("Berlin")},
        {"psplit('Toronto ON M5V 2T6', 3)", T("M5V 2T6")},
        // A two-word trailing code leaves all words but the last two.
        {"psplit('Toronto ON M5V 2T6', 1)", T("Toronto ON")},
        {"psplit('12345', 3)", T("")},
        {"psplit('a:b c d', 1)", T("")},
        {"psplit('Springfield', 4)", T("")},
    });
}

// DecimalCommaLocale switches the process to a locale that writes a decimal comma, and the
// formulas must still read and write a decimal point. The test is skipped where no such locale
// exists.
TEST_F(FunctionLibraryTest, NumbersIgnoreTheProcessLocale)
{
    DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << DecimalCommaLocale::kMissing;
    check({
        {"1.5 + 1", N(2.5)},
        {"str(3.14159, 8, 2)", T("    3.14")},
        {"val('1e3') + val('2.5')", N(1002.5)},
        {"chartoseconds('0:00:01.5')", N(1.5)},
    });
}

} // namespace
