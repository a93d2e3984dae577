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
