#include "buildengine/XmlEngine.h"

#include "buildengine/ConnectionString.h"
#include "buildengine/ElementTemplateSource.h"
#include "buildengine/Knitting.h"
#include "buildengine/LevelTable.h"
#include "buildengine/LoadContext.h"
#include "buildengine/WorkDbContext.h"
#include "buildengine/XmlExport.h"
#include "core/DebugLog.h"
#include "core/ExtFileList.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ParseNode.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/VirtualTree.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {

namespace {

// A filter's value counts as true when its magnitude reaches this.
constexpr double kFilterEpsilon = 1e-11;

bool FilterValueIsTrue(const Variant& value)
{
    double number = 0.0;
    switch (value.type()) {
    case VarType::Int32: number = value.asInt32(); break;
    case VarType::Number: number = value.asNumber(); break;
    case VarType::Logical: number = value.asLogical() ? 1.0 : 0.0; break;
    default: return false; // texts, dates and nulls filter the row out
    }
    return std::fabs(number) >= kFilterEpsilon;
}

// The filter's value for the current row. A formula filter gives its own
// number, before the logical field turns it into true or false, so that a
// value too small to count (below 1e-11) filters the row out.
Variant FilterValue(CTableField& filter, CWorkDbContext& context)
{
    if (auto* formula = dynamic_cast<CFormulaField*>(&filter); formula && formula->GetTree()) {
        // The tree is the field's own working tree; evaluating writes its node values.
        auto* root = const_cast<parsenode*>(formula->GetTree());
        if (context.Evaluate(root) != 0 || root->resultType != 1)
            return {};
        return Variant::number(root->number);
    }
    Variant value;
    filter.Evaluate(value, &context);
    return value;
}

} // namespace

// ---- CEngineIsBusy ---------------------------------------------------------------

CEngineIsBusy::CEngineIsBusy(CXmlEngine& engine) : m_engine(engine)
{
    std::lock_guard guard(m_engine.m_busyLock);
    ++m_engine.m_busyCount;
}

CEngineIsBusy::~CEngineIsBusy()
{
    std::lock_guard guard(m_engine.m_busyLock);
    if (m_engine.m_busyCount > 0)
        --m_engine.m_busyCount;
}

// ---- CXmlEngine ------------------------------------------------------------------

CXmlEngine::CXmlEngine(CReportDB* fields) : m_workDbPath(MakeWorkFileName("db")), m_fields(fields)
{
    SetWorkDbConnectionString("Provider=SQLite;Data Source=" + QuoteConnectionValue(m_workDbPath));
    m_knitter = [](IBuildStepHost& host) {
        CKnitContext knit(GetLevelArray(), host);
        return knit.Knit();
    };
    InstallXmlOutput(*this);
}

CXmlEngine::~CXmlEngine()
{
    if (m_job) {
        m_job->Cancel();
        m_job.reset(); // joins the worker
    }
    m_state = kEngineIdle;
    m_extraction.EndExtraction(nullptr);
    COleDbWrapper::DeleteDatabaseFiles(m_workDbPath);
}

bool CXmlEngine::AreTablesOutOfDate() const { return !m_fields || m_fields->AreTablesOutOfDate(); }

void CXmlEngine::SetTablesOutOfDate(bool outOfDate)
{
    if (m_fields)
        m_fields->SetTablesOutOfDate(outOfDate);
}

int CXmlEngine::GetBusyCount() const
{
    std::lock_guard guard(m_busyLock);
    return m_busyCount;
}

void CXmlEngine::SetKnitNeeded(bool needed)
{
    if (needed)
        m_knit.MarkOutOfDate();
    else
        m_knit.MarkCurrent();
}

void CXmlEngine::SetPreviewOutOfDate(bool outOfDate)
{
    if (outOfDate)
        m_preview.MarkOutOfDate();
    else
        m_preview.MarkCurrent();
}

void CXmlEngine::NoteTablesFilled()
{
    if (m_fields)
        m_fields->TablesMark().MarkCurrentAsOf(m_tablesStamp);
    // The job's own consequences: they do not count as changes made meanwhile.
    m_knit.MarkOutOfDateUncounted();
    m_preview.MarkOutOfDateUncounted();
}

void CXmlEngine::NoteTablesKnit()
{
    m_knit.MarkCurrentAsOf(m_knitStamp);
    m_preview.MarkOutOfDateUncounted();
}

bool CXmlEngine::CanStartJob() const
{
    return GetBusyCount() == 0 && m_state == kEngineIdle && !m_job && m_changesUnderWay == 0;
}

