#pragma once
// The 50 template records, indexed by template number, and the rule that
// decides whether a template may match after the last matched one. The rule's
// answers are cached per pair of templates until templates change.

#include "engine/LevelTypes.h"
#include "engine/MultiColumnRegion.h"
#include "engine/PlLevel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tarnwick {

class CLevelArray {
public:
    CLevelArray();
    CLevelArray(const CLevelArray&) = delete;
    CLevelArray& operator=(const CLevelArray&) = delete;

    // Out-of-range indexes are a programming error; callers index 0..49.
    PlLevel& operator[](int level) { return m_levels[static_cast<size_t>(level)]; }
    const PlLevel& operator[](int level) const { return m_levels[static_cast<size_t>(level)]; }
    PlLevel& GetAt(int level) { return (*this)[level]; }
    const PlLevel& GetAt(int level) const { return (*this)[level]; }
    static constexpr int GetSize() { return kLevelCount; }

    void ClearAll();
    void ResetRelationCache();
    int GetLastUsedLevel() const;
    int FindFreeLevel() const;
    int GetMaxMaskLength() const;
    // Every record whose parent is oldLevel takes newLevel, unless that would
    // close a cycle (the record then keeps its parent).
    void ReplaceParent(int oldLevel, int newLevel);
    void ReplaceRegionLevel(int oldLevel, int newLevel);
    void RecompileMasks();
    // After a profile was read: the floating fields of every template.
    void UpdateFloatingFields(CReportDB* fields);

    CMultiColumnRegion& GetRegion() { return m_region; }
    const CMultiColumnRegion& GetRegion() const { return m_region; }

    bool GetRelationsOn() const { return m_relationsOn; }
    void SetRelationsOn(bool on) { m_relationsOn = on; }

    // After a template edit: the template selected in the template tree is
    // shown again (every template when none is selected); the other display
    // flags stay as they are.
    void RestoreDisplay(int selected);

    // May template level match a line when lastMatched (-1 none) matched last on the page?
    bool IsLevelAllowed(int level, int lastMatched) const;

    // True when ancestor is level itself or one of its ancestors: the parent
    // that level must not give to ancestor.
    bool IsSelfOrAncestor(int ancestor, int level) const;
    // The parent of level, its parent and so on up to a template without one.
    // Every walk up the parents goes through here: it takes each template
    // once at most, so a damaged chain that returns on itself still ends.
    std::vector<int> GetAncestors(int level) const;

private:
    bool DecideLevelAllowed(int level, int lastMatched) const;
    bool IsProperAncestor(int ancestor, int level) const;

    std::array<PlLevel, kLevelCount> m_levels;
    CMultiColumnRegion m_region;
    bool m_relationsOn = true;
    // 0xFF unknown, 1 allowed, 0 not allowed. Filled lazily from both the view and
    // the extraction thread; each byte is written with the same answer, so relaxed
    // atomics are enough.
    mutable std::array<std::atomic<std::uint8_t>, kLevelCount * kLevelCount> m_relationCache;
};

// The one process-wide array, made on first use and never replaced.
CLevelArray& GetLevelArray();

} // namespace tarnwick
