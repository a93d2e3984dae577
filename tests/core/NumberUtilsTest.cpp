/*
 * Checks the numeric helpers: prime tests, rounding to a number of decimals, variant equality and
 * high values, and reading RGB text. Rounding is pinned three ways: by hand-picked cases, by
 * extreme magnitudes that must stay finite, and by a bit-for-bit comparison with a std::modf
 * reference. That comparison covers tens of thousands of values at every decimal count from -20 to
 * 20.
 */
#include "core/NumberUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace tarnwick;

// NextPrime returns its argument when that is already prime, so 101 gives 101, while 0 and 1 give
// 2.
TEST(Primes, TrialDivision)
{
    EXPECT_FALSE(IsPrime(0));
    EXPECT_FALSE(IsPrime(1));
    EXPECT_TRUE(IsPrime(2));
    EXPECT_TRUE(IsPrime(541));
    EXPECT_FALSE(IsPrime(541 * 2));
    EXPECT_TRUE(IsPrime(547));
    EXPECT_EQ(NextPrime(100), 101u);
    EXPECT_EQ(NextPrime(0), 2u);
    EXPECT_EQ(NextPrime(1), 2u);
    EXPECT_EQ(NextPrime(101), 101u);
}

TEST(Rounding, HalfAwayFromZero)
{
    struct Case { double x; int decimals; double want; };
    // A negative decimal count rounds to tens or hundreds: 1234 at -2 becomes 12.34, rounds to 12
    // and scales back to 1200, while 1250 becomes 12.5 and rounds away from zero to 1300.
    const Case cases[] = {
        {2.345, 2, 2.35}, {-2.345, 2, -2.35}, {1234, -2, 1200}, {1250, -2, 1300}, {0.5, 0, 1},
        {-0.5, 0, -1}, {0.49, 0, 0}, {1.005, 2, 1.01}, {2.5, 0, 3}, {123.456, 1, 123.5}, {0, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.x, c.decimals), c.want) << c.x << " " << c.decimals;
    // The near-zero bound lies between 9e-12 and 1e-11, and only the magnitude matters.
    EXPECT_TRUE(IsNearZero(9e-12));

    EXPECT_TRUE(IsNearZero(-9e-12));
    EXPECT_FALSE(IsNearZero(1e-11));
}

