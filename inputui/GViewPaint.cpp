// Painting of the report view: report lines with their field segments, the
// green-bar bands, the gap and perforation between pages, the margin with the
// capture marker and bookmarks, the selection inverted and the end-of-report rule.

#include "inputui/GViewWnd.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Win1252.h"
#include "engine/PageAnalysis.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "inputui/CellText.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

// Byte drawn in the margin of every row whose line has captures; it is converted from Windows-1252
// into a QString before drawing.
constexpr unsigned char kCaptureMarker = 0xBB;

// Attribute of one visible column. A run ends wherever two neighbouring columns differ, and
// kSelected is applied after kSegment, so selection wins over a field segment.
enum Attr : unsigned char { kNormal = 0, kSegment = 1, kSelected = 2 };

// Colour pairs for normal, segment and selected runs. The selected pair is the window colours
// swapped, so selected cells appear inverted.
struct RowStyle {
    QColor text, back, segText, segBack, selText, selBack;
};

bool IsBandLine(int line, int whiteLines) { return line > whiteLines && ((line - whiteLines - 1) / 3) % 2 == 0; }

// One run of equal attributes of a row, filled and written in its colours,
// each character in its own column cell. Columns past the text are blanks,
// so no stale text stays after horizontal scrolling.
void PaintRun(QPainter& p, const CCellText& cells, int ascent, int x, int y, int lineHeight, std::string_view text,
              int from, int to, const QColor& fg, const QColor& bg, bool fillBack)
{
    // An empty or reversed column range paints nothing, not even background.
    if (to <= from)
        return;
    // Background is filled only for segment and selected runs, because the caller has already
    // filled the whole row with its own back colour.
    if (fillBack)
        p.fillRect(QRect(x, y, (to - from) * cells.CellWidth(), lineHeight), bg);
    // A run lying wholly past the end of the text keeps its filled background but has no glyphs.
    if (from >= static_cast<int>(text.size()))
        return;
    const int end = std::min<int>(to, static_cast<int>(text.size()));
    std::string_view part = text.substr(static_cast<size_t>(from), static_cast<size_t>(end - from));
    // Trailing blanks are cut so no glyphs are drawn for them; their cells already carry the right
    // background.
    while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
    if (part.empty())
        return;
    p.setPen(fg);
    // The baseline is the row top plus the font ascent, and CCellText places each character in its
    // own cell of the column grid.
    cells.Draw(p, x, y + ascent, part);
}

} // namespace

void CGViewWnd::PreparePages()
{
    // The flag is set first, so later paints skip this work unless the view has scrolled or the
    // top page has left the cache.
    m_pagesPrepared = true;
    // The bottom of the screen is the top line plus a screenful, passed through
    // CorrectPageLineData before it is used as the last page to load.
    int endPage = m_topPage, endLine = m_topLine + m_linesPerScreen;
    CorrectPageLineData(endPage, endLine);
    CGPageCache& cache = Cache();
    // std::max keeps the loaded box from ending before the top page.
    cache.LoadPagesForBox(m_topPage, std::max(endPage, m_topPage));
    UpdateScrollBars();
    bool needed = false;
    // Every cached page is checked; one unanalysed page is enough to run the analysis over the
    // whole cache once.
    for (int p = cache.GetFirstPage(); p <= cache.GetLastPage(); ++p)
        if (const PlPage* page = cache.GetPage(p); page && !page->IsAnalysed())
            needed = true;
    if (needed) {
        // The current analysis settings are copied, and only the white-line count is taken from
        // the document.
        PageAnalysisEnv env = PageAnalysisEnv::Current();
        env.whiteLines = m_doc->GetWhiteLines();
        AnalyzeCachedPages(cache, env);
    }
}

void CGViewWnd::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(viewport());
    const int width = viewport()->width(), height = viewport()->height();
    // Without a report, or before initialisation, the viewport is only cleared: m_window if valid,
    // else the palette's base colour.
    if (!HasReport() || !m_initialized) {
        painter.fillRect(0, 0, width, height, m_window.isValid() ? m_window : palette().color(QPalette::Base));
        return;
    }
    {
        // The cache lock covers both preparation and row painting, so the pages looked up while
        // drawing are the ones just loaded.
        std::lock_guard guard(PageCacheLock());
        if (!m_pagesPrepared || m_scrollDelta != 0 || !Cache().GetPage(m_topPage))
            PreparePages();
        PaintRows(painter, width, height);
    }
    // Painting consumes the pending scroll, and the top position is recorded for comparison at the
    // next paint.
    m_scrollDelta = 0;
    m_pendingPage = m_pendingLine = 0;
    m_prevTopPage = m_topPage;
    m_prevTopLine = m_topLine;
    // Nanoseconds are divided as a double, so the time keeps its fraction of a millisecond.
    m_lastPaintMs = timer.nsecsElapsed() / 1e6;
}

