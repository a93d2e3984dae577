// COleDbWrapper: rowsets, column values and row updates.
//
// A rowset is read forwards by stepping its statement. The first move
// backwards materialises it: a rowset that carries row ids (a table, or an
// updatable query on one table) keeps the ids in order and fetches rows by id;
// any other query is copied once into a temporary table whose row ids are the
// row numbers. Updatable rowsets read their ids at once, so that updating a row
// never disturbs a running scan of the same table.

#include "buildengine/OleDbWrapper.h"

#include "buildengine/WorkDbConnection.h"
#include "core/DebugLog.h"
#include "core/Win1252.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace tarnwick {

namespace {

// Name of the row-id column the client adds in front of a rowset's columns.
constexpr char kRowidColumn[] = "\"__tw_rowid\"";

// Searches for part anywhere in text, comparing each character by its Windows-1252 lower case.
// "VARCHAR(40)" contains "char" from the fourth character on. An empty part matches at once, so
// the result is then true.
bool HasNoCase(std::string_view text, std::string_view part)
{
    // The bound is written as a sum so that a part longer than the text runs no iteration and
    // returns false, with no unsigned underflow.
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < part.size() && same; ++j)
            same = cp1252::toLower(text[i + j]) == cp1252::toLower(part[j]);
        if (same)
            return true;
    }
    return false;
}

// The bound kind of a declared column type (SQLite's affinity rules, with the
// date columns this client declares recognised first).
DbType TypeOfDeclaration(const char* declared, bool& isLong)
{
    // Set before any return, so every path leaves isLong defined.
    isLong = false;
    // With no declared type (an expression column, for example), the kind is chosen for each row
    // in CopyRow from what SQLite stored.
    if (!declared || !*declared)
        return DbType::Dynamic;
    const std::string_view decl(declared);
    // Date and time are tested before "int" and "real", so the client's own "datetime real"
    // declaration binds as a date and not as a double.
    if (HasNoCase(decl, "date") || HasNoCase(decl, "time"))
        return DbType::Date;
    // "int" matches anywhere, as in "integer" or "bigint". "long" and "bit" count only as the
    // whole declaration.
    if (HasNoCase(decl, "int") || cp1252::equalsNoCase(decl, "long") || cp1252::equalsNoCase(decl, "bit"))
        return DbType::I4;
    // A text declared with a length, such as "varchar(40)", is not long. "longtext" or plain
    // "text" has no parenthesis and is marked long.
    if (HasNoCase(decl, "char") || HasNoCase(decl, "clob") || HasNoCase(decl, "text")) {
        isLong = decl.find('(') == std::string_view::npos;
        return DbType::Str;
    }
    // The prefixes "floa" and "doub" cover both "float" and "double".
    if (HasNoCase(decl, "real") || HasNoCase(decl, "floa") || HasNoCase(decl, "doub"))
        return DbType::R8;
    // Other declarations, such as "numeric" or "blob", fall back to a kind chosen per row.
    return DbType::Dynamic;
}

// Skips blanks and reads the leading keyword of an SQL text.
bool StartsWithSelect(const std::string& sql, size_t& afterKeyword)
{
    // Leading blanks, tabs and line breaks are skipped before the keyword.
    size_t pos = 0;
    while (pos < sql.size() && (sql[pos] == ' ' || sql[pos] == '\t' || sql[pos] == '\r' || sql[pos] == '\n'))
        ++pos;
    // At least seven characters must remain, for "select" plus one blank. The same check keeps the
    // read of the character after the keyword in range.
    if (sql.size() - pos < 7 || !cp1252::equalsNoCase(std::string_view(sql).substr(pos, 6), "select"))
        return false;
    const char next = sql[pos + 6];
    // "SELECT*" or "selection" is refused, because the keyword must be followed by a blank.
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n')
        return false;
    // afterKeyword is set even when DISTINCT makes the result false. OpenRowset uses it only on
    // success, to splice the row-id column in right after the keyword.
    afterKeyword = pos + 6;
    // DISTINCT rows have no single row id to update.
    size_t word = afterKeyword;
    while (word < sql.size() && (sql[word] == ' ' || sql[word] == '\t' || sql[word] == '\r' || sql[word] == '\n'))
        ++word;
    // When only blanks follow the keyword, substr returns an empty view, which does not equal
    // "distinct".
    return !cp1252::equalsNoCase(std::string_view(sql).substr(word, 8), "distinct");
}

