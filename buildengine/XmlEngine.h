#pragma once
// CXmlEngine: the application's one build engine. It owns the work database
// file, the current build job and the marks that say which parts of a build
// are out of date; it starts the two jobs (refusing a second while one exists
// or an engine operation runs) and offers the steps the jobs run on the worker:
// filling the level tables, knitting them, writing XML.

#include "buildengine/BuildStepHost.h"
#include "buildengine/EngineTask.h"
#include "buildengine/Extraction.h"
#include "core/ChangeMark.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
class CReportDB;
class CVirtualTree;
class CXmlEngine;
class IElementTemplateSource;

// Raises the engine's busy count for its lifetime, on any thread, under the engine's lock.
class CEngineIsBusy {
public:
    explicit CEngineIsBusy(CXmlEngine& engine);
    ~CEngineIsBusy();
    CEngineIsBusy(const CEngineIsBusy&) = delete;
    CEngineIsBusy& operator=(const CEngineIsBusy&) = delete;

private:
    CXmlEngine& m_engine;
};

// Engine states.
inline constexpr int kEngineIdle = 0;
inline constexpr int kEngineBuildingTables = 1;
inline constexpr int kEngineExportingXml = 2;
inline constexpr int kEnginePreviewingXml = 3;


class CXmlEngine final : public IBuildEngine, public IBuildStepHost {
public:
    // Knits the level tables of the work database (the knitting step).
    using Knitter = std::function<bool(IBuildStepHost& host)>;
    // Writes the XML of a job's settings; sets the message id on failure.
    using XmlWriter = std::function<bool(CXMLContext* settings, int& errorMessageId)>;
    // Gives an XML job its own copies of the settings and the element tree.
    using XmlJobPreparer = std::function<bool(CBuildXMLTask& job, const CXMLContext* settings)>;

    // Names the work database file and makes it the default connection.
    explicit CXmlEngine(CReportDB* fields = nullptr);
    // Deletes the work database file and the job.
    ~CXmlEngine() override;
    CXmlEngine(const CXmlEngine&) = delete;
    CXmlEngine& operator=(const CXmlEngine&) = delete;

    const std::string& GetWorkDbPath() const { return m_workDbPath; }
    CReportDB* GetFieldTable() const { return m_fields; }
    void SetFieldTable(CReportDB* fields) { m_fields = fields; }
    // The application's output element tree, which XML jobs copy when they start.
    CElementTree* GetElementTree() const { return m_elements; }
    void SetElementTree(CElementTree* elements) { m_elements = elements; }
    // The main frame, which receives WM_BUILD_PROGRESS.
    void SetMainFrame(QObject* frame) { m_mainFrame = frame; }
    void SetKnitter(Knitter knitter) { m_knitter = std::move(knitter); }
    void SetXmlWriter(XmlWriter writer) { m_xmlWriter = std::move(writer); }
    void SetXmlJobPreparer(XmlJobPreparer preparer) { m_xmlPreparer = std::move(preparer); }
    // A further cancel source polled with the job's flag (tests cancel at chosen points).
    void SetCancelProbe(std::function<bool()> probe) { m_cancelProbe = std::move(probe); }

    // ---- Marks and state --------------------------------------------------------
    bool AreTablesOutOfDate() const override;
    void SetTablesOutOfDate(bool outOfDate) override;
    bool IsKnitNeeded() const override { return m_knit.IsOutOfDate(); }
    void SetKnitNeeded(bool needed) override;
    bool IsPreviewOutOfDate() const { return m_preview.IsOutOfDate(); }
    void SetPreviewOutOfDate(bool outOfDate) override;
    void NoteTablesFilled() override;
    void NoteTablesKnit() override;
    int GetErrorMessageId() const { return m_errorMessageId; }
    int GetBusyCount() const;
    int GetState() const { return m_state; }
    // No job, no operation running, state idle.
    bool IsIdle() const { return GetBusyCount() == 0 && m_state == kEngineIdle && !m_job; }
    CEngineTask* GetCurrentJob() const { return m_job.get(); }
    // While a change of the templates or the settings is under way no job
    // starts: it would read a half-written state (nested holds count).
    void BeginChange() { ++m_changesUnderWay; }
    void EndChange()
    {
        if (m_changesUnderWay > 0)
            --m_changesUnderWay;
    }
    bool IsChangeUnderWay() const { return m_changesUnderWay > 0; }

    // ---- Jobs (user-interface thread) -----------------------------------------------
    // False at once while a job exists, the state is not idle, an engine
    // operation runs or a change is under way; else starts the job and enters state 1.
    bool StartBuildTables(int level);
    // As StartBuildTables; the job gets its copies through the installed
    // preparer (none: refused). State 3 with preview, else 2.
    bool StartBuildXML(const CXMLContext* settings, bool preview);
    // The main frame's handling of BUILD_DONE / BUILD_FAILED, and its close:
    // waits for the job, deletes it, returns to idle and sets the marks by the
    // old state. Returns the old state. Safe to enter again from the events
    // its wait handles: one call ends the job, the others return idle.
    int CompleteJob(bool succeeded);

    // ---- Steps (worker) --------------------------------------------------------------
    bool PopulateLevelTables(int level) override;
    bool KnitLevelTablesTogether() override;
    bool OutputXML(CXMLContext* settings) override;
    // Fills "_filter" of the template's table from its filter.
    bool EvaluateTemplateFilter(int level);
    // The templates that can drive the element of item (user-interface thread).
    bool GetTemplatesForNode(IElementTemplateSource* tree, const CElementTreeItem* item, std::vector<int>& out);
    // Ends the extraction session (at exit).
    void EndExtraction();
    // Clears the tree and copies the output element tree into it (its first
    // top-level item with every descendant); false when there is nothing to
    // copy or a node cannot be added.
    bool CopyElementTree(CVirtualTree* tree) const;

    // ---- Posts through the current job and its cancel flag ---------------------------
    void PostStatusText(std::string text, int sleepMs = 10);
    bool IsCancelRequested() const override;
    void PostProgressText(std::string text) override;
    void PostProgressRange(long long steps) override;
    void PostProgressPos(long long done) override;

private:
    friend class CEngineIsBusy;

    // Whether a job may start now (user-interface thread).
    bool CanStartJob() const;
    // The marks' counts as the job starts, so that its end clears only what was
    // out of date then (set before the worker starts, read by it).
    void StampJobStart();

    std::string m_workDbPath;
    COutOfDateMark m_knit{true};
    COutOfDateMark m_preview{true};
    COutOfDateMark::Stamp m_tablesStamp = 0;
    COutOfDateMark::Stamp m_knitStamp = 0;
    COutOfDateMark::Stamp m_previewStamp = 0;
    int m_changesUnderWay = 0;
    int m_errorMessageId = 0;
    int m_busyCount = 0;
    mutable std::mutex m_busyLock;
    std::unique_ptr<CEngineTask> m_job;
    std::uint64_t m_jobSerial = 0; // counts the jobs started, to tell one from the next
    int m_state = kEngineIdle;
    int m_jobLevel = -1; // the template a tables job builds, -1 all

    CReportDB* m_fields = nullptr;
    CElementTree* m_elements = nullptr;
    QObject* m_mainFrame = nullptr;
    CExtractionSession m_extraction;
    Knitter m_knitter;
    XmlWriter m_xmlWriter;
    XmlJobPreparer m_xmlPreparer;
    std::function<bool()> m_cancelProbe;
};

} // namespace tarnwick
