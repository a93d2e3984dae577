// Loading reports from the main window over real reports: the Load Report
// dialog with its filters, remembered filter and folder; the recent reports,
// one that cannot be opened named as its path stands; and a report opened
// through Open Profile or the command line.

#include "ShownFrameFixture.h"

#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/LoadReportDialog.h"
#include "app/MainView.h"
#include "app/StartupServices.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TranslInDialog.h"
#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "dialogbase/DialogIds.h"
#include "inputui/ClipCopy.h"
#include "inputui/GViewWnd.h"
#include "support/ChooseFile.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace tarnwick;

namespace {

// The fixture saves the input folder setting before the window is made and writes it back
// afterwards, because these tests change that setting, either directly through SetFolderSetting or
// through a load that remembers the folder of the loaded report.
class FrameLoadReportTest : public apptest::ShownFrameFixture {
protected:
    void BeforeTheWindow() override { savedInputFolder = GetFolderSetting(kFolderInput); }
    void AfterTheWindow() override { SetFolderSetting(kFolderInput, savedInputFolder); }

    // Answers the next modal dialog of that name with what the handler does to it.
    template <typename Dialog>
    QTimer* AnswerModal(const QString& name, std::function<void(Dialog&)> handler)
    {
        // The timer is parented to the frame, so it goes with the window if it never finds its
        // dialog. It must start before the command that opens the dialog: that call blocks in the
        // modal dialog's own event loop, and only timer events reach the test from there.
        auto* timer = new QTimer(f->frame.get());
        timer->setInterval(10);
        // Every 10 ms the timer looks at the active modal widget. No dialog yet, or another one,
        // leaves it running, so only the first dialog of that type and object name is answered. It
        // stops before the handler runs, so a tick that comes during the handler cannot answer the
        // same dialog twice.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, name, handler] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != name)
                return;
            timer->stop();
            handler(*dialog);
        });
        timer->start();
        // The timer is returned so a caller that expects no dialog can delete it afterwards and
        // stop the polling.
        return timer;
    }
    void AnswerDialog(std::function<void(QFileDialog&)> handler)
    {
        // The Load Report dialog is a QFileDialog named "LoadReportDialog"; the handler chooses a
        // file and accepts, or rejects.
        AnswerModal<QFileDialog>(QStringLiteral("LoadReportDialog"), std::move(handler));
    }
    // Empty when the file list has no current file; otherwise its first file name, or empty if it
    // reports none.
    std::string CurrentReport()
    {
        if (!list.GetCurrentFile())
            return {};
        return list.GetFirstFileName().value_or(std::string());
    }

    std::string savedInputFolder;
};

// A build that runs until it is cancelled.
class RunningBuild final : public CThreadJob {
public:
    // The job is cancelled and joined when it is destroyed, because Run below ends only on a
    // cancel.
    ~RunningBuild() override { CancelAndJoin(); }
    // Polls the cancel flag every millisecond and returns 1 only once cancelled, so the engine
    // stays busy with this build for as long as the test wants.
    int Run() override
    {
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
};

// Start-up services that bring up nothing of their own: the test has loaded
// the page source and made the file list.
class LoadReportStartup final : public IStartupServices {
public:
    // Each start-up step does nothing or reports success. The test has already loaded the page
    // source and made the file list that the window then uses.
    void CreateInputFileList() override {}
    bool LoadPageSource() override { return true; }
    void LoadSettings() override {}
    void CreateWorkFolder() override {}
    void InstallFormatter() override {}
    void InstallFormulaServices() override {}
    // Installs the recording service on start-up and removes it on shutdown, so message boxes are
    // recorded and queued replies are given out instead of dialogs being shown.
    void InstallUiServices() override { SetMessageService(messages); }
    std::unique_ptr<IXmlEngineHost> CreateEngine(CReportDB&, CElementTree&) override
    {
        return std::make_unique<CEngineSlot>();
    }
    void DeleteInputFileList() override {}
    void EndExtraction(IXmlEngineHost*) override {}
    void UnloadPageSource() override {}
    void DeleteEngine(std::unique_ptr<IXmlEngineHost>) override {}
    void RemoveWorkFolder() override {}
    void UninstallUiServices() override { SetMessageService(nullptr); }
    // Shared with the message service so the test can queue replies before start-up and read the
    // recorded boxes afterwards.
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
};

} // namespace

