// The build engine's jobs over a recording engine: which steps run, how the
// flags change, and what the main frame is told.

#include "ProgressRecorder.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/EngineTask.h"
#include "buildengine/XmlContext.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

// Each step is noted by name and returns the result its flag sets. Steps are kept under the mutex
// and the state flags are atomic, so the job's worker and the test can both read and change them
// while a job runs.
class RecordingEngine : public IBuildEngine {
public:
    // Notes "populate N" with the number as passed; the tests pass -1 for all templates or one
    // template's number. When cancelAfterPopulate is set, that job is cancelled here, so the
    // cancel lands after the tables are filled but before any joining.
    bool PopulateLevelTables(int templateNumber) override
    {
        Note("populate " + std::to_string(templateNumber));
        if (cancelAfterPopulate)
            cancelAfterPopulate->Cancel();
        return populateOk;
    }
    bool KnitLevelTablesTogether() override
    {
        Note("knit");
        return knitOk;
    }
    // "output" is noted before either branch. With writeForReal and settings present, the result
    // and failure message come from the real WriteXml, run against a host that shows nothing.
    // Otherwise outputOk is returned as is.
    bool OutputXML(CXMLContext* settings) override
    {
        Note("output");
        // The real writer, which fails with its own message id.
        if (writeForReal && settings) {
            CQuietStepHost quiet;
            return settings->WriteXml(quiet, nullptr);
        }
        return outputOk;
    }
    bool AreTablesOutOfDate() const override { return tablesOutOfDate; }
    void SetTablesOutOfDate(bool value) override { tablesOutOfDate = value; }
    bool IsKnitNeeded() const override { return knitNeeded; }
    void SetKnitNeeded(bool value) override { knitNeeded = value; }
    void SetPreviewOutOfDate(bool value) override { previewOutOfDate = value; }

    // Returns a copy taken under the lock, so the caller holds a fixed list while the job may
    // still be noting steps.
    std::vector<std::string> Steps()
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }

    bool populateOk = true;
    bool knitOk = true;
    bool outputOk = true;
    bool writeForReal = false;
    std::atomic<bool> tablesOutOfDate{false};
    std::atomic<bool> knitNeeded{false};
    std::atomic<bool> previewOutOfDate{false};
    // Not owned; the job it points to must outlive the populate call that cancels it.
    CThreadJob* cancelAfterPopulate = nullptr;

private:
    void Note(std::string step)
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_steps;
};

// Runs a job to its end and hands back the codes the frame saw.
std::vector<int> RunToEnd(CEngineTask& job, ProgressRecorder& frame)
{
    EXPECT_TRUE(job.StartTask(&frame));
    EXPECT_TRUE(job.Wait());
    // Dispatches the posts queued for the frame, so its records are complete before they are read.
    QCoreApplication::processEvents();
    return frame.Codes();
}

} // namespace

// Covers every pairing of all templates (-1) or template 3 with success or failure. The frame
// always sees status text then done or failed, and Result is 0 or 1 to match.
TEST(BuildTablesTask, BuildsOneTemplateOrAllAndReports)
{
    for (int templateNumber : {-1, 3}) {
        for (bool ok : {true, false}) {
            RecordingEngine engine;
            engine.populateOk = ok;
            ProgressRecorder frame;
            CBuildTablesTask job(engine, templateNumber);
            EXPECT_EQ(RunToEnd(job, frame), (std::vector<int>{BUILD_STATUS_TEXT, ok ? BUILD_DONE : BUILD_FAILED}));
            EXPECT_EQ(frame.records[0].text, "Building Tables");
            EXPECT_EQ(engine.Steps(), std::vector<std::string>{"populate " + std::to_string(templateNumber)});
            EXPECT_EQ(job.Result(), ok ? 0 : 1);
        }
    }
}

// Both flags are always cleared after a successful run. The preview is marked out of date only
// when something was rebuilt. In the first case, filling alone still brings a join even though
// knitNeeded was false.
TEST(BuildXMLTask, RunsOnlyTheStepsThatAreOutOfDate)
{
    const struct {
        bool tablesOutOfDate;
        bool knitNeeded;
        std::vector<std::string> steps;
    } cases[] = {
        {true, false, {"populate -1", "knit", "output"}}, // fresh tables always need joining
        {true, true, {"populate -1", "knit", "output"}},
        {false, true, {"knit", "output"}},
        {false, false, {"output"}},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.tablesOutOfDate = c.tablesOutOfDate;
        engine.knitNeeded = c.knitNeeded;
        ProgressRecorder frame;
        CBuildXMLTask job(engine);
        EXPECT_EQ(RunToEnd(job, frame), (std::vector<int>{BUILD_STATUS_TEXT, BUILD_DONE}));
        EXPECT_EQ(frame.records[0].text, "Building XML");
        EXPECT_EQ(engine.Steps(), c.steps);
        EXPECT_FALSE(engine.tablesOutOfDate);
        EXPECT_FALSE(engine.knitNeeded);
        EXPECT_EQ(engine.previewOutOfDate, c.tablesOutOfDate || c.knitNeeded);
    }
}

// The step list stops at the one that failed, and every case reports failure with Result 1.
TEST(BuildXMLTask, AFailedStepEndsTheJob)
{
    const struct {
        bool populateOk, knitOk, outputOk;
        std::vector<std::string> steps;
    } cases[] = {
        {false, true, true, {"populate -1"}}, // no XML from stale tables
        {true, false, true, {"populate -1", "knit"}},
        {true, true, false, {"populate -1", "knit", "output"}},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.tablesOutOfDate = true;
        engine.populateOk = c.populateOk;
        engine.knitOk = c.knitOk;
        engine.outputOk = c.outputOk;
        ProgressRecorder frame;
        CBuildXMLTask job(engine);
        EXPECT_EQ(RunToEnd(job, frame), (std::vector<int>{BUILD_STATUS_TEXT, BUILD_FAILED}));
        EXPECT_EQ(engine.Steps(), c.steps);
        EXPECT_EQ(job.Result(), 1);
    }
}

