#pragma once
// The evaluation context's rows read from the work database: a rowset of the
// context's own connection, opened on a table or a query.

#include "buildengine/OleDbWrapper.h"
#include "engine/EvaluationContext.h"

#include <cstdint>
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
    // A position of this source's own for the column name, found by name once;
    // every row then reads the bound column by its index. When the client's
    // names map onto other columns later (another query), the positions are
    // found again by their names.
    int FindColumn(std::string_view column) override;
    bool GetColumnValueAt(int column, Variant& out) override;

private:
    struct FoundColumn {
        std::string name;
        int index = -1; // in the client's row buffer, -1 none
    };

    // Finds the positions' columns again when the client's names moved.
    void FollowColumnMap();

    COleDbWrapper m_db;
    std::vector<FoundColumn> m_found; // by position
    std::uint64_t m_foundVersion = 0; // the client's column map they were found in
};

// Opens the query as the context's rows and sizes its buffers; false when any step fails.
bool OpenEvaluationQuery(CEvaluationContext& context, std::string_view tableOrSql, int mode,
                         const std::vector<std::string>* columns = nullptr);

} // namespace tarnwick
