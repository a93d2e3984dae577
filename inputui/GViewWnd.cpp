/*
 * Shows the current report's pages as a scrollable text view. It tracks a top page and line, maps
 * them to and from scroll bar positions and screen rows, and handles paging, jumps, selection and
 * bookmarks. Scroll bar actions become SB_* codes and go through OnVScroll and OnHScroll. These
 * move m_topPage and m_topLine, bring them into range with CorrectPageLineData, set the bar back
 * from the new top and repaint. A page's row count comes from the page cache inside its window and
 * from the external file outside it, plus gap rows on every page but the last counted one.
 * ShowPosition sets a pending top, and OnVScroll's SB_THUMBPOSITION then takes that top instead of
 * working one out from the position.
 */
#include "inputui/GViewWnd.h"

#include "core/DebugLog.h"
#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/InputSettings.h"
#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"
#include "dialogbase/StyledFont.h"
#include "engine/PageAnalysis.h"
#include "engine/PlPage.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/PageWnd.h"
#include "inputui/ReportDialogs.h"
#include "inputui/TrapBar.h"
#include "inputui/VerifyDialog.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnwick {

namespace {

// Resource id of the page label format. When it loads empty, the constructor falls back to "Page
// %lu".
constexpr unsigned kPageFormat = 845;

// The log's texts spell the page as "%ld": it is passed as a long to match.
void LogPage(const char* format, int page)
{
    // snprintf truncates longer texts to 159 characters.
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<long>(page));
    WriteDebugLog(text);
}

COLORREF ReadColor(std::string_view section, std::string_view key, std::string_view fallback)
{
    // Parsed twice into the same value: the fallback first, then the stored setting, which is read
    // with that same fallback.
    COLORREF color = 0;
    ParseRgbText(fallback, color);
    ParseRgbText(settings::readText(section, key, fallback), color);
    return color;
}

// A COLORREF keeps red in its low byte, then green, then blue.
QColor ToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

CGViewWnd::CGViewWnd(CExtFileList* files, QWidget* parent) : QAbstractScrollArea(parent), m_files(files)
{
    setObjectName(QStringLiteral("CGViewWnd"));
    // The view owns a document only when no shared one exists; in both cases m_doc is then taken
    // from GetReportDoc().
    if (!GetReportDoc())
        m_ownedDoc = std::make_unique<CPelicorDoc>(files);
    m_doc = GetReportDoc();
    m_labelFormat = cp1252::toQString(LoadResString(kPageFormat));
    // ShowTopPage replaces the "%lu" in this format with the top page number.
    if (m_labelFormat.isEmpty())
        m_labelFormat = QStringLiteral("Page %lu");
    m_bookmarkColor = ToQColor(ReadColor(keys::kColors, "BookmarkColor", "0,255,255"));
    m_markupColor = ToQColor(ReadColor(keys::kColors, "MarkupColor", "168,168,168"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    // A range of 1..1 gives nothing to scroll until OnInitialUpdate sets the report's range.
    verticalScrollBar()->setRange(1, 1);
    // No report, nothing to scroll sideways: the bar stays hidden.
    horizontalScrollBar()->setRange(0, 0);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CGViewWnd::OnVScrollAction);
    // Dragging only shows the floating page label; on release the view moves to the thumb, then
    // the label goes.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int position) {
        OnVScroll(SB_THUMBTRACK, position);
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        OnVScroll(SB_THUMBPOSITION, verticalScrollBar()->sliderPosition());
        OnVScroll(SB_ENDSCROLL, 0);
    });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CGViewWnd::OnHScrollAction);
    // This is usually a no-op: valueChanged has already followed the drag, so OnHScroll finds no
    // change.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        OnHScroll(SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition());
    });
    // The bar's position moves while its thumb is dragged: the text goes with it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CGViewWnd::OnHorizontalValue);
    // The wheel over either bar scrolls as over the text.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    // A single-shot timer: each AutoScrollStep runs once per start.
    m_autoScroll.setSingleShot(true);
    connect(&m_autoScroll, &QTimer::timeout, this, &CGViewWnd::AutoScrollStep);
    MakeActions();
}

CGViewWnd::~CGViewWnd()
{
    // The verification dialog goes with the view; none of its page steps is under way here.
    if (CVerifyDialog* verify = m_verify.data()) {
        // Disconnected first, so the dialog's closed handler cannot touch a view being destroyed.
        verify->disconnect(this);
        delete verify;
    }
    // The bar goes before the view's members: its last words must not reach them.
    if (CTrapBar* bar = GetTrapBar()) {
        bar->SetStatusSink(nullptr);
        delete bar;
    }
    // Unregistered only while this view is the one registered.
    if (GetReportView() == this)
        SetReportView(nullptr);
    delete m_pageWnd;
}

ExternalFile* CGViewWnd::CurrentFile() const
{
    // The view's own file list wins over the global one, here and in the other lookups below.
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    return list ? list->GetCurrentFile() : nullptr;
}

bool CGViewWnd::HasReport() const { return CurrentFile() != nullptr; }

