// The frame's help, print setup and page setup commands, and what it shows
// when a build fails.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "dialogbase/DialogIds.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "app/TreeCtrlEx.h"
#include "buildengine/BuildProgress.h"
#include "inputui/GViewWnd.h"
#include "inputui/PageSetup.h"
#include "inputui/PrintSettings.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportDialogs.h"
#include "dialogbase/ListCtrlEx.h"
#include "inputui/TemplatePropertyView.h"
#include "resources/HelpMap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include <optional>

using namespace tarnwick;

namespace {

// Pumps events in slices of up to 20 ms until `done()` holds or `ms` has passed. It returns
// nothing, so callers check the state themselves afterwards.
void waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A build that fails at once.
class FailingJob final : public CThreadJob {
public:
    ~FailingJob() override { CancelAndJoin(); }
    // The job returns at once, and `ThreadExit` posts `BUILD_FAILED`, so the window goes straight
    // down its failure path.
    int Run() override { return 1; }
    void ThreadExit() override { PostNotification(BUILD_FAILED, 0); }
};

// Print settings and page setups are the program's own: each test starts and ends with the defaults.
struct PrintDefaults {
    PrintDefaults()
    {
        GetPageSetups().ResetPageSetups();
        GetPrintSettings().Reset();
    }
    ~PrintDefaults()
    {
        // A test's setup hook captures that test's locals by reference. It is dropped here so no
        // later print setup calls into them.
        GetPrintSettings().SetSetupDialog(nullptr);
        GetPrintSettings().Reset();
        GetPageSetups().ResetPageSetups();
    }
};

} // namespace

