// XSD datatype names and the lexical forms of numbers, dates and texts,
// including the datum values the XML writer takes from them.

#include "schema/WorkTableNames.h"
#include "schema/XsdTypes.h"
#include "schema/XsdValueFormat.h"

#include "core/Formatter.h"
#include "core/LocaleSnapshot.h"
#include "engine/TableField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>


using namespace tarnwick;

namespace {

// Builds an OLE date from parts and fails the test if PartsToOleDate rejects them; day 0 is
// 1899-12-30, as the checks below show.
DATE MakeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    DATE value = 0;
    EXPECT_TRUE(PartsToOleDate(year, month, day, hour, minute, second, value));
    return value;
}

std::string Number(double value, int decimals, const char* type)
{
    // Starts as "stale" so that cases expecting an empty result prove the call clears the output
    // when the value does not fit the type.
    std::string out = "stale";
    FormatXsdNumber(Variant::number(value), out, decimals, type);
    return out;
}

std::string Date(DATE value, const char* type)
{
    std::string out;
    FormatXsdDate(Variant::date(value), out, type);
    return out;
}

// Takes the text by value because NormalizeXsdText rewrites it in place.
std::string Normalized(std::string text, const char* type)
{
    NormalizeXsdText(text, type);
    return text;
}

} // namespace

TEST(XsdTypes, CategoriesAndNames)
{
    std::size_t total = 0;
    // Every name listed under a category must be a type name and map back to that same category.
    for (int category = 0; category < kXsdCategoryCount; ++category) {
        std::vector<std::string> names;
        GetXsdTypeNames(names, category);
        total += names.size();
        for (const std::string& name : names) {
            EXPECT_TRUE(IsXsdTypeName(name)) << name;
            EXPECT_EQ(XsdTypeCategory(name), category) << name;
        }
    }
    EXPECT_EQ(total, 45u) << "44 built-in types and anySimpleType";

    // Names are appended after "kept"; the out-of-range categories 5 and -1 are expected to add
    // nothing.
    std::vector<std::string> names{"kept"};
    GetXsdTypeNames(names, kXsdOthers);
    EXPECT_EQ(names.front(), "kept") << "names are appended";
    EXPECT_EQ(names.back(), "anySimpleType");
    GetXsdTypeNames(names, 5);
    GetXsdTypeNames(names, -1);
    EXPECT_EQ(names.size(), 8u);

    std::vector<std::string> strings;
    GetXsdTypeNames(strings, kXsdStrings);
    EXPECT_EQ(strings, (std::vector<std::string>{"string", "normalizedString", "token", "Name", "NCName", "language"}));

    EXPECT_TRUE(IsXsdTypeName("anySimpleType"));
    EXPECT_TRUE(IsXsdTypeName("NMTOKENS"));
    // Names are case-sensitive and take no prefix.
    EXPECT_FALSE(IsXsdTypeName("Token"));
    EXPECT_FALSE(IsXsdTypeName(""));
    EXPECT_FALSE(IsXsdTypeName("xsd:string"));
}

TEST(XsdTypes, NamesByCode)
{
    // Codes 8450 to 8493 each give a type name and 8703 gives anySimpleType, while codes just
    // outside that range or in the gap give an empty string.
    EXPECT_EQ(XsdTypeNameFromCode(8703), "anySimpleType");
    EXPECT_EQ(XsdTypeNameFromCode(8450), "anyURI");
    EXPECT_EQ(XsdTypeNameFromCode(8471), "gMonth");
    EXPECT_EQ(XsdTypeNameFromCode(8493), "gYearMonth");
    EXPECT_EQ(XsdTypeNameFromCode(8494), "");
    EXPECT_EQ(XsdTypeNameFromCode(8549), "");
    EXPECT_EQ(XsdTypeNameFromCode(8550), "");
    EXPECT_EQ(XsdTypeNameFromCode(8449), "");
    for (int code = 8450; code <= 8493; ++code)
        EXPECT_TRUE(IsXsdTypeName(XsdTypeNameFromCode(code))) << code;
}

