// A print job to a PDF file on its own: a job dropped without Finish is
// aborted and leaves the file as it was, and the status window's Esc and
// close box stop the job as Cancel does.

#include "dialogbase/PrintJob.h"
#include "dialogbase/PrintingDialog.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

class PrintJobTest : public ::testing::Test {
protected:
    // Shows the main window so the job can be seen disabling it. It also sends the printer's PDF
    // output into the temporary directory, which the tests then inspect.
    void SetUp() override
    {
        mainWindow.resize(300, 200);
        mainWindow.show();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target()));
    }
    std::string target() const { return dir.file("out.pdf").string(); }
    // Names of everything directly in the temporary directory, to check that nothing but the
    // target is left.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The job's status window, found among the top-level windows.
    static CObPrintingDialog* StatusWindow()
    {
        // Only a visible status window counts, so one the job has hidden reads as none.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CObPrintingDialog*>(top); status && status->isVisible())
                return status;
        return nullptr;
    }
    // Starts a job and paints its first page.
    static void FirstPage(CPrintJob& job)
    {
        // ASSERT in a helper returns only from the helper, so a failure here still lets the
        // calling test go on.
        ASSERT_TRUE(job.Start(QStringLiteral("report.txt")));
        ASSERT_TRUE(job.ShowPage(1));
        ASSERT_TRUE(job.NextSheet());
        job.Painter().drawText(100, 100, QStringLiteral("page one"));
    }

    testsupport::TempDir dir;
    QWidget mainWindow;
    QPrinter printer{QPrinter::HighResolution};
};

} // namespace

TEST_F(PrintJobTest, AJobDroppedWithoutFinishIsAbortedAndLeavesTheFileAsItWas)
{
    // The target already holds text. The job is destroyed at the closing brace without Finish;
    // that must re-enable the main window, remove the status window and leave the text as it was.
    std::ofstream(target()) << "the earlier printout";
    {
        CPrintJob job(printer, &mainWindow);
        FirstPage(job);
        EXPECT_FALSE(mainWindow.isEnabled());
    }
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(StatusWindow(), nullptr);
    EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"}) << "no spool file is left";
    std::ifstream in(target());
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "the earlier printout");
}

TEST_F(PrintJobTest, EscOrTheCloseBoxOfTheStatusWindowStopsTheJobAtThePage)
{
    // Each pass makes a new job, cancelling once by Esc and once by closing the window.
    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc);
        CPrintJob job(printer, &mainWindow);
        FirstPage(job);
        CObPrintingDialog* status = StatusWindow();
        ASSERT_NE(status, nullptr);
        if (byEsc)
            QTest::keyClick(status, Qt::Key_Escape);
        else
            status->close();
        // Right after Esc or close, the window is still shown. After the cancel, PageDone and
        // Finish report false, no target file exists and the directory is empty.
        EXPECT_TRUE(status->isVisible()) << "the job takes the window down";
        EXPECT_FALSE(job.PageDone());
        EXPECT_FALSE(job.Finish());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_FALSE(std::filesystem::exists(target()));
        EXPECT_TRUE(Files().empty()) << "no spool file is left";
    }
}
