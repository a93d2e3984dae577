// The build engine: its jobs on the worker thread over real reports, refusals
// while busy, cancel at any point, and the knit and XML steps.

#include "ExtractionFixture.h"
#include "ProgressRecorder.h"

#include "buildengine/ElementTemplateSource.h"
#include "buildengine/XmlContext.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

class XmlEngineTest : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        engine->SetMainFrame(&frame);
    }

    // Invoices (template 1) and their items (template 2, following their invoice, one to many).
    void InvoiceReport(int invoices = 6)
    {
        std::vector<std::vector<std::string>> pages(1);
        for (int i = 0; i < invoices; ++i) {
            if (pages.back().size() > 40)
                pages.emplace_back();
            pages.back().push_back("INVOICE " + std::to_string(1000 + i));
            for (int k = 0; k <= i % 3; ++k)
                pages.back().push_back("  ITEM " + std::to_string(k + 1));
        }
        UseReport(pages);
        Define(1, "INVOICE", 1);
        PlLevel& item = Define(2, "  ITEM", 1);
        item.SetParent(1);
        item.SetDirection(1);
        item.SetRelationship(1);
        GetLevelArray().ResetRelationCache();
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("ItemNo", kFieldNumeric, 2, 0, 7, 1);
    }

    // Runs the engine's current job to its end as the main frame does.
    int FinishJob()
    {
        EXPECT_NE(engine->GetCurrentJob(), nullptr);
        if (!engine->GetCurrentJob())
            return -1;
        EXPECT_TRUE(engine->GetCurrentJob()->Wait());
        QCoreApplication::processEvents();
        const bool failed = !frame.records.empty() && frame.records.back().code == BUILD_FAILED;
        engine->CompleteJob(!failed);
        return failed ? BUILD_FAILED : BUILD_DONE;
    }

    // Holds the job's worker at its first look at the cancel flag until
    // Release: what the window does meanwhile happens while the job runs.
    void HoldWorker()
    {
        const std::thread::id window = std::this_thread::get_id();
        engine->SetCancelProbe([this, window] {
            if (std::this_thread::get_id() == window)
                return false;
            std::unique_lock lock(m_holdLock);
            m_held = true;
            m_holdChanged.notify_all();
            m_holdChanged.wait(lock, [this] { return m_released; });
            return false;
        });
    }
    void WaitUntilHeld()
    {
        std::unique_lock lock(m_holdLock);
        m_holdChanged.wait(lock, [this] { return m_held; });
    }
    void ResetHold()
    {
        std::lock_guard lock(m_holdLock);
        m_held = m_released = false;
    }
    void Release()
    {
        std::lock_guard lock(m_holdLock);
        m_released = true;
        m_holdChanged.notify_all();
    }

    // An XML job that writes nothing of its own (the preview's or the export's).
    void FakeXmlOutput()
    {
        engine->SetXmlWriter([](CXMLContext*, int&) { return true; });
        engine->SetXmlJobPreparer([](CBuildXMLTask& job, const CXMLContext*) {
            job.SetSettings(std::make_shared<CXMLContext>());
            return true;
        });
    }

    ProgressRecorder frame;

private:
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    bool m_released = false;
};

