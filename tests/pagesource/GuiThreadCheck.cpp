// The library's boxes and its open dialog under a running QApplication: shown on
// the GUI thread only, never from another thread.

#include "PageFeedLibrary.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/WidgetBridge.h"
#include "pagesource/ui/Widgets.h"
#include "support/ChooseFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Runs the check on the modal widget as soon as one is up, then lets it go.
void WhenModalAppears(std::function<void(QWidget*)> check)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            check(modal);
        }
    });
    timer->start(10);
}

// The library's code linked into this program looks for the widget module
// beside the program, where there is none: it gets the widgets directly.
class WidgetsLinked : public ::testing::Environment {
public:
    void SetUp() override { pagefeed::SetWidgetFunctions(pagefeed::WidgetModuleFunctions()); }
    void TearDown() override { pagefeed::SetWidgetFunctions(nullptr); }
};
const auto* const kWidgets = ::testing::AddGlobalTestEnvironment(new WidgetsLinked);

TEST(GuiThreadTest, NoBoxFromAnotherThread)
{
    bool returned = false;
    std::thread worker([&] {
        pagefeed::ShowLibraryMessage(pagefeed::IDS_DISK_FULL, "Insufficient room on disk for file.");
        returned = true;
    });
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(GuiThreadTest, BoxOnTheGuiThreadCarriesTitleAndText)
{
    QString title, text;
    WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    pagefeed::ShowLibraryMessage(pagefeed::IDS_DISK_FULL, "Insufficient room on disk for file.");
    EXPECT_EQ(title, "Pelicor");
    EXPECT_EQ(text, "Insufficient room on disk for file.");
}

TEST(GuiThreadTest, OpenDialogHandsBackTheChosenPath)
{
    testsupport::TempDir dir;
    const auto report = dir.write("Report.PRN", "x\n");
    testsupport::PageFeedLibrary lib;
    ASSERT_NE(lib.handle(), nullptr);
    QStringList filters;
    QString title;
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        testsupport::ChooseFile(*dialog, QString::fromStdString(report.string()));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    char out[512] = {};
    lib.PGFFileResetFileOpenDialog();
    ASSERT_EQ(lib.PGFFileOpenDialog(nullptr, dir.path().c_str(), 0, "/", nullptr, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), report.string());
    EXPECT_EQ(title, "Open Report");
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[1], "Print files (dat;prn;rpt;txt) (*.[dD][aA][tT] *.[pP][rR][nN] *.[rR][pP][tT] *.[tT][xX][tT])");
}

} // namespace
