/*
 * Implements the field filter and three cursors over fields. CReportDBIter walks the table's field
 * array by index, and CTableFieldListIter walks a caller's vector of field pointers the same way.
 * Both test each candidate with the selector's Matches, so a default selector passes every
 * non-null field. CDisplayFieldIter steps through the display columns by position and can move
 * either way. First restarts a field cursor, and a Next past the end leaves the index at the
 * count, so further Next calls keep returning null.
 */
#include "engine/ReportDBIter.h"

#include "engine/ReportDB.h"

namespace tarnwick {

void CTableFieldSelector::Set(std::int16_t& criterion, int value)
{
    criterion = static_cast<std::int16_t>(value);
    // m_active is worked out again from all five criteria after each change, so Matches can skip
    // every test while none is set.
    m_active = m_display != -1 || m_kind != -1 || m_level != -1 || m_type != -1 || m_variable != -1;
}

void CTableFieldSelector::Reset()
{
    *this = CTableFieldSelector();
}

// The criteria combine with AND. A level or type at or above kSelectOther excludes that value
// instead: SelectOtherLevels(2) stores 0x4002, which rejects fields of level 2 and passes all
// others.
bool CTableFieldSelector::Matches(const CTableField* field) const
{
    if (!field)
        return false;
    if (!m_active)
        return true;
    if (m_display != -1 && field->IsDisplayed() != (m_display == 1))
        return false;
    // Kind 3 (SelectNone) rejects every field once the selector is active.
    if (m_kind == 3)
        return false;
    if (m_kind == 1 && !field->IsReal())
        return false;
    if (m_kind == 2 && !field->IsCalculated())
        return false;
    if (m_level != -1) {
        if (m_level >= kSelectOther) {
            if (field->GetLevel() == m_level - kSelectOther)
                return false;
        } else if (field->GetLevel() != m_level) {
            return false;
        }
    }
    if (m_type != -1) {
        if (m_type >= kSelectOther) {
            if (field->GetType() == m_type - kSelectOther)
                return false;
        } else if (field->GetType() != m_type) {
            return false;
        }
    }
    if (m_variable != -1 && field->HasVariableInfo() != (m_variable == 1))
        return false;
    return true;
}

CReportDBIter::CReportDBIter(const CReportDB* table, const CTableFieldSelector& selector)
    : m_table(table), m_selector(selector)
{
}

CTableField* CReportDBIter::First()
{
    m_index = -1;
    return Next();
}

CTableField* CReportDBIter::Next()
{
    if (!m_table)
        return nullptr;
    // The count is read again on each call, so fields added or removed between calls move the end
    // of the walk.
    const int count = m_table->GetFieldCount();
    while (++m_index < count) {
        CTableField* field = m_table->GetField(m_index);
        if (m_selector.Matches(field))
            return field;
    }
    // The index stays at the end so that repeated Next calls stay cheap and return null.
    m_index = count;
    return nullptr;
}

void CReportDBIter::SetSelector(const CTableFieldSelector& selector)
{
    m_selector = selector;
    // A new selector restarts the walk, so the next Next begins at the first field.
    m_index = -1;
}

CDisplayField* CDisplayFieldIter::At(int position)
{
    m_started = true;
    m_position = position;
    // The position is stored even when there is no table, so Next and Prev carry on from it.
    return m_table ? m_table->GetDisplayFieldAt(position) : nullptr;
}

CDisplayField* CDisplayFieldIter::First()
{
    return At(0);
}

CDisplayField* CDisplayFieldIter::Last()
{
    // On a table with no display columns this asks for position -1.
    return At(m_table ? m_table->GetDisplayFieldCount() - 1 : -1);
}

CDisplayField* CDisplayFieldIter::Next()
{
    // A Next before any First starts at column 0.
    if (!m_started)
        return First();
    // The position can pass the last column by one; the call after that returns null.
    if (!m_table || m_position >= m_table->GetDisplayFieldCount())
        return nullptr;
    return At(m_position + 1);
}

CDisplayField* CDisplayFieldIter::Prev()
{
    if (!m_started)
        return Last();
    // Moving backwards, the position stops once it is below zero.
    if (m_position < 0)
        return nullptr;
    return At(m_position - 1);
}

void CDisplayFieldIter::Attach(const CReportDB* table)
{
    m_table = table;
    // After attaching, the next Next or Prev starts again from an end.
    m_started = false;
    m_position = -1;
}

CTableFieldListIter::CTableFieldListIter(const std::vector<CTableField*>* list, const CTableFieldSelector& selector)
    : m_list(list), m_selector(selector)
{
}

CTableField* CTableFieldListIter::First()
{
    m_index = -1;
    return Next();
}

CTableField* CTableFieldListIter::Next()
{
    if (!m_list)
        return nullptr;
    const int count = static_cast<int>(m_list->size());
    while (++m_index < count) {
        CTableField* field = (*m_list)[static_cast<size_t>(m_index)];
        if (m_selector.Matches(field))
            return field;
    }
    m_index = count;
    return nullptr;
}

} // namespace tarnwick
