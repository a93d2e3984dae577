// Printing report pages and the selection to a PDF file, and the print preview's
// window of pages.

#include "ViewFixture.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <QRegularExpression>

namespace {

class ReportPrintTest : public ViewFixture {
protected:
    int PdfPages(const std::string& path) const
    {
        const QByteArray pdf = QByteArray::fromStdString(testsupport::readFile(path));
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
        return static_cast<int>(QString::fromLatin1(pdf).count(page));
    }
    bool PrintTo(const std::string& path, int from, int to, bool selection)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return view->PrintReport(printer, from, to, selection);
    }
};

TEST_F(ReportPrintTest, TwoPagesGiveTwoSheets)
{
    Open(MakeReport(5, 20));
    const std::string pdf = dir.file("two.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 2, 3, false));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{2, 3}));
    EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(ReportPrintTest, SelectionPrintsItsOwnPagesAsOneRun)
{
    Open(MakeReport(6, 20));
    CountAll();
    view->SetSelection(3, 4, 10, 5, 0, 5);
    const std::string pdf = dir.file("selection.pdf").string();
    // The range given is ignored: the selection's pages are printed, no others.
    ASSERT_TRUE(PrintTo(pdf, 1, 6, true));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{3, 4}));
    EXPECT_EQ(PdfPages(pdf), 1); // 11 + 1 + 5 rows run on one sheet
}

TEST_F(ReportPrintTest, LongPageRunsOntoAFurtherSheet)
{
    GetInputSettings().pageBreakLine = 250;
    Open(MakeReport(1, 200));
    const std::string pdf = dir.file("long.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 1, 1, false));
    EXPECT_GE(PdfPages(pdf), 2);
}

TEST_F(ReportPrintTest, PreviewShowsAWindowOfPagesFromTheTop)
{
    Open(MakeReport(120, 5));
    view->GoToPage(10);
    ASSERT_EQ(view->TopPage(), 10);
    bool sawPreview = false;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            sawPreview = modal->objectName() == QStringLiteral("COvPreviewView");
            EXPECT_TRUE(view->IsPreviewActive());
            modal->close();
        }
    });
    closer.start();
    view->OnPrintPreview();
    closer.stop();
    EXPECT_TRUE(sawPreview);
    EXPECT_FALSE(view->IsPreviewActive());
    std::vector<int> expected;
    for (int p = 10; p < 10 + CGViewWnd::kPreviewWindowPages; ++p)
        expected.push_back(p);
    EXPECT_EQ(view->LastPrintedPages(), expected);
}

TEST_F(ReportPrintTest, EmptySelectionPrintsNothing)
{
    Open(MakeReport(2, 5));
    EXPECT_FALSE(PrintTo(dir.file("none.pdf").string(), 1, 2, true));
    EXPECT_TRUE(view->LastPrintedPages().empty());
}

TEST_F(ReportPrintTest, PrintCommandsFollowTheReport)
{
    QAction* print = view->Action(57607);
    ASSERT_NE(print, nullptr);
    view->UpdateCommands();
    EXPECT_FALSE(print->isEnabled());
    Open(MakeReport(2, 5));
    view->UpdateCommands();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(view->Action(57609)->isEnabled());
    // Template editing waits for the trap bar: present and disabled.
    for (int id : {32850, 32851, 32887, 32888, 9369}) {
        ASSERT_NE(view->Action(id), nullptr) << id;
        EXPECT_FALSE(view->Action(id)->isEnabled()) << id;
    }
}

} // namespace