// The query of a rowset as the client runs it again inside larger statements
// (counting, fetching by row id, the snapshot): without the trailing ";" that
// would end the outer statement early.
std::string InnerQuery(std::string sql)
{
    // Semicolons and blanks are removed repeatedly from the end. "SELECT a FROM t ;\n" becomes
    // "SELECT a FROM t".
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\t' || sql.back() == '\r'
                            || sql.back() == '\n'))
        sql.pop_back();
    return sql;
}

// "SELECT rowid AS <row-id column>" followed by the rest of an updatable rowset's query.
std::string SelectWithRowid(const std::string& rest)
{
    // The row-id alias is always column 0 of a row-id rowset. BindColumns skips it, CopyRow reads
    // it into m_currentRowid, and LoadRowids collects it. A rest of " a FROM t" yields a query of
    // the form SELECT rowid AS <row-id column>, a FROM t.
    std::string sql = "SELECT rowid AS ";
    sql += kRowidColumn;
    sql += rest;
    return sql;
}

} // namespace

// Orders two names by a Windows-1252 comparison that ignores case, so names differing only in case
// compare equal.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    return cp1252::compareNoCase(a, b) < 0;
}

bool COleDbWrapper::IsRowsetOpen() const
{
    return m_mode != RowsetMode::Closed;
}

// ---- Opening and closing -----------------------------------------------------

bool COleDbWrapper::OpenRowset(const std::string& text, bool isTable, bool readOnly)
{
    // The previous rowset and command go first, and CloseRowset also writes any rows still held
    // for a batch insert.
    CloseRowset();
    // A table name is quoted while still in Windows-1252 and then converted. A query is converted
    // as it stands.
    const std::string utf8 = cp1252::toUtf8(isTable ? QuoteName(text) : text);
    if (isTable) {
        // A view has no row ids (SQLite hands out NULL for them); it can still be read.
        if (IsView(text)) {
            if (!readOnly) {
                LogOleDbError(SQLITE_READONLY, "OpenRowset", "a view cannot be updated");
                return false;
            }
            return OpenRowsetStatement("SELECT * FROM " + utf8, false, false);
        }
        // A table carries row ids even when read-only, so moving back fetches by id instead of
        // copying. The rowset is updatable only when not read-only.
        return OpenRowsetStatement(SelectWithRowid(", * FROM " + utf8), true, !readOnly);
    }
    // A read-only query runs exactly as given, with no row-id column.
    if (readOnly)
        return OpenRowsetStatement(utf8, false, false);
    size_t afterSelect = 0;
    // An updatable query must begin with SELECT and not SELECT DISTINCT, because the row-id column
    // is spliced in right after the keyword.
    if (!StartsWithSelect(utf8, afterSelect)) {
        LogOleDbError(SQLITE_MISUSE, "OpenRowset", "an updatable rowset must be a SELECT of one table");
        return false;
    }
    return OpenRowsetStatement(SelectWithRowid("," + utf8.substr(afterSelect)), true, true);
}

bool COleDbWrapper::IsView(const std::string& name)
{
    // COLLATE NOCASE makes the name match without regard to ASCII case.
    return SchemaHasName("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE", name);
}

bool COleDbWrapper::OpenRowsetUtf8(const std::string& sqlUtf8)
{
    // The text is taken as UTF-8 already, and the rowset is read-only without row ids.
    CloseRowset();
    return OpenRowsetStatement(sqlUtf8, false, false);
}

