/*
 * Manages the fixed array of template records and answers whether a template may match, given the
 * template matched last. The constructor gives each record a back pointer and its index. ClearAll,
 * RestoreDisplay and ResetRelationCache set every cached pair answer back to unknown.
 * IsLevelAllowed consults that cache for valid pairs and otherwise calls DecideLevelAllowed, which
 * walks parent chains through GetAncestors so that a looped chain still ends.
 */
#include "engine/LevelArray.h"

#include <algorithm>

namespace tarnwick {

namespace {
// Marks a cache entry as not yet decided; stored answers are only 0 or 1.
constexpr std::uint8_t kUnknown = 0xFF;
}

CLevelArray::CLevelArray()
{
    for (int i = 0; i < kLevelCount; ++i) {
        m_levels[static_cast<size_t>(i)].m_owner = this;
        m_levels[static_cast<size_t>(i)].m_index = i;
    }
    ResetRelationCache();
}

CLevelArray& GetLevelArray()
{
    // A function-local static, built on the first call; C++ runs that first initialisation once
    // even when several threads call at the same time.
    static CLevelArray levels;
    return levels;
}

void CLevelArray::ClearAll()
{
    for (auto& level : m_levels)
        level.Clear();
    m_region.Reset();
    ResetRelationCache();
}

void CLevelArray::RestoreDisplay(int selected)
{
    for (int i = 0; i < kLevelCount; ++i)
        if (selected < 0 || selected >= kLevelCount || i == selected)
            m_levels[static_cast<size_t>(i)].SetVisible(true);
    ResetRelationCache();
}

void CLevelArray::ResetRelationCache()
{
    for (auto& entry : m_relationCache)
        entry.store(kUnknown, std::memory_order_relaxed);
}

int CLevelArray::GetLastUsedLevel() const
{
    // Scans down from 49 and stops above 0, so 0 is returned both when only the header is used and
    // when nothing is used.
    for (int i = kLevelCount - 1; i > 0; --i)
        if (m_levels[i].IsUsed())
            return i;
    return 0;
}

int CLevelArray::FindFreeLevel() const
{
    for (int i = 1; i < kLevelCount; ++i)
        if (!m_levels[i].IsUsed())
            return i;
    // Free slots 1..49 are preferred. The header slot 0 is offered only when all the others are
    // taken, and -1 means no slot is free.
    return m_levels[0].IsUsed() ? -1 : 0;
}

int CLevelArray::GetMaxMaskLength() const
{
    int longest = 0;
    for (const auto& level : m_levels)
        longest = std::max(longest, level.GetCompiledLength());
    return longest;
}

void CLevelArray::ReplaceParent(int oldLevel, int newLevel)
{
    for (auto& level : m_levels)
        if (level.GetParent() == oldLevel)
            level.SetParent(newLevel);
}

void CLevelArray::ReplaceRegionLevel(int oldLevel, int newLevel)
{
    if (m_region.startLevel == oldLevel)
        m_region.startLevel = newLevel;
    if (m_region.endLevel == oldLevel)
        m_region.endLevel = newLevel;
}

void CLevelArray::RecompileMasks()
{
    for (auto& level : m_levels)
        if (level.IsUsed())
            level.SetMask(std::string(level.GetMask()));
}

bool CLevelArray::IsLevelAllowed(int level, int lastMatched) const
{
    if (!m_relationsOn || level == 0)
        return true;
    if (IsValidLevel(level) && IsValidLevel(lastMatched)) {
        // Pairs are stored row by row: template 3 after template 7 uses index 3 * 50 + 7 = 157.
        auto& entry = m_relationCache[static_cast<size_t>(level * kLevelCount + lastMatched)];
        const std::uint8_t known = entry.load(std::memory_order_relaxed);
        if (known != kUnknown)
            return known == 1;
        const bool allowed = DecideLevelAllowed(level, lastMatched);
        entry.store(allowed ? 1 : 0, std::memory_order_relaxed);
        return allowed;
    }
    // A lastMatched of -1 (nothing matched yet), or any other out-of-range value, is decided
    // afresh on every call and never cached.
    return DecideLevelAllowed(level, lastMatched);
}

std::vector<int> CLevelArray::GetAncestors(int level) const
{
    std::vector<int> chain;
    if (!IsValidLevel(level))
        return chain;
    // The starting template counts as seen, so a chain leading back to it stops. With 5's parent 2
    // and 2's parent 5, GetAncestors(5) gives just [2].
    LevelMask seen = LevelBit(level);
    for (int p = m_levels[level].GetParent(); IsValidLevel(p) && !(seen & LevelBit(p)); p = m_levels[p].GetParent()) {
        seen |= LevelBit(p);
        chain.push_back(p);
    }
    return chain;
}

bool CLevelArray::IsProperAncestor(int ancestor, int level) const
{
    const std::vector<int> chain = GetAncestors(level);
    return std::find(chain.begin(), chain.end(), ancestor) != chain.end();
}

bool CLevelArray::IsSelfOrAncestor(int ancestor, int level) const
{
    return IsValidLevel(level) && (ancestor == level || IsProperAncestor(ancestor, level));
}

bool CLevelArray::DecideLevelAllowed(int L, int T) const
{
    if (!IsValidLevel(L))
        return false;
    const PlLevel& level = m_levels[L];
    int P = level.GetParent();
    // A parent of 0 defers to the page header's own parent.
    if (P == 0)
        P = m_levels[0].GetParent();
    // A template without a valid parent may match anywhere. From here on, something must already
    // have matched (T >= 0).
    if (!IsValidLevel(P))
        return true;
    if (T < 0)
        return false;
    if (T == L && level.GetRelationship() == 1)
        return true;
    // A last match anywhere below the parent lets L match.
    if (IsProperAncestor(P, T))
        return true;
    const PlLevel& parent = m_levels[P];
    // Direction 0 allows L when the parent has no parent, when the parent's parent matched last,
    // or when the parent itself matched last with relationship 1.
    if (level.GetDirection() == 0)
        return parent.GetParent() == -1 || parent.GetParent() == T || (T == P && parent.GetRelationship() == 1);
    // Otherwise a last match with direction 0 admits L only if L is its parent. Failing that, only
    // a last match on the parent itself does; for example, L 4 with parent 2 after T 2.
    if (IsValidLevel(T) && m_levels[T].GetDirection() == 0)
        return m_levels[T].GetParent() == L;
    return T == P;
}

} // namespace tarnwick