TEST_F(FrameLoadReportTest, LoadReportFromOutputModeShowsTheReportInInputModeAndRemembersFilterAndFolder)
{
    // The report lies in a subfolder so that the folder remembered after the load can be told
    // apart from the folder setting made on the next line.
    const std::string report = dir.write("reports/sales.txt", "SALES 1\r\nSALES 2\r\n").string();
    SetFolderSetting(kFolderInput, dir.path().string() + "/");
    // Output mode on tab 1, no template selected and tables up to date. The load must undo each of
    // these: switch to input mode, select the root template and mark the tables out of date.
    f->frame->SwitchMode(1, 1);
    f->frame->TemplateTree()->setCurrentItem(nullptr);
    f->fields.SetTablesOutOfDate(false);
    f->frame->UpdateCommands();
    ASSERT_TRUE(f->frame->Action(cmd::kLoadReport)->isEnabled());

    QStringList filters;
    QString shownFirst;
    QString title;
    AnswerDialog([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        shownFirst = dialog.selectedNameFilter();
        title = dialog.windowTitle();
        // Picks the third filter, All Files, so that the second opening can show that the filter
        // used last is the one shown first.
        dialog.selectNameFilter(dialog.nameFilters().at(2));
        testsupport::ChooseFile(dialog, QString::fromStdString(report));
        static_cast<QDialog&>(dialog).accept(); // the file dialog's own checks run
    });
    // Blocks in the dialog's loop until the handler has chosen the file and accepted.
    f->frame->Action(cmd::kLoadReport)->trigger();

    EXPECT_EQ(title, "Load a report file");
    EXPECT_EQ(filters, QStringList({"Report Files (*.prn *.txt)", "HTML Files (*.htm *.html *.asp)",
                                    "All Files (*.*)"}));
    EXPECT_EQ(shownFirst, filters.value(0)) << "the first filter the first time";
    EXPECT_EQ(CurrentReport(), report);
    EXPECT_EQ(f->frame->Mode(), 0);
    EXPECT_EQ(f->frame->View()->CurrentTab(), 0);
    EXPECT_TRUE(f->frame->IsReportViewActive());
    EXPECT_EQ(f->recentReports.Entries().front(), report);
    // The remembered folder is the report's own folder with a trailing slash: for
    // dir/reports/sales.txt it becomes dir/reports/.
    EXPECT_EQ(GetFolderSetting(kFolderInput), (dir.path() / "reports").string() + "/");
    EXPECT_TRUE(f->fields.AreTablesOutOfDate());
    EXPECT_EQ(f->frame->TemplateTree()->currentItem(), f->frame->TemplateTree()->RootItem());

    // The next time the dialog shows the filter used last; Cancel loads nothing.
    AnswerDialog([&](QFileDialog& dialog) {
        shownFirst = dialog.selectedNameFilter();
        dialog.reject();
    });
    // Calling the handler directly opens the same dialog as the action does.
    f->frame->OnLoadReport();
    EXPECT_EQ(shownFirst, filters.value(2));
    EXPECT_EQ(CurrentReport(), report);
    // Cancel adds nothing: the recent list still has one entry, and the report from before stays
    // current.
    EXPECT_EQ(f->recentReports.Entries().size(), 1u);
}

TEST_F(FrameLoadReportTest, ARecentReportThatCannotBeLoadedLeavesTheList)
{
    const std::string good = dir.write("good.txt", "LINE 1\r\n").string();
    const std::string gone = (dir.path() / "gone.txt").string();
    // Each Add puts the new entry first, so good becomes entry 0 and gone becomes entry 1, which
    // the action at kRecentReportFirst + 1 opens.
    f->recentReports.Add(gone);
    f->recentReports.Add(good);
    f->frame->SwitchMode(1, 0);
    f->frame->UpdateCommands();
    ASSERT_TRUE(f->frame->Action(cmd::kRecentReportFirst + 1)->isEnabled());

    f->frame->Action(cmd::kRecentReportFirst + 1)->trigger();
    // A failed open shows a message, takes the entry off the recent list, and neither loads a
    // report nor changes the mode.
    EXPECT_FALSE(f->reset.messages->boxes().empty()) << "the file list says why";
    EXPECT_EQ(f->recentReports.Entries(), (std::vector<std::string>{good}));
    EXPECT_EQ(f->frame->Mode(), 1) << "nothing loaded, nothing switched";

    // Loading an entry that is already first leaves the list as it was, without a duplicate.
    f->frame->Action(cmd::kRecentReportFirst)->trigger();
    EXPECT_EQ(CurrentReport(), good);
    EXPECT_EQ(f->frame->Mode(), 0);
    EXPECT_EQ(f->recentReports.Entries(), (std::vector<std::string>{good}));
}