bool COleDbWrapper::OpenRowsetStatement(std::string sqlUtf8, bool withRowid, bool updatable)
{
    // PrepareUtf8 refuses text that holds more than one statement.
    if (!PrepareUtf8(sqlUtf8, m_rowsetStatement, "sqlite3_prepare_v2"))
        return false;
    // A row-id rowset needs at least one column besides the id, and any other rowset needs at
    // least one column.
    if (sqlite3_column_count(m_rowsetStatement.get()) <= (withRowid ? 1 : 0)) {
        LogOleDbError(SQLITE_MISUSE, "OpenRowset", "the statement returns no rowset");
        m_rowsetStatement.reset();
        return false;
    }
    // Moving back, counting and snapshots run the query again: it must only read.
    if (!sqlite3_stmt_readonly(m_rowsetStatement.get())) {
        LogOleDbError(SQLITE_READONLY, "OpenRowset", "a rowset cannot run a statement that writes");
        m_rowsetStatement.reset();
        return false;
    }
    // m_cursor points at the owned statement. ExecuteToRowset instead points it at the borrowed
    // command.
    m_cursor = m_rowsetStatement.get();
    // The stored query has no trailing ";", because it is later wrapped inside counting, fetching
    // and snapshot statements.
    m_rowsetSql = InnerQuery(std::move(sqlUtf8));
    m_hasRowid = withRowid;
    m_mode = RowsetMode::Forward;
    // A failed binding releases the statement, so the rowset stays Closed.
    if (!BindColumns()) {
        ReleaseRowset();
        return false;
    }
    // LoadRowids steps the whole query now and leaves the rowset Keyed. Every later row is
    // therefore fetched by id through m_fetch, and the scan cursor is already reset.
    if (updatable && (!FindUpdateTarget(m_cursor) || !LoadRowids())) {
        ReleaseRowset();
        return false;
    }
    return true;
}

bool COleDbWrapper::ExecuteToRowset(bool withParameters)
{
    if (!m_command) {
        LogOleDbError(SQLITE_MISUSE, "ExecuteToRowset", "no prepared command");
        return false;
    }
    // The previous rowset goes first. It may itself be running on this command, and releasing it
    // resets the statement.
    ReleaseRowset();
    sqlite3_stmt* stmt = m_command.get();
    if (sqlite3_column_count(stmt) == 0) {
        LogOleDbError(SQLITE_MISUSE, "ExecuteToRowset", "the statement returns no rowset");
        return false;
    }
    // The reset and cleared bindings make sure the run starts from the first row without the
    // previous run's values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (withParameters) {
        // The parameters are copied so that the counting, snapshot and fetch statements can bind
        // the same values later, even after m_parameters is filled again.
        m_rowsetParameters = m_parameters;
        const int rc = BindValues(stmt, m_rowsetParameters);
        if (rc != SQLITE_OK) {
            LogOleDbError(rc, "sqlite3_bind");
            return false;
        }
    }
    m_cursor = stmt;
    // The command's own SQL text becomes the query that a snapshot or a count wraps.
    m_rowsetSql = InnerQuery(sqlite3_sql(stmt));
    // Command rowsets never carry row ids, so the first move backwards makes a snapshot.
    m_hasRowid = false;
    m_mode = RowsetMode::Forward;
    if (!BindColumns()) {
        ReleaseRowset();
        return false;
    }
    return true;
}

bool COleDbWrapper::BindColumns()
{
    // Bindings and names of an earlier rowset are dropped first, so the ordinals restart at 0.
    FreeBindings();
    if (!m_cursor)
        return false;
    const int first = m_hasRowid ? 1 : 0;
    // Bound ordinals start at 0 after the row-id column. With the id and three data columns, count
    // is 3 and bound cell i reads statement column i+1.
    const int count = sqlite3_column_count(m_cursor) - first;
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        bool isLong = false;
        const DbType type = TypeOfDeclaration(sqlite3_column_decltype(m_cursor, i + first), isLong);
        // Texts are bound at the memo size whatever their declared length, so
        // that nothing the table holds is cut when read back.
        const std::uint32_t size = type == DbType::Str || type == DbType::Dynamic ? kLongTextBindSize
                                 : type == DbType::I4                            ? 4
                                                                                 : 8;
        // Add returns the new binding, so the long flag from the declaration is set on it
        // directly.
        m_row.Add(i, type, size).isLong = isLong;
        const char* name = sqlite3_column_name(m_cursor, i + first);
        // Names come back from SQLite in UTF-8 and are kept in Windows-1252. A missing name
        // becomes an empty string.
        m_columnNames.push_back(name ? cp1252::fromUtf8(name) : std::string());
    }
    // Every cell reads as null until CopyRow fills it from a row.
    m_row.SetAllStatus(DbStatus::IsNull);
    // A null list maps the rowset's own column names to their ordinals.
    MapColumnNames(nullptr);
    return true;
}

void COleDbWrapper::FreeBindings()
{
    m_row.Clear();
    m_columnNames.clear();
}

