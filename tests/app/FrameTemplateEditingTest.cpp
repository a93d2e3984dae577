// Template editing as the main window sees it: the report view's New
// template opens the trap bar, the frame locks what needs a settled template,
// swaps to the trap bar's key table (no clipboard keys) and keeps the view's
// other commands going; Cancel puts everything back.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "app/TranslInDialog.h"
#include "app/XmlEngineHost.h"
#include "app/CommandIds.h"
#include "app/StartupServices.h"
#include "app/MainView.h"
#include "app/TreeBar.h"
#include "core/ExtFileList.h"
#include "core/PageSourceBinding.h"
#include "core/WorkFiles.h"
#include "dialogbase/DialogIds.h"
#include "engine/FormulaServices.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/GViewWnd.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/TrapBar.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <thread>

using namespace tarnwick;

namespace {

class FrameTemplateEditingTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::LoadPageSource(); }
    static void TearDownTestSuite() { testsupport::UnloadPageSource(); }

    void SetUp() override
    {
        work = std::make_unique<PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        SetExtFileList(&list);
        f = std::make_unique<apptest::FrameFixture>();
        f->frame->resize(1000, 700);
        f->frame->show();
        view = qobject_cast<CGViewWnd*>(f->frame->View()->ChildAt(CKestraView::kReport));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        f.reset();
        list.CloseAll();
        SetExtFileList(nullptr);
        work.reset();
    }
    QAction* Action(int id) const { return f->frame->Action(id); }

    testsupport::TempDir dir;
    std::unique_ptr<PrivateWorkFolder> work;
    CExtFileList list;
    std::unique_ptr<apptest::FrameFixture> f;
    CGViewWnd* view = nullptr;
};

// Start-up services that bring up nothing of their own: the test has loaded
// the page source and made the file list.
class QuietStartup final : public IStartupServices {
public:
    void CreateInputFileList() override {}
    bool LoadPageSource() override { return true; }
    void LoadSettings() override {}
    void CreateWorkFolder() override {}
    void InstallFormatter() override {}
    void InstallFormulaServices() override
    {
        if (realEngine)
            tarnwick::InstallFormulaServices();
    }
    void InstallUiServices() override { SetMessageService(messages); }
    std::unique_ptr<IXmlEngineHost> CreateEngine(CReportDB& fields, CElementTree& elements) override
    {
        if (realEngine)
            return std::make_unique<CXmlEngineHost>(fields, &elements);
        return std::make_unique<CEngineSlot>();
    }
    void DeleteInputFileList() override {}
    void EndExtraction(IXmlEngineHost*) override {}
    void UnloadPageSource() override {}
    void DeleteEngine(std::unique_ptr<IXmlEngineHost>) override {}
    void RemoveWorkFolder() override {}
    void UninstallUiServices() override { SetMessageService(nullptr); }
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    bool realEngine = false; // the program's build engine on its worker, with its formulas
};

// The program with its build engine, a report open and its view shown.
struct RunningProgram {
    explicit RunningProgram(QuietStartup& services)
    {
        services.realEngine = true;
        started = app.InitInstance({}, services, false) == CKestraApp::StartResult::Run;
        if (!started)
            return;
        frame = app.Frame();
        report = qobject_cast<CGViewWnd*>(frame->View()->ChildAt(CKestraView::kReport));
    }
    ~RunningProgram()
    {
        if (started)
            app.ExitInstance();
        GetLevelArray().ClearAll();
    }
    // A new template over the selected line, its trap typed, placed by the trap bar's OK.
    void NewTemplate(int line, const char* trap)
    {
        report->SetSelection(1, line, 1, line, 0, 7);
        frame->UpdateCommands();
        frame->Action(cmd::kNewTemplate)->trigger();
        CTrapBar* bar = report->GetTrapBar();
        ASSERT_NE(bar, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr, 3000);
        bar->TrapEditor()->setFocus();
        QTest::keyClicks(bar->TrapEditor(), QString::fromLatin1(trap));
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }
    // The builds the change called for have run and the tables are current.
    bool Built()
    {
        IXmlEngineHost* engine = app.Engine();
        return QTest::qWaitFor(
            [&] { return engine->IsIdle() && !engine->Job() && !app.ReportDB().AreTablesOutOfDate(); }, 30000);
    }