void CGViewWnd::SetWaitCursor(bool on)
{
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void CGViewWnd::SetStatus(int pane, const QString& text)
{
    // Both the optional callback and the signal get every status text.
    if (m_status)
        m_status(pane, text);
    emit statusText(pane, text);
}

QLabel* CGViewWnd::PageLabel() const { return m_pageWnd; }

int CGViewWnd::HorizontalPosition() const { return horizontalScrollBar()->value(); }

void CGViewWnd::TakeSystemColors()
{
    const QPalette pal = palette();
    m_windowText = pal.color(QPalette::Text);
    m_window = pal.color(QPalette::Base);
}

void CGViewWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        TakeSystemColors();
    QAbstractScrollArea::changeEvent(event);
}

void CGViewWnd::OnInitialUpdate()
{
    SetReportView(this);
    // View settings are loaded once, on first use.
    if (!m_doc->AreSettingsLoaded())
        m_doc->LoadViewSettings();
    ApplyFont(QString::fromStdString(m_doc->GetFontFace()), m_doc->GetFontPoints());
    TakeSystemColors();
    // The range is at least 1..1, even for an empty report.
    SetVerticalRange(1, std::max(1, m_doc->GetScrollRange()));
    m_initialized = true;
}

void CGViewWnd::ApplyFont(const QString& face, int points)
{
    // The point size is at least 1.
    QFont font = CreateStyledFont(face, QStringLiteral("Regular"), std::max(points, 1));
    // Columns of report text must line up: a face that is not fixed-pitch gives way.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(std::max(points, 1));
    }
    m_font = font;
    m_doc->SetViewFont(face.toStdString(), points);
    ComputeMetrics();
    UpdateScrollBars();
    // An open bar follows the new metrics: its margin, its editor fonts and its height.
    if (CTrapBar* bar = GetTrapBar()) {
        bar->SetTextMargin(m_leftMargin);
        bar->RefreshEditors(m_font);
        LayoutTrapBar();
    }
    viewport()->update();
}

void CGViewWnd::ComputeMetrics()
{
    const QFontMetrics fm(m_font);
    const int oldMargin = m_leftMargin, oldWidth = m_charWidth, oldText = m_textWidth;
    // The advance of 'W' is the column width. If the metrics give zero, the fallbacks are 13 by 16
    // pixels.
    m_charWidth = fm.horizontalAdvance(QLatin1Char('W'));
    m_lineHeight = fm.height();
    if (m_charWidth <= 0)
        m_charWidth = 13;
    if (m_lineHeight <= 0)
        m_lineHeight = 16;
    m_clientWidth = viewport()->width();
    m_clientHeight = viewport()->height();
    // Whole rows only: 400 pixels at 16 per line gives 25.
    m_linesPerScreen = m_clientHeight / m_lineHeight;
    // A horizontal page is a third of the visible columns: 800 pixels at 8 per column gives 33.
    m_hPageStep = std::max(1, m_clientWidth / (3 * m_charWidth));
    m_leftMargin = m_marginShown ? (m_charWidth <= 13 ? 16 : 22) : 0;
    // The margin is rounded down to whole columns: 16 pixels at 7 per column gives 14.
    m_marginWhole = m_leftMargin - m_leftMargin % m_charWidth;
    m_widestLine = m_doc->GetWidestLine();
    m_textWidth = m_marginWhole + m_charWidth * (m_widestLine + 1);
    verticalScrollBar()->setPageStep(std::max(1, m_linesPerScreen));
    // The scroll bars are redone only when a value they depend on changed.
    if (oldMargin != m_leftMargin || oldWidth != m_charWidth || oldText != m_textWidth)
        UpdateScrollBars();
}

void CGViewWnd::SyncWidestLine()
{
    // Cheap when nothing changed; every scroll calls it first.
    if (m_doc->GetWidestLine() == m_widestLine)
        return;
    m_widestLine = m_doc->GetWidestLine();
    m_textWidth = m_marginWhole + m_charWidth * (m_widestLine + 1);
    UpdateScrollBars();
}

void CGViewWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (GetTrapBar())
        LayoutTrapBar();
    const QSize size = viewport()->size();
    // A zero-sized resize keeps the last client size.
    if (size.width() > 0 && size.height() > 0) {
        m_clientWidth = size.width();
        m_clientHeight = size.height();
    }
    // With pages cached, every width-based value is recomputed and the pages are marked
    // unprepared; otherwise only the rows per screen change.
    if (Cache().GetFirstPage() > 0 && m_doc->GetPages().GetFirstCachedPage()) {
        m_linesPerScreen = m_clientHeight / m_lineHeight;
        m_textWidth = m_marginWhole + m_charWidth * (m_widestLine + 1);
        m_hPageStep = std::max(1, m_clientWidth / (3 * m_charWidth));
        verticalScrollBar()->setPageStep(std::max(1, m_linesPerScreen));
        UpdateScrollBars();
        m_pagesPrepared = false;
    } else {
        m_linesPerScreen = m_clientHeight / m_lineHeight;
    }
}

// ---- Page set ----------------------------------------------------------------

