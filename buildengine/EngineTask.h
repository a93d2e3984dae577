#pragma once
// The build engine's two jobs. CBuildTablesTask fills the level tables (one
// template or all); CBuildXMLTask brings the tables up to date, joins them and
// writes XML. Both run the engine's steps through IBuildEngine and report to
// the main frame with WM_BUILD_PROGRESS.

#include "buildengine/BuildProgress.h"
#include "buildengine/ThreadJob.h"

#include <atomic>
#include <memory>
#include <string>

namespace tarnwick {

// Message shown after an XML job that had no element tree to write.
inline constexpr int kMsgNoOutputTree = 1439;

class CXMLContext;

// What the jobs need of the build engine: its three steps and its flags.
class IBuildEngine {
public:
    virtual ~IBuildEngine() = default;

    virtual bool PopulateLevelTables(int templateNumber) = 0; // -1: every template
    virtual bool KnitLevelTablesTogether() = 0;
    virtual bool OutputXML(CXMLContext* settings) = 0;

    // The field table's mark that the level tables are out of date.
    virtual bool AreTablesOutOfDate() const = 0;
    virtual void SetTablesOutOfDate(bool outOfDate) = 0;
    virtual bool IsKnitNeeded() const = 0;
    virtual void SetKnitNeeded(bool needed) = 0;
    virtual void SetPreviewOutOfDate(bool outOfDate) = 0;

    // An XML job's own marks after it filled every table and after it joined
    // them. They clear only what was out of date when the job started; what
    // the filled or joined tables leave behind becomes out of date.
    virtual void NoteTablesFilled()
    {
        SetTablesOutOfDate(false);
        SetKnitNeeded(true);
        SetPreviewOutOfDate(true);
    }
    virtual void NoteTablesKnit()
    {
        SetKnitNeeded(false);
        SetPreviewOutOfDate(true);
    }
};

class CEngineTask : public CThreadJob {
public:
    explicit CEngineTask(IBuildEngine& engine) : m_engine(engine) {}
    ~CEngineTask() override { CancelAndJoin(); }

    // Starts the job reporting WM_BUILD_PROGRESS to the main frame's object.
    bool StartTask(QObject* mainFrame) { return Start(mainFrame, WM_BUILD_PROGRESS); }

    void ThreadInit() override;
    // Posts BUILD_DONE for result 0 with DoneArgument(), else BUILD_FAILED
    // with the failure's message id as its argument.
    void ThreadExit() override;
    // What a finished job tells the frame: 0, or the XML files an export wrote.
    virtual long long DoneArgument() const { return 0; }

    // BUILD_STATUS_TEXT, then a pause of sleepMs so the frame can show it.
    void PostStatusText(std::string text, int sleepMs = 10) const;
    void PostProgressText(std::string text) const;
    void PostProgressRange(long long steps) const;
    // Followed by a yield so the GUI thread gets to paint.
    void PostProgressPos(long long done) const;

    // The string id of the message that says why the job failed, so that the
    // main frame can show it whatever step failed: 0 after success, after a
    // cancel, or when the failing step has shown its message itself.
    int GetFailureMessageId() const { return m_failureMessageId.load(); }

protected:
    // A failed step's message, unless the job was cancelled (the user knows why).
    void NoteFailure(int messageId);

    IBuildEngine& m_engine;

private:
    std::atomic<int> m_failureMessageId{0};
};

class CBuildTablesTask : public CEngineTask {
public:
    CBuildTablesTask(IBuildEngine& engine, int templateNumber)
        : CEngineTask(engine), m_templateNumber(templateNumber)
    {
    }
    ~CBuildTablesTask() override { CancelAndJoin(); }

    int TemplateNumber() const { return m_templateNumber; }
    int Run() override;

private:
    int m_templateNumber; // -1: every template
};

class CBuildXMLTask : public CEngineTask {
public:
    explicit CBuildXMLTask(IBuildEngine& engine) : CEngineTask(engine) {}
    ~CBuildXMLTask() override { CancelAndJoin(); }

    // The job's own copy of the XML settings (made on the GUI thread before
    // the start, together with its copy of the element tree).
    void SetSettings(std::shared_ptr<CXMLContext> settings) { m_settings = std::move(settings); }
    CXMLContext* Settings() const { return m_settings.get(); }

    int Run() override;
    long long DoneArgument() const override;

private:
    std::shared_ptr<CXMLContext> m_settings;
};

} // namespace tarnwick