void CXmlEngine::StampJobStart()
{
    m_tablesStamp = m_fields ? m_fields->TablesMark().CurrentStamp() : 0;
    m_knitStamp = m_knit.CurrentStamp();
    m_previewStamp = m_preview.CurrentStamp();
}

bool CXmlEngine::StartBuildTables(int level)
{
    if (!CanStartJob())
        return false;
    CEngineIsBusy busy(*this);
    StampJobStart();
    m_job = std::make_unique<CBuildTablesTask>(*this, level);
    ++m_jobSerial;
    m_jobLevel = level;
    if (!m_job->StartTask(m_mainFrame)) {
        m_job.reset();
        return false;
    }
    m_state = kEngineBuildingTables;
    return true;
}

bool CXmlEngine::StartBuildXML(const CXMLContext* settings, bool preview)
{
    if (!CanStartJob())
        return false;
    CEngineIsBusy busy(*this);
    StampJobStart();
    auto job = std::make_unique<CBuildXMLTask>(*this);
    // Without the XML output's preparation there are no copies to work on.
    if (!m_xmlPreparer || !m_xmlPreparer(*job, settings))
        return false;
    m_job = std::move(job);
    ++m_jobSerial;
    m_jobLevel = -1;
    if (!m_job->StartTask(m_mainFrame)) {
        m_job.reset();
        return false;
    }
    m_state = preview ? kEnginePreviewingXml : kEngineExportingXml;
    return true;
}

int CXmlEngine::CompleteJob(bool succeeded)
{
    if (m_job) {
        // The wait handles events, and what they run may end this same job:
        // the frame's handler of its end, or a close made meanwhile. The
        // first call to find the job finished ends it; the others, further up
        // the stack, find it gone and end nothing.
        const std::uint64_t serial = m_jobSerial;
        if (!m_job->Wait(CThreadJob::kInfinite) && m_job && m_jobSerial == serial)
            m_job->CancelAndJoin(); // the application quits: the job must still end before it goes
        if (!m_job || m_jobSerial != serial)
            return kEngineIdle;
        // Whichever step failed, the frame shows the job's word on why (none after a cancel);
        // a tables job never writes XML, so the id of an earlier export must not stand.
        m_errorMessageId = succeeded ? 0 : m_job->GetFailureMessageId();
        m_job.reset();
    }
    const int oldState = m_state;
    m_state = kEngineIdle;
    if (oldState == kEngineBuildingTables) {
        // One template's table brings the others no more up to date than they
        // were; a change made while the job ran keeps the tables out of date.
        if (succeeded && m_fields)
            m_fields->TablesMark().MarkCurrentAsOf(m_tablesStamp, m_jobLevel);
        SetKnitNeeded(true);
    } else if (oldState == kEnginePreviewingXml && succeeded) {
        // An option changed while the preview was written still calls for a new one.
        m_preview.MarkCurrentAsOf(m_previewStamp);
    }
    m_jobLevel = -1;
    return oldState;
}

void CXmlEngine::EndExtraction() { m_extraction.EndExtraction(m_fields); }

bool CXmlEngine::CopyElementTree(CVirtualTree* tree) const
{
    if (!tree)
        return false;
    if (!m_elements) {
        tree->Clear();
        return false;
    }
    return tarnwick::CopyElementTree(*m_elements, *tree);
}

// ---- Posts ---------------------------------------------------------------------------

bool CXmlEngine::IsCancelRequested() const
{
    return (m_job && m_job->IsCancelled()) || AbortProcessingFlag().load() || (m_cancelProbe && m_cancelProbe());
}

void CXmlEngine::PostStatusText(std::string text, int sleepMs)
{
    if (m_job)
        m_job->PostStatusText(std::move(text), sleepMs);
}

void CXmlEngine::PostProgressText(std::string text)
{
    if (m_job)
        m_job->PostProgressText(std::move(text));
}

void CXmlEngine::PostProgressRange(long long steps)
{
    if (m_job)
        m_job->PostProgressRange(steps);
}

void CXmlEngine::PostProgressPos(long long done)
{
    if (m_job)
        m_job->PostProgressPos(done);
}

// ---- Steps ---------------------------------------------------------------------------