bool COleDbWrapper::FindUpdateTarget(sqlite3_stmt* stmt)
{
    // Both are cleared first, so a failure leaves the rowset without an update target.
    // BeginRowUpdates then refuses.
    m_updateTable.clear();
    m_originColumns.clear();
    std::string table;
    const int count = sqlite3_column_count(stmt);
    // The loop starts at 1 to skip the row-id column. m_originColumns is therefore indexed by
    // bound ordinal, with an empty entry for a computed column.
    for (int i = 1; i < count; ++i) {
        const char* origin = sqlite3_column_table_name(stmt, i);
        const char* column = sqlite3_column_origin_name(stmt, i);
        const char* database = sqlite3_column_database_name(stmt, i);
        m_originColumns.emplace_back(column && origin ? column : "");
        if (!origin)
            continue;
        // A column from an attached database, or from a second table, makes the rowset not
        // updatable. Table names are compared here with exact case.
        if (!database || std::strcmp(database, "main") != 0 || (!table.empty() && table != origin)) {
            LogOleDbError(SQLITE_MISUSE, "OpenRowset", "an updatable rowset must read one table");
            return false;
        }
        table = origin;
    }
    // When every column is computed, no table is found to update.
    if (table.empty()) {
        LogOleDbError(SQLITE_MISUSE, "OpenRowset", "the rowset reads no table it could update");
        return false;
    }
    // The origin name is UTF-8 already; quote it the same way as any name.
    m_updateTable = QuoteName(table);
    return true;
}

void COleDbWrapper::ReleaseRowset()
{
    // The cursor may be the borrowed command, which is only reset. The owned statement is
    // finalized on the next line.
    if (m_cursor)
        sqlite3_reset(m_cursor);
    m_cursor = nullptr;
    m_rowsetStatement.reset();
    m_fetch.reset();
    m_update.reset();
    m_updateColumns.clear();
    // The snapshot table is dropped only while the connection still exists.
    if (!m_snapshotTable.empty() && IsConnected()) {
        const std::string drop = "DROP TABLE IF EXISTS temp." + m_snapshotTable;
        const int rc = m_connection->Exec(drop.c_str());
        if (rc != SQLITE_OK)
            LogOleDbError(rc, "DROP TABLE");
    }
    m_snapshotTable.clear();
    m_rowids.clear();
    // The capacity is freed as well, because a large table can leave a long list of ids.
    m_rowids.shrink_to_fit();
    m_rowsetSql.clear();
    m_rowsetParameters.Clear();
    m_hasRowid = false;
    m_atEnd = false;
    m_nextRow = 0;
    // -1 means no current row, so the next MoveToRow always fetches.
    m_currentRow = -1;
    m_currentRowid = 0;
    // -1 means the count is unknown until GetRowCount runs it.
    m_rowCount = -1;
    m_mode = RowsetMode::Closed;
    m_updateTable.clear();
    m_originColumns.clear();
    FreeBindings();
    ClearColumnMap();
}

void COleDbWrapper::CloseRowset()
{
    // Rows held back for the insert statement are written before it goes.
    if (m_heldCount > 0 && !FlushInserts())
        m_heldInsertFailed = true;
    // Batch insert statements belong to the table of the command that is about to go.
    ResetBatchStatements();
    m_parameters.Clear();
    ReleaseRowset();
    // The command is finalized last, after the rowset that may have been stepping it.
    m_command.reset();
}

// ---- Moving ------------------------------------------------------------------

