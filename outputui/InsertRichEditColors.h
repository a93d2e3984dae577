#pragma once
// The colours of an expression: functions, comments and characters the
// scanner does not know stand out from the plain text. They come from the
// "Colors" settings "InvalidText", "Functions" and "Comments"; an empty
// value means the plain-text colour, a value without separators keeps the
// default.

#include "outputui/FormulaTokenList.h"

#include <QColor>

#include <vector>

namespace tarnwick {

struct ExpressionColors {
    QColor plain;
    QColor invalid;
    QColor functions;
    QColor comments;
};

// Read when an editor is made; plainText is the window-text colour.
ExpressionColors LoadExpressionColors(const QColor& plainText);

// A run of characters [start, end) in one colour; an invalid background
// means the control's own.
struct ColorRange {
    int start = 0;
    int end = 0;
    QColor text;
    QColor background;
};

// The runs of the whole expression: blanks between two tokens of one colour
// join their run, every other change of colour starts a new one.
std::vector<ColorRange> ColorTokens(const std::vector<FormulaTokenInfo>& tokens, const ExpressionColors& colors);

} // namespace tarnwick