TEST_F(XmlEngineTest, TablesJobRunsOnTheWorkerAndReportsProgress)
{
    InvoiceReport();
    ASSERT_TRUE(engine->StartBuildTables(-1));
    EXPECT_EQ(engine->GetState(), kEngineBuildingTables);
    EXPECT_FALSE(engine->StartBuildTables(-1)); // one job at a time
    EXPECT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_EQ(engine->GetState(), kEngineIdle);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_TRUE(engine->IsKnitNeeded());

    const auto codes = frame.Codes();
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(frame.records.front().code, BUILD_STATUS_TEXT);
    EXPECT_EQ(frame.records.front().text, "Building Tables");
    EXPECT_EQ(frame.records[1], (ProgressRecord{BUILD_PROGRESS_TEXT, 0, "Extracting report data..."}));
    EXPECT_EQ(frame.records[2].code, BUILD_PROGRESS_RANGE);
    EXPECT_EQ(codes.back(), BUILD_DONE);
    // Range: the report's pages; the position ends there.
    EXPECT_EQ(frame.records[2].argument, 1);
    long long lastPosition = -1;
    for (const auto& record : frame.records)
        if (record.code == BUILD_PROGRESS_POS && record.text.empty())
            lastPosition = record.argument;
    EXPECT_EQ(lastPosition, 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM L1"), (std::vector<std::string>{"6"}));
    EXPECT_EQ(Sql("SELECT count(*) FROM L2"), (std::vector<std::string>{"12"}));
}

TEST_F(XmlEngineTest, OneTemplatesTableLeavesTheOthersOutOfDate)
{
    InvoiceReport();
    ASSERT_TRUE(engine->StartBuildTables(2));
    EXPECT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_TRUE(table.AreTablesOutOfDate());
}

// A change the window makes while a job runs is not taken as built by it:
// the job's end clears only what was out of date when it started.
TEST_F(XmlEngineTest, AChangeMadeWhileAJobRunsStaysOutOfDate)
{
    struct Case {
        const char* name;
        int job; // a tables job for all templates, the preview or an export
        bool change;
        bool tablesOutOfDate;
        bool knitNeeded;
        bool previewOutOfDate;
    };
    const Case cases[] = {
        {"tables, nothing meanwhile", kEngineBuildingTables, false, false, true, true},
        {"tables, a field changed meanwhile", kEngineBuildingTables, true, true, true, true},
        {"preview, nothing meanwhile", kEnginePreviewingXml, false, false, false, false},
        {"preview, options and fields changed meanwhile", kEnginePreviewingXml, true, true, true, true},
        {"export, fields changed meanwhile", kEngineExportingXml, true, true, true, true},
    };
    InvoiceReport();
    FakeXmlOutput();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.SetTablesOutOfDate(true);
        engine->SetKnitNeeded(true);
        engine->SetPreviewOutOfDate(true);
        HoldWorker();
        if (c.job == kEngineBuildingTables)
            ASSERT_TRUE(engine->StartBuildTables(-1));
        else
            ASSERT_TRUE(engine->StartBuildXML(nullptr, c.job == kEnginePreviewingXml));
        WaitUntilHeld();
        if (c.change) {
            table.SetTablesOutOfDate(true); // as a field sheet's OK does
            engine->SetKnitNeeded(true);    // as a template's change does
            engine->SetPreviewOutOfDate(true); // as an output option does
        }
        Release();
        EXPECT_EQ(FinishJob(), BUILD_DONE) << Log();
        EXPECT_EQ(table.AreTablesOutOfDate(), c.tablesOutOfDate);
        EXPECT_EQ(engine->IsKnitNeeded(), c.knitNeeded);
        EXPECT_EQ(engine->IsPreviewOutOfDate(), c.previewOutOfDate);
        engine->SetCancelProbe(nullptr);
        ResetHold();
    }
}

// A report field's change touches its own template's table: rebuilding that
// one brings the tables up to date, unless others were out of date too.
TEST_F(XmlEngineTest, OneTemplatesJobAfterAChangeToItsFieldBringsTheTablesUpToDate)
{
    InvoiceReport();
    ASSERT_TRUE(engine->StartBuildTables(-1));
    ASSERT_EQ(FinishJob(), BUILD_DONE);
    ASSERT_FALSE(table.AreTablesOutOfDate());

    CTableField* item = table.FindField("ItemNo");
    ASSERT_NE(item, nullptr);
    table.RemoveField("ItemNo");
    ASSERT_TRUE(table.AreTablesOutOfDate());
    ASSERT_TRUE(engine->StartBuildTables(1));
    ASSERT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_TRUE(table.AreTablesOutOfDate()) << "template 1's table leaves template 2's change";
    ASSERT_TRUE(engine->StartBuildTables(2));
    ASSERT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_TRUE(engine->IsKnitNeeded());

    // Out of date as a whole before (a new report): one template's table is not enough.
    table.SetTablesOutOfDate(true);
    AddField("ItemNo", kFieldNumeric, 2, 0, 7, 1);
    ASSERT_TRUE(engine->StartBuildTables(2));
    ASSERT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_TRUE(table.AreTablesOutOfDate());
}