QImage CGViewWnd::RenderImage()
{
    QImage image(viewport()->size(), QImage::Format_RGB32);
    // Any pixel the viewport's render leaves untouched stays magenta in the returned image.
    image.fill(Qt::magenta);
    viewport()->render(&image);
    return image;
}

void CGViewWnd::PaintRows(QPainter& painter, int width, int height)
{
    painter.setFont(m_font);
    const QFontMetrics fm(m_font);
    // Both sizes are clamped to 1 so the column count below cannot divide by zero.
    const int cw = std::max(m_charWidth, 1), lh = std::max(m_lineHeight, 1);
    const CCellText cells(m_font, cw);
    const int margin = m_leftMargin;
    const int hpos = HorizontalPosition();
    // One extra column covers a partly shown cell at the right edge. For example, width 800,
    // margin 20 and cw 8 give 780/8+1 = 98 columns.
    const int visible = std::max(1, (width - margin) / cw + 1);
    const int firstColumn = hpos, lastColumn = hpos + visible; // exclusive
    const int white = m_doc->GetWhiteLines();
    // Green bars appear only when the document enables them and its settings are loaded.
    const bool greenOn = m_doc->GetUseGreenBar() && m_doc->AreSettingsLoaded();
    const QColor green = ToColor(m_doc->GetGreenBarColor());
    RowStyle style{m_windowText, m_window, ToColor(m_doc->GetHighlightedTextColor()),
                   ToColor(m_doc->GetHighlightedBkColor()), m_window, m_windowText};
    const bool final = m_doc->IsCountingFinished();
    const int lastPage = m_doc->GetPagesCounted();
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    const CReportBookmarks* marks = list ? list->GetCurrentBookmarks() : nullptr;

    // The selection is copied before Normalize, so the document's own box is left as it is.
    PBox selection = m_doc->GetSelection();
    const bool hasSelection = !selection.IsEmpty();
    if (hasSelection)
        selection.Normalize();

    // One attribute per visible column; index 0 is firstColumn.
    std::vector<unsigned char> attr(static_cast<size_t>(visible));
    const std::string blanks; // gap rows have no text
    int page = m_topPage, line = m_topLine, y = 0;
    m_endOfReport = false;
    // A rule that falls exactly on the bottom edge still ends the report:
    // the view must not scroll on past it, whatever the window's height.
    while (y <= height) {
        // A page missing from the cache ends painting, and everything below is blanked.
        const PlPage* pg = Cache().GetPage(page);
        if (!pg) {
            painter.fillRect(0, y, width, height - y, m_window);
            break;
        }
        const int n = pg->GetLineCount();
        // Each page is followed by gap rows, except the last page once counting has finished,
        // which has none.
        const bool lastOfReport = final && page >= lastPage;
        const int gap = lastOfReport ? 0 : pg->GetBandOffset();
        if (line > n + gap || (lastOfReport && line > n)) {
            if (lastOfReport) {
                // End of report: a rule across the window, blank below it.
                painter.fillRect(0, y, width, height - y, m_window);
                painter.setPen(m_windowText);
                painter.drawLine(0, y, width, y);
                painter.drawLine(margin, y + 1, width, y + 1);
                if (margin > 0)
                    painter.drawLine(margin - 1, y - lh, margin - 1, y + 1);
                m_endOfReport = true;
                m_endOfReportY = y;
                // Unless the view scrolls by page, the scroll range is cut to the current value,
                // so the bar cannot move below the rule.
                if (!m_doc->IsScrollByPage() && verticalScrollBar()->maximum() > verticalScrollBar()->value())
                    SetVerticalRange(1, std::max(1, verticalScrollBar()->value()));
                break;
            }
            ++page;
            line = 1;
            continue;
        }

        // What the row holds: a report line, or a row of the gap after the page.
        std::string_view text;
        const PlLine* pl = nullptr;
        bool band = false;
        bool perforation = false;
        if (line <= n) {
            pl = pg->GetLine(line);
            if (pl)
                text = pl->GetText();
            band = greenOn && IsBandLine(line, white);
        } else {
            const int g = line - n;
            // A gap row is banded when g plus offset falls in 1..3. With n=58 and white=2, offset
            // is 2: row g=1 has phase 3 and is banded, and g=2 has phase 4 and is plain.
            const int offset = static_cast<int>(static_cast<unsigned>(n - white + 6) % 6u);
            // The second-to-last gap row is the perforation, and only the rows before it can be
            // banded. The final gap row (g == gap) is plain.
            if (g == gap - 1)
                perforation = true;
            else if (g < gap - 1) {
                const int phase = g + offset;
                band = greenOn && phase >= 1 && phase <= 3;
            }
        }
        std::string perf;
        if (perforation) {
            // Dashes run up to lastColumn so they cross the whole visible width. perf owns the
            // characters that text views.
            perf.assign(static_cast<size_t>(lastColumn), '-');
            text = perf;
        }

        std::fill(attr.begin(), attr.end(), kNormal);
        if (pl) {
            // Segments are clipped to the visible columns; a segment that GetSegment cannot return
            // is skipped.
            for (int s = 0; s < pl->GetSegmentCount(); ++s) {
                int start = 0, length = 0;
                if (!pl->GetSegment(s, start, length))
                    continue;
                for (int c = std::max(start, firstColumn); c < std::min(start + length, lastColumn); ++c)
                    attr[static_cast<size_t>(c - firstColumn)] = kSegment;
            }
        }
        // A template edited without fields yet shows its captured lines whole.
        if (pl && m_wholeRecord && pl->GetSegmentCount() == 0 && pl->GetCaptureCount() > 0)
            for (int c = firstColumn; c < std::min(static_cast<int>(text.size()), lastColumn); ++c)
                attr[static_cast<size_t>(c - firstColumn)] = kSegment;
        // A row is selected when its page and line lie between the normalised start and end, both
        // inclusive. Only columns leftColumn..rightColumn are then marked.
        const bool rowSelected = hasSelection
            && (page > selection.startPage || (page == selection.startPage && line >= selection.startLine))
            && (page < selection.endPage || (page == selection.endPage && line <= selection.endLine));
        if (rowSelected)
            for (int c = std::max(selection.leftColumn, firstColumn);
                 c <= std::min(selection.rightColumn, lastColumn - 1); ++c)
                attr[static_cast<size_t>(c - firstColumn)] = kSelected;

        const QColor back = band ? green : m_window;
        QColor textColor = style.text;
        // The markup colour applies only to real report lines that the file list recognises as
        // marker lines.
        if (pl && list && list->IsHtmlMarkerLine(text))
            textColor = m_markupColor;
        // The row is filled once, then clipped so that runs cannot draw into the margin.
        painter.fillRect(margin, y, width - margin, lh, back);
        painter.save();
        painter.setClipRect(margin, y, width - margin, lh);
        int runStart = 0;
        // The loop runs to i == visible to close the final run. For example, attributes N N S S N
        // give the runs [0,2), [2,4) and [4,5).
        for (int i = 1; i <= visible; ++i) {
            if (i < visible && attr[static_cast<size_t>(i)] == attr[static_cast<size_t>(runStart)])
                continue;
            const unsigned char a = attr[static_cast<size_t>(runStart)];
            const QColor fg = a == kSelected ? style.selText : a == kSegment ? style.segText : textColor;
            const QColor bg = a == kSelected ? style.selBack : a == kSegment ? style.segBack : back;
            PaintRun(painter, cells, fm.ascent(), margin + runStart * cw, y, lh, text, firstColumn + runStart,
                     firstColumn + i, fg, bg, a != kNormal);
            runStart = i;
        }
        painter.restore();

        // The margin is cleared on every row. A bookmark bar of at most one cell (and margin-2) is
        // drawn, the capture marker goes over it, then the separator line.
        if (margin > 0) {
            painter.fillRect(0, y, margin, lh, m_window);
            const bool marked = marks && marks->IsBookmarked(page, line);
            if (marked)
                painter.fillRect(1, y, std::min(cw, margin - 2), lh, m_bookmarkColor);
            if (pl && pl->GetCaptureCount() > 0) {
                painter.setPen(m_windowText);
                const char marker = static_cast<char>(kCaptureMarker);
                painter.drawText(1, y + fm.ascent(), cp1252::toQString(std::string_view(&marker, 1)));
            }
            painter.setPen(m_windowText);
            painter.drawLine(margin - 1, y, margin - 1, y + lh);
        }
        y += lh;
        ++line;
    }
}

QColor CGViewWnd::ToColor(std::uint32_t c)
{
    // The low byte is red, the next green and the third blue; the top byte is ignored. For
    // example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace tarnwick