// A report that cannot be opened, in a folder of any name, is named in the
// message as its path stands.
TEST_F(FrameLoadReportTest, AReportThatCannotBeOpenedIsNamedAsItsPathStands)
{
    // Folder names with accents, spaces, ampersands, percent signs, hashes, question marks and
    // semicolons. The message must show each path character for character, with nothing escaped or
    // expanded.
    for (const char* folder : {"Données du café", "Größe Ω", "My Reports", "a&b 50%", "%41", "#1", "why?", "a;b"}) {
        std::filesystem::create_directories(dir.path() / folder);
        const std::string path = (dir.path() / folder / "gone.txt").string();
        // Boxes add up over the loop, so each pass checks only the boxes that come after this
        // count.
        const std::size_t before = f->reset.messages->boxes().size();
        // The list is empty at this point (checked at the end of each pass), so the new path is
        // entry 0.
        f->recentReports.Add(path);
        f->frame->UpdateCommands();
        f->frame->Action(cmd::kRecentReportFirst)->trigger();
        const auto boxes = f->reset.messages->boxes();
        ASSERT_GT(boxes.size(), before) << folder;
        for (std::size_t i = before; i < boxes.size(); ++i) {
            // Every new box uses string 1202, whose shown text is "Cannot open file <path>.".
            EXPECT_EQ(boxes[i].stringId, 1202u) << folder;
            EXPECT_EQ(ShownText(boxes[i]).toStdString(), "Cannot open file " + path + ".");
        }
        EXPECT_TRUE(f->recentReports.IsEmpty()) << folder;
    }
}

TEST_F(FrameLoadReportTest, LoadReportWaitsForTemplateEditing)
{
    f->frame->BeginTemplateEditing();
    // While a template is edited the command is disabled.
    EXPECT_FALSE(f->frame->Action(cmd::kLoadReport)->isEnabled());
    f->frame->OnLoadReport(); // no dialog comes while editing
    // Editing ends with false, and the command is enabled again.
    f->frame->EndTemplateEditing(false, 0, 0);
    EXPECT_TRUE(f->frame->Action(cmd::kLoadReport)->isEnabled());
}

TEST_F(FrameLoadReportTest, AReportNamedOnTheCommandLineJoinsTheRecentReports)
{
    f.reset(); // the program makes its own window
    const std::string report = dir.write("orders.txt", "ORDER 1\r\n").string();
    LoadReportStartup services;
    // Start-up asks a question about the file, and the queued IDYES answers it, so the file is
    // loaded as a report.
    services.messages->queueReply(IDYES); // "not a profile": load it as a report
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    CommandLine line;
    line.file = report;
    ASSERT_EQ(app.InitInstance(line, services, false), CKestraApp::StartResult::Run);
    // The test lets the event loop make five passes before checking, so work that start-up queued
    // can run.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_FALSE(services.messages->boxes().empty());
    EXPECT_EQ(services.messages->boxes().front().stringId, 1408u);
    EXPECT_EQ(CurrentReport(), report);
    ASSERT_FALSE(app.RecentReports()->IsEmpty());
    EXPECT_EQ(app.RecentReports()->Entries().front(), report);
    EXPECT_EQ(app.Frame()->Mode(), 0);
    EXPECT_EQ(app.ExitInstance(), 0);
    // Empties the level array, reached through a global function, so the next test does not start
    // with these levels.
    GetLevelArray().ClearAll();
}