bool COleDbWrapper::CopyRow(sqlite3_stmt* stmt)
{
    const int first = m_hasRowid ? 1 : 0;
    // Column 0 of a row-id rowset is the id that UpdateCurrentRow binds in its WHERE clause.
    if (m_hasRowid)
        m_currentRowid = sqlite3_column_int64(stmt, 0);
    for (CBinding& cell : m_row.Bindings()) {
        const int column = cell.ordinal + first;
        const int stored = sqlite3_column_type(stmt, column);
        // A freshly read row has no pending edits, so UpdateCurrentRow sees only changes made
        // after this fetch.
        cell.changed = false;
        cell.length = 0;
        if (stored == SQLITE_NULL) {
            cell.status = DbStatus::IsNull;
            continue;
        }
        cell.status = DbStatus::Ok;
        DbType kind = cell.type;
        // A column without a declared type takes its kind from the value in this row. 42 becomes
        // I4, 3000000000 becomes R8 because it is outside int32, 1.5 becomes R8, and text becomes
        // Str.
        if (kind == DbType::Dynamic) {
            if (stored == SQLITE_INTEGER) {
                const auto value = sqlite3_column_int64(stmt, column);
                kind = value >= std::numeric_limits<std::int32_t>::min()
                            && value <= std::numeric_limits<std::int32_t>::max()
                        ? DbType::I4
                        : DbType::R8;
            } else {
                kind = stored == SQLITE_FLOAT ? DbType::R8 : DbType::Str;
            }
            // rowKind is the kind GetColumnValue and BindCell use for this cell until the next row
            // is copied.
            cell.rowKind = kind;
        }
        switch (kind) {
        case DbType::I4: {
            std::int64_t value = 0;
            if (stored == SQLITE_INTEGER) {
                value = sqlite3_column_int64(stmt, column);
            } else {
                // A whole number stored as REAL still reads as an integer.
                const double real = stored == SQLITE_FLOAT ? sqlite3_column_double(stmt, column) : 0.5;
                // NaN fails both range comparisons and is refused as well.
                if (!(real >= -2147483648.0 && real <= 2147483647.0) || real != static_cast<double>(static_cast<std::int64_t>(real))) {
                    cell.status = DbStatus::CantConvert;
                    break;
                }
                value = static_cast<std::int64_t>(real);
            }
            // A stored integer outside int32, such as 2147483648, cannot be held in the cell.
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
                cell.status = DbStatus::CantConvert;
                break;
            }
            cell.intValue = value;
            cell.length = 4;
            break;
        }
        case DbType::R8:
        case DbType::Date:
            // Dates and doubles need numeric storage. A date stored as text reads as CantConvert.
            if (stored != SQLITE_INTEGER && stored != SQLITE_FLOAT) {
                cell.status = DbStatus::CantConvert;
                break;
            }
            cell.realValue = sqlite3_column_double(stmt, column);
            cell.length = 8;
            break;
        case DbType::Str: {
            // The text is fetched before its byte count, so the count refers to the UTF-8 form
            // just produced.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            const int bytes = sqlite3_column_bytes(stmt, column);
            // A NULL pointer for a value that is not NULL can only come from SQLite failing to
            // produce the text. It reads as null.
            if (!text) {
                cell.status = DbStatus::IsNull;
                break;
            }
            const std::string_view utf8(text, static_cast<size_t>(bytes));
            // ASCII is the same in both encodings: copied into the cell's own storage.
            if (cp1252::isAscii(utf8))
                cell.text.assign(utf8);
            else
                cell.text = cp1252::fromUtf8(utf8);
            // Size includes room for a terminator. With size 11, a text of 11 or more characters
            // keeps 10 and is marked Truncated, and GetColumnValue still returns the shortened
            // text.
            if (cell.size > 0 && cell.text.size() >= cell.size) {
                cell.text.resize(cell.size - 1);
                cell.status = DbStatus::Truncated;
            }
            cell.length = static_cast<std::uint32_t>(cell.text.size());
            break;
        }
        // The kind has already been resolved from Dynamic above, so this case does nothing.
        case DbType::Dynamic:
            break;
        }
    }
    return true;
}

bool COleDbWrapper::FetchForward(int row)
{
    // Once the end is reached, later calls return false without stepping again.
    while (!m_atEnd) {
        const int rc = sqlite3_step(m_cursor);
        if (rc == SQLITE_DONE) {
            m_atEnd = true;
            break;
        }
        if (rc != SQLITE_ROW) {
            LogOleDbError(rc, "sqlite3_step");
            m_atEnd = true;
            return false;
        }
        // m_nextRow counts every row stepped. With m_nextRow at 2 and a target of 5, rows 2 to 4
        // are skipped without copying, row 5 is copied, and m_nextRow ends at 6.
        const int fetched = m_nextRow++;
        if (fetched == row) {
            CopyRow(m_cursor);
            m_currentRow = row;
            return true;
        }
    }
    // A target past the last row leaves m_atEnd set and no current row.
    return false;
}

