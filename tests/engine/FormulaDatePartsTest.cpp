// year(), month(), day(), hour(), minute(), second() and qtr() read a date's
// parts on a road of their own: they must give what the date's GetParts gives
// for every value, at the ends of the range and around midnight included.

#include "FormulaTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using namespace formulatest;

TEST(FormulaDatePartsTest, PartsAgreeWithTheDateForEveryValue)
{
    FormulaTable t;
    t.AddReal("day", kFieldDate);

    std::vector<double> values = {
        0.0, 0.5, -0.5, -1.25, 1.999994, 1.999995, 0.9999999, -0.9999999, -1.9999999, 36526.999999,
        MakeDate(100, 1, 1), MakeDate(100, 1, 1) - 0.5, MakeDate(100, 1, 1) - 1e-9, MakeDate(100, 1, 1, 0, 0, 1),
        MakeDate(9999, 12, 31, 23, 59, 59), MakeDate(9999, 12, 31) + 0.99999, MakeDate(9999, 12, 31) + 0.999999,
        MakeDate(9999, 12, 31) + 1, MakeDate(1601, 1, 1), MakeDate(2400, 12, 31, 12, 30, 30), MakeDate(1900, 2, 28),
        MakeDate(2000, 2, 29, 23, 59, 59), 1e300, -1e300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    // Halves of seconds, where the rounding of the time of day decides (exact
    // on day 0, nearly so on other days).
    for (const int half : {1, 3, 86399, 172797, 172799}) {
        values.push_back(half / 172800.0);
        values.push_back(-half / 172800.0);
        for (const double day : {MakeDate(2020, 2, 29), MakeDate(1899, 12, 29), MakeDate(1700, 3, 1)})
            values.push_back(day < 0 ? day - half / 172800.0 : day + half / 172800.0);
    }
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> anywhere(-700000.0, 3000000.0);
    for (int i = 0; i < 300; ++i)
        values.push_back(anywhere(random));

    std::vector<std::vector<Variant>> rows;
    for (double value : values)
        rows.push_back({Variant::date(value)});
    t.SetRows(rows);

    const char* const functions[] = {"year", "month", "day", "hour", "minute", "second", "qtr", "dayofyear"};
    for (std::size_t row = 0; row < values.size(); ++row) {
        ASSERT_TRUE(t.context->MoveToRow(static_cast<int>(row)));
        DateTimeParts p;
        const bool known = COleDateTime(values[row]).GetParts(p);
        const double expected[] = {
            known ? p.year : -1.0,   known ? p.month : -1.0,  known ? p.day : -1.0,
            known ? p.hour : -1.0,   known ? p.minute : -1.0, known ? p.second : -1.0,
            known ? (p.month + 2) / 3 : 0.0, known ? p.dayOfYear : -1.0};
        for (std::size_t f = 0; f < std::size(functions); ++f) {
            const Outcome out = t.Run(std::string(functions[f]) + "(day)");
            ASSERT_TRUE(out.evaluated) << functions[f] << " of " << values[row];
            EXPECT_EQ(out.number, expected[f]) << functions[f] << " of " << values[row];
        }
    }
}

} // namespace
