// Numeric functions of the formula language, and val and str.

#include "core/NumberUtils.h"
#include "core/ParseNumber.h"
#include "core/TextUtils.h"
#include "engine/FunctionLibrarySupport.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarnwick::fnlib {

using namespace formula;

namespace {

// Rounding to more decimals than a double can carry (or to beyond its range
// on the left) would only loop over nothing: such calls fail as an overflow.
constexpr int kMaxRoundDecimals = 308;

bool roundTo(double value, int decimals, double& out)
{
    if (decimals > kMaxRoundDecimals || decimals < -kMaxRoundDecimals)
        return false;
    // When value times 10 to the decimals overflows, there are no digits at that position, so the
    // value is returned unchanged: 1e300 to 20 decimals stays 1e300.
    if (decimals > 0 && !std::isfinite(value * std::pow(10.0, decimals))) {
        out = value;   // no digits that far right: nothing to round
        return true;
    }
    out = RoundToDecimals(value, decimals);
    // A finite value that rounds to a non-finite result fails; an input already infinite or NaN
    // counts as success whatever the result.
    return std::isfinite(out) || !std::isfinite(value);
}

int handleAbs(CEvaluationContext&, parsenode& node)
{
    return SetNumber(node, std::fabs(Num(node, 0)));
}

int handleInt(CEvaluationContext&, parsenode& node)
{
    // Truncation toward zero: -2.7 gives -2.
    return SetNumber(node, std::trunc(Num(node, 0)));
}

int handleRound(CEvaluationContext& context, parsenode& node)
{
    // Decimals default to 0; negative counts are allowed within the same bound of 308.
    const int decimals = node.ChildCount() > 1 ? ToInt(Num(node, 1)) : 0;
    double result = 0;
    if (!roundTo(Num(node, 0), decimals, result))
        return Fail(context, kErrOverflow);
    return SetNumber(node, result);
}

int roundToMultiple(CEvaluationContext& context, parsenode& node)
{
    const double x = Num(node, 0);
    // Without a multiple, 1 is used with the sign of x, so the sign test below passes.
    const double m = node.ChildCount() > 1 ? Num(node, 1) : (x >= 0 ? 1.0 : -1.0);
    // A zero multiple, a multiple of the other sign than x, or a non-finite argument fails; zero
    // counts as positive here.
    if (m == 0.0 || (x >= 0) != (m >= 0) || !std::isfinite(x) || !std::isfinite(m))
        return Fail(context);
    // The work is done on magnitudes and the sign put back at the end, so floor rounds toward zero
    // for negatives: -7 with multiple -2 gives q 3.5, whole 3 and the result -6.
    const double q = std::fabs(x) / std::fabs(m);
    const double whole = std::floor(q);
    const double fraction = q - whole;
    double chosen = whole;
    switch (node.Code()) {
    // ceiling steps up unless the fraction is near zero, so a tiny division error adds no
    // multiple; mround rounds half up with a small tolerance: 7 to a multiple of 2 gives q 3.5, so
    // 8.
    case kFnCeiling: chosen = IsNearZero(fraction) ? whole : whole + 1; break;
    case kFnMround: chosen = fraction > 0.49999999999 ? whole + 1 : whole; break;
    // floor keeps the whole count of multiples.
    default: break;
    }
    const double result = chosen * std::fabs(m);
    return SetNumber(node, x < 0 ? -result : result);
}

int handleMod(CEvaluationContext& context, parsenode& node)
{
    const double divisor = Num(node, 1);
    // A divisor near zero fails rather than giving NaN.
    if (IsNearZero(divisor))
        return Fail(context);
    double remainder = std::fmod(Num(node, 0), divisor);
    // A remainder as large as the divisor, within IsNearZero's tolerance, is set to 0, so a
    // rounding error of fmod does not leave an almost full divisor.
    if (IsNearZero(std::fabs(remainder) - std::fabs(divisor)))
        remainder = 0.0;
    return SetNumber(node, remainder);
}

int handleExp(CEvaluationContext& context, parsenode& node)
{
    const double result = std::exp(Num(node, 0));
    // exp of a large argument, for example 1000, overflows and fails.
    if (!std::isfinite(result))
        return Fail(context, kErrOverflow);
    return SetNumber(node, result);
}

int handleLog(CEvaluationContext&, parsenode& node)
{
    // log of 0 is negative infinity and of a negative number NaN, set as the result unchanged.
    return SetNumber(node, std::log(Num(node, 0)));
}

int handleSqrt(CEvaluationContext& context, parsenode& node)
{
    const double result = std::sqrt(Num(node, 0));
    // A negative argument gives NaN, which fails as an overflow.
    if (!std::isfinite(result))
        return Fail(context, kErrOverflow);
    return SetNumber(node, result);
}

int handleMinMax(CEvaluationContext& context, parsenode& node)
{
    const bool wantMax = node.Code() == kFnMax;
    std::size_t best = 0;
    // The first child starts as the best, and a later one replaces it only when strictly greater
    // for max or smaller for min, so ties keep the earliest; with one child the loop does not run.
    for (std::size_t i = 1; i < node.ChildCount(); ++i) {
        const parsenode& candidate = node.Child(i);
        const parsenode& current = node.Child(best);
        int order = 0;
        // Children are compared by the node's result type; any type other than numeric, character
        // or date fails as an internal error once there are two children.
        switch (node.resultType) {
        case kTypeNumeric: order = candidate.number < current.number ? -1 : (candidate.number > current.number ? 1 : 0); break;
        case kTypeChar: order = CompareCollated(candidate.string, current.string, true); break;
        case kTypeDate: {
            const double a = OleToLinear(candidate.date.m_dt);
            const double b = OleToLinear(current.date.m_dt);
            order = a < b ? -1 : (a > b ? 1 : 0);
            break;
        }
        default: return Fail(context, kErrInternal);
        }
        if ((wantMax && order > 0) || (!wantMax && order < 0))
            best = i;
    }
    const parsenode& chosen = node.Child(best);
    switch (node.resultType) {
    case kTypeNumeric: return SetNumber(node, chosen.number);
    case kTypeChar: node.SetText(chosen.string); return 0;
    // With a single child this case also returns it for any result type.
    default: return SetDate(node, chosen.date);
    }
}

// The C library's text-to-double without the process locale: leading white
// space, a sign, digits with "." as decimal point and an exponent; the
// longest such prefix counts, 0 when nothing converts.
double textToDouble(std::string_view text)
{
    std::size_t i = 0;
    // White space is the blank and the control characters tab to carriage return, as isspace gives
    // in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // from_chars takes a minus sign of its own: a second sign is no number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0;
    double value = 0.0;
    // result.ptr is not used: text after the longest number is ignored.
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    // No number at all, or one beyond the range of double, gives 0.
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

int handleVal(CEvaluationContext&, parsenode& node)
{
    std::string text = Txt(node, 0);
    TrimTrailingBlanks(text);
    TrimLeadingBlanks(text);
    double value = 0.0;
    // Only text that ParseNumberText rejects falls back to textToDouble, which would read 12abc as
    // 12 and abc as 0.
    if (!ParseNumberText(text, value))
        value = textToDouble(text);
    return SetNumber(node, value);
}

int handleStr(CEvaluationContext& context, parsenode& node)
{
    // Width defaults to 10 and decimals to 0; a width below 1 or negative decimals give empty text
    // without a failure.
    const int width = node.ChildCount() > 1 ? ToInt(Num(node, 1)) : 10;
    const int decimals = node.ChildCount() > 2 ? ToInt(Num(node, 2)) : 0;
    const bool hasFill = node.ChildCount() > 3;
    node.SetText({});
    if (width < 1 || decimals < 0)
        return 0;
    // A width or a decimal count above kMaxFormulaText fails as out of memory.
    if (width > static_cast<int>(kMaxFormulaText) || decimals > static_cast<int>(kMaxFormulaText))
        return Fail(context, kErrOutOfMemory);
    double value = 0.0;
    // The value is rounded by RoundToDecimals first, so the printed digits follow its rounding.
    if (!roundTo(Num(node, 0), decimals, value))
        return Fail(context, kErrOverflow);
    // Fixed notation of the largest double with the most decimals fits here.
    std::array<char, 320 + kMaxFormulaText> digits{};
    const auto printed =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    std::string& out = node.string;
    const std::size_t length = printed.ec == std::errc() ? static_cast<std::size_t>(printed.ptr - digits.data()) : 0;
    // The number is right-aligned in width characters; one too long, or one to_chars could not
    // print, gives only blanks: 123.456 with width 5 and 2 decimals needs six characters, so five
    // blanks.
    if (printed.ec == std::errc() && length <= static_cast<std::size_t>(width)) {
        out.assign(static_cast<std::size_t>(width) - length, ' ');
        out.append(digits.data(), length);
    } else {
        out.assign(static_cast<std::size_t>(width), ' ');
    }
    // A fourth argument: empty fill trims the leading padding, a fill starting with a blank leaves
    // it, and any other first character replaces the leading blanks, so 42 with width 5 and fill *
    // gives ***42.
    if (hasFill) {
        const std::string& fill = Txt(node, 3);
        if (fill.empty()) {
            TrimLeadingWhitespace(out);
        } else if (fill[0] != ' ') {
            for (char& c : out) {
                if (c != ' ')
                    break;
                c = fill[0];
            }
        }
    }
    return 0;
}

} // namespace

void RegisterMathHandlers(HandlerTable& table)
{
    // ceiling, floor and mround share roundToMultiple, and min and max share handleMinMax, which
    // tell the functions apart by code.
    table[kFnAbs] = handleAbs;
    table[kFnInt] = handleInt;
    table[kFnRound] = handleRound;
    table[kFnCeiling] = roundToMultiple;
    table[kFnFloor] = roundToMultiple;
    table[kFnMround] = roundToMultiple;
    table[kFnMod] = handleMod;
    table[kFnExp] = handleExp;
    table[kFnLog] = handleLog;
    table[kFnSqrt] = handleSqrt;
    table[kFnMax] = handleMinMax;
    table[kFnMin] = handleMinMax;
    table[kFnVal] = handleVal;
    table[kFnStr] = handleStr;
}

} // namespace tarnwick::fnlib