TEST(FrameCommands, HelpFromKeysOrWithoutAContextShowsTheHelpContents)
{
    apptest::FrameFixture f;
    // A non-zero context is set on purpose: both commands must still open the contents page, the
    // one for context 0.
    SetCurrentHelpContext(760);
    const std::string contents(resources::helpPageFor(0));
    for (int id : {57669, 57671}) {
        QAction* help = f.frame->Action(id);
        ASSERT_NE(help, nullptr) << id;
        EXPECT_EQ(help->data().toInt(), id);
        f.frame->UpdateCommands();
        EXPECT_TRUE(help->isEnabled()) << id;
        // The action belongs to the window itself, so its shortcut works whatever has the focus.
        EXPECT_TRUE(f.frame->actions().contains(help)) << id << " works from the whole window";
        help->trigger();
    }
    EXPECT_EQ(f.reset.messages->helpPages(), (std::vector<std::string>{contents, contents}));
    EXPECT_EQ(f.frame->Action(57669)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // The help context is shared state, so it is reset for the tests that follow.
    SetCurrentHelpContext(0);
}

// F1 (Help) opens the page of the pane that has the focus when no window
// set a help context of its own; the current context still comes first.
TEST(FrameCommands, HelpOpensThePageOfThePaneWithTheFocus)
{
    apptest::FrameFixture f;
    f.frame->resize(900, 700);
    f.frame->show();
    // Switching to the properties tab is what creates the template pane the cases focus.
    f.frame->SwitchMode(0, apptest::kPropertiesTab);
    CTemplatePropertyView* pane = f.frame->TemplatePropertyView();
    ASSERT_NE(pane, nullptr);
    struct Case {
        const char* what;
        QWidget* focus;
        unsigned context;
        std::string page;
    };
    // The pane and its list share one page. The tree has no page of its own, so it gets the
    // contents page. A non-zero context set by a window beats the focus.
    const Case cases[] = {
        {"the template pane's list", pane->List(), 0, "template_pane.htm"},
        {"the template pane itself", pane, 0, "template_pane.htm"},
        {"the template tree", f.frame->TemplateTree(), 0, std::string(resources::helpPageFor(0))},
        {"a context set by a window", pane->List(), 760, std::string(resources::helpPageFor(760))},
    };
    QAction* help = f.frame->Action(cmd::kHelp);
    ASSERT_NE(help, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus();
        QApplication::processEvents();
        // If the focus did not move, the case would test nothing, so this stops the case.
        ASSERT_EQ(f.frame->focusWidget(), c.focus);
        SetCurrentHelpContext(c.context);
        // Counting the pages before the trigger proves exactly one page opened per case.
        const std::size_t before = f.reset.messages->helpPages().size();
        f.frame->UpdateCommands();
        ASSERT_TRUE(help->isEnabled());
        help->trigger();
        const std::vector<std::string> pages = f.reset.messages->helpPages();
        ASSERT_EQ(pages.size(), before + 1);
        EXPECT_EQ(pages.back(), c.page);
    }
    SetCurrentHelpContext(0);
}

TEST(FrameCommands, PrintSetupChangesTheOrientationPrintingUses)
{
    PrintDefaults defaults;
    apptest::FrameFixture f;
    std::optional<QPageLayout::Orientation> offered;
    // The hook stands in for the setup dialog: it records the orientation the printer was offered,
    // picks portrait, and returns true as if OK was pressed.
    GetPrintSettings().SetSetupDialog([&](QPrinter& printer, bool, QWidget*) {
        offered = printer.pageLayout().orientation();
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    });
    QAction* setup = f.frame->Action(cmd::kPrintSetup);
    f.frame->UpdateCommands();
    ASSERT_TRUE(setup->isEnabled());
    setup->trigger();
    ASSERT_TRUE(offered.has_value()) << "the setup was shown";
    // After the reset in `PrintDefaults`, the report's page setup starts out landscape.
    EXPECT_EQ(*offered, QPageLayout::Landscape) << "it opens with the report's orientation";
    EXPECT_EQ(GetPageSetups().GetOrientation(kPageSetupReport), 1);
    EXPECT_TRUE(GetPrintSettings().Settings().chosen);
    QPrinter printer;
    // A fresh printer prepared for reports takes the orientation chosen in the setup.
    CGViewWnd::PrepareReportPrinter(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(FrameCommands, PageSetupIsOnTheFileMenuAndSetsTheReportsMargins)
{
    PrintDefaults defaults;
    apptest::FrameFixture f;
    f.frame->show();
    QAction* pageSetup = f.frame->Action(reportcmd::kPageSetup);
    ASSERT_NE(pageSetup, nullptr);
    // The File menu is taken as the first entry of the menu bar.
    QMenu* file = f.frame->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(pageSetup));
    f.frame->UpdateCommands();
    ASSERT_TRUE(pageSetup->isEnabled());

    // `trigger()` runs the dialog modally and blocks. The timer fires inside that modal loop,
    // finds the dialog, types the top margin and accepts.
    QTimer typer;
    typer.setInterval(20);
    bool shown = false;
    QObject::connect(&typer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<COvPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->objectName() == QStringLiteral("ReportPageSetupDialog");
        auto* top = dialog->findChild<QLineEdit*>(ControlName(COvPageSetupDialog::kIdTop));
        if (top)
            top->setText(QStringLiteral("1.25"));
        dialog->accept();
    });
    typer.start();
    pageSetup->trigger();
    typer.stop();
    EXPECT_TRUE(shown);
    // The 1.25 typed into the dialog is stored in hundredths, as 125.
    EXPECT_EQ(GetPageSetups().GetPageSetup(kPageSetupReport)->top, 125);
}

TEST(FrameCommands, AFailedTableBuildShowsTheEnginesMessageAndSelectsTheTemplateTree)
{
    apptest::FrameFixture f;
    CTemplateTreeCtrl& tree = *f.frame->TemplateTree();
    QTreeWidgetItem* root = tree.RootItem();
    ASSERT_NE(root, nullptr);
    // The current item is cleared first, so that the root becoming current is visibly the failure
    // handler's doing.
    tree.setCurrentItem(nullptr);
    // The error id set on the engine is the one the failure message box must carry.
    f.engine.SetErrorMessageId(1431);
    ASSERT_TRUE(f.engine.StartJob(std::make_unique<FailingJob>(), kJobBuildingTables, f.frame.get(), WM_BUILD_PROGRESS));
    waitFor([&] { return f.engine.Job() == nullptr; });
    EXPECT_TRUE(f.engine.IsIdle());
    ASSERT_EQ(f.reset.messages->boxes().size(), 1u);
    EXPECT_EQ(f.reset.messages->boxes()[0].stringId, 1431u);
    EXPECT_EQ(tree.currentItem(), root);
}

TEST(FrameCommands, AFailedBuildWithoutAMessageShowsNone)
{
    apptest::FrameFixture f;
    // No error message id is set here, so none of the three job kinds may show a box when it
    // fails.
    for (int state : {kJobBuildingTables, kJobExport, kJobPreview}) {
        ASSERT_TRUE(f.engine.StartJob(std::make_unique<FailingJob>(), state, f.frame.get(), WM_BUILD_PROGRESS));
        waitFor([&] { return f.engine.Job() == nullptr; });
        EXPECT_TRUE(f.engine.IsIdle()) << state;
    }
    EXPECT_TRUE(f.reset.messages->boxes().empty());
}

// The shell's option, folder and search commands stand in their menus with
// their menu texts, and the status bar tells what each one sets.
TEST(FrameCommands, TheOptionFolderAndSearchCommandsCarryTheirTextsAndPrompts)
{
    apptest::FrameFixture f;
    struct Case {
        const char* menu;
        int id;
        const char* text;
        const char* prompt;
    };
    const Case cases[] = {
        {"&Edit", cmd::kSearchXmlNames, "&Search Xml Names", "Search the name and paths in the output tree"},
        {"&Input", cmd::kInputOptions, "&Options...", "Set options for processing report input"},
        {"&Input", cmd::kInputFolders, "&Folders...", "Set default folders for profiles, reports and DTDs/Schemas"},
        {"&Output", cmd::kOutputFolders, "&Folders...", "Set default folder for XML exporting"},
        {"&Output", cmd::kOutputOptions, "&Options...", "Set validation & stylesheet options for XML output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QMenu* menu = nullptr;
        // Menus are matched by their text, `&` mnemonic included.
        for (QAction* entry : f.frame->menuBar()->actions())
            if (entry->text() == QString::fromUtf8(c.menu))
                menu = entry->menu();
        ASSERT_NE(menu, nullptr) << c.menu;
        QAction* action = f.frame->Action(c.id);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
        EXPECT_EQ(action->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.prompt));
        // Pointed at in its menu, the prompt is what the status bar shows.
        f.frame->statusBar()->clearMessage();
        QStatusTipEvent tip(action->statusTip());
        // The tip event is sent straight to the window, as hovering the entry in its menu would
        // do.
        QApplication::sendEvent(f.frame.get(), &tip);
        EXPECT_EQ(f.frame->statusBar()->currentMessage(), QString::fromUtf8(c.prompt));
    }
}