void CGViewWnd::ReloadReport(bool reset)
{
    if (!HasReport()) {
        OnReportClosed();
        return;
    }
    if (reset)
        m_doc->ResetPageCount();
    // A new page set: nothing of the report shown before stays in it.
    Cache().Clear();
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    Cache().SetFileId(list->GetCurrentFileId());
    // Enough first pages to fill one screen, and at least one.
    m_doc->GetPages().LoadFirstPages(std::max(m_linesPerScreen, 1));
    m_doc->UpdateScrollRange();
    // -1 makes SyncWidestLine recompute even if the widest line is unchanged.
    m_widestLine = -1;
    SyncWidestLine();
    UpdateScrollBars();
    PBox& selection = m_doc->GetSelection();
    // A selection is kept only if it starts on page 1.
    if (selection.anchorPage > 1)
        selection.Reset();
    m_topPage = m_topLine = m_prevTopPage = m_prevTopLine = 1;
    m_caretPage = m_caretLine = 1;
    m_endOfReport = false;
    m_pendingPage = m_pendingLine = 0;
    horizontalScrollBar()->setValue(0);
    SetVerticalPosition(1);
    m_pagesPrepared = false;
    viewport()->update();
}

void CGViewWnd::OnReportClosed()
{
    Cache().Clear();
    m_topPage = m_topLine = m_prevTopPage = m_prevTopLine = 1;
    m_caretPage = m_caretLine = 1;
    m_pendingPage = m_pendingLine = 0;
    m_pagesPrepared = false;
    m_endOfReport = false;
    SetVerticalRange(1, 1);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void CGViewWnd::RefreshTemplates()
{
    if (HasReport())
        m_doc->GetPages().ReclassifyPages();
    viewport()->update();
}

// ---- Mapping -------------------------------------------------------------------

bool CGViewWnd::IsInCacheWindow(int page)
{
    // The window runs from the cache's first to its last page; an empty cache has no window.
    CGPageCache& cache = Cache();
    return cache.GetCount() > 0 && page >= cache.GetFirstPage() && page <= cache.GetLastPage();
}

int CGViewWnd::DisplayLines(int page)
{
    PageMiss miss = PageMiss::None;
    return DisplayLines(page, miss);
}

int CGViewWnd::DisplayLines(int page, PageMiss& miss)
{
    // NotFound until a count is found.
    miss = PageMiss::NotFound;
    ExternalFile* file = CurrentFile();
    if (!file || page < 1)
        return 0;
    const bool final = m_doc->IsCountingFinished();
    if (IsInCacheWindow(page)) {
        const PlPage* p = Cache().GetPage(page);
        if (!p) {
            miss = PageMiss::NotInCache;
            return 0;
        }
        miss = PageMiss::None;
        // The last counted page shows only its lines; every other page adds its gap rows. For
        // example, 60 lines with an offset of 6 make 66 rows.
        if (final && page >= m_doc->GetPagesCounted())
            return p->GetLineCount();
        return p->GetLineCount() + p->GetBandOffset();
    }
    int n = file->GetLinesInPage(page);
    // Run after each file lookup, so the scroll range follows the pages indexed.
    UpdateScrollBars();
    if (n <= 0)
        return 0;
    miss = PageMiss::None;
    if (m_doc->IsCountingFinished() && page >= m_doc->GetPagesCounted())
        return n;
    return n + ComputeBandOffset(m_doc->GetWhiteLines(), n);
}

int CGViewWnd::LastPageLines(int last, PageMiss& miss)
{
    // Counts lines only, with no gap rows, as the last page shows them.
    miss = PageMiss::None;
    if (IsInCacheWindow(last)) {
        const PlPage* p = Cache().GetPage(last);
        if (!p) {
            miss = PageMiss::NotInCache;
            return 0;
        }
        return p->GetLineCount();
    }
    ExternalFile* file = CurrentFile();
    const int n = file ? file->GetLinesInPage(last) : 0;
    if (n <= 0)
        miss = PageMiss::NotFound;
    return std::max(n, 0);
}

void CGViewWnd::CorrectPageLineData(int& page, int& line)
{
    ExternalFile* file = CurrentFile();
    if (!file)
        return;
    if (page <= 0 || (page == 1 && line <= 0)) {
        page = line = 1;
        return;
    }
    // Once counting is finished, a point past the end is clamped to the last line of the last
    // page.
    if (m_doc->IsCountingFinished() && page >= m_doc->GetPagesCounted()) {
        const int last = m_doc->GetPagesCounted();
        PageMiss miss = PageMiss::None;
        const int n = LastPageLines(last, miss);
        if (miss != PageMiss::None) {
            LogPage(miss == PageMiss::NotInCache ? "CorrectPageLineData: Last page %ld not in cache"
                                                 : "CorrectPageLineData: Last page %ld not found",
                    last);
            return;
        }
        if (page > last || line > n) {
            page = last;
            line = n;
            return;
        }
    }
    int p = page;
    int previous = 0;
    bool forward = true;
    // Stops after a million steps at most.
    for (int guard = 0; guard < 1000000; ++guard) {
        int c = DisplayLines(p);
        if (c <= 0) {
            // A page beyond the page source's index stands for the last page indexed.
            const int indexed = file->GetPagesIndexed();
            if (indexed > 0 && indexed < p) {
                p = indexed;
                c = DisplayLines(p);
            }
            if (c <= 0) {
                LogPage("CorrectPageLineData: Page %ld not in cache", p);
                return;
            }
        }
        // After each step, the rows of the page just left are taken off going forward and the new
        // page's rows are added going back.
        if (previous != 0)
            line = forward ? line - previous : line + c;
        if (line <= 0) {
            if (p < 2) {
                page = line = 1;
                return;
            }
            previous = c;
            forward = false;
            --p;
        } else if (line <= c) {
            page = p; // the line is on this page as it stands
            return;
        } else {
            // Running off the last counted page lands on that page's last row.
            if (m_doc->IsCountingFinished() && p >= m_doc->GetPagesCounted()) {
                page = m_doc->GetPagesCounted();
                line = c;
                return;
            }
            previous = c;
            forward = true;
            ++p;
        }
    }
}

int CGViewWnd::FindLineGivenPercentage(double ratio, int page)
{
    ExternalFile* file = CurrentFile();
    if (!file || page <= 0)
        return 1;
    if (m_doc->IsCountingFinished() && page >= m_doc->GetPagesCounted()) {
        const int last = m_doc->GetPagesCounted();
        PageMiss miss = PageMiss::None;
        const int n = LastPageLines(last, miss);
        if (miss != PageMiss::None) {
            LogPage(miss == PageMiss::NotInCache ? "FindLineGivenPercentage: Last page %ld not in cache"
                                                 : "FindLineGivenPercentage: Last page %ld not found",
                    last);
            return 1;
        }
        if (page > last)
            return n;
        return std::min(static_cast<int>(ratio * n + 1.0), n);
    }
    PageMiss miss = PageMiss::None;
    const int d = DisplayLines(page, miss);
    if (d <= 0) {
        LogPage(miss == PageMiss::NotInCache ? "FindLineGivenPercentage: Page %ld not in cache"
                                             : "FindLineGivenPercentage: Page %ld not found",
                page);
        return 1;
    }
    return std::max(1, std::min(static_cast<int>(ratio * d), d));
}

int CGViewWnd::CalcNewScrollPos(int position, int page, int line)
{
    const int L = m_doc->GetLinesPerPage();
    // In page-scroll mode, or with one unit per page, the position stands as given.
    if (m_doc->IsScrollByPage() || L == 1)
        return position;
    if (position <= 0 || (page == 1 && line == 1))
        return 1;
    if (!CurrentFile())
        return 1;
    PageMiss miss = PageMiss::None;
    const int d = DisplayLines(page, miss);
    if (d <= 0) {
        LogPage(miss == PageMiss::NotInCache ? "CalcNewScrollPos: Top screen line page %ld not in cache"
                                             : "CalcNewScrollPos: Page %ld not found",
                page);
        return position;
    }
    const int e = static_cast<int>(static_cast<double>(line) / d * L) + L * (page - 1);
    return e > page * L ? e - 1 : e;
}

// Returns a row relative to the top screen line, or -1 above the top, below the bottom, or when a
// page cannot be counted.
int CGViewWnd::CalcNewYPosition(int page, int line)
{
    if (page == m_topPage)
        return line - m_topLine;
    if (page < m_topPage)
        return -1;
    int bottomPage = m_topPage, bottomLine = m_topLine + m_linesPerScreen;
    CorrectPageLineData(bottomPage, bottomLine);
    int offset = 0;
    for (int p = m_topPage; p <= bottomPage; ++p) {
        if (p == page) {
            const bool beforeBottom = page < bottomPage || (page == bottomPage && line <= bottomLine);
            return beforeBottom ? offset + line : -1;
        }
        PageMiss miss = PageMiss::None;
        const int d = DisplayLines(p, miss);
        if (d <= 0) {
            LogPage(miss == PageMiss::NotInCache ? "CalcNewYPosition: Page %ld not in cache"
                                                 : "CalcNewYPosition: Page %ld not found",
                    p);
            return -1;
        }
        offset += p == m_topPage ? d - m_topLine : d;
    }
    return -1;
}

void CGViewWnd::RowToPosition(int row, int& page, int& line)
{
    page = m_topPage;
    // The row is capped at one screen below the top.
    line = m_topLine + std::min(row, m_linesPerScreen);
    CorrectPageLineData(page, line);
}

bool CGViewWnd::IsBoxEndBelowTop(const PBox& box) const
{
    return box.endPage > m_topPage || (box.endPage == m_topPage && box.endLine >= m_topLine);
}

bool CGViewWnd::IsBoxStartAboveBottom(const PBox& box)
{
    int page = m_topPage, line = m_topLine + m_linesPerScreen;
    CorrectPageLineData(page, line);
    return box.startPage < page || (box.startPage == page && box.startLine <= line);
}

// With L of 10, position 25 is page 3, and so is position 30 (an exact multiple belongs to the
// page before). Position 0 is clamped to page 1.
int CGViewWnd::PageAtThumb(int position) const
{
    // One formula for the label and the landing, so the label never promises
    // a page the thumb does not show.
    int page;
    if (m_doc->IsScrollByPage()) {
        page = position <= 1 ? 1 : static_cast<int>(position / m_doc->GetScrollScale());
    } else {
        const int L = m_doc->GetLinesPerPage();
        if (L >= 2) {
            page = position / L + 1;
            if (position % L == 0)
                --page;
        } else {
            page = position;
        }
    }
    return std::clamp(page, 1, std::max(1, m_doc->GetPageCount()));
}

// The inverse of PageAtThumb for the current top.
int CGViewWnd::ScrollPositionOfTop()
{
    if (m_doc->IsScrollByPage())
        return static_cast<int>(m_topPage * m_doc->GetScrollScale());
    if (m_doc->GetLinesPerPage() > 1)
        return CalcNewScrollPos(verticalScrollBar()->value(), m_topPage, m_topLine);
    return m_topPage;
}

// ---- Scroll bars ---------------------------------------------------------------

void CGViewWnd::SetVerticalRange(int minimum, int maximum)
{
    // m_settingScroll is raised only for the programmatic change; m_vMax keeps the effective
    // maximum.
    m_settingScroll = true;
    verticalScrollBar()->setRange(minimum, std::max(minimum, maximum));
    m_settingScroll = false;
    m_vMax = std::max(minimum, maximum);
}

void CGViewWnd::SetVerticalPosition(int position)
{
    m_settingScroll = true;
    verticalScrollBar()->setValue(position);
    m_settingScroll = false;
}

void CGViewWnd::SetScrollBarPosition(int position) { SetVerticalPosition(position); }

void CGViewWnd::UpdateScrollBars()
{
    ExternalFile* file = CurrentFile();
    if (!file) {
        // The report closed: no lines, no sideways scrolling.
        m_noHScroll = true;
        horizontalScrollBar()->setValue(0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    // The document's scroll range is refreshed whenever its counted pages differ from the file's
    // indexed pages.
    if (m_doc->GetPagesCounted() != file->GetPagesIndexed())
        m_doc->UpdateScrollRange();
    // Whole columns after the margin: (800 - 16) / 8 gives 98, so a widest line of 150 gives a
    // range of 0..52.
    const int visible = std::max(0, (m_clientWidth - m_leftMargin) / std::max(m_charWidth, 1));
    QScrollBar* h = horizontalScrollBar();
    if (m_widestLine - visible > 0) {
        m_noHScroll = false;
        h->setRange(0, m_widestLine - visible);
    } else {
        // Every line fits: no range, so the bar offers no scrolling.
        m_noHScroll = true;
        h->setValue(0);
        h->setRange(0, 0);
    }
    h->setPageStep(std::max(1, visible / 3));
    // Page-scroll mode uses a fixed range of 1 up to the document's limit.
    if (m_doc->IsScrollByPage()) {
        SetVerticalRange(1, CPelicorDoc::kScrollLimit);
        return;
    }
    // The range is widened only when the report is taller than the screen; otherwise it stays as
    // it was.
    const bool taller =
        (m_endOfReport && m_clientHeight < m_endOfReportY) || ShownRowsPast(m_linesPerScreen) > m_linesPerScreen;
    if (taller)
        SetVerticalRange(1, m_doc->GetScrollRange());
}

int CGViewWnd::ShownRowsPast(int limit)
{
    // From the page source, not the cache: this runs while pages are being
    // mapped. The gap rows between two pages count as the view draws them.
    ExternalFile* file = CurrentFile();
    int rows = 0;
    int previous = 0;
    // Stops as soon as the count passes the limit. With pages of 40 lines and a limit of 25, it
    // returns 40 after the first page.
    for (int p = 1; file && rows <= limit; ++p) {
        const int n = file->GetLinesInPage(p);
        if (n <= 0)
            break;
        if (previous > 0)
            rows += ComputeBandOffset(m_doc->GetWhiteLines(), previous);
        rows += n;
        previous = n;
    }
    return rows;
}

void CGViewWnd::ShowTopPage()
{
    QString text = m_labelFormat;
    text.replace(QLatin1String("%lu"), QString::number(m_topPage));
    SetStatus(1, text);
}

void CGViewWnd::OnVScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    int code = -1;
    // Qt actions become SB_* codes. A jump to either end takes the slider's target as the thumb
    // position and then puts the slider back.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum: {
        const int position = bar->sliderPosition();
        bar->setSliderPosition(bar->value());
        OnVScroll(SB_THUMBPOSITION, position);
        return;
    }
    default:
        return;
    }
    // The view sets the position itself from the top position it shows.
    bar->setSliderPosition(bar->value());
    OnVScroll(code, 0);
}

