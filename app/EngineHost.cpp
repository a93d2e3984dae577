/*
 * Runs at most one thread job at a time and tracks its state and the after-job marks. A start is
 * refused while a job is held, the slot is not idle or a change is under way. CompleteJob waits
 * for the job, deletes it and sets the marks from the state the job was started in.
 */
#include "app/EngineHost.h"

namespace tarnwick {

bool CEngineSlot::StartJob(std::unique_ptr<CThreadJob> job, int state, QObject* notify, int message)
{
    if (!job || m_job || !IsIdle() || m_changes > 0)
        return false;
    m_job = std::move(job);
    m_state = state;
    // A job that fails to start is dropped and the slot goes back to idle, so the next start is
    // not refused.
    if (!m_job->Start(notify, message)) {
        m_job.reset();
        m_state = kJobIdle;
        return false;
    }
    return true;
}

bool CEngineSlot::StartBuildXml(const CXMLContext& context, bool preview)
{
    if (m_job || !IsIdle() || m_changes > 0)
        return false;
    // The context is recorded before the factory check, so a request refused only for want of
    // xmlJobs still appears in xmlContexts.
    xmlContexts.push_back(context);
    if (!xmlJobs)
        return false;
    return StartJob(xmlJobs(context, preview), preview ? kJobPreview : kJobExport, nullptr, 0);
}

bool CEngineSlot::StartBuildTables(int level)
{
    if (m_job || !IsIdle() || m_changes > 0 || !tableJobs)
        return false;
    return StartJob(tableJobs(level), kJobBuildingTables, nullptr, 0);
}

int CEngineSlot::CompleteJob(bool succeeded)
{
    const int oldState = m_state;
    if (m_job) {
        m_job->Wait(CThreadJob::kInfinite);
        m_job.reset();
    }
    m_state = kJobIdle;
    if (oldState == kJobBuildingTables) {
        m_tablesUpToDate = succeeded;
        m_knitNeeded = true;
    } else if (oldState == kJobPreview && succeeded) {
        m_previewOutOfDate = false;
    }
    return oldState;
}

} // namespace tarnwick
