#pragma once
// CreateStyledFont: the one maker of the styled fixed-pitch fonts of the
// report view and the formula editors, from a face, a style text and a size
// in points.

#include <QFont>
#include <QString>

namespace tarnwick {

// A fixed-pitch font of the face: italic when the style contains "Italic",
// underlined with "Underline", bold with "Bold" (else the normal weight),
// never struck out; points at or below 0 keep the default size.
QFont CreateStyledFont(const QString& face, const QString& style, int points);

} // namespace tarnwick
