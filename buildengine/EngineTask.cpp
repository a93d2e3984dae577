#include "buildengine/EngineTask.h"

#include "buildengine/XmlContext.h"
#include "core/Messages.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace tarnwick {

namespace {

constexpr unsigned kTextBuildingTables = 250;
constexpr unsigned kTextBuildingXml = 230;
// "Not performed - the tables have not yet been built.": the level tables
// could not be filled or joined.
constexpr int kMsgTablesNotBuilt = 466;
// An XML job without its settings and element tree.

} // namespace

void CEngineTask::ThreadInit()
{
    // The formula functions draw random numbers.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void CEngineTask::ThreadExit()
{
    if (Result() == 0)
        PostNotification(BUILD_DONE, DoneArgument());
    else
        PostNotification(BUILD_FAILED, GetFailureMessageId());
}

void CEngineTask::NoteFailure(int messageId)
{
    m_failureMessageId.store(IsCancelled() ? 0 : messageId);
}

void CEngineTask::PostStatusText(std::string text, int sleepMs) const
{
    PostNotificationText(BUILD_STATUS_TEXT, std::move(text));
    if (sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
}

void CEngineTask::PostProgressText(std::string text) const
{
    PostNotificationText(BUILD_PROGRESS_TEXT, std::move(text));
}

void CEngineTask::PostProgressRange(long long steps) const
{
    PostNotification(BUILD_PROGRESS_RANGE, steps);
}

void CEngineTask::PostProgressPos(long long done) const
{
    PostNotification(BUILD_PROGRESS_POS, done);
    std::this_thread::yield();
}

int CBuildTablesTask::Run()
{
    PostStatusText(LoadResString(kTextBuildingTables));
    if (m_engine.PopulateLevelTables(m_templateNumber))
        return 0;
    NoteFailure(kMsgTablesNotBuilt);
    return 1;
}

long long CBuildXMLTask::DoneArgument() const
{
    return m_settings ? m_settings->GetFileCount() : 0;
}

int CBuildXMLTask::Run()
{
    PostStatusText(LoadResString(kTextBuildingXml));

    // A failed step ends the job: later steps would only work on stale tables
    // and could turn the failure into a reported success.
    if (m_engine.AreTablesOutOfDate()) {
        if (!m_engine.PopulateLevelTables(-1)) {
            NoteFailure(kMsgTablesNotBuilt);
            return 1;
        }
        m_engine.NoteTablesFilled();
    }

    if (IsCancelled())
        return 1;
    if (m_engine.IsKnitNeeded()) {
        if (!m_engine.KnitLevelTablesTogether()) {
            NoteFailure(kMsgTablesNotBuilt);
            return 1;
        }
        m_engine.NoteTablesKnit();
    }

    if (IsCancelled())
        return 1;
    const bool written = m_engine.OutputXML(m_settings.get());
    if (written && !IsCancelled())
        return 0;
    // The writer's own id; 0 when it has shown its message already.
    NoteFailure(m_settings ? m_settings->GetErrorId() : kMsgNoOutputTree);
    return 1;
}

} // namespace tarnwick
