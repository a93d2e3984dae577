// Record text converted to field values: a number is the text's number rounded
// to the field's decimals whatever road the conversion takes (whole numbers
// take a short one), and a zero never keeps a minus sign.

#include "core/Formatter.h"
#include "core/NumberUtils.h"
#include "core/ParseNumber.h"
#include "core/Variant.h"
#include "engine/TableField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace tarnwick;

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RecordTextTest, NumbersAreRoundedToTheDecimalsOnEveryRoad)
{
    const char* const texts[] = {"0",          "-0",         "  17",        "-17",         "000123",
                                 "1234",       "(250)",      "12.5",        "-0.005",      "0.1",
                                 "2.675",      "999999.995", "99999999999", "9007199254740991",
                                 "9007199254740993",          "1,234.56",   "12 CR",       "3.14159",
                                 "-2.5",       "0.000"};
    for (const char* text : texts) {
        for (int decimals = -2; decimals <= 6; ++decimals) {
            double parsed = 0;
            const bool number = ParseNumberText(text, parsed, '.');
            Variant value;
            ConvertRecordText(text, kFieldNumeric, 20, decimals, value);
            if (!number || !IsWithinDigits(parsed, decimals)) {
                EXPECT_TRUE(value.isEmpty()) << text << " / " << decimals;
                continue;
            }
            ASSERT_EQ(value.type(), VarType::Number) << text << " / " << decimals;
            EXPECT_TRUE(SameDouble(value.asNumber(), RoundToDecimals(parsed, decimals)))
                << text << " / " << decimals << ": " << value.asNumber();
        }
    }
}

} // namespace