void CGViewWnd::OnHScrollAction(int action)
{
    QScrollBar* bar = horizontalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
    default:
        return;
    }
    bar->setSliderPosition(bar->value());
    OnHScroll(code, 0);
}

void CGViewWnd::OnVScroll(int code, int position)
{
    if (!HasReport())
        return;
    SyncWidestLine();
    // The cache lock is held for the whole scroll, including the repositioning it calls.
    std::lock_guard guard(PageCacheLock());
    if (code == SB_THUMBTRACK) {
        // The label is created on the first track step. It shows a page only once counting has
        // finished, with the thumb's fraction of the range.
        if (!m_pageWnd)
            m_pageWnd = new CPageWnd(this, m_labelFormat);
        if (m_doc->IsCountingFinished()) {
            QScrollBar* bar = verticalScrollBar();
            const double span = std::max(1, bar->maximum() - bar->minimum());
            m_pageWnd->ShowPage(PageAtThumb(position), (position - bar->minimum()) / span);
        }
        return;
    }
    if (code == SB_ENDSCROLL) {
        delete m_pageWnd;
        m_pageWnd = nullptr;
        return;
    }
    // With one unit or less of range, only page-scroll mode can move.
    if (verticalScrollBar()->maximum() <= 1 && !m_doc->IsScrollByPage())
        return;
    m_prevTopPage = m_topPage;
    m_prevTopLine = m_topLine;
    m_scrollDelta = 0;
    const int L = m_doc->GetLinesPerPage();
    int scrollFrom = verticalScrollBar()->value();
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
        // A step only moves the top line; CorrectPageLineData below carries it across pages.
        m_topLine += code == SB_LINEUP ? -1 : 1;
        m_scrollDelta = m_topLine - m_prevTopLine;
        break;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
        m_topLine += (code == SB_PAGEUP ? -1 : 1) * std::max(1, m_linesPerScreen);
        m_scrollDelta = m_topLine - m_prevTopLine;
        break;
    case SB_THUMBPOSITION: {
        int page, line = 1;
        // A top pending from ShowPosition takes the place of one worked out from the position.
        if (m_pendingPage > 0) {
            page = m_pendingPage;
        } else {
            page = PageAtThumb(position);
            if (!m_doc->IsScrollByPage() && L >= 2) {
                const int r = position % L;
                // The remainder gives the fraction into the page, and 0 means the page's end. With
                // L of 10, position 25 is half way down page 3.
                line = FindLineGivenPercentage(r == 0 ? 1.0 : static_cast<double>(r) / L, page);
            }
        }
        if (L != 1 || m_pendingPage > 0) {
            const int askPage = (!m_doc->IsScrollByPage() && L >= 2 && m_pendingPage == 0) ? position / L + 1 : page;
            // When the document takes the request (it returns true), this call stops here.
            if (m_doc->RequestScrollToPage(askPage, position, position))
                return;
        }
        // The thumb at the maximum, after counting has finished, goes to the report's end.
        if (position >= verticalScrollBar()->maximum() && m_doc->IsCountingFinished() && m_pendingPage == 0) {
            GoToEnd();
            return;
        }
        m_topPage = page;
        m_topLine = m_pendingPage > 0 ? m_pendingLine : line;
        // For a move to another page, the delta is set beyond one screen.
        if (m_topPage == m_prevTopPage)
            m_scrollDelta = m_topLine - m_prevTopLine;
        else
            m_scrollDelta = (m_topPage > m_prevTopPage ? 1 : -1) * (m_linesPerScreen + 1);
        scrollFrom = position;
        break;
    }
    default:
        return;
    }
    CorrectPageLineData(m_topPage, m_topLine);
    int newPosition;
    if (m_doc->IsScrollByPage())
        newPosition = static_cast<int>(m_topPage * m_doc->GetScrollScale());
    else if (L > 1)
        newPosition = CalcNewScrollPos(scrollFrom, m_topPage, m_topLine);
    else
        newPosition = m_topPage;
    // Kept inside the bar's range, never below 1.
    newPosition = std::clamp(newPosition, 1, std::max(1, verticalScrollBar()->maximum()));
    // No movement: the page label is refreshed and the pending top dropped.
    if (m_topPage == m_prevTopPage && m_topLine == m_prevTopLine) {
        ShowTopPage();
        m_pendingPage = m_pendingLine = 0;
        return;
    }
    if (m_endOfReport && m_scrollDelta > 0) {
        // The last screen is shown already: nothing further down.
        m_topPage = m_prevTopPage;
        m_topLine = m_prevTopLine;
        m_scrollDelta = 0;
        m_pendingPage = m_pendingLine = 0;
        return;
    }
    m_endOfReport = false;
    SetVerticalPosition(newPosition);
    Draw(std::abs(m_scrollDelta) <= m_linesPerScreen);
    ShowTopPage();
}

