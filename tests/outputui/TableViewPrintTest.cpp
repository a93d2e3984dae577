// Printing the table view's table to a PDF file: pages down the rows and in
// bands across columns too wide for a page, the column titles and row
// numbers options, and the print preview window painting the same pages.

#include "tests/outputui/TableViewFixture.h"

#include "dialogbase/DialogIds.h"
#include "dialogbase/PrintingDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <sqlite3.h>

#include <string>

namespace {

constexpr int kRows = 300;

class TableViewPrintTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        BuildOrders();
        GrowOrders();
    }

    // The orders table grown to kRows records.
    void GrowOrders()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(engine->GetWorkDbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(1000 + kRows - static_cast<int>(std::size(kOrders)) - 1) +
                                ") INSERT INTO \"L1\" (\"_line\", \"_filter\", \"OrderNo\", \"Customer\", \"Amount\") "
                                "SELECT i, 1, i, 'C' || i, i / 100.0 FROM n;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::unique_ptr<QPrinter> PdfPrinter()
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(dir.file("table.pdf").string()));
        return printer;
    }

    // Calls onPage(status, page) as each page of the next print job starts,
    // with the page text its status window shows then.
    void WatchStatus(std::function<void(CObPrintingDialog&, unsigned long, const QString&)> onPage)
    {
        auto* poll = new QTimer(view.get());
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, [poll, onPage] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* status = qobject_cast<CObPrintingDialog*>(top)) {
                    QObject::connect(status, &CObPrintingDialog::pageShown, [status, onPage](unsigned long page) {
                        onPage(*status, page, status->findChild<QLabel*>(ControlName(printingid::kPage))->text());
                    });
                    poll->deleteLater();
                    poll->stop();
                    return;
                }
            }
        });
        poll->start();
    }

    // Pages of the PDF file the printer wrote.
    int PdfPages() const
    {
        QFile file(QString::fromStdString(dir.file("table.pdf").string()));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = file.readAll();
        int pages = 0;
        for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1)) {
            if (pdf.mid(at + 11, 1) != "s")
                ++pages;
        }
        return pages;
    }
};

TEST_F(TableViewPrintTest, PrintsEveryRowOnPagesOfThePdf)
{
    CTableView& view = MakeView();
    ASSERT_EQ(view.Model().rowCount(), kRows);
    auto printer = PdfPrinter();
    const int pages = view.Print(*printer);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(PdfPages(), pages);
    // The options' orientation and margins.
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(printer->pageLayout().margins(QPageLayout::Inch).left(), 0.5, 0.01);
}

TEST_F(TableViewPrintTest, TheStatusWindowShowsEachPageAndItsCancelStopsTheJob)
{
    CTableView& view = MakeView();
    std::vector<QString> shown;
    bool mainEnabled = true;
    WatchStatus([&](CObPrintingDialog&, unsigned long, const QString& text) {
        shown.push_back(text);
        mainEnabled = mainEnabled && view.window()->isEnabled();
    });
    const int pages = view.Print(*PdfPrinter());
    ASSERT_GT(pages, 2);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(pages));
    EXPECT_EQ(shown.front(), "Page 1");
    EXPECT_EQ(shown.back(), QStringLiteral("Page %1").arg(pages));
    EXPECT_FALSE(mainEnabled) << "the main window waits while the job prints";
    EXPECT_TRUE(view.window()->isEnabled());
    EXPECT_EQ(PdfPages(), pages);

    // Cancel while page 2 prints: no page after it, and the file printed
    // before stays as it was.
    std::filesystem::remove(dir.file("table.pdf"));
    dir.write("table.pdf", "before");
    shown.clear();
    WatchStatus([&](CObPrintingDialog& status, unsigned long page, const QString& text) {
        shown.push_back(text);
        if (page == 2)
            status.findChild<QPushButton*>(ControlName(printingid::kCancel))->click();
    });
    EXPECT_EQ(view.Print(*PdfPrinter()), 0);
    EXPECT_EQ(shown, (std::vector<QString>{"Page 1", "Page 2"}));
    EXPECT_EQ(testsupport::readFile(dir.file("table.pdf").string()), "before");
    EXPECT_TRUE(view.window()->isEnabled());
}

