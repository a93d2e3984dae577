#pragma once
// The evaluation context's rows read from the work database: a rowset of the
// context's own connection, opened on a table or a query.

#include "buildengine/OleDbWrapper.h"
#include "engine/EvaluationContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CRowsetRowSource : public IRowSource {
public:
    CRowsetRowSource() = default;

    // The application's work database (the default connection string).
    bool Connect() { return m_db.Connect(); }
    // True when no connection remains.
    bool Disconnect();
    // Connects first when needed. The text is a table name when it is one word
    // without "*", else an SQL statement; mode 1 opens it read-only. Requested
    // column names map onto the rowset's columns in order (null: their own names).
    bool OpenQuery(std::string_view tableOrSql, int mode, const std::vector<std::string>* columns);
    COleDbWrapper& Database() { return m_db; }

    bool IsOpen() const override { return m_db.IsRowsetOpen(); }
    bool MoveToRow(int row) override { return m_db.MoveToRow(row); }
    bool GetColumnValue(std::string_view column, Variant& out) override;
    void Close() override { m_db.CloseRowset(); }

private:
    COleDbWrapper m_db;
};

// Opens the query as the context's rows and sizes its buffers; false when any step fails.
bool OpenEvaluationQuery(CEvaluationContext& context, std::string_view tableOrSql, int mode,
                         const std::vector<std::string>* columns = nullptr);

} // namespace tarnwick