void CGViewWnd::OnHScroll(int code, int position)
{
    if (!HasReport())
        return;
    SyncWidestLine();
    if (code == SB_THUMBTRACK)
        return;
    // With no horizontal range, moves to the right are ignored; moves to the left still apply.
    if (m_noHScroll && (code == SB_LINERIGHT || code == SB_PAGERIGHT || code == SB_RIGHT))
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int current = bar->value();
    int next;
    switch (code) {
    case SB_LINELEFT: next = current - 1; break;
    case SB_LINERIGHT: next = current + 1; break;
    case SB_PAGELEFT: next = current - m_hPageStep; break;
    case SB_PAGERIGHT: next = current + m_hPageStep; break;
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = bar->maximum(); break;
    case SB_THUMBPOSITION: next = position; break;
    default:
        return;
    }
    // Kept within 0 and the bar's maximum; an unchanged value does nothing.
    next = std::clamp(next, 0, bar->maximum());
    if (next == current)
        return;
    // Taken as shown first: the bar's valueChanged then has nothing to follow.
    m_hShown = next;
    bar->setValue(next);
    // The trap and sample editors keep their columns under the report's.
    if (CTrapBar* trapBar = GetTrapBar())
        trapBar->ScrollWithView(code, (next - current) * m_charWidth, next);
    Draw(true);
}

