#pragma once
// What the frame needs of the build engine: whether it is idle, the current
// job and its state, the flags the after-change hooks set, and the message of
// a failed build. The engine object of the program stands behind it.

#include "buildengine/ThreadJob.h"
#include "buildengine/XmlContext.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

// Job states.
inline constexpr int kJobIdle = 0;
inline constexpr int kJobBuildingTables = 1;
inline constexpr int kJobExport = 2;
inline constexpr int kJobPreview = 3;

class IXmlEngineHost {
public:
    virtual ~IXmlEngineHost() = default;
    // Busy count and job state both 0.
    virtual bool IsIdle() const = 0;
    virtual int JobState() const = 0;
    virtual CThreadJob* Job() const = 0;
    // A job's end (or a close): waits for its thread without a time limit,
    // deletes it, returns to idle, sets the marks by the old state and returns it.
    virtual int CompleteJob(bool succeeded) = 0;
    virtual void SetKnitNeeded(bool needed) = 0;
    virtual bool IsKnitNeeded() const = 0;
    virtual void SetPreviewOutOfDate(bool outOfDate) = 0;
    virtual bool IsPreviewOutOfDate() const = 0;
    // The message id a failed job left; 0 when none.
    virtual unsigned ErrorMessageId() const = 0;
    // Starts an XML job (export, or the preview with its files listed in the
    // context's series) on copies of the context and of the output tree.
    // False while a job exists or the engine is busy.
    virtual bool StartBuildXml(const CXMLContext& context, bool preview) = 0;
    // Starts building the work tables of a template (-1: every template);
    // false while a job exists or the engine is busy.
    virtual bool StartBuildTables(int /*level*/) { return false; }
    // Writes the "_filter" column of the template's work table; false when it could not.
    virtual bool EvaluateTemplateFilter(int /*level*/) { return false; }
    // While a change of the templates or the settings is under way no job
    // starts: a job would read the state half written (nested changes count).
    virtual void BeginChange() {}
    virtual void EndChange() {}
    // Where the jobs post their progress.
    virtual void SetMainFrame(QObject* frame) = 0;
    // Ends the extraction session (at exit).
    virtual void EndExtraction() = 0;
};

// One job at a time with its state and marks: the engine's shape without its
// steps, for frames that run jobs of their own (tests).
class CEngineSlot final : public IXmlEngineHost {
public:
    // False while a job exists or the slot is busy; else the job is kept and started.
    bool StartJob(std::unique_ptr<CThreadJob> job, int state, QObject* notify, int message);

    bool IsIdle() const override { return m_busy == 0 && m_state == kJobIdle; }
    int JobState() const override { return m_state; }
    CThreadJob* Job() const override { return m_job.get(); }
    int CompleteJob(bool succeeded) override;
    void SetKnitNeeded(bool needed) override { m_knitNeeded = needed; }
    bool IsKnitNeeded() const override { return m_knitNeeded; }
    void SetPreviewOutOfDate(bool outOfDate) override { m_previewOutOfDate = outOfDate; }
    bool IsPreviewOutOfDate() const override { return m_previewOutOfDate; }
    unsigned ErrorMessageId() const override { return m_errorId; }
    void SetErrorMessageId(unsigned id) { m_errorId = id; }
    // Keeps the context and starts the job xmlJobs makes (none: refused).
    bool StartBuildXml(const CXMLContext& context, bool preview) override;
    std::function<std::unique_ptr<CThreadJob>(const CXMLContext&, bool preview)> xmlJobs;
    std::vector<CXMLContext> xmlContexts; // every XML job asked for, in order
    // Starts the tables job tableJobs makes for the template (none: refused).
    bool StartBuildTables(int level) override;
    std::function<std::unique_ptr<CThreadJob>(int level)> tableJobs;
    // The filter evaluation a test installs (none: refused).
    bool EvaluateTemplateFilter(int level) override { return filterEvaluation && filterEvaluation(level); }
    std::function<bool(int level)> filterEvaluation;
    void SetMainFrame(QObject*) override {}
    void EndExtraction() override {}
    void BeginChange() override { ++m_changes; }
    void EndChange() override
    {
        if (m_changes > 0)
            --m_changes;
    }
    bool IsChangeUnderWay() const { return m_changes > 0; }
    bool AreTablesUpToDate() const { return m_tablesUpToDate; }

private:
    std::unique_ptr<CThreadJob> m_job;
    int m_state = kJobIdle;
    int m_busy = 0;
    int m_changes = 0;
    bool m_knitNeeded = true;
    bool m_previewOutOfDate = true;
    bool m_tablesUpToDate = false;
    unsigned m_errorId = 0;
};

} // namespace tarnwick
