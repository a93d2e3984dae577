/*
 * Builds per-column look-up tables from each level's compiled mask and uses them to decide which
 * templates can match a line. Only the candidates it returns are given the full match. The index
 * holds a reference to the level array, so that array must outlive it.
 */
#include "engine/TrapIndex.h"

#include <bit>

namespace tarnwick {

CTrapIndex::CTrapIndex(const CLevelArray& levels) : m_levels(levels)
{
    for (int i = 0; i < kLevelCount; ++i) {
        const PlLevel& level = levels[i];
        const CTrapMask& mask = level.GetCompiledMask();
        if (!mask.IsCompiled() || (i > 0 && !level.IsUsed()))
            continue;
        m_indexed |= LevelBit(i);
        CTrapMask::KeyTest key;
        // Floating traps may match anywhere: they have no key column.
        if (level.IsFloating() || !mask.GetKeyTest(key)) {
            m_always |= LevelBit(i);
            continue;
        }
        KeyColumn* slot = nullptr;
        for (auto& existing : m_keys)
            if (existing.column == static_cast<size_t>(key.column))
                slot = &existing;
        if (!slot) {
            m_keys.push_back(KeyColumn{static_cast<size_t>(key.column), {}});
            slot = &m_keys.back();
        }
        // A level's bit goes into every byte entry its key test accepts, so a line whose key byte
        // fails leaves that bit out of the result.
        for (int c = 0; c < 256; ++c)
            if (key.test->Accepts(static_cast<unsigned char>(c)))
                slot->pass[c] |= LevelBit(i);
        if (key.passesPastEnd)
            slot->pass[256] |= LevelBit(i);
    }
}

LevelMask CTrapIndex::MatchingLevels(std::string_view line) const
{
    LevelMask candidates = Candidates(line);
    LevelMask result = 0;
    // Takes the set bits lowest first: candidates 0b1010 gives level 1, clearing that bit leaves
    // 0b1000, and that gives level 3.
    while (candidates) {
        const int i = std::countr_zero(candidates);
        candidates &= candidates - 1;
        if (m_levels[i].Matches(line))
            result |= LevelBit(i);
    }
    return result;
}

} // namespace tarnwick