void CGViewWnd::OnHorizontalValue(int value)
{
    // Skips values OnHScroll has already applied, so each change reaches the bar and editors once.
    if (value == m_hShown)
        return;
    const int shown = m_hShown;
    m_hShown = value;
    if (CTrapBar* trapBar = GetTrapBar())
        trapBar->ScrollWithView(SB_THUMBPOSITION, (value - shown) * m_charWidth, value);
    Draw(true);
}

void CGViewWnd::GoToEnd(bool ctrlEnd)
{
    // Ctrl+End at the end already does nothing.
    if (ctrlEnd && m_endOfReport)
        return;
    int stoppedAt = 0;
    // Counts every page first. If the count is cancelled, the page where it stopped is shown
    // instead.
    const bool cancelled = m_doc->CountPages(stoppedAt);
    UpdateScrollBars();
    if (cancelled) {
        ShowPosition(std::max(stoppedAt, 1), 1, 0, 0, true, 4);
        return;
    }
    m_prevTopPage = m_topPage;
    m_prevTopLine = m_topLine;
    int page = m_doc->GetPageCount(), line = GetInputSettings().pageBreakLine + 1;
    CorrectPageLineData(page, line);
    m_topPage = page;
    m_topLine = line - m_linesPerScreen + 1;
    CorrectPageLineData(m_topPage, m_topLine);
    m_scrollDelta = m_linesPerScreen + 1;
    m_endOfReport = false;
    UpdateScrollBars();
    SetVerticalPosition(ScrollPositionOfTop());
    Draw(false);
    ShowTopPage();
}

