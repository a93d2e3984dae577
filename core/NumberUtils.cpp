#include "core/NumberUtils.h"

#include "core/Win1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarnwick {

namespace {

constexpr unsigned kPrimes[100] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281,
    283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
    419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541,
};

// magnitude >= 0 and finite. The whole part and the fraction are split inline:
// every field value is rounded, and a library call cost more than the rest.
double roundMagnitude(double magnitude)
{
    // From 2^52 on a double holds no fraction; below it the conversion to an
    // integer cuts the fraction off exactly, and the difference is exact too.
    constexpr double kNoFraction = 4503599627370496.0; // 2^52
    if (!(magnitude < kNoFraction))
        return magnitude;
    double whole = static_cast<double>(static_cast<std::int64_t>(magnitude));
    if (magnitude - whole > 0.49999999999)
        whole += 1;
    return whole;
}

// The C library's integer reading: blanks, a sign, digits; 0 without digits.
long leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && cp1252::isSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000000L)
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

bool isRgbSeparator(char c) { return c == ',' || c == '/' || c == ' '; }

} // namespace

bool IsPrime(unsigned n)
{
    if (n < 2)
        return false;
    for (unsigned p : kPrimes) {
        if (n == p)
            return true;
        if (n % p == 0)
            return false;
    }
    return true;
}

unsigned NextPrime(unsigned n)
{
    while (!IsPrime(n) && n < std::numeric_limits<unsigned>::max())
        ++n;
    return n;
}

bool IsNearZero(double x)
{
    return x > -1e-11 && x < 1e-11;
}

double RoundToDecimals(double x, int decimals)
{
    // At 2^53 and above a double has no fraction left to round.
    constexpr double kWholeOnly = 9007199254740992.0;
    if (!std::isfinite(x))
        return x;
    const bool negative = x < 0;
    const double magnitude = std::fabs(x);
    double scale = 1;
    double result = 0;
    if (decimals > 0) {
        for (int i = 0; i < decimals && std::isfinite(scale); ++i)
            scale *= 10;
        const double scaled = magnitude * scale;
        // Too many decimals to show: the value is already as exact as it gets.
        if (!std::isfinite(scaled) || scaled >= kWholeOnly)
            return x;
        result = roundMagnitude(scaled) / scale;
    } else {
        for (int i = 0; i < -decimals && std::isfinite(scale); ++i)
            scale *= 10;
        if (!std::isfinite(scale))
            return 0.0; // every double is below half of such a unit
        result = roundMagnitude(magnitude / scale) * scale;
    }
    return negative ? -result : result;
}

bool VariantsEqual(const Variant& a, const Variant& b)
{
    if (a.isText() && b.isText())
        return cp1252::equalsNoCase(a.asText(), b.asText());
    return a == b;
}

Variant MakeHighValueVariant(short fieldType, int length)
{
    switch (fieldType) {
    case 4:
        return Variant::int32(0x7FFFFFFF);
    case 7:
        return Variant::number(std::numeric_limits<double>::max());
    case 8: {
        DATE last = 0;
        PartsToOleDate(9999, 12, 31, 0, 0, 0, last);
        return Variant::date(last);
    }
    case 10:
        return Variant::text(std::string(static_cast<std::size_t>(std::max(length, 0)), '\xD8'));
    default:
        return Variant::null();
    }
}

bool ParseRgbText(std::string_view text, COLORREF& out)
{
    std::size_t first = 0;
    while (first < text.size() && !isRgbSeparator(text[first]))
        ++first;
    if (first == text.size())
        return false;
    const long red = leadingInteger(text);
    const std::string_view rest = text.substr(first + 1);
    std::size_t second = 0;
    while (second < rest.size() && !isRgbSeparator(rest[second]))
        ++second;
    long green = 0;
    long blue = 0;
    if (second < rest.size()) {
        green = leadingInteger(rest.substr(0, second));
        blue = leadingInteger(rest.substr(second + 1));
    } else {
        // Two numbers only: the second is green, blue stays 0.
        green = leadingInteger(rest);
    }
    out = static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
    return true;
}

} // namespace tarnwick
