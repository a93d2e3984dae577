// The shell's dialogs, and the main window with each of its tabs and the
// Properties panes, shown at their default sizes show each of their texts
// whole: labels, buttons, check boxes, radio buttons, group titles, column
// headers and window titles; the About box its title.

#include "AppTestSupport.h"
#include "tests/support/CutTexts.h"

#include "app/CommandIds.h"
#include "app/ConfirmOverwriteDlg.h"
#include "app/ExportXmlDlg.h"
#include "app/FolderDlgs.h"
#include "app/MainView.h"
#include "app/OutputOptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/TranslInDialog.h"
#include "app/TreeBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <functional>

using namespace tarnwick;

namespace {

// Formats each cut text as its own indented line for a failure message. For example, {"OK",
// "Cancel"} gives "  OK\n  Cancel\n", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

TEST(WindowTexts, EveryShellDialogShowsItsTextsWhole)
{
    apptest::FrameFixture f;
    struct Case {
        const char* name;
        // Each case builds a new window. The lambdas that capture f by reference rely on the
        // fixture living through the whole loop.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"report conversion", [&] { return std::make_unique<CTranslInDialog>(nullptr, f.fields); }},
        {"export xml", [&] { return std::make_unique<CExportXmlDlg>(nullptr, f.doc, &f.recentDtds); }},
        {"output options",
         [&] { return std::make_unique<COutputOptionsDlg>(nullptr, f.doc, &f.recentDtds, nullptr); }},
        {"input folders", [] { return std::make_unique<CInputFolderDlg>(nullptr); }},
        {"output folders", [] { return std::make_unique<COutputFoldersDlg>(nullptr); }},
        {"replace file", [] { return std::make_unique<CConfirmOverwriteDlg>(nullptr, "/data/out/orders1.XML"); }},
        {"progress",
         [] {
             auto progress = std::make_unique<CProgressDlg>("CDCalcProgress", nullptr);
             // Progress dialogs are started first, so their captions and step texts are filled in
             // before they are measured.
             progress->Start(100, "Loading Input File", false, false);
             return progress;
         }},
        {"file progress",
         [] {
             auto progress = std::make_unique<CProgressDlg>("CDFileProgress", nullptr);
             // A long path and a six-digit record count put long texts into the fields that must
             // still show whole.
             progress->Start(100, "/data/exports/quarterly statements/customer invoices 2024_0001.xml", false, true);
             progress->ShowRecordCount(123456);
             return progress;
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        // Showing the window and running one pass of the event loop lets its layout settle before
        // the texts are measured.
        QApplication::processEvents();
        // CutTexts lists the texts that do not fit; an empty list means the case passes.
        const std::vector<std::string> found = testsupport::CutTexts(*window);
        EXPECT_TRUE(found.empty()) << c.name << ":\n" << Joined(found);
    }
}

TEST(WindowTexts, TheMainWindowsTabsAndPanesShowTheirTextsWhole)
{
    apptest::FrameFixture f;
    // One element holding an attribute datum is inserted and the tree rebuilt, so the tree and its
    // Properties panes have an item to show.
    CElementNode order("Order");
    order.AddDatum(CDatum("id", kDatumAttribute));
    f.elements.InsertElement(order, nullptr);
    f.frame->RebuildElementTree();
    f.frame->show();
    QApplication::processEvents();
    struct Case {
        const char* name;
        int mode;
        int tab;
    };
    // Each case is a mode and tab pair for SwitchMode: mode 0 uses tabs 0 to 2, and mode 1 uses
    // tabs 0 and 1.
    const Case cases[] = {
        {"report", 0, 0}, {"table", 0, 1}, {"template properties", 0, 2},
        {"element properties", 1, 0}, {"preview", 1, 1},
    };
    for (const Case& c : cases) {
        f.frame->SwitchMode(c.mode, c.tab);
        // The tree bar is shown again on each round, so its texts are measured with the rest of
        // the window.
        f.frame->TreeBar()->show();
        QApplication::processEvents();
        const std::vector<std::string> found = testsupport::CutTexts(*f.frame);
        EXPECT_TRUE(found.empty()) << c.name << ":\n" << Joined(found);
    }
}

} // namespace

// The About box, laid out for its texts, still gives its title room.
TEST(WindowTexts, TheAboutBoxShowsItsTitleWhole)
{
    apptest::FrameFixture f;
    f.frame->show();
    // found starts non-empty, so the test fails if no modal widget ever appears.
    std::vector<std::string> found{"(no About box)"};
    // The zero-delay timer fires inside the About box's modal event loop. It measures the box and
    // closes it so that trigger returns.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about)
            return;
        QApplication::processEvents();
        found = testsupport::CutTexts(*about);
        about->close();
    });
    // Commands are updated first, because triggering a disabled action does nothing.
    f.frame->UpdateCommands();
    f.frame->Action(cmd::kAbout)->trigger();
    EXPECT_TRUE(found.empty()) << Joined(found);
}