TEST_F(FrameLoadReportTest, InputOptionsShowsItsDialogAndUpdatesTheViewsButNotWhileABuildRuns)
{
    // The report has a form feed between its lines, so the form-feed option toggled in the dialog
    // has something to act on.
    ASSERT_TRUE(f->frame->LoadReport(dir.write("r.txt", "LINE 1\r\n\fLINE 2\r\n").string()));
    QAction* options = f->frame->Action(cmd::kInputOptions);
    f->frame->UpdateCommands();
    ASSERT_TRUE(options->isEnabled());
    int updates = 0;
    // Counts viewsUpdated signals, to show that OK in the dialog refreshes the views.
    QObject::connect(f->frame.get(), &CMainFrame::viewsUpdated, f->frame.get(), [&updates] { ++updates; });

    bool shown = false;
    AnswerModal<QDialog>(QStringLiteral("TRANSLINDEFAULT"), [&](QDialog& dialog) {
        shown = qobject_cast<CTranslInDialog*>(&dialog) != nullptr;
        // Toggling the form-feed box gives OK a change to apply.
        dialog.findChild<QCheckBox*>(ControlName(CTranslInDialog::kIdFormFeeds))->toggle();
        dialog.accept();
    });
    options->trigger();
    EXPECT_TRUE(shown);
    EXPECT_GE(updates, 1) << "OK updates the views";

    // While a build reads the report, the command is disabled and does nothing.
    ASSERT_TRUE(f->engine.StartJob(std::make_unique<RunningBuild>(), kJobBuildingTables, nullptr, 0));
    f->frame->UpdateCommands();
    EXPECT_FALSE(options->isEnabled());
    shown = false;
    QTimer* watch = AnswerModal<QDialog>(QStringLiteral("TRANSLINDEFAULT"), [&](QDialog& dialog) {
        shown = true;
        dialog.reject();
    });
    // Calls the handler directly, past the disabled action; it must still refuse to open the
    // dialog.
    f->frame->OnInputOptions();
    // Gives a dialog that opens through the event loop the chance to appear and be seen by the
    // watch timer.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(shown);
    // Deleting the unanswered watch stops its polling, so it cannot answer a later dialog.
    delete watch;
    // The cancel comes first so that RunningBuild's loop ends; CompleteJob(false) then ends the
    // job and frees the engine.
    f->engine.Job()->Cancel();
    f->engine.CompleteJob(false);
    f->frame->UpdateCommands();
    EXPECT_TRUE(options->isEnabled());
}

TEST_F(FrameLoadReportTest, TheWindowsCopyCopiesTheReportSelectionAndExitLetsTheCopyGo)
{
    f.reset(); // the program makes its own window
    LoadReportStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
    CMainFrame& frame = *app.Frame();
    ASSERT_TRUE(frame.LoadReport(dir.write("copy.txt", "INVOICE 4711\r\nTOTAL 12\r\n").string()));
    auto* report = qobject_cast<CGViewWnd*>(frame.View()->ChildAt(CKestraView::kReport));
    ASSERT_NE(report, nullptr);
    // With these numbers the copied text is INVOICE, the first seven characters of the first line.
    report->SetSelection(1, 1, 1, 1, 0, 6);
    frame.UpdateCommands();
    QAction* copy = frame.Action(cmd::kCopy);
    ASSERT_TRUE(copy->isEnabled()) << "the report view is the current tab and a report is open";
    QApplication::clipboard()->clear();
    copy->trigger();
    // Clipboard text is turned back into Windows-1252 bytes to be compared with the report's own
    // bytes.
    EXPECT_EQ(cp1252::fromQString(QApplication::clipboard()->text()), "INVOICE");
    // A clip copy object stays alive after the copy, until the program exits.
    EXPECT_NE(CClipCopyObject::Current(), nullptr);

    // Another tab: the report view's Copy is not the window's.
    frame.SwitchMode(0, 1);
    EXPECT_FALSE(copy->isEnabled());

    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(CClipCopyObject::Current(), nullptr) << "the copy goes at exit";
    GetLevelArray().ClearAll();
}

