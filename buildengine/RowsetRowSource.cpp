/*
 * Adapts a COleDbWrapper connection to the evaluation context's row-source interface. OpenQuery
 * connects on demand, opens the rowset and maps the requested names; rows are then read either by
 * name through the wrapper or by a position handed out by FindColumn. Each position keeps its name
 * and its wrapper column index, along with the column-map version those indexes came from, so a
 * query reopened with other columns is followed by looking each name up again.
 */
#include "buildengine/RowsetRowSource.h"

#include <memory>

namespace tarnwick {

bool CRowsetRowSource::Disconnect()
{
    m_db.Disconnect();
    return !m_db.IsConnected();
}

bool CRowsetRowSource::OpenQuery(std::string_view tableOrSql, int mode, const std::vector<std::string>* columns)
{
    if (!m_db.IsConnected() && !m_db.Connect())
        return false;
    // For example, "Orders" opens as a table, while "SELECT a FROM t" (it has a space) or "t*"
    // opens as SQL.
    const bool isTable = tableOrSql.find(' ') == std::string_view::npos && tableOrSql.find('*') == std::string_view::npos;
    if (!m_db.OpenRowset(std::string(tableOrSql), isTable, mode == 1))
        return false;
    m_db.MapColumnNames(columns);
    return true;
}

bool CRowsetRowSource::GetColumnValue(std::string_view column, Variant& out)
{
    return m_db.GetColumnValueByName(column, out);
}

void CRowsetRowSource::FollowColumnMap()
{
    // Returns at once while the stored version still matches, so a read by position costs one
    // comparison.
    if (m_foundVersion == m_db.ColumnMapVersion())
        return;
    for (FoundColumn& found : m_found)
        found.index = m_db.GetColumnIndex(found.name);
    m_foundVersion = m_db.ColumnMapVersion();
}

int CRowsetRowSource::FindColumn(std::string_view column)
{
    for (size_t i = 0; i < m_found.size(); ++i) {
        if (m_found[i].name == column)
            return static_cast<int>(i);
    }
    // A bound on positions, for callers that make up names as they go.
    if (m_found.size() >= static_cast<size_t>(kMaxTableColumns))
        return -1;
    FollowColumnMap();
    const int index = m_db.GetColumnIndex(column);
    if (index < 0)
        return -1;
    m_found.push_back({std::string(column), index});
    return static_cast<int>(m_found.size() - 1);
}

bool CRowsetRowSource::GetColumnValueAt(int column, Variant& out)
{
    if (column < 0 || static_cast<size_t>(column) >= m_found.size()) {
        out = Variant::null();
        return false;
    }
    FollowColumnMap();
    return m_db.GetColumnValue(m_found[static_cast<size_t>(column)].index, out);
}

bool OpenEvaluationQuery(CEvaluationContext& context, std::string_view tableOrSql, int mode,
                         const std::vector<std::string>* columns)
{
    auto source = std::make_unique<CRowsetRowSource>();
    if (!source->OpenQuery(tableOrSql, mode, columns))
        return false;
    context.SetRowSource(std::move(source));
    return context.InitializeBuffers();
}

} // namespace tarnwick
