#include "buildengine/Knitting.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/KnitLevels.h"
#include "core/DebugLog.h"
#include "core/Messages.h"
#include "engine/LevelArray.h"

#include <map>

namespace tarnwick {

namespace {

constexpr unsigned kTextFormingJoins = 228;

// Every used child template whose parent template is used, in ascending
// parent level and, for one parent, ascending child level.
template <typename Visit>
bool ForEachPair(const CLevelArray& levels, int levelCount, Visit visit)
{
    for (int parent = 0; parent < levelCount; ++parent) {
        if (!levels[parent].IsUsed())
            continue;
        for (int child = 0; child < levelCount; ++child) {
            if (levels[child].IsUsed() && levels[child].GetParent() == parent && !visit(parent, child))
                return false;
        }
    }
    return true;
}

} // namespace

CKnitContext::CKnitContext(const CLevelArray& levels, IBuildStepHost& host)
    : m_levels(levels), m_host(host), m_levelCount(levels.GetLastUsedLevel() + 1)
{
}

bool CKnitContext::CountRowsToLink(long long& total)
{
    total = 0;
    // A many-to-one child writes into its parent's table, which several
    // children may share: each table is counted once, added once per pair.
    std::map<std::string, long long> counted;
    return ForEachPair(m_levels, m_levelCount, [&](int parent, int child) {
        CKnitLevels pair(parent, child);
        if (!pair.Init(m_levels))
            return false;
        auto known = counted.find(pair.WrittenTable());
        if (known == counted.end()) {
            long long rows = 0;
            if (!pair.CountRowsToLink(rows))
                return false;
            known = counted.emplace(pair.WrittenTable(), rows).first;
        }
        total += known->second;
        return true;
    });
}

bool CKnitContext::Knit()
{
    m_cancelled = false;
    CKnitProgress progress;
    if (!CountRowsToLink(progress.total)) {
        WriteDebugLog("Can't get the total number of parent records for progress during knitting");
        return false;
    }
    m_host.PostProgressText(LoadResString(kTextFormingJoins));
    m_host.PostProgressRange(progress.total);
    m_host.PostProgressPos(0);
    progress.lastPosition = 0;
    progress.posted = 0;

    const bool knitted = ForEachPair(m_levels, m_levelCount, [&](int parent, int child) {
        CKnitLevels pair(parent, child);
        bool done = pair.Init(m_levels);
        if (done) {
            WriteDebugLog("-- knitting L" + std::to_string(child) + " to L" + std::to_string(parent) + " by "
                          + GetJoinCodeName(pair.JoinCode()));
            done = pair.AddLinkColumn() && pair.PrepareStatements() && pair.KnitRows(m_host, progress, m_cancelled);
        }
        if (done)
            return pair.CommitAndDisconnect();
        pair.AbortAndDisconnect();
        if (m_cancelled)
            WriteDebugLog("-- knitting L" + std::to_string(child) + " to L" + std::to_string(parent) + " cancelled");
        return false;
    });
    // The bar ends full even when the last batches did not move it a step.
    if (knitted && progress.posted != progress.processed)
        m_host.PostProgressPos(progress.processed);
    return knitted;
}

} // namespace tarnwick
