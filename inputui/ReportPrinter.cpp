// Printing and print preview of report pages: each report page's lines in the
// view's font inside the report page setup's margins; the selection prints its
// rectangle as one continuous run with a blank line between report pages.

#include "inputui/GViewWnd.h"

#include "core/ExternalFile.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "inputui/PageSetup.h"
#include "inputui/PrintSettings.h"
#include "inputui/ReportDialogs.h"
#include "dialogbase/PrintJob.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <filesystem>

namespace tarnwick {

namespace {

// Message shown when printing without a dialog finds no printer to use.
constexpr unsigned kCannotStartPrintJob = 61702;

// The text area in device pixels, in the painter's coordinates, which start at the printable
// area's top left.
struct PrintLayout {
    int left = 0, top = 0, right = 0, bottom = 0;
};

PrintLayout ComputePrintLayout(QPrinter& printer)
{
    const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    // The unprintable strip at the left and top, in device pixels. Divided by the dpi, it is
    // passed as inches so the margins are measured from the printable edge.
    const double offX = printable.left() - paper.left(), offY = printable.top() - paper.top();
    double left, top, right, bottom;
    GetPageSetups().GetPrintMargins(kPageSetupReport, offX / dpiX, offY / dpiY, left, top, right, bottom);
    PrintLayout layout;
    layout.left = static_cast<int>(dpiX * left);
    layout.top = static_cast<int>(dpiY * top);
    // Example at 600 dpi with paper 5100 wide, offX 100 and 0.5 in margins: left = (0.5 - 0.167) *
    // 600 = 200, and right = 5100 - (300 + 100) = 4700.
    layout.right = static_cast<int>(paper.width() - (dpiX * right + offX));
    layout.bottom = static_cast<int>(paper.height() - (dpiY * bottom + offY));
    // Margins that meet or cross leave a text area one inch wide or high instead of none.
    if (layout.right <= layout.left)
        layout.right = layout.left + static_cast<int>(dpiX);
    if (layout.bottom <= layout.top)
        layout.bottom = layout.top + static_cast<int>(dpiY);
    return layout;
}

} // namespace

// Sheets of one printout: the first drawing takes the first sheet, each later
// one a new sheet. A print job counts its sheets itself; a preview has none.
class ReportSheets {
public:
    ReportSheets(QPrinter& printer, CPrintJob* job) : m_printer(printer), m_job(job) {}
    // A print job decides itself when a new sheet starts. For a preview the printer already stands
    // on its first page, so only later calls open a new one.
    bool Next()
    {
        if (m_job)
            return m_job->NextSheet();
        const bool ok = !m_started || m_printer.newPage();
        m_started = true;
        return ok;
    }

private:
    QPrinter& m_printer;
    CPrintJob* m_job;
    bool m_started = false;
};

// Tries the document title first, then the current file's name without its directories, then the
// window title.
QString CGViewWnd::PrintDocumentName() const
{
    // The title is the report's file name, a native (UTF-8) path.
    if (!m_doc->GetTitle().empty())
        return QString::fromStdString(m_doc->GetTitle());
    if (const ExternalFile* file = CurrentFile())
        return QString::fromStdString(std::filesystem::path(file->GetName()).filename().string());
    return window()->windowTitle();
}

bool CGViewWnd::PrintReport(QPrinter& printer, int from, int to, bool selection)
{
    if (!HasReport())
        return false;
    // The page cache stays locked for the whole job, and m_printedPages is cleared so it lists
    // only this job's pages.
    std::lock_guard guard(PageCacheLock());
    m_printedPages.clear();
    // The orientation is set again from the report record, whatever the dialog left in the
    // printer.
    printer.setPageOrientation(GetPageSetups().GetOrientation(kPageSetupReport) == 2 ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait);
    PBox box = m_doc->GetSelection();
    box.Normalize();
    // An empty selection, or one starting before page 1, prints nothing and starts no job.
    if (selection && (box.IsEmpty() || box.startPage <= 0))
        return false;
    CPrintJob job(printer, window());
    if (!job.Start(PrintDocumentName()))
        return false;
    const int printed = PaintReport(job.Painter(), printer, from, to, selection, &job);
    // True only when the job finishes and at least one page was drawn.
    return job.Finish() && printed > 0;
}

int CGViewWnd::PaintReport(QPainter& painter, QPrinter& printer, int from, int to, bool selection, CPrintJob* job)
{
    PBox box = m_doc->GetSelection();
    box.Normalize();
    if (selection) {
        // The selected pages themselves: no page-number offset is added.
        from = box.startPage;
        to = box.endPage;
    }
    ReportSheets sheets(printer, job);
    // A range given backwards is walked backwards: from 5 to 3 prints 5, 4 and 3.
    const int step = to < from ? -1 : 1;
    int y = 0;
    bool first = true;
    int printed = 0;
    for (int page = from; page != to + step; page += step) {
        // A selection runs on as one text: its first page alone is announced.
        if (job && (!selection || page == from) && !job->ShowPage(static_cast<unsigned long>(page)))
            break;
        // done is the page actually drawn, which differs from page when counting stopped early,
        // and 0 when nothing was drawn.
        if (const int done = PrintReportPage(painter, printer, sheets, page, selection, y, first); done > 0) {
            m_printedPages.push_back(done);
            ++printed;
        }
        if (job && !job->PageDone())
            break;
    }
    return printed;
}

int CGViewWnd::PrintReportPage(QPainter& painter, QPrinter& printer, ReportSheets& sheets, int page, bool selection,
                               int& y, bool& first)
{
    // A page past the counted ones is counted first. When CountPagesTo returns true, the page
    // where counting stopped is printed instead.
    if (!m_doc->IsCountingFinished() && page > m_doc->GetPagesCounted()) {
        int stoppedAt = page;
        if (m_doc->CountPagesTo(page, stoppedAt, false))
            page = stoppedAt;
    }
    CGPageCache& cache = Cache();
    // The page is loaded into the cache's spare slot. A page that cannot be loaded or has no lines
    // beeps and counts as not printed.
    const PlPage* p = cache.LoadSparePage(page) ? cache.GetSparePage() : nullptr;
    if (!p || p->GetLineCount() <= 0) {
        MessageBeep();
        return 0;
    }
    const PrintLayout layout = ComputePrintLayout(printer);
    QFont font = m_font;
    painter.setFont(font);
    // The metrics are taken on the printer device, so the line height is in device pixels; it is
    // kept at 1 or more.
    const QFontMetrics fm(font, &printer);
    const int lh = std::max(fm.height() + fm.leading(), 1);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);

