/*
 * Counts lines per template as lines are classified; Advance restarts a template's count at 0 when
 * its record is complete and the line matches its trap.
 */
#include "engine/PlState.h"

#include "engine/LevelArray.h"

namespace tarnwick {

void PlState::Reset()
{
    m_counters.fill(kNoRecordYet);
    m_openVariableLines.fill(0);
    m_counters[kPageHeaderLevel] = 0;
    m_lastMatched = -1;
}

void PlState::Advance(const CLevelArray& levels, int level, std::string_view line)
{
    if (!IsValidLevel(level))
        return;
    const PlLevel& record = levels[level];
    if (levels.IsLevelAllowed(level, m_lastMatched) && m_counters[level] >= record.GetNoOfLines() &&
        record.Matches(line)) {
        m_counters[level] = 0;
        // The page header never becomes the last matched level, so it never changes the level
        // IsLevelAllowed is asked about.
        if (level != kPageHeaderLevel)
            m_lastMatched = level;
    }
}

} // namespace tarnwick
