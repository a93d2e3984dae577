#include "core/ParseNumber.h"

#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <charconv>
#include <string>

namespace tarnwick {

bool ParseNumberText(std::string_view text, double& out)
{
    return ParseNumberText(text, out, GetDecimalChar());
}

bool ParseNumberText(std::string_view text, double& out, char decimal)
{
    // Digits go into one string (no heap for ordinary lengths), then the
    // whole is read once, locale-free.
    std::string digits;
    long decimalAt = -1;         // digits before the decimal character
    long markerAt = -1;          // digits before the negative marker
    bool negative = false;
    bool parenOpen = false;
    bool parenSeen = false;
    const std::size_t n = text.size();

    for (std::size_t i = 0; i < n; ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        const long count = static_cast<long>(digits.size());
        if (c >= '0' && c <= '9') {
            digits.push_back(ch);
        } else if (ch == decimal) {
            if (decimalAt >= 0)
                return false;
            decimalAt = count;
        } else if (cp1252::isSpace(c)) {
            continue;
        } else if (ch == '/') {
            return false;
        } else if (ch == '(') {
            if (!digits.empty() || parenSeen)
                return false;
            parenSeen = parenOpen = true;
        } else if (ch == ')') {
            if (!parenOpen || negative)
                return false;
            parenOpen = false;
            negative = true;
            markerAt = count;
        } else if (ch == '-') {
            if (negative)
                return false;
            negative = true;
            markerAt = count;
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
                markerAt = count;
                ++i;
            } else if (decimal != '.' && ch == 'S' && !negative) {
                negative = true;
                markerAt = count;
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

    const long total = static_cast<long>(digits.size());
    if (total == 0 || parenOpen)
        return false;
    if (negative && markerAt > 0 && markerAt < total)
        return false;

    const long fraction = decimalAt >= 0 ? total - decimalAt : 0;
    digits.push_back('e');
    char exponent[24];
    auto [end, ec] = std::to_chars(exponent, exponent + sizeof exponent, -fraction);
    (void)ec;
    digits.append(exponent, end);
    double value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        return false;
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