    CKestraApp app{std::make_unique<apptest::TextProfileStore>()};
    bool started = false;
    CMainFrame* frame = nullptr;
    CGViewWnd* report = nullptr;
};

} // namespace

// The trap bar's OK places a new template: the tree's current item moves and
// the views update, with the template's relationships and display columns
// still being written. No build starts until the change is complete; then
// one builds the tables as they now are.
TEST_F(FrameTemplateEditingTest, NoBuildStartsWhileTheTrapBarsOkPlacesATemplate)
{
    f.reset(); // the program makes its own window
    QuietStartup services;
    RunningProgram program(services);
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.report->Doc().OpenReport(
        dir.write("r.txt", "INVOICE 4711\r\n  ITEM 1\r\nINVOICE 4712\r\n  ITEM 2\r\n").string()));
    program.frame->UpdateAllViews();
    IXmlEngineHost* engine = program.app.Engine();

    const std::pair<int, const char*> templates[] = {{1, "INVOICE"}, {2, "  ITEM"}};
    for (const auto& [line, trap] : templates) {
        SCOPED_TRACE(trap);
        program.NewTemplate(line, trap);
        EXPECT_EQ(engine->Job(), nullptr) << "a build started in the middle of the change";
        EXPECT_EQ(engine->JobState(), kJobIdle);
        EXPECT_FALSE(program.frame->IsEditingTemplate());
        ASSERT_TRUE(program.Built());
    }
    EXPECT_TRUE(GetLevelArray()[1].IsUsed());
    EXPECT_TRUE(GetLevelArray()[2].IsUsed());
}

// Input Options' OK re-pages the report before it stores the number and date
// settings: no build starts while it applies them, and one runs afterwards.
TEST_F(FrameTemplateEditingTest, NoBuildStartsWhileInputOptionsAppliesItsSettings)
{
    f.reset();
    // The settings the dialog changes are the process's: they are put back.
    struct KeptSettings {
        NumberDateSettings numbers = GetNumberDateSettings();
        CInputSettings input = GetInputSettings();
        ~KeptSettings()
        {
            SetNumberDateSettings(numbers);
            GetInputSettings() = input;
        }
    } kept;
    QuietStartup services;
    RunningProgram program(services);
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.report->Doc().OpenReport(dir.write("r.txt", "INVOICE 4711\r\nINVOICE 4712\r\n").string()));
    program.frame->UpdateAllViews();
    program.NewTemplate(1, "INVOICE");
    ASSERT_TRUE(program.Built());
    IXmlEngineHost* engine = program.app.Engine();

    std::optional<bool> jobWhileApplying;
    QTimer::singleShot(0, program.frame, [&] {
        auto* dialog = qobject_cast<CTranslInDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>(ControlName(CTranslInDialog::kIdFormFeeds))->click();
        dialog->findChild<QRadioButton*>(ControlName(CTranslInDialog::kIdComma))->click();
        // The last thing its OK does: everything it changes is in place.
        QObject::connect(dialog, &QDialog::accepted, dialog,
                         [&] { jobWhileApplying = engine->Job() != nullptr || !engine->IsIdle(); });
        dialog->findChild<QPushButton*>(ControlName(kIdOk))->click();
    });
    program.frame->UpdateCommands();
    ASSERT_TRUE(program.frame->Action(cmd::kInputOptions)->isEnabled());
    program.frame->Action(cmd::kInputOptions)->trigger();
    ASSERT_TRUE(jobWhileApplying.has_value());
    EXPECT_FALSE(*jobWhileApplying) << "a build started before the settings were all applied";
    EXPECT_EQ(GetNumberDateSettings().decimal, ',');
    ASSERT_TRUE(program.Built());
}

TEST_F(FrameTemplateEditingTest, TheProgramsFieldTableInUseIsTheEditsWhileTheBarIsOpen)
{
    f.reset(); // the program makes its own window
    QuietStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
    EXPECT_EQ(GetFieldTableInUse(), &app.ReportDB());
    auto* report = qobject_cast<CGViewWnd*>(app.Frame()->View()->ChildAt(CKestraView::kReport));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->Doc().OpenReport(dir.write("r.txt", "INVOICE 4711\r\nother\r\n").string()));
    app.Frame()->UpdateAllViews();
    report->SetSelection(1, 1, 1, 1, 0, 6);
    app.Frame()->UpdateCommands();
    app.Frame()->Action(cmd::kNewTemplate)->trigger();
    CTrapBar* bar = report->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr, 3000);
    EXPECT_EQ(GetFieldTableInUse(), bar->Session().GetReportDB());
    CReportDB* seenByWorker = nullptr;
    std::thread([&seenByWorker] { seenByWorker = GetFieldTableInUse(); }).join();
    EXPECT_EQ(seenByWorker, &app.ReportDB()) << "a build's worker keeps to the application's table";

    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(GetFieldTableInUse(), &app.ReportDB());
    EXPECT_EQ(app.ExitInstance(), 0);
    GetLevelArray().ClearAll();
}

