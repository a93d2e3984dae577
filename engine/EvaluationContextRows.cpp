/*
 * Serves formula evaluation with rows held in memory. MoveToRow picks the current row, and a
 * column name resolves through a case-insensitive search to a position that is read from that row.
 * Nothing can be read before a row is chosen, and nothing after Close.
 */
#include "engine/EvaluationContextRows.h"

#include "core/Win1252.h"

namespace tarnwick {

void CMemoryRowSource::AddRow(std::vector<Variant> values)
{
    // Every row gets exactly one slot per column, so reads by column position stay in bounds:
    // short rows are padded with empty values and extra values are dropped.
    values.resize(m_columns.size());
    m_rows.push_back(std::move(values));
}

bool CMemoryRowSource::MoveToRow(int row)
{
    if (!m_open || row < 0 || row >= RowCount())
        return false;
    m_current = row;
    return true;
}

bool CMemoryRowSource::GetColumnValue(std::string_view column, Variant& out)
{
    return GetColumnValueAt(FindColumn(column), out);
}

int CMemoryRowSource::FindColumn(std::string_view column)
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (cp1252::equalsNoCase(m_columns[i], column))
            return static_cast<int>(i);
    }
    return -1;
}

bool CMemoryRowSource::GetColumnValueAt(int column, Variant& out)
{
    if (!m_open || m_current < 0 || column < 0 || static_cast<std::size_t>(column) >= m_columns.size())
        return false;
    out = m_rows[static_cast<std::size_t>(m_current)][static_cast<std::size_t>(column)];
    return true;
}

} // namespace tarnwick