bool CXmlEngine::PopulateLevelTables(int level)
{
    CEngineIsBusy busy(*this);
    WriteDebugLog("CXmlEngine::PopulateLevelTables");
    const CExtFileList* files = GetExtFileList();
    if (!m_fields || !files || files->GetFileCount() == 0 || !m_extraction.RestartExtractionIfNeeded(m_fields))
        return false;
    m_fields->StopProcessing(true);

    bool ok = false;
    {
        CPumpContext context(m_fields, 0, level, this);
        if (!context.InitializeBuffers())
            return false;
        WriteDebugLog("-- InitializeBuffers succeeded");
        if (!context.PrepareToLoad() || !context.PrepareLevelTables()) {
            SetTablesOutOfDate(true);
            return false;
        }
        WriteDebugLog("-- PrepareToLoad and PrepareLevelTables succeeded");

        // A run never reads a cache left from an earlier run: when the file
        // cannot be opened again the step fails.
        if (m_extraction.OpenExtractionFile(true) && m_extraction.ExtractRecords(context, *this)) {
            WriteDebugLog("-- PopulateLevelTables succeeded");
            ok = context.CloseLevelTables();
            if (ok)
                WriteDebugLog("-- CloseLevelTables succeeded");
        } else {
            context.AbortAll();
        }
        context.CloseRowset();
    }

    if (ok) {
        for (int t = level == -1 ? 0 : level; t <= (level == -1 ? kLevelCount - 1 : level); ++t) {
            if (IsCancelRequested())
                break;
            EvaluateTemplateFilter(t);
        }
        // Filters left half-evaluated must not be trusted by the next build.
        if (IsCancelRequested())
            ok = false;
    }
    if (!ok)
        SetTablesOutOfDate(true);
    return ok;
}

bool CXmlEngine::KnitLevelTablesTogether()
{
    CEngineIsBusy busy(*this);
    WriteDebugLog("CXmlEngine::KnitLevelTablesTogether");
    {
        CPumpContext context(nullptr, 0, -1, this);
        if (!context.CreateLineIndexes())
            return false;
        WriteDebugLog("-- CreateLineIndexes succeeded");
        if (context.CloseLevelTables())
            WriteDebugLog("-- CloseLevelTables succeeded");
    }
    if (IsCancelRequested())
        return false;
    if (!m_knitter) {
        WriteDebugLog("-- KnitLevelTablesTogether: no knitting step is available");
        return false;
    }
    if (!m_knitter(*this))
        return false;
    WriteDebugLog("-- KnitLevelTablesTogether succeeded");
    return true;
}

bool CXmlEngine::OutputXML(CXMLContext* settings)
{
    CEngineIsBusy busy(*this);
    WriteDebugLog("CXmlEngine::OutputXML");
    m_errorMessageId = 0;
    if (!settings) {
        m_errorMessageId = kMsgNoOutputTree;
        return false;
    }
    if (!m_xmlWriter) {
        WriteDebugLog("-- OutputXML: no XML writer is available");
        return false;
    }
    int errorId = 0;
    if (!m_xmlWriter(settings, errorId)) {
        m_errorMessageId = errorId;
        return false;
    }
    WriteDebugLog("-- OutputXML succeeded");
    return true;
}

bool CXmlEngine::EvaluateTemplateFilter(int level)
{
    CEngineIsBusy busy(*this);
    if (!IsValidLevel(level))
        return false;
    PlLevel& record = GetLevelArray()[level];
    if (!record.IsUsed() || !record.IsFilterOn())
        return true;
    if (!m_fields || !record.GetCriteria().Validate(m_fields))
        return false;
    CTableField* filter = m_fields->FindField(record.GetCriteria().GetFilterFieldName());
    if (!filter)
        return false;

    CWorkDbContext context(m_fields, false);
    if (!context.OpenQuery(CLevelTable::TableName(level), 0))
        return false;
    COleDbWrapper* db = context.Database();
    const int column = db ? db->GetColumnIndex(kFilterColumn) : -1;
    if (column < 0 || !context.BeginRowUpdates())
        return false;
    if (context.MoveFirst()) {
        do {
            // Cancel on the worker; the user interface runs this with no job.
            if (IsCancelRequested()) {
                db->AbortTransaction();
                return false;
            }
            context.SetLongValue(column, FilterValueIsTrue(FilterValue(*filter, context)) ? 1 : 0);
            if (!context.UpdateCurrentRow()) {
                db->AbortTransaction();
                return false;
            }
        } while (context.MoveNext());
    }
    // The final commit decides: rows it failed to write hold no filter result.
    const bool committed = db->CommitTransaction(true);
    context.EndRowUpdates();
    return committed;
}

bool CXmlEngine::GetTemplatesForNode(IElementTemplateSource* tree, const CElementTreeItem* item,
                                     std::vector<int>& out)
{
    if (!tree || !tree->HasRootItem())
        return false;
    const CLevelArray& levels = GetLevelArray();
    bool anyUsed = false;
    for (int i = 0; i < kLevelCount && !anyUsed; ++i)
        anyUsed = levels[i].IsUsed();
    if (!anyUsed)
        return false;
    return tree->ListTemplatesForItem(item, out);
}

} // namespace tarnwick