TEST(FormatXsdNumber, ByType)
{
    struct Case {
        double value;
        int decimals;
        const char* type;
        const char* expected;
    };
    // Integer types give an empty result for a fraction or a value outside their range, as
    // 2147483648 is for int, and ignore the decimals; booleans accept only 0 and 1; -0.001 at two
    // decimals gives "0.00" without a sign; date and string types take no number.
    const Case cases[] = {
        {3.0, 0, "int", "3"},
        {3.0, 2, "int", "3"},
        {3.5, 0, "int", ""},
        {2147483647.0, 0, "int", "2147483647"},
        {2147483648.0, 0, "int", ""},
        {-32769.0, 0, "short", ""},
        {200, 0, "byte", ""},
        {-128, 0, "byte", "-128"},
        {-1, 0, "unsignedInt", ""},
        {4294967295.0, 0, "unsignedInt", "4294967295"},
        {0, 0, "positiveInteger", ""},
        {1, 0, "positiveInteger", "1"},
        {0, 0, "negativeInteger", ""},
        {0, 0, "nonPositiveInteger", "0"},
        {-5, 0, "nonNegativeInteger", ""},
        {255, 0, "unsignedByte", "255"},
        {65536, 0, "unsignedShort", ""},
        {-12345678901.0, 0, "long", "-12345678901"},
        {1e12, 0, "integer", "1000000000000"},
        {2, 0, "boolean", ""},
        {1, 0, "boolean", "true"},
        {0, 0, "boolean", "false"},
        {2.5, 2, "decimal", "2.50"},
        {-0.001, 2, "double", "0.00"},
        {7, 0, "date", ""},
        {7, 0, "string", ""},
        {7, 0, "", "7"},
        {1234.5, 1, "", "1234.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.value, c.decimals, c.type), c.expected) << c.value << " as " << c.type;

    // A date is no number.
    std::string out;
    // A text variant is not read as a number: the output is "0" although the text holds 12.
    FormatXsdNumber(Variant::text("12"), out, 0, "");
    EXPECT_EQ(out, "0");
}

TEST(FormatXsdNumber, IgnoresTheUsersDecimalCharacter)
{
    // Comma decimals and dot grouping must not reach the output; the default locale is installed
    // again at the end so later tests are unaffected.
    LocaleSnapshot continental = LocaleSnapshot::englishUnitedStates();
    continental.decimalSeparator = ",";
    continental.thousandSeparator = ".";
    InstallFormatter(continental);
    EXPECT_EQ(Number(2.5, 2, "decimal"), "2.50");
    EXPECT_EQ(Number(1234567.25, 2, ""), "1234567.25");
    InstallFormatter(LocaleSnapshot::englishUnitedStates());
}

// Decimal numbers are written as the formatter's raw style writes them,
// whichever way they are produced: ties, signs, zero, the digit limit.
TEST(FormatXsdNumber, DecimalsAreTheFormattersRawDigits)
{
    InstallFormatter(LocaleSnapshot::englishUnitedStates());
    // Signed zeros, halfway ties, values like 1.005 and 2.675 that binary cannot hold exactly,
    // tiny and huge magnitudes, and values near 2^52.
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125, 1.005, 2.675, 0.1, 0.7,
                            -0.3, -0.004, 0.005, 1234.25, -1234.25, 99999.995, 1e-20, -1e-20, 123456789012345.0,
                            99999999999999.5, 999999999999999.0, 1e15, -1e15, 4503599627370495.5, 1e300, 3.0e-7};
    // A fixed seed of 7 keeps the random values the same on every run.
    std::mt19937_64 random(7);
    std::vector<double> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 20000; ++i) {
        const int scale = static_cast<int>(random() % 8);
        // A whole number within ±1e9 scaled down by up to seven decimal places; the next line adds
        // a 53-bit mantissa shifted right by 0 to 69 bits.
        const double whole = static_cast<double>(static_cast<std::int64_t>(random() % 2000000001) - 1000000000);
        values.push_back(whole / std::pow(10.0, scale));                        // what reports hold
        values.push_back(std::ldexp(static_cast<double>(random() % (1ull << 53)), -static_cast<int>(random() % 70)));
    }
    for (const double value : values) {
        for (int decimals = 0; decimals <= 16; ++decimals) {
            // Compared with kNumberRaw for 0 to 16 decimals; ASSERT stops at the first mismatch,
            // printed in hex float.
            ASSERT_EQ(FormatXsdNumber(value, decimals, ""), GetFormatter().FormatNumber(value, decimals, kNumberRaw))
                << std::hexfloat << value << " decimals " << decimals;
        }
    }
}

TEST(FormatXsdDate, ByType)
{
    const DATE moment = MakeDate(2004, 3, 5, 14, 7, 9);
    const std::pair<const char*, const char*> cases[] = {
        {"dateTime", "2004-03-05T14:07:09"}, {"date", "2004-03-05"}, {"time", "14:07:09.000"},
        {"gYear", "2004"},                   {"gYearMonth", "2004-03"}, {"gMonth", "--03"},
        {"gMonthDay", "--03-05"},            {"gDay", "---05"},          {"string", ""},
        {"", "2004-03-05T14:07:09"},
    };
    // Each type keeps only its part of the moment: time adds milliseconds, the g types carry their
    // leading dashes, and string gives nothing.
    for (const auto& [type, expected] : cases)
        EXPECT_EQ(Date(moment, type), expected) << type;

    // With no type the form follows the value: midnight gives only a date, and a fraction under
    // one day gives only a time, 0.5 being noon.
    EXPECT_EQ(Date(MakeDate(2004, 3, 5), ""), "2004-03-05");
    EXPECT_EQ(Date(0.5, ""), "12:00:00.000");
    EXPECT_EQ(Date(MakeDate(1899, 12, 30), ""), "1899-12-30") << "midnight of day 0 is a date";
    // Years before 1000 keep four digits; single-digit parts keep two.
    EXPECT_EQ(Date(MakeDate(100, 1, 2, 3, 4, 5), "dateTime"), "0100-01-02T03:04:05");
    EXPECT_EQ(Date(MakeDate(9999, 12, 31), "date"), "9999-12-31");

    // Numbers are read as dates; an invalid value leaves the output alone.
    std::string out = "kept";
    // Number 1.0 is read as one day after day 0.
    FormatXsdDate(Variant::number(1.0), out, "date");
    EXPECT_EQ(out, "1899-12-31");
    out = "kept";
    // A text, a date far out of range and an empty variant all leave "kept" untouched instead of
    // clearing it.
    FormatXsdDate(Variant::text("2004-03-05"), out, "date");
    EXPECT_EQ(out, "kept");
    FormatXsdDate(Variant::date(1e12), out, "date");
    EXPECT_EQ(out, "kept");
    FormatXsdDate(Variant(), out, "date");
    EXPECT_EQ(out, "kept");
}