TEST_F(XmlEngineTest, NoJobStartsWhileAChangeIsUnderWay)
{
    InvoiceReport();
    FakeXmlOutput();
    engine->BeginChange();
    engine->BeginChange();
    EXPECT_FALSE(engine->StartBuildTables(-1));
    engine->EndChange();
    EXPECT_FALSE(engine->StartBuildXML(nullptr, true)) << "changes nest";
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_TRUE(engine->IsIdle());
    engine->EndChange();
    engine->EndChange(); // one end too many changes nothing
    ASSERT_TRUE(engine->StartBuildTables(-1));
    EXPECT_EQ(FinishJob(), BUILD_DONE);
}

TEST_F(XmlEngineTest, StartsAreRefusedWhileTheEngineIsBusy)
{
    InvoiceReport();
    engine->SetXmlJobPreparer([](CBuildXMLTask&, const CXMLContext*) { return true; });
    {
        CEngineIsBusy busy(*engine); // the user interface evaluating a filter
        EXPECT_EQ(engine->GetBusyCount(), 1);
        EXPECT_FALSE(engine->StartBuildXML(nullptr, false));
        EXPECT_FALSE(engine->StartBuildTables(-1));
        EXPECT_EQ(engine->GetState(), kEngineIdle);
    }
    EXPECT_EQ(engine->GetBusyCount(), 0);
    EXPECT_TRUE(engine->IsIdle());
}

TEST_F(XmlEngineTest, XmlJobWithoutItsCopiesIsNotStarted)
{
    InvoiceReport();
    EXPECT_FALSE(engine->StartBuildXML(nullptr, false));
    engine->SetXmlJobPreparer([](CBuildXMLTask&, const CXMLContext*) { return false; });
    EXPECT_FALSE(engine->StartBuildXML(nullptr, true));
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_EQ(engine->GetState(), kEngineIdle);
}

