#pragma once
// Per-template counters carried through a page and from page to page while
// lines are classified.

#include "engine/LevelTypes.h"

#include <array>
#include <string_view>

namespace tarnwick {

class CLevelArray;

class PlState {
public:
    PlState() { Reset(); }
    virtual ~PlState() = default;
    PlState(const PlState&) = default;
    PlState& operator=(const PlState&) = default;

    // Every counter "no record yet", template 0 at 0, nothing matched.
    void Reset();

    int GetCount(int level) const { return IsValidLevel(level) ? m_counters[level] : kNoRecordYet; }
    void SetCount(int level, int value)
    {
        if (IsValidLevel(level))
            m_counters[level] = value;
    }
    void IncrementCount(int level)
    {
        if (IsValidLevel(level) && m_counters[level] < kRecordCounterCap)
            ++m_counters[level];
    }

    int GetOpenVariableLine(int level) const { return IsValidLevel(level) ? m_openVariableLines[level] : 0; }
    void SetOpenVariableLine(int level, int line)
    {
        if (IsValidLevel(level))
            m_openVariableLines[level] = line;
    }

    int GetLastMatched() const { return m_lastMatched; }
    void SetLastMatched(int level) { m_lastMatched = level; }

    // Starts a record of level at this line when the level may match after the last
    // matched one, has no record open and its trap matches the line.
    void Advance(const CLevelArray& levels, int level, std::string_view line);

private:
    std::array<int, kLevelCount> m_counters{};
    std::array<int, kLevelCount> m_openVariableLines{};
    int m_lastMatched = -1;
};

} // namespace tarnwick
