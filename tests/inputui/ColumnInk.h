#pragma once
// Where report text really stands: a fixed-pitch font whose true advance is a
// fraction short of the whole-pixel column the views measure (so text drawn at
// its own advance drifts out of its columns), and the ink of a character read
// back from a painted image.

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdlib>

namespace columnink {

// The face of the machine's fixed font, as the font system resolved it.
inline QString FixedFace()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

// A point size of the face at which one column's true advance lies between a
// quarter and three quarters of a pixel past a whole one, so that sixty
// columns drift by many pixels; 0 when the face has no such size.
inline int FractionalPoints(const QString& face)
{
    for (int points = 9; points <= 30; ++points) {
        QFont font(face);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPointSize(points);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('W'));
        const qreal part = advance - std::floor(advance);
        if (part >= 0.25 && part <= 0.75)
            return points;
    }
    return 0;
}

// Horizontal extent [left, right] of the pixels in `area` that stand out from
// `background`; left > right when there are none.
struct Ink {
    int left = 1;
    int right = 0;
    bool Found() const { return left <= right; }
};

inline Ink InkIn(const QImage& image, const QRect& area, const QColor& background)
{
    Ink ink{area.right() + 1, area.left() - 1};
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > 96) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    if (ink.left > ink.right)
        return Ink{};
    return ink;
}

} // namespace columnink
