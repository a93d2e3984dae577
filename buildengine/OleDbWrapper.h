#pragma once
// COleDbWrapper: the program's only client of the work database, a SQLite file
// in the work folder. One object holds one connection (shared with the other
// clients of the same thread, see CWorkDbConnection), at most one prepared
// command and one open rowset, one set of row bindings and the column list used
// to create a table. Every failure is written to the debug log and returned as
// false; nothing here throws.
//
// Texts crossing this interface (SQL, names, values) are Windows-1252; the
// file holds UTF-8. Identifiers always go through QuoteName, values are always
// bound, never written into SQL text.

#include "buildengine/RowBuffer.h"
#include "core/Variant.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
namespace tarnwick {

class CWorkDbConnection;

// Reported when the work database or a build step runs out of memory.
inline constexpr int kMsgOutOfMemory = 1422;

// Field type codes of the columns the engine creates.
inline constexpr int kColumnLong = 4;     // "_line", "_filter", link columns
// Every level table's columns of report line numbers and of filter results.
inline constexpr char kLineColumn[] = "_line";
inline constexpr char kFilterColumn[] = "_filter";
inline constexpr int kColumnNumeric = 7;
inline constexpr int kColumnDate = 8;
inline constexpr int kColumnCharacter = 10;
inline constexpr int kColumnMemo = 12;

// Bytes bound for a memo or any text read back: 8191 characters and a zero.
inline constexpr std::uint32_t kLongTextBindSize = 8192;
// Widest column list a table may have.
inline constexpr int kMaxTableColumns = 255;

// One column of a table the engine creates.
struct CExportedColumn {
    std::string name;            // Windows-1252
    int type = kColumnCharacter; // 4, 7, 8, 10 or 12
    std::uint32_t size = 0;      // the field's data length
    std::uint32_t decimals = 0;
};

// One row of the column type table: how a field type code is declared and bound.
struct CColumnType {
    int typeCode = 0;
    std::string sqlName;         // e.g. "varchar"
    std::string parameters;      // comma-separated parameter names, e.g. "length"
    DbType dbType = DbType::Str;
};

// Orders names as the program compares them: Windows-1252 without case.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The options of one settings section of the work database, read together.
struct CWorkDbSettings {
    std::string section; // e.g. "Export/OLEDB/SQLite"
    bool useSqlInsert = false;
    bool useSqlCreateTable = false;
    bool useSqlDropView = false;
    bool useSqlCreateIndex = false;
    int rowsPerTransaction = 500;
};

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const;
};
using CStatement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

class COleDbWrapper {
public:
    COleDbWrapper();
    virtual ~COleDbWrapper();
    COleDbWrapper(const COleDbWrapper&) = delete;
    COleDbWrapper& operator=(const COleDbWrapper&) = delete;

    // ---- Virtual operations -------------------------------------------------
    // Reads the provider and file from the connection string and the settings
    // of section "Export/OLEDB[/<provider>]" (the preset ones when they are of
    // that section).
    virtual void LoadSettings(const std::string& connectionString);
    // Opens the file named by the connection string; creates it when the
    // string names both provider and file and no file exists.
    virtual bool Open(const std::string& connectionString);
    virtual bool OpenSession();
    // Binds every column of the open rowset into the row buffer.
    virtual bool BindColumns();
    virtual void FreeBindings();
    // "varchar(40)", "double"...: empty when the type code has no row.
    virtual std::string GetColumnTypeSql(const CExportedColumn& column) const;
    // The column's definition in CREATE TABLE; false when its type code has no row.
    virtual bool DescribeColumn(const CExportedColumn& column, std::string& definition) const;
    virtual bool CreateTable();
    virtual bool PrepareInsert();
    virtual bool InsertRow();
    virtual bool CreateOrReplaceTable(const std::string& name, bool replace);
    virtual bool OpenTableForInsert();
    // The abort path: rolls back, drops the table this object created and
    // destroys the file this object created.
    virtual void Close();

