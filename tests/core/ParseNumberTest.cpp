/*
 * Checks `ParseNumberText` and `ParseNumberOrPercent` with case tables run through a helper that
 * turns a failed parse into an empty optional. The accepted forms include thousands groups,
 * parentheses, a trailing minus, CR/DR and S/H suffixes and currency signs. Other tests check that
 * the output is left alone on failure, that long values come out exact, that percent handling
 * works, that the process-wide decimal from `SetNumberDateSettings` applies, and that the process
 * locale is ignored.
 */
#include "core/ParseNumber.h"
#include "core/ShellServices.h"

#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarnwick;

namespace {

// Calls `ParseNumberText` with an explicit decimal character and gives back nullopt when it
// reports failure, so a table can hold rejected texts as empty wants.
std::optional<double> parseNumber(std::string_view text, char decimal = '.')
{
    // The value is only returned after a successful parse, so this seed never reaches an
    // assertion.
    double value = -999;
    if (!ParseNumberText(text, value, decimal))
        return std::nullopt;
    return value;
}

// An empty `want` means the text must be rejected; otherwise it is the exact value expected.
struct NumberCase {
    const char* text;
    std::optional<double> want;
};

} // namespace

TEST(ParseNumber, WithDecimalPoint)
{
    const NumberCase cases[] = {
        {"1,234.50", 1234.5}, {"(1,234.50)", -1234.5}, {"1234.50-", -1234.5}, {"100.00 CR", -100},
        {"100.00 cr", -100},  {"100.00 DR", 100},      {"100.00 db", 100},    {"$5", 5},
        {"-5", -5},           {"  42  ", 42},          {"+7", 7},             {"\x80 3", 3},
        {"\xA3" "3", 3},      {"\xA5" "3", 3},         {".5", 0.5},           {"5.", 5},
        {"0.1", 0.1},         {"12 %", 12},            {"1 234", 1234},       {"00012", 12},
        {"1-2", {}},          {"(5", {}},              {"5)", {}},            {"1.2.3", {}},
        {"12/3", {}},         {"1e5", {}},             {"   ", {}},           {"", {}},
        {"100.00 CR ", {}},   {"-5-", {}},             {"(-5)", {}},          {"((5))", {}},
        {"5(", {}},           {"CR 100", {}},          {"-100 CR", {}},       {"-100 DR", {}},
        {"abc", {}},          {"100 S", {}},           {"1\x01" "2", {}},     {"caf\xE9", {}},
    };
    for (const auto& c : cases) {
        auto got = parseNumber(c.text);
        // This is an ASSERT so that `*got` below is never dereferenced when the parse failed.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << "'" << c.text << "'";
        if (c.want) {
            EXPECT_DOUBLE_EQ(*got, *c.want) << c.text;
        }
    }
}

TEST(ParseNumber, WithDecimalComma)
{
    // With ',' as the decimal, '.' is taken as a group separator: "1.5" reads as 15, and a
    // lowercase "s" suffix is refused.
    const NumberCase cases[] = {
        {"1.234,50", 1234.5}, {"100,00 S", -100}, {"100,00 H", 100}, {"1,5", 1.5}, {"1,2,3", {}},
        {"-100 S", {}},       {"100 s", {}},      {"1.5", 15},
    };
    for (const auto& c : cases) {
        auto got = parseNumber(c.text, ',');
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (c.want) {
            EXPECT_DOUBLE_EQ(*got, *c.want) << c.text;
        }
    }
}

TEST(ParseNumber, FailureLeavesTheOutputAlone)
{
    double value = 17;
    EXPECT_FALSE(ParseNumberText("1-2", value, '.'));
    EXPECT_EQ(value, 17);
}

TEST(ParseNumber, LongAndExactValues)
{
    // Twenty digits exceed a double's precision, so the parse must round the same way the literal
    // does.
    EXPECT_EQ(parseNumber("12345678901234567890"), 12345678901234567890.0);
    EXPECT_EQ(parseNumber("0.3"), 0.3); // correctly rounded, not 3 * 0.1
    // Four hundred nines lie beyond the range of double, and the parse rejects them rather than
    // returning infinity.
    EXPECT_FALSE(parseNumber(std::string(400, '9')).has_value());
}

TEST(ParseNumber, PercentAndProcessDecimal)
{
    double value = 0;
    // A trailing percent divides by 100 (12.5 becomes 0.125), while a leading '%' leaves 12.5
    // unscaled.
    ASSERT_TRUE(ParseNumberOrPercent("12.5 %", value, '.'));
    EXPECT_DOUBLE_EQ(value, 0.125);
    ASSERT_TRUE(ParseNumberOrPercent("%12.5", value, '.'));
    EXPECT_DOUBLE_EQ(value, 12.5);
    NumberDateSettings s;
    s.decimal = ',';
    SetNumberDateSettings(s);
    // With no decimal argument, the setting installed just above applies, so "2,5" is 2.5.
    ASSERT_TRUE(ParseNumberText("2,5", value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // Restoring the default settings makes ',' a group separator again ("2,5" reads as 25) and
    // keeps later tests on the default.
    SetNumberDateSettings(NumberDateSettings{});
    ASSERT_TRUE(ParseNumberText("2,5", value));
    EXPECT_DOUBLE_EQ(value, 25);
}

TEST(ParseNumber, IgnoresTheProcessLocale)
{
    DecimalCommaLocale comma;
    // The test is skipped when the comma-decimal locale cannot be made active; otherwise the
    // results must match a '.'-only parse.
    if (!comma.active())
        GTEST_SKIP() << DecimalCommaLocale::kMissing;
    EXPECT_EQ(parseNumber("1,234.50"), 1234.5);
    EXPECT_EQ(parseNumber("0.125"), 0.125);
    EXPECT_EQ(parseNumber("1.234,50", ','), 1234.5);
}
