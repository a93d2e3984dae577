/*
 * Keeps each line's table of record-line numbers, with one 16-bit entry per template level and
 * column, clamped to 0..0xFFFF. The line's field segments are kept in three parallel vectors
 * (start, length, field) sorted by start. PlLineArray makes lines on demand and leaves the slots
 * it skips null.
 */
#include "engine/PlLine.h"

#include <algorithm>

namespace tarnwick {

PlLine::PlLine(std::string_view text) : m_text(text) { ResetLevelLines(); }

void PlLine::ResetLevelLines()
{
    for (auto& row : m_levelLines)
        row.fill(kLineNeverSet);
}

void PlLine::SetLevelLine(int level, int column, int value)
{
    // A negative column is read as column 0. An invalid level or a column of 15 or more is ignored
    // here and reads back as kLineNeverSet.
    if (column < 0)
        column = 0;
    if (!IsValidLevel(level) || column >= kColumns)
        return;
    m_levelLines[level][column] = static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

int PlLine::GetLevelLine(int level, int column) const
{
    if (column < 0)
        column = 0;
    if (!IsValidLevel(level) || column >= kColumns)
        return kLineNeverSet;
    return m_levelLines[level][column];
}

bool PlLine::MarkPageHeaderLine(int lineNumber, int headerLines)
{
    if (lineNumber > headerLines)
        return false;
    m_levelLines[kPageHeaderLevel][0] = static_cast<std::uint16_t>(std::max(lineNumber - 1, 0));
    for (int t = 1; t < kLevelCount; ++t)
        m_levelLines[t][0] = kPageHeaderLineCode;
    return true;
}

bool PlLine::GetSegment(int index, int& start, int& length) const
{
    if (index < 0 || index >= GetSegmentCount())
        return false;
    start = m_segmentStarts[index];
    length = m_segmentLengths[index];
    return true;
}

CTableField* PlLine::GetSegmentField(int index) const
{
    return index >= 0 && index < GetSegmentCount() ? m_segmentFields[index] : nullptr;
}

void PlLine::ClearSegments()
{
    m_segmentStarts.clear();
    m_segmentLengths.clear();
    m_segmentFields.clear();
}

void PlLine::AddSegment(int start, int length, CTableField* field)
{
    if (length <= 0)
        return;
    const auto s = static_cast<std::uint16_t>(std::clamp(start, 0, 0xFFFF));
    // upper_bound places a new segment after any with the same start, so equal starts keep their
    // order of adding. All three vectors get the same index.
    const auto at = std::upper_bound(m_segmentStarts.begin(), m_segmentStarts.end(), s) - m_segmentStarts.begin();
    m_segmentStarts.insert(m_segmentStarts.begin() + at, s);
    m_segmentLengths.insert(m_segmentLengths.begin() + at, static_cast<std::uint16_t>(std::min(length, 0xFFFF)));
    m_segmentFields.insert(m_segmentFields.begin() + at, field);
}

void PlLine::SortSegments()
{
    // A stable insertion sort by start that moves each start, length and field together.
    for (size_t i = 1; i < m_segmentStarts.size(); ++i) {
        const auto s = m_segmentStarts[i];
        const auto l = m_segmentLengths[i];
        CTableField* f = m_segmentFields[i];
        size_t j = i;
        for (; j > 0 && m_segmentStarts[j - 1] > s; --j) {
            m_segmentStarts[j] = m_segmentStarts[j - 1];
            m_segmentLengths[j] = m_segmentLengths[j - 1];
            m_segmentFields[j] = m_segmentFields[j - 1];
        }
        m_segmentStarts[j] = s;
        m_segmentLengths[j] = l;
        m_segmentFields[j] = f;
    }
}

PlLine& PlLineArray::GetLine(int index)
{
    if (index < 0)
        index = 0;
    // Growing the array leaves the new slots null; only the slot asked for gets a line.
    if (index >= static_cast<int>(m_lines.size()))
        m_lines.resize(index + 1);
    if (!m_lines[index])
        m_lines[index] = std::make_unique<PlLine>();
    return *m_lines[index];
}

PlLine* PlLineArray::FindLine(int index) const
{
    // Index 0 never yields a line, because the array numbers its lines from 1.
    return index > 0 && index < static_cast<int>(m_lines.size()) ? m_lines[index].get() : nullptr;
}

} // namespace tarnwick
