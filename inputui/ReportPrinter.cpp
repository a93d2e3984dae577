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

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kCannotStartPrintJob = 61702;

struct PrintLayout {
    int left = 0, top = 0, right = 0, bottom = 0;
};

PrintLayout ComputePrintLayout(QPrinter& printer)
{
    const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double offX = printable.left() - paper.left(), offY = printable.top() - paper.top();
    double left, top, right, bottom;
    GetPageSetups().GetPrintMargins(kPageSetupReport, offX / dpiX, offY / dpiY, left, top, right, bottom);
    PrintLayout layout;
    layout.left = static_cast<int>(dpiX * left);
    layout.top = static_cast<int>(dpiY * top);
    layout.right = static_cast<int>(paper.width() - (dpiX * right + offX));
    layout.bottom = static_cast<int>(paper.height() - (dpiY * bottom + offY));
    if (layout.right <= layout.left)
        layout.right = layout.left + static_cast<int>(dpiX);
    if (layout.bottom <= layout.top)
        layout.bottom = layout.top + static_cast<int>(dpiY);
    return layout;
}

} // namespace

bool CGViewWnd::PrintReport(QPrinter& printer, int from, int to, bool selection)
{
    if (!HasReport())
        return false;
    std::lock_guard guard(PageCacheLock());
    m_printedPages.clear();
    printer.setPageOrientation(GetPageSetups().GetOrientation(kPageSetupReport) == 2 ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessage(MB_OK | MB_ICONSTOP, kCannotStartPrintJob);
        return false;
    }
    PBox box = m_doc->GetSelection();
    box.Normalize();
    if (selection) {
        if (box.IsEmpty() || box.startPage <= 0) {
            painter.end();
            return false;
        }
        // The selected pages themselves: no page-number offset is added.
        from = box.startPage;
        to = box.endPage;
    }
    const int step = to < from ? -1 : 1;
    int y = 0;
    bool first = true;
    int printed = 0;
    for (int page = from; page != to + step; page += step) {
        if (!selection && printed > 0)
            printer.newPage();
        if (const int done = PrintReportPage(painter, printer, page, selection, y, first); done > 0) {
            m_printedPages.push_back(done);
            ++printed;
        }
    }
    painter.end();
    return printed > 0;
}

int CGViewWnd::PrintReportPage(QPainter& painter, QPrinter& printer, int page, bool selection, int& y, bool& first)
{
    if (!m_doc->IsCountingFinished() && page > m_doc->GetPagesCounted()) {
        int stoppedAt = page;
        if (m_doc->CountPagesTo(page, stoppedAt, false))
            page = stoppedAt;
    }
    CGPageCache& cache = Cache();
    const PlPage* p = cache.LoadSparePage(page) ? cache.GetSparePage() : nullptr;
    if (!p || p->GetLineCount() <= 0) {
        MessageBeep();
        return 0;
    }
    const PrintLayout layout = ComputePrintLayout(printer);
    QFont font = m_font;
    painter.setFont(font);
    const QFontMetrics fm(font, &printer);
    const int lh = std::max(fm.height() + fm.leading(), 1);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);

    PBox box = m_doc->GetSelection();
    box.Normalize();
    int firstLine = 1, lastLine = p->GetLineCount();
    if (selection) {
        if (page == box.startPage)
            firstLine = box.startLine;
        if (page == box.endPage)
            lastLine = std::min(lastLine, box.endLine);
    }
    if (selection && !first)
        y += lh; // one blank line between the report pages of a selection
    else
        y = layout.top;
    first = false;
    for (int l = firstLine; l <= lastLine; ++l) {
        if (y + lh >= layout.bottom) {
            printer.newPage();
            y = layout.top;
        }
        const PlLine* line = p->GetLine(l);
        std::string_view text = line ? std::string_view(line->GetText()) : std::string_view();
        if (const auto nul = text.find('\0'); nul != std::string_view::npos)
            text = text.substr(0, nul);
        if (selection) {
            const size_t left = static_cast<size_t>(std::max(box.leftColumn, 0));
            text = left < text.size() ? text.substr(left, static_cast<size_t>(box.rightColumn) - left + 1)
                                      : std::string_view();
        }
        painter.save();
        painter.setClipRect(QRect(0, y, layout.right, lh));
        painter.drawText(layout.left, y + fm.ascent(), cp1252::toQString(text));
        painter.restore();
        y += lh;
    }
    return page;
}

void CGViewWnd::OnPrint()
{
    if (!HasReport())
        return;
    m_printStartPage = m_topPage;
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDlgLong"));
    const bool hasSelection = !m_doc->GetSelection().IsEmpty();
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange;
    if (hasSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    dialog.setMinMax(1, std::max(m_doc->GetPageCount(), 1));
    if (hasSelection)
        printer.setPrintRange(QPrinter::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer and paper chosen stay the program's, as after Print Setup.
    GetPrintSettings().TakeFrom(printer);
    GetPageSetups().SetOrientation(kPageSetupReport,
                                   printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
    int from = 1, to = m_doc->GetPageCount();
    bool selection = false;
    int stoppedAt = 0;
    switch (printer.printRange()) {
    case QPrinter::Selection:
        selection = true;
        break;
    case QPrinter::PageRange:
        from = printer.fromPage();
        to = printer.toPage() == 0 ? from : printer.toPage();
        if (!m_doc->IsCountingFinished() && std::max(from, to) > m_doc->GetPagesCounted()
            && m_doc->CountPagesTo(std::max(from, to), stoppedAt, true))
            return;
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
    PrintReport(printer, from, to, selection);
}

void CGViewWnd::OnPrintPreview()
{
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
    const int to = std::min(from + kPreviewWindowPages - 1, std::max(m_doc->GetPageCount(), from));
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("COvPreviewView"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, from, to](QPrinter* p) { PrintReport(*p, from, to, false); });
    preview.exec();
    m_previewActive = false;
    UpdateCommands();
    viewport()->update();
}

void CGViewWnd::OnPageSetup() { DoPageSetup(this, kPageSetupReport); }

void CGViewWnd::OnPrintSetup() { GetPrintSettings().PrintSetup(kPageSetupReport, true, this); }

void CGViewWnd::PrepareReportPrinter(QPrinter& printer) { GetPrintSettings().ApplyTo(printer, kPageSetupReport); }

} // namespace tarnwick
