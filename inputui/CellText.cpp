/*
 * Draws Windows-1252 text with each character in its own fixed-width cell, at x + i * cellWidth on
 * the baseline. Characters the raw font has a glyph for are gathered into one positioned glyph
 * run. The rest are drawn one by one with drawText and the QFont, so the font system's fallback
 * can still show them in their cells.
 */
#include "inputui/CellText.h"

#include "core/Win1252.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace tarnwick {

// A cell width below 1 becomes 1, so characters never pile up on one x.
CCellText::CCellText(const QFont& font, int cellWidth)
    : m_font(font), m_raw(QRawFont::fromFont(font)), m_cellWidth(std::max(cellWidth, 1))
{
}

void CCellText::Draw(QPainter& painter, int x, int baseline, std::string_view text) const
{
    if (text.empty())
        return;
    const QString unicode = cp1252::toQString(text);
    const QList<quint32> glyphs = m_raw.isValid() ? m_raw.glyphIndexesForString(unicode) : QList<quint32>();
    // Glyph i can stand for character i only when the counts agree. Otherwise, or where glyph
    // index 0 marks a missing glyph, the character goes through drawText.
    const bool oneGlyphEach = glyphs.size() == unicode.size();
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    runGlyphs.reserve(unicode.size());
    runPositions.reserve(unicode.size());
    for (qsizetype i = 0; i < unicode.size(); ++i) {
        // text[i] and unicode[i] are the same character, because each Windows-1252 byte converts
        // to one UTF-16 unit.
        if (text[static_cast<size_t>(i)] == ' ')
            continue;
        const QPointF at(x + static_cast<qreal>(i) * m_cellWidth, baseline);
        if (oneGlyphEach && glyphs[i] != 0) {
            runGlyphs.push_back(glyphs[i]);
            runPositions.push_back(at);
        } else {
            // The painter's font is restored, so the caller's painter state is unchanged after the
            // fallback.
            const QFont previous = painter.font();
            painter.setFont(m_font);
            painter.drawText(at, QString(unicode[i]));
            painter.setFont(previous);
        }
    }
    if (runGlyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(runGlyphs);
    run.setPositions(runPositions);
    // The positions are already absolute, so the run is drawn from origin 0,0.
    painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace tarnwick