// A line longer than the program's maximum line size is one report line, cut
// at the maximum, and loading the report warns about it once.
TEST_F(FrameLoadReportTest, AnOverlongLineIsOneCutLineAndIsWarnedAboutOnce)
{
    // The middle line has 3008 characters, more than the 1000-character maximum named in the
    // warning.
    const std::string report =
        dir.write("wide.txt", "SHORT 1\r\n" + std::string(3008, 'x') + "\r\nSHORT 2\r\n").string();
    f->recentReports.Add(report);
    f->frame->SwitchMode(1, 0);
    f->frame->UpdateCommands();

    QStringList warnings;
    // Closes each modal message box with OK and records its text, so the load is not stuck on a
    // warning and the test can count warnings.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warnings << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    f->frame->Action(cmd::kRecentReportFirst)->trigger();
    ASSERT_EQ(CurrentReport(), report);
    ExternalFile* file = list.GetCurrentFile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->GoToPage(1));
    ASSERT_EQ(file->GetLinesInPage(1), 3);
    // The buffer is larger than 1000 characters, so a line cut at 1000 shows the file's cut and
    // not the buffer's.
    char line[1100];
    std::vector<std::string> lines;
    for (int index = 0; index < 3; ++index) {
        int length = 0;
        ASSERT_NE(file->GetLine(line, int(sizeof line), index, &length), 0);
        lines.emplace_back(line, std::size_t(length));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"SHORT 1", std::string(1000, 'x'), "SHORT 2"}));
    // Runs the event loop for about 100 ms so that a second warning, queued after the load, would
    // also be caught before the check.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    closer.stop();
    // Joining with "|" means a repeated warning would show up as two texts, not one.
    EXPECT_EQ(warnings.join('|').toStdString(),
              "Input file has lines longer than the 1000 character maximum. They will be truncated.");
}

// The dialog opens where the user works: the folder of the report loaded
// last (however it was loaded), else the report folder setting, else home;
// never a folder that does not exist.
TEST_F(FrameLoadReportTest, TheDialogOpensInTheFolderOfTheReportLoadedLast)
{
    // Opens the dialog, reads the folder it shows, and cancels.
    auto openedIn = [&] {
        QString folder;
        AnswerDialog([&](QFileDialog& dialog) {
            folder = dialog.directory().absolutePath();
            dialog.reject();
        });
        f->frame->OnLoadReport();
        return folder.toStdString();
    };
    const std::string settingFolder = (dir.path() / "setting").string();
    // Writing keep.txt creates the setting folder, so the setting names a folder that exists.
    dir.write("setting/keep.txt", "x");
    const std::string report = dir.write("elsewhere/sales.txt", "SALES 1\r\n").string();

    // Nothing loaded and no setting: home, not the top of the file system.
    SetFolderSetting(kFolderInput, "");
    EXPECT_EQ(openedIn(), QDir::homePath().toStdString());
    SetFolderSetting(kFolderInput, (dir.path() / "missing").string() + "/");
    // A setting that names a missing folder falls back to home, like an empty one.
    EXPECT_EQ(openedIn(), QDir::homePath().toStdString());

    SetFolderSetting(kFolderInput, settingFolder + "/");
    EXPECT_EQ(openedIn(), settingFolder);

    // A report loaded from the recent list, not through the dialog.
    f->recentReports.Add(report);
    f->frame->UpdateCommands();
    f->frame->Action(cmd::kRecentReportFirst)->trigger();
    ASSERT_EQ(CurrentReport(), report);
    EXPECT_EQ(openedIn(), (dir.path() / "elsewhere").string());
}

TEST(LoadReportStartFolder, FallsBackInOrder)
{
    testsupport::TempDir dir;
    const std::string report = dir.write("r/a.txt", "x").string();
    const std::string profile = dir.write("p/a.pz", "x").string();
    const std::string setting = (dir.path() / "r").string() + "/";
    const std::string home = QDir::homePath().toStdString();
    const std::string missing = (dir.path() / "missing" / "a.txt").string();
    struct Case {
        std::string last, setting, profile, expected;
    };
    // Cases of last report, setting and profile. The folder of an existing last report wins. A
    // missing last report falls to the setting, then to the profile's folder (cases 2 and 3). All
    // empty, or every folder missing, gives home.
    const Case cases[] = {
        {report, "", profile, (dir.path() / "r").string()},
        {missing, "", profile, (dir.path() / "p").string()},
        {missing, setting, profile, (dir.path() / "r").string()},
        {"", "", "", home},
        {missing, (dir.path() / "missing").string(), missing, home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadReportStartFolder(c.last, c.setting, c.profile), c.expected) << c.last << "|" << c.setting;
}
