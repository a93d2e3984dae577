/*
 * Turns the colour settings and the formula scanner's tokens into coloured runs for the expression
 * editor. LoadExpressionColors reads three colours through ReadColor, each falling back to the
 * plain colour or to a built-in default. ColorTokens walks the tokens in order, asks TokenColor
 * for each one, and merges neighbours of equal colour into one ColorRange.
 */
#include "outputui/InsertRichEditColors.h"

#include "core/NumberUtils.h"
#include "core/SettingsKeys.h"
#include "dialogbase/ColorEdit.h"
#include "engine/FormulaTokens.h"

#include <optional>
#include <string>

namespace tarnwick {

using namespace formula;

namespace {

// An empty setting gives the plain colour. Otherwise color starts as the parsed fallback, so
// whatever ParseRgbText does not write from the setting keeps the fallback's value.
QColor ReadColor(const char* key, const char* fallback, const QColor& plain)
{
    const std::string text = settings::readText(keys::kColors, key, fallback);
    if (text.empty())
        return plain;
    COLORREF defaultColor = 0;
    ParseRgbText(fallback, defaultColor);
    COLORREF color = defaultColor;
    ParseRgbText(text, color);
    return ToQColor(color);
}

// The colour of a token; nothing for blanks, which neither end nor extend a run.
std::optional<QColor> TokenColor(const FormulaTokenInfo& token, const ExpressionColors& colors)
{
    switch (token.tokenClass) {
    case kClassInvalid: return colors.invalid;
    case kClassFunction: return colors.functions;
    case kClassBlank:
        if (token.code == kTokComment)
            return colors.comments;
        return std::nullopt;
    default: return colors.plain;
    }
}

} // namespace

ExpressionColors LoadExpressionColors(const QColor& plainText)
{
    ExpressionColors colors;
    colors.plain = plainText;
    colors.invalid = ReadColor(keys::kInvalidText, "255,0,0", plainText);
    colors.functions = ReadColor(keys::kExpressionFunctions, "0,0,255", plainText);
    colors.comments = ReadColor(keys::kExpressionComments, "0,128,0", plainText);
    return colors;
}

// Example: a function at [0,3), a blank at [3,4) and a function at [4,7) give one run [0,7). The
// blank is skipped and the second function extends the open run. Runs are pushed in token order,
// so the result ascends.
std::vector<ColorRange> ColorTokens(const std::vector<FormulaTokenInfo>& tokens, const ExpressionColors& colors)
{
    std::vector<ColorRange> ranges;
    std::optional<ColorRange> run;
    for (const FormulaTokenInfo& token : tokens) {
        const std::optional<QColor> color = TokenColor(token, colors);
        // Blanks, and the end of the text, which covers no character.
        if (!color || token.length == 0)
            continue;
        // Only rgb() is compared, so colours that differ only in alpha still join one run.
        if (run && run->text.rgb() == color->rgb()) {
            run->end = token.End();
            continue;
        }
        if (run)
            ranges.push_back(*run);
        run = ColorRange{token.start, token.End(), *color, QColor()};
    }
    if (run)
        ranges.push_back(*run);
    return ranges;
}

} // namespace tarnwick