bool COleDbWrapper::LoadRowids()
{
    // The scan restarts from the first row, because the ids must cover the whole rowset and not
    // only the rows after those already stepped.
    sqlite3_reset(m_cursor);
    m_rowids.clear();
    int rc;
    while ((rc = sqlite3_step(m_cursor)) == SQLITE_ROW) {
        // Rows without an integer id (NULL, as a view gives) cannot be fetched again by id, so
        // materialising fails.
        if (sqlite3_column_type(m_cursor, 0) != SQLITE_INTEGER) {
            sqlite3_reset(m_cursor);
            LogOleDbError(SQLITE_MISMATCH, "MoveToRow", "the rowset has no row ids");
            return false;
        }
        m_rowids.push_back(sqlite3_column_int64(m_cursor, 0));
    }
    // The reset releases the cursor's read, so later updates to the same table do not meet a
    // running scan.
    sqlite3_reset(m_cursor);
    if (rc != SQLITE_DONE) {
        LogOleDbError(rc, "sqlite3_step");
        return false;
    }
    // The rowset's own query narrowed to one row id; SQLite turns the outer
    // condition into a direct look-up.
    if (!PrepareUtf8("SELECT * FROM (" + m_rowsetSql + "\n) WHERE " + kRowidColumn + " = ?", m_fetch,
                     "sqlite3_prepare_v2"))
        return false;
    // The rowset parameters fill the first slots. The id slot is the last one, which FetchKeyed
    // binds.
    if (BindValues(m_fetch.get(), m_rowsetParameters) != SQLITE_OK)
        return false;
    m_mode = RowsetMode::Keyed;
    m_atEnd = false;
    m_nextRow = 0;
    // The count is known exactly from the ids, so GetRowCount runs no query.
    m_rowCount = static_cast<int>(m_rowids.size());
    return true;
}

bool COleDbWrapper::MakeSnapshot()
{
    // The connection's counter gives each snapshot its own temporary table name.
    const std::string table = "\"__tw_rowset_" + std::to_string(m_connection->NextTempId()) + "\"";
    CStatement create;
    // The table receives the rows in query order with row ids 1, 2, ..., which FetchKeyed reaches
    // as row + 1.
    if (!PrepareUtf8("CREATE TEMP TABLE " + table + " AS " + m_rowsetSql, create, "sqlite3_prepare_v2"))
        return false;
    int rc = BindValues(create.get(), m_rowsetParameters);
    if (rc == SQLITE_OK)
        rc = StepToEnd(create.get());
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "sqlite3_step");
        return false;
    }
    // The name is stored before the fetch is prepared, so ReleaseRowset drops the table even if
    // that preparation fails.
    m_snapshotTable = table;
    if (!PrepareUtf8("SELECT * FROM temp." + table + " WHERE rowid = ?", m_fetch, "sqlite3_prepare_v2"))
        return false;
    // Forward stepping ends here, because every later row comes from the snapshot table.
    sqlite3_reset(m_cursor);
    m_mode = RowsetMode::Snapshot;
    m_atEnd = false;
    m_nextRow = 0;
    return true;
}

bool COleDbWrapper::FetchKeyed(int row)
{
    std::int64_t key = 0;
    if (m_mode == RowsetMode::Keyed) {
        // A row past the last id is not found, and no statement runs.
        if (row >= static_cast<int>(m_rowids.size()))
            return false;
        key = m_rowids[static_cast<size_t>(row)];
    } else {
        // Snapshot row ids start at 1, so row 0 is fetched as rowid 1.
        key = static_cast<std::int64_t>(row) + 1;
    }
    sqlite3_stmt* fetch = m_fetch.get();
    // The key is bound to the last slot. In Keyed mode the rowset's own parameters come before it,
    // and a snapshot fetch has only this one.
    const int parameter = sqlite3_bind_parameter_count(fetch);
    const int bound = sqlite3_bind_int64(fetch, parameter, key);
    if (bound != SQLITE_OK) {
        // Stepping now would fetch the row of the previous key.
        LogOleDbError(bound, "sqlite3_bind_int64");
        sqlite3_reset(fetch);
        return false;
    }
    const int rc = sqlite3_step(fetch);
    bool found = false;
    if (rc == SQLITE_ROW) {
        CopyRow(fetch);
        m_currentRow = row;
        found = true;
    } else if (rc != SQLITE_DONE) {
        LogOleDbError(rc, "sqlite3_step");
    }
    // The reset releases the fetch's read, whether or not a row was found.
    sqlite3_reset(fetch);
    return found;
}

