#pragma once
// A read-only index over the templates' compiled traps that rules most
// templates out of a line with one table look-up per key column, so that the
// full mask walk runs only for templates that can match. Built once per pass
// (an extraction, a page analysis) from the level array as it stands; rebuild it
// after templates change. Safe to share between threads once built.

#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"

#include <array>
#include <string_view>
#include <vector>

namespace tarnwick {

class CTrapIndex {
public:
    // Indexes the used templates (no_of_lines > 0) and template 0 when it has a trap.
    explicit CTrapIndex(const CLevelArray& levels);

    // Templates whose trap may match the line (a superset of those that do).
    LevelMask Candidates(std::string_view line) const
    {
        LevelMask result = m_always;
        for (const KeyColumn& key : m_keys) {
            const unsigned idx = key.column < line.size() ? static_cast<unsigned char>(line[key.column]) : 256U;
            result |= key.pass[idx];
        }
        return result;
    }

    // Templates whose trap matches the line.
    LevelMask MatchingLevels(std::string_view line) const;

    // Whether one template's trap matches, through the index.
    bool Matches(int level, std::string_view line) const
    {
        return IsValidLevel(level) && (Candidates(line) & LevelBit(level)) && m_levels[level].Matches(line);
    }

    LevelMask IndexedLevels() const { return m_indexed; }

private:
    struct KeyColumn {
        size_t column;
        std::array<LevelMask, 257> pass{}; // by line byte; 256 = line too short
    };

    const CLevelArray& m_levels;
    LevelMask m_indexed = 0;
    LevelMask m_always = 0;
    std::vector<KeyColumn> m_keys;
};

} // namespace tarnwick
