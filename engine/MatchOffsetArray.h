#pragma once
// Where each non-blank mask column matched in a line during a floating match.
// Entry 0 stands for mask column 0 and is always 0; entry k >= 1 for the k-th
// non-blank column right of column 0; a 0 after the last written entry ends the list.

#include "engine/LevelTypes.h"

#include <array>

namespace tarnwick {

class CMatchOffsetArray {
public:
    CMatchOffsetArray() { m_entries.fill(0); }

    int GetAt(int index) const { return index >= 0 && index < kMatchOffsetCount ? m_entries[index] : 0; }
    void SetAt(int index, int value)
    {
        if (index >= 0 && index < kMatchOffsetCount)
            m_entries[index] = value;
    }
    int GetSize() const { return kMatchOffsetCount; }
    void Reset() { m_entries.fill(0); }

private:
    std::array<int, kMatchOffsetCount> m_entries;
};

} // namespace tarnwick