bool COleDbWrapper::MoveToRow(int row)
{
    if (m_mode == RowsetMode::Closed || row < 0)
        return false;
    // A request for the current row does not fetch it again, so edits made to m_row since the
    // fetch remain for UpdateCurrentRow.
    if (row == m_currentRow)
        return true;
    // It is cleared first, so any failure below leaves no current row.
    m_currentRow = -1;
    if (m_mode == RowsetMode::Forward) {
        if (row >= m_nextRow)
            return FetchForward(row);
        // Only the first move backwards materialises the rowset, after which the mode is no longer
        // Forward. At row 10 of a query without ids, MoveToRow(3) copies the query into a snapshot
        // and fetches rowid 4.
        const bool materialised = m_hasRowid ? LoadRowids() : MakeSnapshot();
        if (!materialised)
            return false;
    }
    return FetchKeyed(row);
}

int COleDbWrapper::GetRowCount()
{
    if (m_mode == RowsetMode::Closed)
        return -1;
    // After a count, the next MoveToRow fetches its row afresh, even when that row was current.
    m_currentRow = -1;
    if (m_rowCount >= 0)
        return m_rowCount;
    // A snapshot is counted from its table. Otherwise the stored query is wrapped and run again
    // with its parameters.
    std::string sql = m_mode == RowsetMode::Snapshot ? "SELECT count(*) FROM temp." + m_snapshotTable
                                                      : "SELECT count(*) FROM (" + m_rowsetSql + "\n)";
    CStatement count;
    if (!PrepareUtf8(sql, count, "sqlite3_prepare_v2"))
        return -1;
    if (m_mode != RowsetMode::Snapshot && BindValues(count.get(), m_rowsetParameters) != SQLITE_OK)
        return -1;
    const int rc = sqlite3_step(count.get());
    if (rc != SQLITE_ROW) {
        LogOleDbError(rc, "sqlite3_step");
        return -1;
    }
    const auto rows = sqlite3_column_int64(count.get(), 0);
    // Counts above INT_MAX are clamped to INT_MAX.
    m_rowCount = rows > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(rows);
    return m_rowCount;
}

// ---- Values and names --------------------------------------------------------

bool COleDbWrapper::GetColumnValue(int column, Variant& out, const CRowBuffer* buffer) const
{
    // An index of -1 from GetColumnIndex, or any other bad index, gives no cell and returns false.
    const CBinding* cell = (buffer ? *buffer : m_row).At(column);
    out = Variant::null();
    if (!cell)
        return false;
    // A null cell is a success that yields a null variant.
    if (cell->status == DbStatus::IsNull)
        return true;
    // A cell marked Ignore or CantConvert yields false with a null variant. A Truncated text still
    // yields its shortened value.
    if (cell->status != DbStatus::Ok && cell->status != DbStatus::Truncated)
        return false;
    switch (cell->type == DbType::Dynamic ? cell->rowKind : cell->type) {
    case DbType::I4:
        out = Variant::int32(static_cast<std::int32_t>(cell->intValue));
        return true;
    case DbType::R8:
        out = Variant::number(cell->realValue);
        return true;
    case DbType::Date:
        out = Variant::date(cell->realValue);
        return true;
    case DbType::Str:
        out = Variant::text(cell->text);
        return true;
    case DbType::Dynamic:
        break;
    }
    return false;
}

int COleDbWrapper::GetColumnIndex(std::string_view name) const
{
    // Lookups are cached as name–column pairs and searched starting right after the last hit.
    // Callers that read the same names in the same order on every row therefore match on the first
    // comparison. Cache names are compared exactly.
    const size_t count = m_columnLookups.size();
    for (size_t k = 0; k < count; ++k) {
        size_t i = m_nextLookup + k;
        if (i >= count)
            i -= count;
        if (m_columnLookups[i].first == name) {
            m_nextLookup = i + 1;
            return m_columnLookups[i].second;
        }
    }
    // Names the cache has not seen go to the map. An unknown name caches -1, so it is not looked
    // up again.
    const auto it = m_columnMap.find(name);
    const int column = it == m_columnMap.end() ? -1 : it->second;
    // Bounded, for callers that make up names as they go.
    if (count < kMaxTableColumns) {
        m_columnLookups.emplace_back(name, column);
        m_nextLookup = count + 1;
    }
    return column;
}

void COleDbWrapper::ClearColumnMap()
{
    m_columnMap.clear();
    m_columnLookups.clear();
    m_nextLookup = 0;
    // The version changes on every clear, including the clear done when a rowset is released.
    ++m_columnMapVersion;
}

bool COleDbWrapper::GetColumnValueByName(std::string_view name, Variant& out, const CRowBuffer* buffer) const
{
    return GetColumnValue(GetColumnIndex(name), out, buffer);
}

