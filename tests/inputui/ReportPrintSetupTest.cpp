// The report's print setup acts on what printing uses: the orientation and
// the printer chosen in it reach the printed sheets (printed to PDF files).

#include "ViewFixture.h"

#include "inputui/PageSetup.h"
#include "inputui/PrintSettings.h"
#include "inputui/ReportCommandIds.h"

#include <QPrinter>
#include <QRegularExpression>

#include <optional>

namespace {

// The width and height of the first sheet of a PDF file, in points.
std::optional<QSizeF> FirstSheetSize(const std::string& path)
{
    // Latin-1 maps every byte to one character, so the binary PDF can be searched with a regular
    // expression.
    const QString pdf = QString::fromLatin1(QByteArray::fromStdString(testsupport::readFile(path)));
    // Only the first /MediaBox is read. Its numbers are lower-left x, y then upper-right x, y, so
    // [0 0 842 595] gives a width of 842 and a height of 595 (landscape).
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    const QRegularExpressionMatch m = box.match(pdf);
    if (!m.hasMatch())
        return std::nullopt;
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(), m.captured(4).toDouble() - m.captured(2).toDouble());
}

class ReportPrintSetupTest : public ViewFixture {
protected:
    void SetUp() override
    {
        // Both shared stores are reset after the base setup, so each test starts with the report
        // in landscape. TearDown first drops the dialog hook, so no later test reaches this test's
        // lambda.
        ViewFixture::SetUp();
        GetPageSetups().ResetPageSetups();
        GetPrintSettings().Reset();
    }
    void TearDown() override
    {
        GetPrintSettings().SetSetupDialog(nullptr);
        GetPrintSettings().Reset();
        GetPageSetups().ResetPageSetups();
        ViewFixture::TearDown();
    }
    // Prints page 1 through the printer printing makes; the size of its first sheet.
    std::optional<QSizeF> PrintFirstPage(const std::string& path)
    {
        QPrinter printer(QPrinter::HighResolution);
        // When the settings already choose a named PDF file, that file is kept, so the test can
        // check that printing goes where the setup chose. Otherwise the given path is used, so the
        // sheet can be measured.
        CGViewWnd::PrepareReportPrinter(printer);
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
        }
        if (!view->PrintReport(printer, 1, 1, false))
            return std::nullopt;
        return FirstSheetSize(printer.outputFileName().toStdString());
    }
};

TEST_F(ReportPrintSetupTest, OrientationChosenInPrintSetupReachesThePrintedSheets)
{
    Open(MakeReport(2, 10));
    const auto before = PrintFirstPage(dir.file("before.pdf").string());
    ASSERT_TRUE(before.has_value());
    EXPECT_GT(before->width(), before->height()) << "the report prints in landscape at first";

    // The user picks portrait and a PDF file in the setup dialog.
    const std::string chosenFile = dir.file("chosen.pdf").string();
    std::optional<QPageLayout::Orientation> offered;
    bool setupOnly = false;
    // The hook stands in for the setup dialog. It records the orientation and setup-only flag it
    // is offered, then picks a PDF file and portrait, and returns true as OK would.
    GetPrintSettings().SetSetupDialog([&](QPrinter& printer, bool onlySetup, QWidget*) {
        offered = printer.pageLayout().orientation();
        setupOnly = onlySetup;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(chosenFile));
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    });
    // Commands are refreshed first so that Print Setup's enabled state is current.
    view->UpdateCommands();
    ASSERT_TRUE(view->Action(reportcmd::kPrintSetup)->isEnabled());
    ASSERT_TRUE(view->HandleCommand(reportcmd::kPrintSetup));
    ASSERT_TRUE(offered.has_value()) << "command 22 shows the print setup";
    EXPECT_EQ(*offered, QPageLayout::Landscape) << "the setup opens with the report's orientation";
    EXPECT_TRUE(setupOnly);
    // OK stores portrait (1) for the report only; the table setup keeps its landscape 2.
    EXPECT_EQ(GetPageSetups().GetOrientation(kPageSetupReport), 1);
    EXPECT_EQ(GetPageSetups().GetOrientation(kPageSetupTable), 2) << "other printouts keep theirs";

    // This path is not used, because the settings now name chosen.pdf.
    const auto after = PrintFirstPage(dir.file("unused.pdf").string());
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(after->width(), after->height()) << "portrait now";
    EXPECT_FALSE(testsupport::readFile(chosenFile).empty()) << "printing goes where the setup chose";
}

TEST_F(ReportPrintSetupTest, CancelledPrintSetupChangesNothing)
{
    Open(MakeReport(1, 5));
    // The hook turns the printer to portrait yet returns false, as Cancel would. Nothing is
    // stored, nothing is marked chosen, and the sheet stays landscape.
    GetPrintSettings().SetSetupDialog([](QPrinter& printer, bool, QWidget*) {
        printer.setPageOrientation(QPageLayout::Portrait);
        return false;
    });
    view->HandleCommand(reportcmd::kPrintSetup);
    EXPECT_EQ(GetPageSetups().GetOrientation(kPageSetupReport), 2);
    EXPECT_FALSE(GetPrintSettings().Settings().chosen);
    const auto sheet = PrintFirstPage(dir.file("cancelled.pdf").string());
    ASSERT_TRUE(sheet.has_value());
    EXPECT_GT(sheet->width(), sheet->height());
}

} // namespace