    // ---- Connection -----------------------------------------------------------
    // An empty string means the program's default work-database connection.
    bool Connect(const std::string& connectionString = {});
    // Releases everything; never removes tables or files.
    void Disconnect();
    bool IsConnected() const { return static_cast<bool>(m_connection); }

    // ---- Statements -----------------------------------------------------------
    static std::string QuoteName(std::string_view name);
    bool ExecuteSql(const std::string& text, long* rowsAffected = nullptr);
    bool PrepareCommand(const std::string& text);
    // As PrepareCommand, after closing the open rowset.
    bool PrepareUpdateCommand(const std::string& text, bool readOnly);
    // count 4-byte integer parameters, numbered from 0, in the parameter buffer.
    bool CreateParameterAccessor(int count);
    // Runs the prepared command to its end; rows it changed count as pending.
    bool ExecutePrepared(bool withParameters);
    // Runs the prepared command and opens its result as the rowset.
    bool ExecuteToRowset(bool withParameters);
    void CloseCommand();
    bool TableExists(const std::string& name);
    bool DropTable(const std::string& name, bool isView);
    bool RenameColumn(const std::string& table, const std::string& oldName, const std::string& newName);
    // An index on one column. SQLite index names are global to the file, so
    // the index is named "<table>_<index>"; primary makes it unique.
    bool CreateIndex(const std::string& table, const std::string& index, const std::string& column, bool primary);
    // Final commit of the inserts, then CloseCommand. Always true: a failed
    // commit is logged.
    bool EndInsert();
    // Rows InsertRow may hold back while a transaction is open and then write
    // with one statement (1, the default: every row at once). Every commit,
    // and anything that ends the insert statement, writes them first; an
    // abort drops them with the transaction's other rows. A row InsertRow holds
    // back leaves the row buffer with every cell NULL.
    void SetInsertBatchRows(int rows) { m_insertBatch = rows < 1 ? 1 : rows; }
    int InsertBatchRows() const { return m_insertBatch; }

    // ---- Transactions ---------------------------------------------------------
    bool BeginTransaction();
    // final false: commits only once RowsPerTransaction rows are pending.
    bool CommitTransaction(bool final);
    bool AbortTransaction();
    void AddPendingRows(int rows) { m_pendingRows += rows; }
    bool InTransaction() const { return m_inTransaction; }
    int PendingRows() const { return m_pendingRows; }

    // ---- Rowsets (reading) ----------------------------------------------------
    // A table by name or an SQL text; an updatable rowset must read one table.
    bool OpenRowset(const std::string& text, bool isTable, bool readOnly);
    bool IsRowsetOpen() const;
    // Rows of the open rowset, counted once; -1 on failure. No row is current after.
    int GetRowCount();
    // Fetches a 0-based row into the row buffer, forwards or backwards.
    bool MoveToRow(int row);
    int CurrentRow() const { return m_currentRow; }
    // The value of a bound column (of buffer, or of the row buffer): NULL reads
    // as a null value and true; an unbound or unreadable column as null and false.
    bool GetColumnValue(int column, Variant& out, const CRowBuffer* buffer = nullptr) const;
    // Index of a mapped column name (any case), -1 when absent.
    int GetColumnIndex(std::string_view name) const;
    // Changes whenever the names map onto other columns (another rowset, or
    // other requested names): an index found before may name another column then.
    std::uint64_t ColumnMapVersion() const { return m_columnMapVersion; }
    bool GetColumnValueByName(std::string_view name, Variant& out, const CRowBuffer* buffer = nullptr) const;
    // names null: every column by its own name; otherwise the i-th name maps to i.
    void MapColumnNames(const std::vector<std::string>* names);
    void GetColumnNames(std::vector<std::string>& names) const;
    void CloseRowset();

