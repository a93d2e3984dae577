/*
 * Lays out the model's table on printed pages and paints them, one page after another. Both Print
 * overloads go through Paint: the plain one sets up the printer and begins its own painter, while
 * the job overload paints on the job's painter and lets the job announce pages and stop. Paint
 * wraps the device's page turning in a PageTurns pair and hands it to PaintPages. PaintPages works
 * out the column widths, the column bands and the rows per page, keeps the last two in
 * m_bandStarts and m_rowsPerPage, and then draws band by band. It saves the painter's state first
 * and restores it on every return.
 */
#include "outputui/TablePrint.h"

#include "core/Win1252.h"
#include "dialogbase/PrintJob.h"
#include "engine/DisplayField.h"
#include "engine/TableField.h"
#include "outputui/TableModel.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <string>

namespace tarnwick {

namespace {

// Dots per inch of the units the pages are laid out in.
constexpr int kLayoutDpi = 1200;

} // namespace

CTablePrinter::CTablePrinter(CTableModel& model, const QFont& font, TablePrintOptions options)
    : m_model(model), m_font(font), m_options(options)
{
}

void CTablePrinter::SetUpPrinter(QPrinter& printer) const
{
    printer.setPageOrientation(m_options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Each margin is held to 0–22 inches, so a negative setting prints with no margin.
    const auto margin = [](double inches) { return std::clamp(inches, 0.0, 22.0); };
    printer.setPageMargins(QMarginsF(margin(m_options.left), margin(m_options.top), margin(m_options.right),
                                     margin(m_options.bottom)),
                           QPageLayout::Inch);
}

int CTablePrinter::Print(QPrinter& printer)
{
    SetUpPrinter(printer);
    QPainter painter;
    // A printer that cannot be painted on gives 0 pages, and nothing is drawn.
    if (!painter.begin(&printer))
        return 0;
    return Paint(painter, printer, nullptr);
}

int CTablePrinter::Print(CPrintJob& job, QPrinter& printer)
{
    // SetUpPrinter is not called on this path: the job's painter is already running on the
    // printer.
    return Paint(job.Painter(), printer, &job);
}

int CTablePrinter::Paint(QPainter& painter, QPrinter& printer, CPrintJob* job)
{
    PageTurns turns;
    if (job) {
        // The job counts pages from 1, so page n is shown as n + 1. NextSheet runs only when
        // ShowPage succeeded.
        turns.begin = [job](int page) { return job->ShowPage(static_cast<unsigned long>(page) + 1) && job->NextSheet(); };
        turns.end = [job] { return job->PageDone(); };
    } else {
        // The first page is the one painter.begin opened; only later pages need newPage.
        turns.begin = [&printer](int page) { return page == 0 || printer.newPage(); };
        turns.end = [] { return true; };
    }
    const int pages = PaintPages(painter, printer.pageLayout(), printer.resolution(), turns);
    // The painter is ended only when Print began it; a job's painter stays with the job.
    if (!job)
        painter.end();
    return pages;
}

int CTablePrinter::PaintPages(QPainter& painter, const QPageLayout& layout, int resolution, const PageTurns& turns)
{
    // The pages are laid out in units of a fixed resolution with a font sized
    // in those units, and the painter scales them to the printer's: the
    // preview (a printer at screen resolution) and the printout break the
    // table into the same pages, with the same rows and columns on each.
    QFont font = m_font;
    // A font sized in pixels is turned into points at 96 pixels per inch; 12 px gives 9 pt. A 10
    // pt font becomes 10 × 1200 / 72 ≈ 167 layout units high.
    const double points = m_font.pointSizeF() > 0 ? m_font.pointSizeF() : m_font.pixelSize() * 72.0 / 96.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kLayoutDpi / 72.0))));
    painter.save();
    // At 600 dpi the scale is 0.5, so 167 layout units come out as about 83 device pixels.
    const double scale = static_cast<double>(resolution) / kLayoutDpi;
    painter.scale(scale, scale);
    painter.setFont(font);
    // Grid lines one device pixel wide at every resolution, as before the scaling.
    painter.setPen(QPen(painter.pen().color(), 0));
    const QFontMetrics metrics(font);
    // The character width is the wider of the average character and the digit '2', and never below
    // 1. Display widths in characters are multiplied by it.
    const int c = std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('2'))});
    // The pad is a quarter of the text height: a height of 200 gives a pad of 50 and rows 250
    // high.
    const int pad = std::max(1, metrics.height() / 4);
    const int rowHeight = metrics.height() + pad;
    const QRect area(QPoint(0, 0), layout.paintRectPixels(kLayoutDpi).size());
    // A column wider than the page ends at the page's edge, its lines and
    // its text with it: nothing runs past the paper.
    const QRect inside = area.adjusted(0, 0, -1, -1);
    painter.setClipRect(area);

    const int rows = m_model.rowCount();
    const int columns = m_model.columnCount();
    // The row-number column holds the digits of the row count plus one character. For 1234 rows
    // that is 5 × c + 2 × pad; an empty table still gets room for "1".
    const int numberWidth =
        m_options.rowNumbers ? static_cast<int>(std::to_string(std::max(rows, 1)).size() + 1) * c + 2 * pad : 0;
    std::vector<int> widths;
    for (int column = 0; column < columns; ++column) {
        const CDisplayField* display = m_model.ColumnField(column);
        // A column with no display field, or a width below 1, is one character wide.
        widths.push_back(std::max(1, display ? display->GetDisplayWidth() : 1) * c + 2 * pad);
    }

    // Bands of columns that fit across a page; a column wider than the page has one of its own.
    m_bandStarts.clear();
    for (int column = 0, used = 0; column < columns; ++column) {
        // A column that would overflow the width left after the row numbers starts a new band, and
        // the first column always does. With 1000 units free and widths 400, 400, 300, the bands
        // start at columns 0 and 2.
        if (m_bandStarts.empty() || used + widths[static_cast<std::size_t>(column)] > area.width() - numberWidth) {
            m_bandStarts.push_back(column);
            used = 0;
        }
        used += widths[static_cast<std::size_t>(column)];
    }
    // With no columns there is still one band: its pages hold only row numbers.
    if (m_bandStarts.empty())
        m_bandStarts.push_back(0);
    const int titleHeight = m_options.columnTitles ? rowHeight : 0;
    // At least one data row goes on each page, even when the titles alone fill it.
    m_rowsPerPage = std::max(1, (area.height() - titleHeight) / rowHeight);

    const auto drawCell = [&](const QRect& whole, const QString& text, Qt::Alignment alignment) {
        // Cells are clipped to one unit inside the area, so a right or bottom grid line still
        // lands on the page. A cell entirely outside the area is skipped.
        const QRect cell = whole.intersected(inside);
        if (cell.isEmpty())
            return;
        if (m_options.gridlines)
            painter.drawRect(cell);
        // The text is inset by the pad on both sides and centred vertically in its row.
        painter.drawText(cell.adjusted(pad, 0, -pad, 0), static_cast<int>(alignment | Qt::AlignVCenter), text);
    };

    int pages = 0;
    // Every return goes through here, undoing the save at the start along with the scale, font,
    // pen and clip.
    const auto stop = [&] {
        painter.restore();
        return pages;
    };
    for (std::size_t band = 0; band < m_bandStarts.size(); ++band) {
        const int first = m_bandStarts[band];
        const int end = band + 1 < m_bandStarts.size() ? m_bandStarts[band + 1] : columns;
        // An empty table still gives one page per band, holding only the titles.
        for (int top = 0; top < rows || (top == 0 && rows == 0); top += m_rowsPerPage) {
            // begin receives the number of pages begun so far, so pages are numbered across all
            // bands.
            if (!turns.begin(pages))
                return stop();
            ++pages;
            int y = 0;
            if (m_options.columnTitles) {
                int x = 0;
                if (numberWidth > 0)
                    drawCell(QRect(x, y, numberWidth, rowHeight), QString(), Qt::AlignRight);
                x += numberWidth;
                for (int column = first; column < end; ++column) {
                    const QString title = m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                    drawCell(QRect(x, y, widths[static_cast<std::size_t>(column)], rowHeight), title, Qt::AlignLeft);
                    x += widths[static_cast<std::size_t>(column)];
                }
                y += rowHeight;
            }
            for (int row = top; row < std::min(rows, top + m_rowsPerPage); ++row) {
                int x = 0;
                if (numberWidth > 0)
                    drawCell(QRect(x, y, numberWidth, rowHeight), QString::number(row + 1), Qt::AlignRight);
                x += numberWidth;
                for (int column = first; column < end; ++column) {
                    const CDisplayField* display = m_model.ColumnField(column);
                    // Cells of numeric fields are right-aligned; all other cells are left-aligned.
                    const bool numeric =
                        display && display->GetField() && display->GetField()->GetType() == kFieldNumeric;
                    const std::string text = m_model.CellText(row, column, true).value_or(std::string());
                    drawCell(QRect(x, y, widths[static_cast<std::size_t>(column)], rowHeight),
                             cp1252::toQString(text), numeric ? Qt::AlignRight : Qt::AlignLeft);
                    x += widths[static_cast<std::size_t>(column)];
                }
                y += rowHeight;
            }
            // A page whose end fails is still counted.
            if (!turns.end())
                return stop();
        }
    }
    return stop();
}

} // namespace tarnwick