// The cancel is raised inside the populate call. Joining and writing are skipped, but the filled
// tables are kept, and knitNeeded is left set so that a later build still joins them.
TEST(BuildXMLTask, CancelledAfterFillingTheTablesSkipsJoiningAndWriting)
{
    RecordingEngine engine;
    engine.tablesOutOfDate = true;
    ProgressRecorder frame;
    CBuildXMLTask job(engine);
    engine.cancelAfterPopulate = &job;
    EXPECT_EQ(RunToEnd(job, frame), (std::vector<int>{BUILD_STATUS_TEXT, BUILD_FAILED}));
    EXPECT_EQ(engine.Steps(), std::vector<std::string>{"populate -1"});
    EXPECT_FALSE(engine.tablesOutOfDate) << "the tables that were filled stay filled";
    EXPECT_TRUE(engine.knitNeeded);
}

TEST(EngineTask, ProgressPostsCarryTheirArguments)
{
    class StepJob : public CEngineTask {
    public:
        using CEngineTask::CEngineTask;
        // Stopping the worker here, before the derived part whose Run it calls is destroyed, keeps
        // Run from being called on a half-destroyed object.
        ~StepJob() override { CancelAndJoin(); }
        int Run() override
        {
            PostStatusText("status", 0);
            PostProgressText("Extracting report data...");
            PostProgressRange(20);
            PostProgressPos(7);
            return 0;
        }
    };
    RecordingEngine engine;
    ProgressRecorder frame;
    StepJob job(engine);
    RunToEnd(job, frame);
    // Each post keeps its own code and argument, with text only where the post carries text.
    // BUILD_DONE comes last, after Run returns 0.
    const std::vector<ProgressRecord> expected = {
        {BUILD_STATUS_TEXT, 0, "status"}, {BUILD_PROGRESS_TEXT, 0, "Extracting report data..."},
        {BUILD_PROGRESS_RANGE, 20, ""},   {BUILD_PROGRESS_POS, 7, ""},
        {BUILD_DONE, 0, ""},
    };
    EXPECT_EQ(frame.records, expected);
}

TEST(EngineTask, AFailedJobNamesTheMessageThatSaysWhy)
{
    constexpr long long kTablesNotBuilt = 466;     // "Not performed - the tables have not yet been built."
    constexpr long long kCannotCreateFolder = 1427;
    constexpr long long kNoOutputTree = 1439;
    // XML settings whose folder cannot be made: the writer fails with 1427.
    auto unwritable = [] {
        auto settings = std::make_shared<CXMLContext>();
        // /dev/null is not a directory, so no folder can be made beneath it and the real writer
        // fails.
        settings->SetFolder("/dev/null/out");
        auto tree = std::make_shared<CVirtualTree>(true);
        CElementNode root("Root");
        CVirtualTreeNode* node = nullptr;
        EXPECT_TRUE(tree->AddNode(&root, nullptr, node));
        settings->SetTree(std::move(tree));
        return settings;
    };
    const struct {
        const char* what;
        bool xml;
        bool populateOk, knitOk, outputOk, writeForReal, withSettings;
        int code;
        long long argument;
    } cases[] = {
        {"tables built", false, true, true, true, false, false, BUILD_DONE, 0},
        {"tables not built", false, false, true, true, false, false, BUILD_FAILED, kTablesNotBuilt},
        {"XML: tables not built", true, false, true, true, false, true, BUILD_FAILED, kTablesNotBuilt},
        {"XML: tables not joined", true, true, false, true, false, true, BUILD_FAILED, kTablesNotBuilt},
        {"XML: the writer's own message", true, true, true, false, true, true, BUILD_FAILED, kCannotCreateFolder},
        {"XML: no settings to write", true, true, true, false, false, false, BUILD_FAILED, kNoOutputTree},
        {"XML written", true, true, true, true, false, true, BUILD_DONE, 0},
    };
    for (const auto& c : cases) {
        RecordingEngine engine;
        engine.tablesOutOfDate = true;
        engine.populateOk = c.populateOk;
        engine.knitOk = c.knitOk;
        engine.outputOk = c.outputOk;
        engine.writeForReal = c.writeForReal;
        ProgressRecorder frame;
        std::unique_ptr<CEngineTask> job;
        if (c.xml) {
            auto xml = std::make_unique<CBuildXMLTask>(engine);
            // Rows without settings leave the job with none, which is what the "no settings to
            // write" row depends on.
            if (c.withSettings)
                xml->SetSettings(unwritable());
            job = std::move(xml);
        } else {
            job = std::make_unique<CBuildTablesTask>(engine, -1);
        }
        RunToEnd(*job, frame);
        ASSERT_FALSE(frame.records.empty()) << c.what;
        EXPECT_EQ(frame.records.back().code, c.code) << c.what;
        EXPECT_EQ(frame.records.back().argument, c.argument) << c.what;
        EXPECT_EQ(job->GetFailureMessageId(), c.argument) << c.what;
    }

    // A job the user cancelled names nothing: the user knows why it stopped.
    RecordingEngine engine;
    engine.tablesOutOfDate = true;
    ProgressRecorder frame;
    CBuildXMLTask job(engine);
    engine.cancelAfterPopulate = &job;
    RunToEnd(job, frame);
    EXPECT_EQ(frame.records.back().code, BUILD_FAILED);
    EXPECT_EQ(frame.records.back().argument, 0);
}
