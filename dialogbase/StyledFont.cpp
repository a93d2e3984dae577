#include "dialogbase/StyledFont.h"

namespace tarnwick {

QFont CreateStyledFont(const QString& face, const QString& style, int points)
{
    QFont font(face);
    // Columns of report text must stay in line whatever the face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setItalic(style.contains(QLatin1String("Italic")));
    font.setUnderline(style.contains(QLatin1String("Underline")));
    font.setWeight(style.contains(QLatin1String("Bold")) ? QFont::Bold : QFont::Normal);
    font.setStrikeOut(false);
    if (points > 0)
        font.setPointSize(points);
    return font;
}

} // namespace tarnwick
