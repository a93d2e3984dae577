#include "core/ParseNumber.h"

#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

namespace tarnwick {

bool ParseNumberText(std::string_view text, double& out)
{
    return ParseNumberText(text, out, GetDecimalChar());
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long kMaxFastDigits = 19;                     // fit an unsigned 64-bit integer
constexpr std::uint64_t kMaxExactMantissa = 1ULL << 53; // a double's integers are exact up to here

} // namespace

bool ParseNumberText(std::string_view text, double& out, char decimal)
{
    // The digits are counted and, while few enough, gathered as an integer;
    // the sign and the decimal character are placed by digit count.
    std::uint64_t mantissa = 0;
    long total = 0;              // digits so far
    long decimalAt = -1;         // digits before the decimal character
    long markerAt = -1;          // digits before the negative marker
    bool negative = false;
    bool parenOpen = false;
    bool parenSeen = false;
    const std::size_t n = text.size();

    for (std::size_t i = 0; i < n; ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= '0' && c <= '9') {
            if (++total <= kMaxFastDigits)
                mantissa = mantissa * 10 + (c - '0');
        } else if (ch == decimal) {
            if (decimalAt >= 0)
                return false;
            decimalAt = total;
        } else if (c == ' ' || cp1252::isSpace(c)) {
            continue;
        } else if (ch == '/') {
            return false;
        } else if (ch == '(') {
            if (total > 0 || parenSeen)
                return false;
            parenSeen = parenOpen = true;
        } else if (ch == ')') {
            if (!parenOpen || negative)
                return false;
            parenOpen = false;
            negative = true;
            markerAt = total;
        } else if (ch == '-') {
            if (negative)
                return false;
            negative = true;
            markerAt = total;
        } else if (cp1252::isAlpha(c)) {
            const bool lastTwo = i + 2 == n;
            const unsigned char next = lastTwo ? cp1252::toUpper(static_cast<unsigned char>(text[i + 1])) : 0;
            const unsigned char upper = cp1252::toUpper(c);
            if (lastTwo && upper == 'D' && (next == 'B' || next == 'R')) {
                if (negative)
                    return false;
                ++i; // debit: the sign stays
            } else if (lastTwo && upper == 'C' && next == 'R') {
                if (negative)
                    return false;
                negative = true; // credit
                markerAt = total;
                ++i;
            } else if (decimal != '.' && ch == 'S' && !negative) {
                negative = true;
                markerAt = total;
            } else if (decimal != '.' && ch == 'H' && !negative) {
                // the continental credit mark: accepted, no sign
            } else {
                return false;
            }
        } else if (cp1252::isPunct(c)) {
            continue; // thousands separators, currency signs, "+", "%"
        } else {
            return false;
        }
    }

    if (total == 0 || parenOpen)
        return false;
    if (negative && markerAt > 0 && markerAt < total)
        return false;

    const long fraction = decimalAt >= 0 ? total - decimalAt : 0;
    double value = 0;
    if (total <= kMaxFastDigits && mantissa <= kMaxExactMantissa && fraction < long(std::size(kExactPowers))) {
        // Both operands are exact, so the one rounding of the division gives
        // the correctly rounded value, as reading the digits would.
        value = double(mantissa) / kExactPowers[fraction];
    } else {
        // Every digit of the text, in order, then read once, locale-free.
        std::string digits;
        digits.reserve(static_cast<std::size_t>(total) + 24);
        for (const char ch : text) {
            if (ch >= '0' && ch <= '9')
                digits.push_back(ch);
        }
        digits.push_back('e');
        char exponent[24];
        auto [end, ec] = std::to_chars(exponent, exponent + sizeof exponent, -fraction);
        (void)ec;
        digits.append(exponent, end);
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec != std::errc())
            return false;
    }
    out = negative ? -value : value;
    return true;
}

bool ParseNumberOrPercent(std::string_view text, double& out)
{
    return ParseNumberOrPercent(text, out, GetDecimalChar());
}

bool ParseNumberOrPercent(std::string_view text, double& out, char decimal)
{
    double value = 0;
    if (!ParseNumberText(text, value, decimal))
        return false;
    std::size_t last = text.size();
    while (last > 0 && cp1252::isSpace(static_cast<unsigned char>(text[last - 1])))
        --last;
    if (last > 0 && text[last - 1] == '%')
        value *= 0.01;
    out = value;
    return true;
}

} // namespace tarnwick