// Extraction and knitting run for real; with no XML writer yet the job fails
// and says so, never reporting success.
TEST_F(XmlEngineTest, XmlJobExtractsAndKnitsThenFailsWithoutAWriter)
{
    InvoiceReport();
    engine->SetXmlJobPreparer([](CBuildXMLTask&, const CXMLContext*) { return true; });
    ASSERT_TRUE(engine->StartBuildXML(nullptr, true));
    EXPECT_EQ(engine->GetState(), kEnginePreviewingXml);
    EXPECT_EQ(FinishJob(), BUILD_FAILED);
    EXPECT_EQ(engine->GetErrorMessageId(), kMsgNoOutputTree);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_FALSE(engine->IsKnitNeeded());
    EXPECT_TRUE(engine->IsPreviewOutOfDate());
    // Each item points at the invoice above it.
    EXPECT_EQ(Sql("SELECT L2._line, L1.InvNo FROM L2 JOIN L1 ON L1._line = L2._L1line ORDER BY L2._line LIMIT 3"),
              (std::vector<std::string>{"1|1000.0", "3|1001.0", "4|1001.0"}));
    EXPECT_EQ(Sql("SELECT count(*) FROM L2 WHERE _L1line IS NULL"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name IN ('L1','L2')"),
              (std::vector<std::string>{"2"}));
}

TEST_F(XmlEngineTest, UpToDateTablesAreOnlyWritten)
{
    InvoiceReport();
    ASSERT_TRUE(Build());
    table.SetTablesOutOfDate(false);
    engine->SetKnitNeeded(false);
    int written = 0;
    engine->SetXmlWriter([&](CXMLContext*, int&) {
        ++written;
        return true;
    });
    engine->SetXmlJobPreparer([](CBuildXMLTask& job, const CXMLContext*) {
        job.SetSettings(std::make_shared<CXMLContext>());
        return true;
    });
    const std::string before = Log();
    ASSERT_TRUE(engine->StartBuildXML(nullptr, false));
    EXPECT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_EQ(written, 1);
    const std::string during = Log().substr(before.size());
    EXPECT_EQ(during.find("PopulateLevelTables"), std::string::npos) << during;
    EXPECT_EQ(during.find("KnitLevelTablesTogether"), std::string::npos) << during;
}

// Cancel at every point of an extraction leaves nothing that a later build
// trusts: the tables are marked out of date, and the next build is whole.
TEST_F(XmlEngineTest, CancelAtAnyPointOfExtractionIsNeverTrusted)
{
    InvoiceReport(60);
    SetFilter(2, "F2", "ItemNo > 1");
    int polls = 0;
    engine->SetCancelProbe([&] {
        ++polls;
        return false;
    });
    ASSERT_TRUE(Build());
    const int total = polls;
    ASSERT_GT(total, 100);
    const auto whole = Sql("SELECT _line, ItemNo, _filter FROM L2 ORDER BY _line");

    for (int at : {1, 2, 3, 10, total / 4, total / 2, total - 30, total - 5, total - 1, total}) {
        SCOPED_TRACE(at);
        int count = 0;
        engine->SetCancelProbe([&] { return ++count >= at; });
        EXPECT_FALSE(Build());
        EXPECT_TRUE(table.AreTablesOutOfDate());
        engine->SetCancelProbe(nullptr);
        ASSERT_TRUE(Build());
        EXPECT_EQ(Sql("SELECT _line, ItemNo, _filter FROM L2 ORDER BY _line"), whole);
    }
}

TEST_F(XmlEngineTest, CancelledKnitIsRedoneWhole)
{
    InvoiceReport(60);
    ASSERT_TRUE(Build());
    int polls = 0;
    engine->SetCancelProbe([&] {
        ++polls;
        return false;
    });
    ASSERT_TRUE(engine->KnitLevelTablesTogether());
    const int total = polls;
    const auto whole = Sql("SELECT _line, _L1line FROM L2 ORDER BY _line");
    for (int at : {1, 2, total / 2, total}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(Build()); // fresh tables without links or indexes
        int count = 0;
        engine->SetCancelProbe([&] { return ++count >= at; });
        EXPECT_FALSE(engine->KnitLevelTablesTogether());
        engine->SetCancelProbe(nullptr);
        ASSERT_TRUE(engine->KnitLevelTablesTogether());
        EXPECT_EQ(Sql("SELECT _line, _L1line FROM L2 ORDER BY _line"), whole);
    }
}

// A many-to-one child with no parent line holds NULL, never 0 (page 1, line 1).
TEST_F(XmlEngineTest, ManyToOneLinkWithoutAPartnerStaysNull)
{
    UseReport({{"INVOICE 1", "INVOICE 2", "  NOTE a", "INVOICE 3"}});
    Define(1, "INVOICE", 1);
    PlLevel& note = Define(2, "  NOTE", 1);
    note.SetParent(1);
    note.SetDirection(1); // follows its parent
    note.SetRelationship(2);
    GetLevelArray().ResetRelationCache();
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 1);
    AddField("Note", kFieldCharacter, 2, 0, 7, 1);
    ASSERT_TRUE(Build());
    ASSERT_TRUE(engine->KnitLevelTablesTogether());
    const auto rows = Sql("SELECT InvNo, _L2line FROM L1 ORDER BY _line");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "3.0|<null>");
}

TEST_F(XmlEngineTest, ReportThatCannotBeReopenedFailsTheStep)
{
    InvoiceReport();
    ASSERT_TRUE(Build());
    // The report stays in the input list but can no longer be opened.
    const std::string path = *files.GetFirstFileName();
    files.CloseAll();
    std::uint16_t id = 0;
    ASSERT_TRUE(files.AddFile(path, id));
    ASSERT_TRUE(std::filesystem::remove(path));
    table.SetTablesOutOfDate(false);
    EXPECT_FALSE(engine->PopulateLevelTables(-1));
    EXPECT_TRUE(table.AreTablesOutOfDate());
    EXPECT_FALSE(TableExists("L1"));
    ASSERT_FALSE(messages->boxes().empty());
    EXPECT_EQ(messages->boxes().back().stringId, 1202u);
}

// The frame shows the engine's message after any failed job: a tables job that
// fails names its own reason, never the one an earlier export left behind.
TEST_F(XmlEngineTest, AFailedJobOfAnyKindLeavesItsOwnMessage)
{
    InvoiceReport();
    engine->SetXmlJobPreparer([](CBuildXMLTask&, const CXMLContext*) { return true; });
    ASSERT_TRUE(engine->StartBuildXML(nullptr, false));
    EXPECT_EQ(FinishJob(), BUILD_FAILED);
    EXPECT_EQ(engine->GetErrorMessageId(), kMsgNoOutputTree);

    // The report can no longer be opened: the tables job fails with "tables not built".
    const std::string path = *files.GetFirstFileName();
    files.CloseAll();
    std::uint16_t id = 0;
    ASSERT_TRUE(files.AddFile(path, id));
    ASSERT_TRUE(std::filesystem::remove(path));
    table.SetTablesOutOfDate(true);
    ASSERT_TRUE(engine->StartBuildTables(-1));
    EXPECT_EQ(FinishJob(), BUILD_FAILED);
    EXPECT_EQ(engine->GetErrorMessageId(), 466);

    // A job that ends well leaves no message standing.
    files.CloseAll();
    UseReport({{"INVOICE 1000", "  ITEM 1"}}, "again.txt");
    ASSERT_TRUE(engine->StartBuildTables(-1));
    EXPECT_EQ(FinishJob(), BUILD_DONE);
    EXPECT_EQ(engine->GetErrorMessageId(), 0);
}