TEST(NormalizeXsdText, ByType)
{
    struct Case {
        const char* text;
        const char* type;
        const char* expected;
    };
    // token trims and collapses whitespace runs to one space; normalizedString replaces each tab,
    // CR and LF by a space, so "\r\n" gives two; NCName rejects a colon and Name a leading digit;
    // boolean accepts only lowercase true; string, anyURI and no type keep the text.
    const Case cases[] = {
        {"  a \t b  ", "token", "a b"},
        {"\ta\r\n\nb\t", "token", "a b"},
        {"a\tb\r\nc", "normalizedString", "a b  c"},
        {"  a\tb ", "string", "  a\tb "},
        {"a:b", "NCName", ""},
        {"ab", "NCName", "ab"},
        {"a:b", "Name", "a:b"},
        {"1a", "Name", ""},
        {"yes", "boolean", ""},
        {"true", "boolean", "true"},
        {"False", "boolean", ""},
        {"  x  ", "", "  x  "},
        {"  x  ", "anyURI", "  x  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalized(c.text, c.type), c.expected) << '"' << c.text << "\" as " << c.type;
}

TEST(FormatXsdValue, NumbersAndDatesUnderATextTypeAreWrittenAsText)
{
    const DATE day = MakeDate(2004, 3, 5);
    struct Case {
        Variant value;
        int fieldType;
        int decimals;
        const char* type;
        const char* expected;
    };
    // Numbers and dates under text types are formatted as if untyped and then normalised as that
    // type, so 7 as NCName ends empty and a quarter day adds 06:00:00; a number in a character
    // field and empty or null variants give nothing.
    const Case cases[] = {
        // The mended path: a text type never empties a number or a date.
        {Variant::number(42.5), kFieldNumeric, 2, "string", "42.50"},
        {Variant::number(7), kFieldNumeric, 0, "token", "7"},
        {Variant::number(-3), kFieldNumeric, 0, "NMTOKEN", "-3"},
        {Variant::number(7), kFieldNumeric, 0, "NCName", ""}, // "7" is no NCName: normalised away as text
        {Variant::date(day), kFieldDate, 0, "string", "2004-03-05"},
        {Variant::date(day + 0.25), kFieldDate, 0, "normalizedString", "2004-03-05T06:00:00"},
        // Typed forms as before.
        {Variant::number(3.5), kFieldNumeric, 1, "int", ""},
        {Variant::number(3), kFieldNumeric, 0, "int", "3"},
        {Variant::number(1), kFieldNumeric, 0, "boolean", "true"},
        {Variant::number(2.5), kFieldNumeric, 2, "", "2.50"},
        {Variant::date(day), kFieldDate, 0, "gYear", "2004"},
        {Variant::date(day), kFieldDate, 0, "boolean", ""},
        {Variant::number(7), kFieldNumeric, 0, "duration", ""},
        {Variant::number(7), kFieldNumeric, 0, "anySimpleType", "7"},
        // Texts are normalised; empty and null values give nothing.
        {Variant::text(" a  b "), kFieldCharacter, 0, "token", "a b"},
        {Variant::text(" a "), kFieldMemo, 0, "string", " a "},
        {Variant::number(5), kFieldCharacter, 0, "string", ""},
        {Variant(), kFieldNumeric, 0, "string", ""},
        {Variant::null(), kFieldDate, 0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatXsdValue(c.value, c.fieldType, c.decimals, c.type), c.expected)
            << "type " << c.fieldType << " as \"" << c.type << '"';
}

TEST(WorkTableNames, ByLevel)
{
    // A table name is L followed by the level; a view name adds VIEW.
    EXPECT_EQ(FormatLevelTableName(3), "L3");
    EXPECT_EQ(FormatLevelViewName(12), "L12VIEW");
    // Each call gives its own text: a second call cannot overwrite the first.
    const std::string first = FormatLevelTableName(1);
    const std::string second = FormatLevelTableName(49);
    EXPECT_EQ(first, "L1");
    EXPECT_EQ(second, "L49");
}
