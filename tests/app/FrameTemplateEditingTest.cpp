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
#include "support/ChooseFile.h"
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
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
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
    // Profiles go through the store given; null: the program's own.
    explicit RunningProgram(QuietStartup& services,
                            std::unique_ptr<IProfileStore> store = std::make_unique<apptest::TextProfileStore>())
        : app(std::move(store))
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

    CKestraApp app;
    bool started = false;
    CMainFrame* frame = nullptr;
    CGViewWnd* report = nullptr;
};

// Answers the next modal dialog of that name with what the handler does to it.
void AnswerModal(QObject* owner, const QString& name, std::function<void(QWidget&)> handler)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, handler] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        handler(*dialog);
    });
    timer->start();
}

std::string FileText(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The program with its own profile store, a report of invoices and one
// template on it, placed by the trap bar's OK and saved by Save As to `path`.
struct SavedProgram : RunningProgram {
    SavedProgram(QuietStartup& services, const testsupport::TempDir& dir, std::filesystem::path path)
        : RunningProgram(services, nullptr), path(std::move(path))
    {
        if (!started)
            return;
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
        if (!report->Doc().OpenReport(dir.write("r.txt", "INVOICE 4711\r\n  ITEM 1\r\nINVOICE 4712\r\n").string()))
            return;
        frame->UpdateAllViews();
        NewTemplate(1, "INVOICE");
        level = frame->GetSelectedTemplate();
        if (!Built() || level <= 0)
            return;
        AnswerModal(frame, QStringLiteral("SaveProfileDialog"), [this](QWidget& dialog) {
            testsupport::ChooseFile(static_cast<QFileDialog&>(dialog), QString::fromStdString(this->path.string()));
            static_cast<QDialog&>(dialog).accept();
        });
        frame->Action(cmd::kSaveProfileAs)->trigger();
        committed = FileText(this->path);
        ready = !committed.empty() && !app.Document()->IsModified();
    }
    // Input > Edit on the template, its trap overtyped from column 0 with
    // "QQ"; true once a re-evaluation has put the trap in the live slot.
    bool EditTrap()
    {
        frame->UpdateCommands();
        frame->Action(cmd::kEditTemplate)->trigger();
        bar = report->GetTrapBar();
        if (!bar || !QTest::qWaitFor([&] { return bar->Session().GetReportDB() != nullptr; }, 10000))
            return false;
        bar->TrapEditor()->setFocus();
        QTest::keyClick(bar->TrapEditor(), Qt::Key_Home);
        QTest::keyClicks(bar->TrapEditor(), QStringLiteral("QQ"));
        return QTest::qWaitFor([&] { return LiveTrap().rfind("QQVOICE", 0) == 0; }, 10000);
    }
    std::string LiveTrap() const { return GetLevelArray()[level].GetMask(); }

    std::filesystem::path path;
    int level = -1;
    std::string committed; // the file as Save As wrote it
    bool ready = false;
    CTrapBar* bar = nullptr;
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

// The trap bar edits a working copy: while it is open, File > Save and Save
// As write the template as it was committed (the same bytes as before the
// edit), and the edit goes on with its trap in the report. Cancel then leaves
// nothing unsaved; OK makes the trap the profile's, and Save writes it.
TEST_F(FrameTemplateEditingTest, SaveDuringATrapBarEditWritesTheCommittedTemplate)
{
    f.reset(); // the program makes its own window
    QuietStartup services;
    SavedProgram program(services, dir, dir.path() / "orders.pz");
    ASSERT_TRUE(program.ready);
    ASSERT_NE(program.committed.find("INVOICE"), std::string::npos);
    CKestraDoc* doc = program.app.Document();
    std::filesystem::path copy; // where Save As wrote last: the document's file since
    const CLevelArray& levels = GetLevelArray();

    // The trap overtyped; then also moved to the page header slot by the bar's switch.
    for (const bool pageHeader : {false, true}) {
        SCOPED_TRACE(pageHeader ? "moved to the page header slot" : "trap overtyped");
        copy = dir.path() / (pageHeader ? "copy 2.pz" : "copy 1.pz");
        ASSERT_TRUE(program.EditTrap());
        const int live = pageHeader ? 0 : program.level;
        if (pageHeader) {
            program.bar->findChild<QCheckBox*>(QStringLiteral("9639"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(levels[0].IsUsed() && !levels[program.level].IsUsed(), 10000);
        }

        program.frame->Action(cmd::kSaveProfile)->trigger();
        EXPECT_EQ(FileText(program.path), program.committed) << "Save wrote the uncommitted template";
        AnswerModal(program.frame, QStringLiteral("SaveProfileDialog"), [&](QWidget& dialog) {
            testsupport::ChooseFile(static_cast<QFileDialog&>(dialog), QString::fromStdString(copy.string()));
            static_cast<QDialog&>(dialog).accept();
        });
        program.frame->Action(cmd::kSaveProfileAs)->trigger();
        EXPECT_EQ(FileText(copy), program.committed) << "Save As wrote the uncommitted template";
        // The edit goes on, the report showing what it traps.
        EXPECT_EQ(program.report->GetTrapBar(), program.bar);
        EXPECT_TRUE(program.frame->IsEditingTemplate());
        EXPECT_EQ(levels[live].GetMask().rfind("QQVOICE", 0), 0u);
        EXPECT_EQ(levels[0].IsUsed(), pageHeader);

        QTest::mouseClick(program.bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        EXPECT_EQ(program.LiveTrap().rfind("INVOICE", 0), 0u);
        EXPECT_FALSE(levels[0].IsUsed());
        EXPECT_FALSE(doc->IsModified()) << "the file holds what the window shows";
        EXPECT_FALSE(program.frame->isWindowModified());
    }

    // OK makes the trap the profile's; Save writes it.
    ASSERT_TRUE(program.EditTrap());
    QTest::mouseClick(program.bar->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(program.report->GetTrapBar(), nullptr);
    EXPECT_TRUE(doc->IsModified());
    program.frame->Action(cmd::kSaveProfile)->trigger();
    EXPECT_NE(FileText(copy).find("QQVOICE"), std::string::npos);
    EXPECT_FALSE(doc->IsModified());
}

// File > Exit while the trap bar edits asks the save question as for any
// unsaved change. Cancel keeps the window and the edit (the commands that
// would replace the profile stay refused meanwhile); No leaves the file as
// it was; Yes saves what is committed, not the trap being typed.
TEST_F(FrameTemplateEditingTest, ExitDuringATrapBarEditAsksAndCancelKeepsTheEdit)
{
    f.reset(); // the program makes its own window
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        bool closes;
    };
    const Case cases[] = {
        {"Cancel", QMessageBox::Cancel, false},
        {"No", QMessageBox::No, true},
        {"Yes", QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietStartup services;
        SavedProgram program(services, dir, dir.path() / (std::string(c.what) + ".pz"));
        ASSERT_TRUE(program.ready);
        ASSERT_TRUE(program.EditTrap());
        if (c.answer == QMessageBox::Yes)
            std::filesystem::remove(program.path); // what Yes writes shows

        bool asked = false;
        AnswerModal(program.frame, QStringLiteral("SaveChanges"), [&](QWidget& box) {
            asked = true;
            static_cast<QMessageBox&>(box).button(c.answer)->click();
        });
        program.frame->Action(cmd::kExit)->trigger();
        EXPECT_TRUE(asked) << "Exit left without a question";
        EXPECT_EQ(program.frame->isVisible(), !c.closes);
        EXPECT_EQ(FileText(program.path), program.committed);
        if (c.closes)
            continue;

        EXPECT_EQ(program.report->GetTrapBar(), program.bar);
        EXPECT_TRUE(program.frame->IsEditingTemplate());
        EXPECT_EQ(program.LiveTrap().rfind("QQVOICE", 0), 0u);
        EXPECT_EQ(program.bar->Session().TrapText().substr(0, 7), "QQVOICE");
        program.frame->UpdateCommands();
        for (int id : {cmd::kOpenProfile, cmd::kCloseAll, cmd::kRecentProfileFirst})
            EXPECT_FALSE(program.frame->Action(id)->isEnabled()) << id;
        program.frame->Action(cmd::kCloseAll)->trigger();
        EXPECT_EQ(program.report->GetTrapBar(), program.bar);
        EXPECT_EQ(program.LiveTrap().rfind("QQVOICE", 0), 0u);
        QTest::mouseClick(program.bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    }
}