void CGViewWnd::Draw(bool)
{
    // Qt paints through the paint event: the rows shown are painted afresh
    // (within a frame even for the widest lines), so no copy of the window
    // contents is needed.
    viewport()->update();
}

// ---- Positioning ------------------------------------------------------------------

void CGViewWnd::ShowPosition(int page, int line, int column, int length, bool keepLine, int offset)
{
    if (!HasReport())
        return;
    std::lock_guard guard(PageCacheLock());
    // Loads the pages from the target through one screen further into the cache.
    int endPage = page, endLine = line + m_linesPerScreen;
    CorrectPageLineData(endPage, endLine);
    Cache().LoadPagesForBox(page, std::max(page, endPage));
    UpdateScrollBars();
    const int oldTopPage = m_topPage, oldTopLine = m_topLine;
    int topPage = m_topPage, topLine = m_topLine;
    const int row = CalcNewYPosition(page, line);
    if (!(row >= 0 && row <= m_linesPerScreen && length > 0)) {
        topPage = page;
        topLine = keepLine && offset < m_linesPerScreen ? line + offset - m_linesPerScreen : line;
        CorrectPageLineData(topPage, topLine);
    }
    PBox& selection = m_doc->GetSelection();
    // A highlight selects columns column to column+length-1 on that line and moves the caret
    // there.
    if (length > 0) {
        selection.Reset();
        selection.empty = false;
        selection.SetAnchor(-1, page, line);
        selection.SetCursor(-1, page, line);
        selection.anchorColumn = column;
        selection.cursorColumn = column + length - 1;
        selection.Normalize();
        m_caretPage = page;
        m_caretLine = line;
    }
    // Read by OnVScroll's SB_THUMBPOSITION as the top to take.
    m_pendingPage = topPage;
    m_pendingLine = topLine;
    int position;
    if (m_doc->IsScrollByPage())
        position = static_cast<int>(topPage * m_doc->GetScrollScale());
    else if (m_doc->GetLinesPerPage() > 1)
        position = CalcNewScrollPos(verticalScrollBar()->value(), topPage, topLine);
    else
        position = topPage;
    const bool wasEnd = m_endOfReport;
    m_endOfReport = false;
    OnVScroll(SB_THUMBPOSITION, std::max(position, 1));
    if (m_topPage != topPage || m_topLine != topLine) {
        // The scroll bar may not reach yet (a short report): take the top directly.
        m_topPage = topPage;
        m_topLine = topLine;
        // The end-of-report state survives only if the top did not move.
        m_endOfReport = wasEnd && m_topPage == oldTopPage && m_topLine == oldTopLine;
    }
    m_pendingPage = m_pendingLine = 0;
    // Visible columns, margin not taken off. A highlight past the right edge scrolls to column -
    // w/2: with w of 100, column 95 and length 10, that is 45. A highlight that fits returns the
    // view to 0.
    const int w = m_clientWidth / std::max(m_charWidth, 1);
    if (length > 0) {
        if (w - length < column || HorizontalPosition() > 0)
            OnHScroll(SB_THUMBPOSITION, w - length < column ? column - w / 2 : 0);
    } else if (column != 0) {
        OnHScroll(SB_THUMBPOSITION, column);
    }
    viewport()->update();
}