void COleDbWrapper::MapColumnNames(const std::vector<std::string>* names)
{
    ClearColumnMap();
    if (names) {
        // Given names are capped at the bound column count. For duplicate names emplace keeps the
        // first ordinal.
        const size_t count = std::min(names->size(), static_cast<size_t>(m_row.Count()));
        for (size_t i = 0; i < count; ++i)
            m_columnMap.emplace((*names)[i], static_cast<int>(i));
        return;
    }
    for (size_t i = 0; i < m_columnNames.size(); ++i)
        m_columnMap.emplace(m_columnNames[i], static_cast<int>(i));
}

void COleDbWrapper::GetColumnNames(std::vector<std::string>& names) const
{
    names.clear();
    // The names are returned in lower case. The stored names keep their case for the map.
    for (const std::string& name : m_columnNames)
        names.push_back(cp1252::toLower(name));
}

// ---- Row updates -------------------------------------------------------------

bool COleDbWrapper::BeginRowUpdates()
{
    // The update table is set only for a rowset opened updatable, so this check also covers a
    // closed rowset.
    if (m_updateTable.empty()) {
        LogOleDbError(SQLITE_READONLY, "BeginRowUpdates", "the rowset was opened read-only");
        return false;
    }
    // Cells read as Ignore until a row is fetched or a value is set. CopyRow sets each status
    // again on fetch.
    m_row.SetAllStatus(DbStatus::Ignore);
    return BeginTransaction();
}

bool COleDbWrapper::UpdateCurrentRow()
{
    if (m_updateTable.empty() || m_currentRow < 0) {
        LogOleDbError(SQLITE_MISUSE, "UpdateCurrentRow", "no current row of an updatable rowset");
        return false;
    }
    // The member vector is reused to avoid an allocation per row, and it is compared with
    // m_updateColumns below.
    std::vector<int>& changed = m_changedColumns;
    changed.clear();
    for (int i = 0; i < m_row.Count(); ++i) {
        if (m_row.Bindings()[static_cast<size_t>(i)].changed)
            changed.push_back(i);
    }
    if (!changed.empty()) {
        // The UPDATE is prepared again only when the set of changed columns differs from the last
        // row. Changes to bound columns 0 and 2 give UPDATE <table> SET "a"=?,"c"=? WHERE rowid=?.
        if (!m_update || changed != m_updateColumns) {
            std::string sql = "UPDATE " + m_updateTable + " SET ";
            for (size_t i = 0; i < changed.size(); ++i) {
                const std::string& origin = m_originColumns[static_cast<size_t>(changed[i])];
                if (origin.empty()) {
                    LogOleDbError(SQLITE_MISUSE, "UpdateCurrentRow", "a computed column cannot be updated");
                    return false;
                }
                sql += (i ? "," : "") + QuoteName(origin) + "=?";
            }
            sql += " WHERE rowid=?";
            // Both are cleared before preparing, so a failed prepare cannot leave a statement
            // paired with the wrong columns.
            m_update.reset();
            m_updateColumns.clear();
            if (!PrepareUtf8(sql, m_update, "sqlite3_prepare_v2"))
                return false;
            m_updateColumns = changed;
        }
        sqlite3_stmt* stmt = m_update.get();
        int rc = SQLITE_OK;
        for (size_t i = 0; i < changed.size() && rc == SQLITE_OK; ++i)
            rc = BindCell(stmt, static_cast<int>(i) + 1, m_row.Bindings()[static_cast<size_t>(changed[i])]);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(stmt, static_cast<int>(changed.size()) + 1, m_currentRowid);
        if (rc == SQLITE_OK)
            rc = StepToEnd(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_OK) {
            LogOleDbError(rc, "sqlite3_step");
            return false;
        }
        // Exactly one row must change. Zero means the row id is no longer in the table.
        if (sqlite3_changes64(Db()) != 1) {
            LogOleDbError(SQLITE_NOTFOUND, "UpdateCurrentRow", "the row is no longer in the table");
            return false;
        }
        m_row.ClearChanged();
    }
    // A row counts toward the commit interval even when nothing in it changed.
    ++m_pendingRows;
    return CommitTransaction(false);
}

bool COleDbWrapper::EndRowUpdates()
{
    // The final commit's result is not passed on, so this always reports success.
    CommitTransaction(true);
    return true;
}

} // namespace tarnwick
