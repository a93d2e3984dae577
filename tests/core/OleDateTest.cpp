/*
 * Checks conversion both ways between calendar parts and OLE dates, doubles counting days from
 * 1899-12-30 with the fraction as time of day, plus rounding to the second, the COleDateTime
 * accessors and the Variant kinds.
 */
#include "core/OleDate.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarnwick;

TEST(OleDate, KnownDatesAndTimes)
{
    struct Case { int y, mo, d, h, mi, s; double value; };
    // Each row is converted both ways; 1900-01-01 is 2.0 because 1899-12-31 lies between it and
    // the epoch, and 9999-12-31 at 2958465 is the last value accepted.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {2005, 3, 7, 0, 0, 0, 38418.0},
        {2005, 3, 7, 18, 0, 0, 38418.75},
        {1899, 12, 29, 6, 0, 0, -1.25},     // before the epoch: days back, time forward
        {1899, 12, 30, 12, 0, 0, 0.5},
        {1800, 1, 1, 0, 0, 0, -36522.0},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
    };
    for (const auto& c : cases) {
        DATE value = 0;
        ASSERT_TRUE(PartsToOleDate(c.y, c.mo, c.d, c.h, c.mi, c.s, value)) << c.y;
        EXPECT_DOUBLE_EQ(value, c.value) << c.y << "-" << c.mo << "-" << c.d;
        DateTimeParts p;
        ASSERT_TRUE(OleDateToParts(c.value, p));
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.mi);
        EXPECT_EQ(p.second, c.s);
    }
}

TEST(OleDate, RejectsFieldsOutOfRange)
{
    // Years run 100 to 9999, 1900 is not leap while 2000 is, hour 24 is refused, and NaN, 1e300 or
    // any value past 2958465 fails.
    DATE v = 0;
    EXPECT_FALSE(PartsToOleDate(2001, 2, 29, 0, 0, 0, v));
    EXPECT_TRUE(PartsToOleDate(2000, 2, 29, 0, 0, 0, v));
    EXPECT_FALSE(PartsToOleDate(1900, 2, 29, 0, 0, 0, v));
    EXPECT_FALSE(PartsToOleDate(2005, 13, 1, 0, 0, 0, v));
    EXPECT_FALSE(PartsToOleDate(2005, 1, 1, 24, 0, 0, v));
    EXPECT_FALSE(PartsToOleDate(99, 1, 1, 0, 0, 0, v));
    EXPECT_FALSE(PartsToOleDate(10000, 1, 1, 0, 0, 0, v));
    DateTimeParts p;
    EXPECT_FALSE(OleDateToParts(std::numeric_limits<double>::quiet_NaN(), p));
    EXPECT_FALSE(OleDateToParts(1e300, p));
    EXPECT_FALSE(OleDateToParts(2958466.0, p));
}

TEST(OleDate, RoundsToTheNearestSecondAcrossMidnight)
{
    // Rounding to the nearest second can carry the day, so the date moves forward instead of
    // showing 24:00.
    DateTimeParts p;
    ASSERT_TRUE(OleDateToParts(38418.0 + 0.9999999, p)); // 86399.99 s
    EXPECT_EQ(p.day, 8);
    EXPECT_EQ(p.hour, 0);
    ASSERT_TRUE(OleDateToParts(-1.9999999, p)); // 1899-12-29 23:59:59.99 rounds into 12-30
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 30);
    EXPECT_EQ(p.hour, 0);
}

TEST(OleDate, WeekdayAndYearDay)
{
    // Days of the week count from Sunday as 1, so Monday is 2; day 66 is 31 + 28 + 7. An invalid
    // date reports -1 for its fields.
    COleDateTime d(2005, 3, 7, 14, 2, 9);
    ASSERT_TRUE(d.IsValid());
    EXPECT_EQ(d.GetDayOfWeek(), 2); // Monday
    EXPECT_EQ(d.GetDayOfYear(), 66);
    EXPECT_EQ(d.GetSecond(), 9);
    COleDateTime bad(2005, 2, 30, 0, 0, 0);
    EXPECT_FALSE(bad.IsValid());
    EXPECT_EQ(bad.GetYear(), -1);
    EXPECT_FALSE(COleDateTime(std::numeric_limits<double>::infinity()).IsValid());
}

TEST(Variant, KindsAndValues)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_EQ(Variant::number(2.5).toDouble(), 2.5);
    EXPECT_EQ(Variant::logical(true).toDouble(), 1.0);
    EXPECT_EQ(Variant::int32(0x7FFFFFFF).toDouble(), 2147483647.0);
    EXPECT_EQ(Variant::date(38418.5).toDouble(), 38418.5);
    EXPECT_FALSE(Variant::text("1").toDouble().has_value());
    EXPECT_FALSE(Variant().toDouble().has_value());
    EXPECT_EQ(Variant::text("abc").asText(), "abc");
    EXPECT_EQ(Variant::number(1.0), Variant::number(1.0));
    EXPECT_FALSE(Variant::number(1.0) == Variant::date(1.0));
    EXPECT_FALSE(Variant::null() == Variant());
    EXPECT_EQ(Variant::date(3.0).type(), VarType::Date);
}