TEST_F(FrameTemplateEditingTest, KeyTablesKeepOnlyTheTrapBarKeys)
{
    struct Case {
        int id;
        const char* main;
        bool keptWhileEditing;
    };
    const Case cases[] = {{cmd::kCopy, "Ctrl+C", false},      {cmd::kCut, "Ctrl+X", false},
                          {cmd::kPaste, "Ctrl+V", false},     {cmd::kFind, "Ctrl+F", true},
                          {cmd::kFindNext, "F3", true},       {cmd::kPrint, "Ctrl+P", true},
                          {cmd::kOpenProfile, "Ctrl+O", true}, {cmd::kSaveProfile, "Ctrl+S", true},
                          {cmd::kToggleMode, "Ctrl+M", true}, {cmd::kHelp, "F1", true}};
    ASSERT_TRUE(f->frame->LoadAccelTable("TrapBar"));
    EXPECT_EQ(f->frame->AccelTable(), "TrapBar");
    for (const Case& c : cases)
        EXPECT_EQ(Action(c.id)->shortcut(), c.keptWhileEditing ? QKeySequence(c.main) : QKeySequence()) << c.id;
    EXPECT_FALSE(f->frame->LoadAccelTable("Other"));
    EXPECT_EQ(f->frame->AccelTable(), "TrapBar");
    ASSERT_TRUE(f->frame->LoadAccelTable("128"));
    for (const Case& c : cases)
        EXPECT_EQ(Action(c.id)->shortcut(), QKeySequence(c.main)) << c.id;
}

TEST_F(FrameTemplateEditingTest, NewTemplateLocksTheFrameAndCancelReleasesIt)
{
    const std::string report = dir.write("r.txt", "INVOICE 4711\r\n  TOTAL 12.50\r\nother\r\n").string();
    ASSERT_TRUE(view->Doc().OpenReport(report));
    f->frame->UpdateAllViews();
    view->SetSelection(1, 1, 1, 2, 0, 6);
    f->frame->UpdateCommands();
    ASSERT_TRUE(Action(cmd::kNewTemplate)->isEnabled());
    Action(cmd::kNewTemplate)->trigger();

    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(f->frame->IsEditingTemplate());
    EXPECT_FALSE(f->frame->TreeBar()->isVisible());
    EXPECT_EQ(f->frame->AccelTable(), "TrapBar");
    EXPECT_TRUE(Action(cmd::kCopy)->shortcut().isEmpty());
    // The view's own rules: another template cannot open, printing still works.
    EXPECT_FALSE(Action(cmd::kNewTemplate)->isEnabled());
    EXPECT_FALSE(Action(cmd::kEditTemplate)->isEnabled());
    EXPECT_TRUE(Action(cmd::kPrint)->isEnabled());
    EXPECT_FALSE(Action(cmd::kOpenProfile)->isEnabled());
    Action(cmd::kToggleMode)->trigger();
    EXPECT_EQ(f->frame->Mode(), 0) << "no mode switch while editing";

    // Clipboard keys reach the trap editor.
    QApplication::clipboard()->setText("ORDER");
    bar->TrapEditor()->setFocus();
    QTest::keyClick(bar->TrapEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bar->Session().TrapText().substr(0, 6), "ORDER ");

    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(view->GetTrapBar(), nullptr);
    EXPECT_FALSE(f->frame->IsEditingTemplate());
    EXPECT_TRUE(f->frame->TreeBar()->isVisible());
    EXPECT_EQ(f->frame->AccelTable(), "128");
    EXPECT_EQ(Action(cmd::kCopy)->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_FALSE(GetLevelArray()[1].IsUsed()) << "a new template cancelled leaves its slot empty";
    EXPECT_TRUE(Action(cmd::kNewTemplate)->isEnabled());
}
