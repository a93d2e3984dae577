// Template editing as the main window sees it: the report view's New
// template opens the trap bar, the frame locks what needs a settled template,
// swaps to the trap bar's key table (no clipboard keys) and keeps the view's
// other commands going; Cancel puts everything back.

#include "ShownFrameFixture.h"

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
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/FormulaServices.h"
#include "engine/TableField.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/FieldEdit.h"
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
#include <QToolButton>

#include <functional>
#include <optional>
#include <thread>

using namespace tarnwick;

namespace {

class FrameTemplateEditingTest : public apptest::ShownFrameFixture {
protected:
    FrameTemplateEditingTest() : ShownFrameFixture({1000, 700}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownFrameFixture::SetUp());
        view = ReportViewOfTheWindow();
        ASSERT_NE(view, nullptr);
    }
    QAction* Action(int id) const { return f->frame->Action(id); }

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
    // Drags over columns from up to (not taking) to of a sample line in the open trap bar's sample editor.
    void DragField(int line, int from, int to)
    {
        CTrapBar* bar = report->GetTrapBar();
        ASSERT_NE(bar, nullptr);
        QWidget* samples = bar->SampleEditor();
        auto at = [&](int column) {
            return QPoint(column * bar->CharWidth(), line * bar->LineHeight() + bar->LineHeight() / 2);
        };
        QTest::mousePress(samples, Qt::LeftButton, {}, at(from));
        for (int column = from + 1; column <= to; ++column)
            QTest::mouseMove(samples, at(column));
        QTest::mouseRelease(samples, Qt::LeftButton, {}, at(to));
    }
    // The name of the application's report field of the template at (line, start).
    std::string FieldAt(int level, int line, int start)
    {
        CReportDB& fields = app.ReportDB();
        for (int i = 0; i < fields.GetDisplayFieldCount(); ++i) {
            const CDisplayField* d = fields.GetDisplayFieldAt(i);
            if (d && d->GetField() && d->GetField()->IsReal() && d->GetField()->GetLevel() == level &&
                d->GetLine() == line && d->GetOffset() == start)
                return d->GetField()->GetName();
        }
        return {};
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
                          {cmd::kToggleMode, "Ctrl+M", true}, {cmd::kHelp, "F1", true},
                          {cmd::kVerify, "Ctrl+F8", false}};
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

// A report field removed in the trap bar, by Reset Selected Field or by a
// sample that no longer reaches its line, leaves the address blocks that
// used it when OK is pressed: they stay usable with the fields they keep.
TEST_F(FrameTemplateEditingTest, AFieldTheTrapBarRemovesLeavesTheAddressBlocksThatUsedItUsable)
{
    f.reset(); // the program makes its own window
    struct BlocksKept {
        BlocksKept() { GetAddressBlockList() = CAddressBlockList(); }
        ~BlocksKept() { GetAddressBlockList() = CAddressBlockList(); }
    } blocks;
    struct Case {
        const char* name;
        int line, start; // the field removed
        std::function<void(RunningProgram&, CTrapBar&)> remove;
    };
    const Case cases[] = {
        {"Reset Selected Field", 0, 15,
         [](RunningProgram&, CTrapBar& bar) {
             const QPoint smith(16 * bar.CharWidth(), bar.LineHeight() / 2);
             QTest::mouseClick(bar.SampleEditor(), Qt::LeftButton, {}, smith);
             QToolButton* reset = bar.findChild<QToolButton*>(QStringLiteral("9120"));
             ASSERT_NE(reset, nullptr);
             ASSERT_TRUE(reset->isEnabled());
             QTest::mouseClick(reset, Qt::LeftButton);
         }},
        {"Replace Sample with the first line alone", 1, 8,
         [](RunningProgram& program, CTrapBar& bar) {
             program.report->SetSelection(1, 1, 1, 1, 0, 7);
             QToolButton* replace = bar.findChild<QToolButton*>(QStringLiteral("9112"));
             ASSERT_NE(replace, nullptr);
             QTest::mouseClick(replace, Qt::LeftButton);
             ASSERT_EQ(bar.Session().Working().GetNoOfLines(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietStartup services;
        RunningProgram program(services);
        ASSERT_TRUE(program.started);
        // Shown: the bar's sample editor is dragged over as on the screen.
        program.frame->resize(1000, 700);
        program.frame->show();
        QApplication::processEvents();
        ASSERT_TRUE(program.report->Doc().OpenReport(
            dir.write("r.txt", "INVOICE 4711   Smith\r\n        Boston\r\nINVOICE 4712   Jones\r\n        Denver\r\n")
                .string()));
        program.frame->UpdateAllViews();

        // A template of two lines with three fields, placed by the bar's OK.
        program.report->SetSelection(1, 1, 1, 2, 0, 7);
        program.frame->UpdateCommands();
        program.frame->Action(cmd::kNewTemplate)->trigger();
        CTrapBar* bar = program.report->GetTrapBar();
        ASSERT_NE(bar, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr, 3000);
        bar->TrapEditor()->setFocus();
        QTest::keyClicks(bar->TrapEditor(), QStringLiteral("INVOICE"));
        program.DragField(0, 8, 12);  // 4711
        program.DragField(0, 15, 20); // Smith
        program.DragField(1, 8, 14);  // Boston
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(program.report->GetTrapBar(), nullptr);
        ASSERT_TRUE(program.Built());
        const int level = program.frame->GetSelectedTemplate();
        ASSERT_GT(level, 0);
        const std::string removed = program.FieldAt(level, c.line, c.start);
        const std::string kept = program.FieldAt(level, c.line == 0 ? 1 : 0, c.line == 0 ? 8 : 15);
        ASSERT_FALSE(removed.empty());
        ASSERT_FALSE(kept.empty());

        // An address block over the two fields.
        CAddressBlock bill;
        bill.SetName("Bill");
        bill.SetInputFieldNames({removed, kept});
        bill.SetOutputFieldName(6, "BillCity");
        bill.SetFormatFlags(kDefaultPostalFormatFlags);
        bill.SetLevel(level);
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &bill, &program.app.ReportDB()));
        ASSERT_TRUE(program.Built());

        // The template again in the trap bar: the field goes, and OK.
        program.frame->UpdateCommands();
        ASSERT_TRUE(program.frame->Action(cmd::kEditTemplate)->isEnabled());
        program.frame->Action(cmd::kEditTemplate)->trigger();
        bar = program.report->GetTrapBar();
        ASSERT_NE(bar, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr, 3000);
        c.remove(program, *bar);
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_EQ(program.report->GetTrapBar(), nullptr);
        ASSERT_TRUE(program.Built());

        CReportDB& fields = program.app.ReportDB();
        EXPECT_EQ(fields.FindField(removed), nullptr);
        ASSERT_NE(fields.FindField(kept), nullptr);
        CAddressBlock* block = GetAddressBlockList().FindByName("Bill");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetInputFieldNames(), std::vector<std::string>{kept});
        EXPECT_EQ(block->Validate(&fields), kBlockUsable);
        EXPECT_NE(fields.FindField("BillCity"), nullptr);
    }
}
