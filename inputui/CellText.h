#pragma once
// Report text drawn one character to a column cell. The views measure a
// column in whole pixels while a font's true advance is often a fraction of a
// pixel less; drawing each character at the start of its own cell keeps every
// column at the same x in the report view, the trap editor and the sample
// editor, whatever the font.

#include <QFont>
#include <QRawFont>

#include <string_view>

class QPainter;

namespace tarnwick {

class CCellText {
public:
    CCellText(const QFont& font, int cellWidth);
    // Draws Windows-1252 text in the painter's pen colour, its first character
    // in the cell that starts at x, on the baseline y. Blanks leave their cells
    // as they are; a character the font has no glyph for is drawn alone, so
    // that the font system's fallback still places it in its cell.
    void Draw(QPainter& painter, int x, int baseline, std::string_view text) const;
    int CellWidth() const { return m_cellWidth; }

private:
    QFont m_font;
    QRawFont m_raw;
    int m_cellWidth;
};

} // namespace tarnwick