// Large values and extreme decimal counts must not turn into infinity or NaN.
TEST(Rounding, KeepsValuesBeyondTheScale)
{
    struct Case { double x; int decimals; double want; };
    // Where scaling would overflow or leave no fraction, the value comes back unchanged (1e300 at
    // 15 decimals, 1e17 at 2); where the divisor overflows for a huge negative count, a finite
    // value rounds to 0.
    const Case cases[] = {
        {1e300, 15, 1e300}, {-1e300, 15, -1e300}, {0, 400, 0}, {2.5, 400, 2.5}, {1e17, 2, 1e17},
        {1e20, -400, 0}, {-7.0, -400, 0}, {std::numeric_limits<double>::max(), 1, std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases) {
        const double got = RoundToDecimals(c.x, c.decimals);
        EXPECT_TRUE(std::isfinite(got)) << c.x << " " << c.decimals;
        EXPECT_DOUBLE_EQ(got, c.want) << c.x << " " << c.decimals;
    }
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

namespace {

// The rounding as the C library's fraction split gives it, to compare with.
double RoundWithModf(double x, int decimals)
{
    // A fraction just under one half still rounds up: 1.005 times 100 is stored as about
    // 100.49999999999999, whose fraction exceeds 0.49999999999, which is why 1.005 at 2 decimals
    // gives 1.01.
    auto roundMagnitude = [](double magnitude) {
        double whole = 0;
        const double fraction = std::modf(magnitude, &whole);
        return fraction > 0.49999999999 ? whole + 1 : whole;
    };
    if (!std::isfinite(x))
        return x;
    const double magnitude = std::fabs(x);
    double scale = 1;
    double result = 0;
    if (decimals > 0) {
        for (int i = 0; i < decimals && std::isfinite(scale); ++i)
            scale *= 10;
        const double scaled = magnitude * scale;
        // From 2^53 up every double is a whole number, so there is no fraction to round and the
        // input is returned untouched, sign included.
        if (!std::isfinite(scaled) || scaled >= 9007199254740992.0)
            return x;
        result = roundMagnitude(scaled) / scale;
    } else {
        for (int i = 0; i < -decimals && std::isfinite(scale); ++i)
            scale *= 10;
        // An overflowed scale leaves any finite value far below half a unit, so the result is 0.
        if (!std::isfinite(scale))
            return 0.0;
        result = roundMagnitude(magnitude / scale) * scale;
    }
    // The sign is put back last, so rounding is symmetric; -0.0 is not below zero, so it comes
    // back as +0.0, and SameBits holds the rounding under test to that.
    return x < 0 ? -result : result;
}

// Comparing the stored bytes tells +0.0 from -0.0, which == would not.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Every kind of value the fields round, bit for bit as the library's split gave
// them: halves and near-halves, whole numbers, tiny and huge magnitudes, signs.
TEST(Rounding, SameAsTheLibrarysFractionSplit)
{
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.49999999999, 0.499999999995, 1e-300,
                                  4503599627370495.5, 4503599627370496.0, 9007199254740991.0, 1e15 + 0.5,
                                  1e19, 1.8e19, 1e300, std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max()};
    // Prices and amounts as reports print them, and a spread of magnitudes.
    for (int cents = -100000; cents <= 100000; cents += 13)
        values.push_back(cents / 100.0);
    // A fixed seed and xor-shift steps give the same sequence on every run, so a failure
    // reproduces.
    std::uint64_t seed = 88172645463325252ULL;
    for (int i = 0; i < 40000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        // The top 53 bits divided by 2^53 give a value in [0, 1).
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // Centring on zero gives both signs, and seed % 40 picks a power from 10^-20 to 10^19.
        values.push_back((unit - 0.5) * std::pow(10.0, static_cast<int>(seed % 40) - 20));
    }
    for (const double x : values) {
        for (int decimals = -20; decimals <= 20; ++decimals) {
            const double want = RoundWithModf(x, decimals);
            const double got = RoundToDecimals(x, decimals);
            // ASSERT stops at the first mismatch, so one difference does not print millions of
            // failures.
            ASSERT_TRUE(SameBits(got, want)) << x << " " << decimals << ": " << got << " not " << want;
        }
    }
}

// Equality needs the same kind: a number and a date of equal value differ, and empty text differs
// from an empty Variant, while two empties or two nulls are equal.
TEST(VariantEquality, TextsIgnoreCase)
{
    EXPECT_TRUE(VariantsEqual(Variant::text("Caf\xE9"), Variant::text("CAF\xC9")));
    EXPECT_FALSE(VariantsEqual(Variant::text("ab"), Variant::text("abc")));
    EXPECT_TRUE(VariantsEqual(Variant::number(2), Variant::number(2)));
    EXPECT_FALSE(VariantsEqual(Variant::number(2), Variant::date(2)));
    EXPECT_FALSE(VariantsEqual(Variant::text(""), Variant()));
    EXPECT_TRUE(VariantsEqual(Variant(), Variant()));
    EXPECT_TRUE(VariantsEqual(Variant::null(), Variant::null()));
}

TEST(VariantEquality, HighValues)
{
    // The first argument picks the kind: 4 gives the largest int32, 7 a number checked by its
    // exact bits, 8 the date 9999-12-31, 10 a text as long as the second argument, and 12 null.
    EXPECT_EQ(MakeHighValueVariant(4, 0), Variant::int32(0x7FFFFFFF));
    const Variant numeric = MakeHighValueVariant(7, 0);
    std::uint64_t bits = 0;
    const double value = numeric.asNumber();
    std::memcpy(&bits, &value, sizeof bits);
    EXPECT_EQ(bits, 0x7FEFFFFFFFFFFFFFull);
    const Variant date = MakeHighValueVariant(8, 0);
    COleDateTime last(date.asDate());
    EXPECT_EQ(last.GetYear(), 9999);
    EXPECT_EQ(last.GetMonth(), 12);
    EXPECT_EQ(last.GetDay(), 31);
    EXPECT_EQ(MakeHighValueVariant(10, 3).asText(), "\xD8\xD8\xD8");
    EXPECT_TRUE(MakeHighValueVariant(12, 3).isNull());
}

TEST(RgbText, ReadsThreeNumbers)
{
    struct Case { const char* text; COLORREF want; };
    // Red sits in the low byte, green next and blue above, so 0,255,255 gives 0xFFFF00. Each
    // number keeps only its low byte: 300 gives 44, -1 gives 0xFF, 256 gives 0. Two numbers leave
    // blue at 0.
    const Case cases[] = {
        {"0,255,255", 0xFFFF00},
        {"144,255,200", 144 | 255 << 8 | 200 << 16},
        {"1/2/3", 0x030201},
        {"1 2 3", 0x030201},
        {"255, 128, 0", 255 | 0 << 8 | 128 << 16}, // a blank after the comma is a separator too
        {"300,-1,256", (300 & 0xFF) | 0xFF00 | 0},
        {"10,20", 10 | 20 << 8},
        {"x,y,z", 0},
    };
    for (const auto& c : cases) {
        // The colour starts at a value no case expects, so a result of 0 shows it was written.
        COLORREF color = 0xDEADBEEF;
        EXPECT_TRUE(ParseRgbText(c.text, color)) << c.text;
        EXPECT_EQ(color, c.want) << c.text;
    }
    COLORREF color = 0x123456;
    // One number is too few: the call fails and leaves the colour as it was.
    EXPECT_FALSE(ParseRgbText("255", color));
    EXPECT_EQ(color, 0x123456u);
}
