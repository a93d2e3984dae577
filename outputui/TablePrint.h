#pragma once
// Printing the table view's table: painted page by page on a QPrinter (or a
// print preview's), with the table page setup's margins and its gridlines,
// column titles and row numbers options. Rows run down the pages; columns
// that do not fit across a page go on in further bands of pages, each band
// from the first row again, so every cell is printed once.

#include <QFont>

#include <functional>
#include <vector>

class QPageLayout;
class QPainter;
class QPrinter;

namespace tarnwick {

class CPrintJob;
class CTableModel;

// The table page setup as the printout uses it.
struct TablePrintOptions {
    double left = 0.5, top = 0.5, right = 0.5, bottom = 0.5; // inches
    bool gridlines = true;
    bool columnTitles = true;
    bool rowNumbers = true;
    bool landscape = true;
};

class CTablePrinter {
public:
    // The model's rows and columns with the view's font; column widths come
    // from the fields' display widths in characters.
    CTablePrinter(CTableModel& model, const QFont& font, TablePrintOptions options);

    // The printer takes the options' margins and orientation.
    void SetUpPrinter(QPrinter& printer) const;
    // Paints every page; the number of pages painted (0 when the printer
    // could not be painted on).
    int Print(QPrinter& printer);
    // Paints the pages in a started job (its printer set up first), each
    // announced in the job's status window; a cancel stops at the next page.
    // The number of pages painted.
    int Print(CPrintJob& job, QPrinter& printer);

    // How the pages follow one another on a device: begin(n) starts page n
    // (from 0), end() finishes it; either returns false to stop.
    struct PageTurns {
        std::function<bool(int page)> begin;
        std::function<bool()> end;
    };
    // Paints the pages on a painter whose device holds pages of the layout at
    // the resolution, its origin at the corner of the page's printable area.
    // Nothing is drawn outside that area. The number of pages begun.
    int PaintPages(QPainter& painter, const QPageLayout& layout, int resolution, const PageTurns& turns);

    // The layout of the last Print: data rows per page and the columns
    // (from 0) that begin each band.
    int RowsPerPage() const { return m_rowsPerPage; }
    const std::vector<int>& BandStarts() const { return m_bandStarts; }

private:
    int Paint(QPainter& painter, QPrinter& printer, CPrintJob* job);

    CTableModel& m_model;
    QFont m_font;
    TablePrintOptions m_options;
    int m_rowsPerPage = 0;
    std::vector<int> m_bandStarts;
};

} // namespace tarnwick
