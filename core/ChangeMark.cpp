/*
 * Out-of-date state is the whole flag plus one bit per part in m_parts, and IsOutOfDate is true
 * while either is set. Every change except MarkOutOfDateUncounted raises m_changes, and
 * MarkCurrentAsOf clears only while its stamp still equals that count.
 */
#include "core/ChangeMark.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Valid only for parts 0 to 63; callers check IsPart first, since a larger shift is undefined.
// Part 3 gives 0b1000.
std::uint64_t PartBit(int part) { return std::uint64_t{1} << static_cast<unsigned>(part); }

bool IsPart(int part) { return part >= 0 && part < COutOfDateMark::kParts; }

} // namespace

COutOfDateMark::COutOfDateMark(bool outOfDate) : m_whole(outOfDate) {}

COutOfDateMark::COutOfDateMark(const COutOfDateMark& other)
{
    std::lock_guard guard(other.m_lock);
    m_changes = other.m_changes;
    m_whole = other.m_whole;
    m_parts = other.m_parts;
}

COutOfDateMark& COutOfDateMark::operator=(const COutOfDateMark& other)
{
    if (this == &other)
        return *this;
    // scoped_lock takes both mutexes together, so two threads copying each way cannot deadlock.
    std::scoped_lock guard(m_lock, other.m_lock);
    // A copy is a change of this mark: a build that started before must not clear it.
    m_changes = std::max(m_changes, other.m_changes) + 1;
    m_whole = other.m_whole;
    m_parts = other.m_parts;
    return *this;
}

bool COutOfDateMark::IsOutOfDate() const
{
    std::lock_guard guard(m_lock);
    return m_whole || m_parts != 0;
}

void COutOfDateMark::MarkOutOfDate()
{
    std::lock_guard guard(m_lock);
    ++m_changes;
    m_whole = true;
}

void COutOfDateMark::MarkPartOutOfDate(int part)
{
    std::lock_guard guard(m_lock);
    ++m_changes;
    if (IsPart(part))
        m_parts |= PartBit(part);
    else
        m_whole = true;
}

void COutOfDateMark::MarkOutOfDateUncounted()
{
    std::lock_guard guard(m_lock);
    m_whole = true;
}

void COutOfDateMark::MarkCurrent()
{
    std::lock_guard guard(m_lock);
    ++m_changes;
    m_whole = false;
    m_parts = 0;
}

COutOfDateMark::Stamp COutOfDateMark::CurrentStamp() const
{
    std::lock_guard guard(m_lock);
    return m_changes;
}

bool COutOfDateMark::MarkCurrentAsOf(Stamp stamp, int part)
{
    std::lock_guard guard(m_lock);
    // A mismatch means some counted change came after the build took its stamp.
    if (m_changes != stamp)
        return false;
    if (part == -1) {
        m_whole = false;
        m_parts = 0;
    } else if (IsPart(part)) {
        // The whole flag stays, so a mark made whole stays out of date.
        m_parts &= ~PartBit(part);
    } else {
        // Neither -1 nor a valid part: nothing is cleared.
        return false;
    }
    return true;
}

} // namespace tarnwick