    // ---- Updating rows of an open rowset --------------------------------------
    bool BeginRowUpdates();
    // Writes the columns set since the row was fetched.
    bool UpdateCurrentRow();
    bool EndRowUpdates();

    // ---- Value setters (row buffer unless another buffer is given) ------------
    bool SetLongValue(int index, std::int32_t value, CRowBuffer* buffer = nullptr);
    bool SetDoubleValue(int index, double value, CRowBuffer* buffer = nullptr);
    bool SetStringValue(int index, std::string_view text, CRowBuffer* buffer = nullptr);
    bool SetDateValue(int index, DATE value, CRowBuffer* buffer = nullptr);
    bool SetNullValue(int index, CRowBuffer* buffer = nullptr);
    CRowBuffer& RowBuffer() { return m_row; }
    CRowBuffer& ParameterBuffer() { return m_parameters; }

    // ---- Column list and settings ---------------------------------------------
    // The settings of the section a connection string leads to, read from the
    // settings file now (empty: the program's work database).
    static CWorkDbSettings ReadSettings(const std::string& connectionString = {});
    // Settings a caller read once for many clients (a build for its tables):
    // LoadSettings takes them instead of reading the file whenever they are of
    // the section it needs.
    void PresetSettings(CWorkDbSettings settings) { m_preset = std::move(settings); }
    std::vector<CExportedColumn>& Columns() { return m_columns; }
    const std::string& TableName() const { return m_tableName; }
    const std::string& ProviderProgId() const { return m_progId; }
    const std::string& DataSourcePath() const { return m_dataSourcePath; }
    bool CreatedDataSource() const { return m_createdDataSource; }
    bool CreatedTable() const { return m_createdTable; }
    int RowsPerTransaction() const { return m_rowsPerTransaction; }
    void SetRowsPerTransaction(int rows) { m_rowsPerTransaction = rows; }
    bool UseSQLInsert() const { return m_useSqlInsert; }
    bool UseSQLCreateTable() const { return m_useSqlCreateTable; }
    bool UseSQLDropView() const { return m_useSqlDropView; }
    bool UseSQLCreateIndex() const { return m_useSqlCreateIndex; }
    // The settings section of the current provider, e.g. "Export/OLEDB/SQLite".
    const std::string& SettingsSection() const { return m_settingsSection; }
    const CColumnType* ColumnTypeFor(int typeCode) const;

    static bool IsEmptyOrNull(const Variant& value) { return value.isEmpty() || value.isNull(); }

    // Writes a failed call to the debug log: with the connection's error text
    // when there is a connection, else with the code alone.
    void LogOleDbError(int rc, const char* callName) const;
    void LogOleDbError(int rc, const char* callName, std::string_view message) const;

    // Removes a work-database file with its -wal and -shm companions.
    static bool DeleteDatabaseFiles(const std::string& path);

protected:
    // Opens a rowset on an SQL text already in UTF-8 (the subclasses' own queries).
    bool OpenRowsetUtf8(const std::string& sqlUtf8);
    sqlite3* Db() const;

private:
    enum class RowsetMode { Closed, Forward, Keyed, Snapshot };

    bool PrepareUtf8(const std::string& sqlUtf8, CStatement& out, const char* callName);
    // True when a query of sqlite_master with the name bound as ?1 gives a row.
    bool SchemaHasName(const char* sqlUtf8, const std::string& name);
    int BindCell(sqlite3_stmt* stmt, int slot, const CBinding& cell);
    int BindValues(sqlite3_stmt* stmt, const CRowBuffer& values);
    bool IsView(const std::string& name);
    int StepToEnd(sqlite3_stmt* stmt);
    bool CopyRow(sqlite3_stmt* stmt);
    bool OpenRowsetStatement(std::string sqlUtf8, bool withRowid, bool updatable);
    bool FindUpdateTarget(sqlite3_stmt* stmt);
    bool LoadRowids();
    bool MakeSnapshot();
    bool FetchKeyed(int row);
    bool FetchForward(int row);
    void ReleaseRowset();
    void ClearColumnMap();
    bool CheckOwnRowsLost(const char* callName);
    // Writes the rows held back by InsertRow; false (logged) when one fails.
    bool FlushInserts();
    bool ExecuteInsert(sqlite3_stmt* stmt, const CRowBuffer* rows, int count, int columns);
    void DropHeldInserts();
    void ResetBatchStatements();