void CGViewWnd::SetSelection(int page1, int page2, int line1, int line2, int column1, int column2)
{
    PBox& box = m_doc->GetSelection();
    // Rows from CalcNewYPosition are -1 for ends off screen.
    box.SetAnchor(CalcNewYPosition(page1, line1), page1, line1);
    box.SetCursor(CalcNewYPosition(page2, line2), page2, line2);
    box.anchorColumn = column1;
    box.cursorColumn = column2;
    box.empty = false;
    box.Normalize();
}

void CGViewWnd::GetSelection(int& startPage, int& endPage, int& startLine, int& endLine, int& leftColumn,
                             int& rightColumn) const
{
    // Normalized on a copy, so the stored selection keeps its anchor and cursor.
    PBox box = m_doc->GetSelection();
    box.Normalize();
    startPage = box.startPage;
    endPage = box.endPage;
    startLine = box.startLine;
    endLine = box.endLine;
    leftColumn = box.leftColumn;
    rightColumn = box.rightColumn;
}

void CGViewWnd::ClearSelection()
{
    m_doc->GetSelection().Reset();
    viewport()->update();
}

bool CGViewWnd::OnGoToPage()
{
    if (!HasReport())
        return false;
    CGoDialog dialog(m_topPage, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    GoToPage(dialog.Page());
    return true;
}

void CGViewWnd::GoToPage(int k)
{
    if (!HasReport())
        return;
    // Past the known count, all pages are counted; otherwise counting goes up to k. If cancelled,
    // the page where counting stopped is taken.
    int stoppedAt = k;
    bool cancelled;
    if (k > m_doc->GetPageCount())
        cancelled = m_doc->CountPages(stoppedAt);
    else
        cancelled = m_doc->CountPagesTo(k, stoppedAt, true);
    UpdateScrollBars();
    if (cancelled)
        k = stoppedAt;
    if (k > m_doc->GetPageCount())
        MessageBeep();
    // Below 1 there is no page: the first one is shown.
    ShowPosition(std::clamp(k, 1, m_doc->GetPageCount()), 1, 0, 0, false, 0);
    ShowTopPage();
}

void CGViewWnd::OnPreviousPage()
{
    // Keeps the top line. Already on page 1, it goes to the report's top.
    int page = m_topPage - 1, line = m_topLine;
    if (m_topPage <= 1)
        page = line = 1;
    page = std::min(page, m_doc->GetPageCount());
    CorrectPageLineData(page, line);
    const int h = HorizontalPosition();
    ShowPosition(page, line, h, 0, false, 0);
    // Put back after ShowPosition, so the horizontal position is unchanged.
    horizontalScrollBar()->setValue(h);
    ShowTopPage();
    setFocus();
}

void CGViewWnd::OnNextPage()
{
    // Does nothing at the last page once counting has finished.
    if (m_doc->IsCountingFinished() && m_topPage >= m_doc->GetPageCount())
        return;
    int page = m_topPage + 1, line = m_topLine;
    CorrectPageLineData(page, line);
    const int h = HorizontalPosition();
    ShowPosition(page, line, h, 0, false, 0);
    horizontalScrollBar()->setValue(h);
    ShowTopPage();
    setFocus();
}

void CGViewWnd::OnToggleBookmark()
{
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    ExternalFile* file = CurrentFile();
    CReportBookmarks* marks = list ? list->GetCurrentBookmarks() : nullptr;
    if (!file || !marks)
        return;
    const PBox& box = m_doc->GetSelection();
    // The bookmark goes at the selection's cursor if there is one, else at the caret.
    const int page = box.cursorPage > 0 ? box.cursorPage : m_caretPage;
    const int line = box.cursorPage > 0 ? box.cursorLine : m_caretLine;
    marks->Toggle(page, line, *file);
    viewport()->update();
}

void CGViewWnd::OnNextBookmark(bool forward)
{
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    CReportBookmarks* marks = list ? list->GetCurrentBookmarks() : nullptr;
    if (!marks)
        return;
    const PBox& box = m_doc->GetSelection();
    int page = box.cursorPage > 0 ? box.cursorPage : m_caretPage;
    int line = box.cursorPage > 0 ? box.cursorLine : m_caretLine;
    // GetNext and GetPrevious move the page and line in place; false means there is none, and the
    // view stays.
    if (!(forward ? marks->GetNext(page, line) : marks->GetPrevious(page, line)))
        return;
    ShowPosition(page, line, 0, 0, false, 0);
    const int row = CalcNewYPosition(page, line);
    SetCaret(0, row, page, line);
}

void CGViewWnd::OnRemoveBookmarks()
{
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    if (CReportBookmarks* marks = list ? list->GetCurrentBookmarks() : nullptr)
        marks->Clear();
    viewport()->update();
}

void CGViewWnd::OnGreenbar()
{
    m_doc->SetUseGreenBar(!m_doc->GetUseGreenBar());
    viewport()->update();
}

} // namespace tarnwick