// Ends the engine's job from the handler of the job's last event, as the main
// frame does; what each of its calls returned is kept.
class JobEndingFrame : public ProgressRecorder {
public:
    explicit JobEndingFrame(CXmlEngine& engine) : m_engine(engine) {}
    bool event(QEvent* e) override
    {
        const bool handledHere = ProgressRecorder::event(e);
        if (handledHere && (records.back().code == BUILD_DONE || records.back().code == BUILD_FAILED))
            ended.push_back(m_engine.CompleteJob(records.back().code == BUILD_DONE));
        return handledHere;
    }
    std::vector<int> ended;

private:
    CXmlEngine& m_engine;
};

// A call that waits for the job (a close, a test's tear-down) handles events
// meanwhile, among them the job's end, whose handler completes the same job.
// One of the calls ends it, with its state and its message; the other finds
// it gone and ends nothing. Ended the other way round, a frame's handler
// whose call comes second finds an idle engine.
TEST_F(XmlEngineTest, AJobCompletedAgainWhileItsCompletionWaitsEndsOnce)
{
    InvoiceReport();
    JobEndingFrame ending(*engine);
    engine->SetMainFrame(&ending);
    engine->SetXmlJobPreparer([](CBuildXMLTask&, const CXMLContext*) { return true; });
    for (const bool nested : {true, false}) {
        SCOPED_TRACE(nested ? "the job ends inside the waiting call" : "the job ends before the call");
        ending.ended.clear();
        ResetHold();
        HoldWorker();
        table.SetTablesOutOfDate(true);
        ASSERT_TRUE(engine->StartBuildXML(nullptr, false));
        if (nested) {
            // The worker goes on only once the call below waits.
            QTimer::singleShot(0, [this] { Release(); });
        } else {
            // Finished, its last event not yet handled.
            WaitUntilHeld();
            Release();
            while (!engine->GetCurrentJob()->IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int waited = engine->CompleteJob(false);
        QCoreApplication::processEvents();
        std::vector<int> calls = ending.ended;
        calls.push_back(waited);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kEngineExportingXml), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kEngineIdle), 1);
        EXPECT_EQ(ending.ended.size(), 1u);
        EXPECT_EQ(engine->GetCurrentJob(), nullptr);
        EXPECT_TRUE(engine->IsIdle());
        EXPECT_EQ(engine->GetErrorMessageId(), kMsgNoOutputTree);
    }
    engine->SetCancelProbe(nullptr);
    engine->SetMainFrame(&frame);
}

class FakeTemplateSource : public IElementTemplateSource {
public:
    bool HasRootItem() const override { return hasRoot; }
    bool ListTemplatesForItem(const CElementTreeItem*, std::vector<int>& out) override
    {
        ++asked;
        out = {1, 2};
        return true;
    }
    bool hasRoot = true;
    int asked = 0;
};

TEST_F(XmlEngineTest, TemplatesForANodeNeedARootAndATemplateInUse)
{
    FakeTemplateSource source;
    std::vector<int> out;
    EXPECT_FALSE(engine->GetTemplatesForNode(&source, nullptr, out)); // no template in use
    EXPECT_EQ(source.asked, 0);
    Define(3, "X", 1);
    source.hasRoot = false;
    EXPECT_FALSE(engine->GetTemplatesForNode(&source, nullptr, out));
    source.hasRoot = true;
    EXPECT_TRUE(engine->GetTemplatesForNode(&source, nullptr, out));
    EXPECT_EQ(out, (std::vector<int>{1, 2}));
}

} // namespace