    PBox box = m_doc->GetSelection();
    box.Normalize();
    // Lines are numbered from 1. A selection trims the first line on its start page and the last
    // line on its end page.
    int firstLine = 1, lastLine = p->GetLineCount();
    if (selection) {
        if (page == box.startPage)
            firstLine = box.startLine;
        if (page == box.endPage)
            lastLine = std::min(lastLine, box.endLine);
    }
    // Later pages of a selection continue on the same sheet after a blank line. Every other page
    // starts a new sheet at the top margin.
    if (selection && !first) {
        y += lh; // one blank line between the report pages of a selection
    } else {
        if (!sheets.Next())
            return 0;
        y = layout.top;
    }
    first = false;
    for (int l = firstLine; l <= lastLine; ++l) {
        // A line that would reach the bottom margin starts a new sheet. If the sheet is refused,
        // the page ends with 0.
        if (y + lh >= layout.bottom) {
            if (!sheets.Next())
                return 0;
            y = layout.top;
        }
        const PlLine* line = p->GetLine(l);
        std::string_view text = line ? std::string_view(line->GetText()) : std::string_view();
        // The text stops at the first NUL.
        if (const auto nul = text.find('\0'); nul != std::string_view::npos)
            text = text.substr(0, nul);
        if (selection) {
            const size_t left = static_cast<size_t>(std::max(box.leftColumn, 0));
            // Columns count from 0 and include both ends: leftColumn 4 and rightColumn 9 take 6
            // characters from index 4, or fewer if the line ends sooner. A line shorter than
            // leftColumn prints blank.
            text = left < text.size() ? text.substr(left, static_cast<size_t>(box.rightColumn) - left + 1)
                                      : std::string_view();
        }
        painter.save();
        // The clip keeps text left of layout.right, so a long line does not run into the right
        // margin.
        painter.setClipRect(QRect(0, y, layout.right, lh));
        painter.drawText(layout.left, y + fm.ascent(), cp1252::toQString(text));
        painter.restore();
        y += lh;
    }
    return page;
}