TEST_F(TableViewPrintTest, ThePreviewPaintsUnderTheStatusWindowAndStopsOnCancel)
{
    CTableView& view = MakeView();
    const std::unique_ptr<QPrintPreviewDialog> preview = view.MakePrintPreview();
    std::vector<QString> shown;
    WatchStatus([&](CObPrintingDialog& status, unsigned long page, const QString& text) {
        shown.push_back(text);
        if (page == 2)
            status.reject();
    });
    preview->show();
    QApplication::processEvents();
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(shown, (std::vector<QString>{"Page 1", "Page 2"}));
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_TRUE(view.window()->isEnabled());
    preview->close();
}

TEST_F(TableViewPrintTest, TitlesRowNumbersAndWideColumnsShapeThePages)
{
    CTableView& view = MakeView();
    auto printer = PdfPrinter();
    CTablePrinter titled(view.Model(), view.TableFont(), TablePrintOptions{});
    const int pages = titled.Print(*printer);
    ASSERT_EQ(titled.BandStarts(), std::vector<int>{0});
    EXPECT_EQ(pages, (kRows + titled.RowsPerPage() - 1) / titled.RowsPerPage());

    // Without column titles a page holds one row more.
    TablePrintOptions untitled;
    untitled.columnTitles = false;
    CTablePrinter plain(view.Model(), view.TableFont(), untitled);
    plain.Print(*PdfPrinter());
    EXPECT_EQ(plain.RowsPerPage(), titled.RowsPerPage() + 1);

    // A column too wide for the page gets a band of pages of its own, from
    // the first row again; without row numbers the same.
    table.FindDisplayField("Customer")->SetDisplayWidth(400);
    for (bool numbers : {true, false}) {
        SCOPED_TRACE(numbers);
        TablePrintOptions options;
        options.rowNumbers = numbers;
        CTablePrinter wide(view.Model(), view.TableFont(), options);
        const int widePages = wide.Print(*PdfPrinter());
        EXPECT_EQ(wide.BandStarts(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(widePages, 3 * ((kRows + wide.RowsPerPage() - 1) / wide.RowsPerPage()));
        EXPECT_EQ(PdfPages(), widePages);
    }
}

// A column wider than the page ends at the page's edge: every page, painted
// as the preview and the printer paint it (the origin at the printable
// area's corner), leaves the paper outside that area blank.
TEST_F(TableViewPrintTest, AColumnWiderThanThePageIsDrawnWithinThePage)
{
    CTableView& view = MakeView();
    table.FindDisplayField("Customer")->SetDisplayWidth(400);
    for (bool gridlines : {true, false}) {
        SCOPED_TRACE(gridlines);
        TablePrintOptions options;
        options.gridlines = gridlines;
        CTablePrinter wide(view.Model(), view.TableFont(), options);
        auto printer = PdfPrinter();
        wide.SetUpPrinter(*printer);
        const QPageLayout layout = printer->pageLayout();
        constexpr int kDpi = 96;
        const QRect paper = layout.fullRectPixels(kDpi);
        const QRect printable = layout.paintRectPixels(kDpi);
        // Every page on the one sheet: what any of them draws past its area shows.
        QImage sheet(paper.size(), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.translate(printable.topLeft());
        const int pages = wide.PaintPages(painter, layout, kDpi, {[](int) { return true; }, [] { return true; }});
        painter.end();
        ASSERT_EQ(wide.BandStarts(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(pages, 3 * ((kRows + wide.RowsPerPage() - 1) / wide.RowsPerPage()));
        int outside = 0, inside = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixel(x, y) != qRgb(255, 255, 255))
                    ++(printable.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0) << "pixels drawn outside the printable area";
    }
}

TEST_F(TableViewPrintTest, ThePreviewWindowShowsThePages)
{
    CTableView& view = MakeView();
    const std::unique_ptr<QPrintPreviewDialog> preview = view.MakePrintPreview();
    int painted = 0;
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, [&](QPrinter*) { ++painted; });
    preview->show();
    QApplication::processEvents();
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    pages->updatePreview();
    QApplication::processEvents();
    EXPECT_GT(painted, 0);
    EXPECT_GT(pages->pageCount(), 1);
    EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    preview->close();
}

} // namespace