    // Connection.
    std::shared_ptr<CWorkDbConnection> m_connection;
    bool m_createdDataSource = false;
    std::string m_createdPath;

    // The table this object creates and fills.
    std::string m_tableName;
    bool m_createdTable = false;

    // Prepared command and its parameters.
    CStatement m_command;
    CRowBuffer m_parameters;

    // Rows held back by InsertRow and the statement that inserts a full batch.
    int m_insertBatch = 1;
    CStatement m_batchInsert;
    int m_batchRows = 0;                 // rows of m_batchInsert, 0: not prepared
    // Statements for fewer rows than a batch (a commit's last rows), by row count.
    std::vector<CStatement> m_partialInserts;
    std::vector<CRowBuffer> m_heldRows;  // storage reused from batch to batch
    int m_heldCount = 0;
    bool m_heldInsertFailed = false;     // a write of held rows failed outside InsertRow

    // Settings.
    bool m_useSqlInsert = false;
    bool m_useSqlCreateTable = false;
    bool m_useSqlDropView = false;
    bool m_useSqlCreateIndex = false;
    std::optional<CWorkDbSettings> m_preset;
    bool m_inTransaction = false;
    int m_rowsPerTransaction = 500;
    int m_pendingRows = 0;
    std::uint64_t m_seenSharedRollbacks = 0;
    std::string m_progId;
    std::string m_dataSourcePath;
    std::string m_settingsSection;

    // Rowset.
    RowsetMode m_mode = RowsetMode::Closed;
    CStatement m_rowsetStatement;        // the rowset's own statement
    sqlite3_stmt* m_cursor = nullptr;    // the statement being stepped (own or the command)
    std::string m_rowsetSql;             // UTF-8 query of the rowset
    CRowBuffer m_rowsetParameters;       // the values it was run with
    bool m_hasRowid = false;             // column 0 of the query is the row id
    bool m_atEnd = false;
    int m_nextRow = 0;                   // forward: the row the next step returns
    int m_currentRow = -1;
    std::int64_t m_currentRowid = 0;
    int m_rowCount = -1;
    std::vector<std::int64_t> m_rowids;  // keyed: row ids in rowset order
    CStatement m_fetch;                  // keyed and snapshot: one row by id
    std::string m_snapshotTable;         // quoted UTF-8 name of the snapshot
    CRowBuffer m_row;
    std::vector<std::string> m_columnNames; // 1252, in bound order
    std::map<std::string, int, NoCaseLess> m_columnMap; // name (any case) -> column
    // Names as asked of the open rowset and their columns: rows ask for the
    // same names in the same order, so the next one is nearly always the one
    // after the last hit.
    mutable std::vector<std::pair<std::string, int>> m_columnLookups;
    mutable size_t m_nextLookup = 0;
    std::uint64_t m_columnMapVersion = 0;

    // Row updates.
    std::string m_updateTable;              // quoted UTF-8 name, empty: read-only
    std::vector<std::string> m_originColumns; // UTF-8 column of the table per bound column
    CStatement m_update;
    std::vector<int> m_updateColumns;
    std::vector<int> m_changedColumns;

    // UTF-8 copies of text values while they are bound, one per parameter
    // slot; a deque so that adding a slot never moves the copies already bound.
    std::deque<std::string> m_utf8Scratch;

    // The column list and the type table.
    std::vector<CExportedColumn> m_columns;
    std::vector<CColumnType> m_columnTypes;
};

} // namespace tarnwick