void CGViewWnd::OnPrint(bool direct)
{
    if (!HasReport())
        return;
    m_printStartPage = m_topPage;
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer);
    int from = 1, to = m_doc->GetPageCount();
    bool selection = false;
    int stoppedAt = 0;
    if (direct) {
        // The printer the program prints on, without a dialog: every page.
        if (!GetPrintSettings().TakeDefaultPrinter(printer)) {
            ShowMessage(MB_OK | MB_ICONSTOP, kCannotStartPrintJob);
            return;
        }
        // Direct printing counts every page first, and a cancelled count (true) ends without
        // printing.
        if (!m_doc->IsCountingFinished() && m_doc->CountPages(stoppedAt))
            return; // a cancelled count cancels printing
        to = m_doc->GetPageCount();
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintDlgLong"));
        const bool hasSelection = !m_doc->GetSelection().IsEmpty();
        // Printing to a file (a PDF) is offered as the table's dialog offers it.
        QAbstractPrintDialog::PrintDialogOptions options =
            QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile;
        if (hasSelection)
            options |= QAbstractPrintDialog::PrintSelection;
        dialog.setOptions(options);
        // The maximum is at least 1, so a report with no counted pages still offers page 1.
        dialog.setMinMax(1, std::max(m_doc->GetPageCount(), 1));
        // With a selection present, the dialog opens on it.
        if (hasSelection)
            printer.setPrintRange(QPrinter::Selection);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The printer and paper chosen stay the program's, as after Print Setup.
        GetPrintSettings().TakeFrom(printer);
        GetPageSetups().SetOrientation(kPageSetupReport,
                                       printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
        switch (printer.printRange()) {
        case QPrinter::Selection:
            selection = true;
            break;
        case QPrinter::PageRange:
            from = printer.fromPage();
            // A To page of 0 prints only the From page.
            to = printer.toPage() == 0 ? from : printer.toPage();
            // Pages beyond the counted ones are counted first, and cancelling that count cancels
            // printing.
            if (!m_doc->IsCountingFinished() && std::max(from, to) > m_doc->GetPagesCounted()
                && m_doc->CountPagesTo(std::max(from, to), stoppedAt, true))
                return;
            // Once counting is complete, the range is clipped to the page count: 3 to 99 in a
            // 40-page report prints 3 to 40.
            if (m_doc->IsCountingFinished()) {
                from = std::min(from, m_doc->GetPageCount());
                to = std::min(to, m_doc->GetPageCount());
            }
            break;
        default:
            if (!m_doc->IsCountingFinished() && m_doc->CountPages(stoppedAt))
                return; // a cancelled count cancels printing
            to = m_doc->GetPageCount();
            break;
        }
    }
    // Printing to a file asks for the file when none is named (Cancel ends).
    if (!GetPrintSettings().ChooseOutputFile(printer, this))
        return;
    PrintReport(printer, from, to, selection);
}

void CGViewWnd::OnPrintPreview()
{
    // m_previewActive blocks a second preview while one is open.
    if (!HasReport() || m_previewActive)
        return;
    m_previewActive = true;
    UpdateCommands();
    SetStatus(2, QString());
    // A window of pages from the top page on: a long report is never laid out whole.
    const int from = m_topPage;
    int stoppedAt = 0;
    if (!m_doc->IsCountingFinished())
        m_doc->CountPagesTo(from + kPreviewWindowPages - 1, stoppedAt, true);
    // With a 50-page window, from 10 in a 30-page report gives 10 to 30. In a 5-page report the
    // max keeps to at 10, so the range is never empty.
    const int to = std::min(from + kPreviewWindowPages - 1, std::max(m_doc->GetPageCount(), from));
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("COvPreviewView"));
    // The preview may ask for pages more than once. Each request clears m_printedPages and
    // repaints under the cache lock, with no job and so no job page announcements.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, from, to](QPrinter* p) {
        std::lock_guard guard(PageCacheLock());
        m_printedPages.clear();
        QPainter painter;
        if (painter.begin(p))
            PaintReport(painter, *p, from, to, false, nullptr);
    });
    preview.exec();
    // After the preview closes, the flag is cleared, the commands are updated and the view is
    // repainted.
    m_previewActive = false;
    UpdateCommands();
    viewport()->update();
}

void CGViewWnd::OnPageSetup() { DoPageSetup(this, kPageSetupReport); }

// setupOnly is true, so the dialog offers printer and paper only, with no page range.
void CGViewWnd::OnPrintSetup() { GetPrintSettings().PrintSetup(kPageSetupReport, true, this); }

void CGViewWnd::PrepareReportPrinter(QPrinter& printer) { GetPrintSettings().ApplyTo(printer, kPageSetupReport); }

} // namespace tarnwick
