#pragma once
// An evaluation context whose rows come from the work database. Every caller
// that connects, opens a query, reads a column by index or writes rows back
// (filter evaluation, the XML row sets, the table view) does it here, through
// the context's own client, so none needs to know what kind of row source the
// context holds.

#include "buildengine/OleDbWrapper.h"
#include "buildengine/RowsetRowSource.h"
#include "engine/EvaluationContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;

class CWorkDbContext : public CEvaluationContext {
public:
    CWorkDbContext(CReportDB* fields, bool caseSensitive);
    ~CWorkDbContext() override;

    // The application's work database (the default connection string).
    bool Connect();
    // True when no connection remains.
    bool Disconnect();
    // Connects first when needed; the text is a table name when it is one word
    // without "*", else an SQL statement; mode 1 opens it read-only. The
    // requested column names map onto the rowset's columns in order (null:
    // their own names). Then the buffers are sized. False when any step fails.
    bool OpenQuery(std::string_view tableOrSql, int mode, const std::vector<std::string>* columns = nullptr);

    // The context's client: null until Connect or OpenQuery made one, and
    // again after Disconnect.
    COleDbWrapper* Database() const { return m_source ? &m_source->Database() : nullptr; }
    // The current row's value of a bound column, by its index.
    bool GetColumnValueAt(int column, Variant& out) const;

    // Writing back to the current row of an updatable query.
    bool BeginRowUpdates();
    bool SetLongValue(int column, std::int32_t value);
    bool UpdateCurrentRow();
    bool EndRowUpdates();

private:
    // Installs a fresh row source as the context's rows.
    CRowsetRowSource& Source();

    CRowsetRowSource* m_source = nullptr; // owned by the base as its row source
};

} // namespace tarnwick
