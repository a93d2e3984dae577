#pragma once
// COutOfDateMark: says that something built from the program's state (the
// level tables, their join, the XML preview) no longer matches it. The window
// changes the state while the worker builds, so the mark counts the changes:
// a build takes the count when it starts and, when it ends, clears only what
// was out of date then. A change made meanwhile keeps the mark. Both threads
// use it; every member is read and written under one lock.

#include <cstdint>
#include <mutex>

namespace tarnwick {

class COutOfDateMark {
public:
    using Stamp = std::uint64_t;
    // The templates a mark keeps apart, one slot each.
    static constexpr int kParts = 64;

    explicit COutOfDateMark(bool outOfDate = true);
    COutOfDateMark(const COutOfDateMark& other);
    COutOfDateMark& operator=(const COutOfDateMark& other);

    // Anything out of date, the whole or a part.
    bool IsOutOfDate() const;
    // A change of the state: everything is out of date.
    void MarkOutOfDate();
    // A change that touches one part only; a part out of range marks the whole.
    void MarkPartOutOfDate(int part);
    // Out of date without counting a change: a build noting that what it has
    // replaced leaves older results behind keeps its own stamp valid.
    void MarkOutOfDateUncounted();
    // Current whatever happened before (the state was replaced as a whole).
    void MarkCurrent();
    // The count of changes so far, taken by a build as it starts.
    Stamp CurrentStamp() const;
    // Clears the whole and every part (part -1) or one part, as of the stamp:
    // nothing is cleared when a change was counted after it. True when cleared.
    bool MarkCurrentAsOf(Stamp stamp, int part = -1);

private:
    mutable std::mutex m_lock;
    Stamp m_changes = 0;
    bool m_whole = true;
    std::uint64_t m_parts = 0;
};

} // namespace tarnwick
