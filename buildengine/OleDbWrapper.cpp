// COleDbWrapper: connection, settings, statements, table creation, inserting,
// transactions and error logging. Rowsets and values are in OleDbRowset.cpp.

#include "buildengine/OleDbWrapper.h"

#include "buildengine/ConnectionString.h"
#include "buildengine/SqlName.h"
#include "buildengine/WorkDbCollation.h"
#include "buildengine/WorkDbConnection.h"
#include "core/ByteCopy.h"
#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace tarnwick {

namespace {

// The only provider the work database has.
constexpr char kProvider[] = "SQLite";

// Message ids of the client.
constexpr unsigned kMsgTooManyColumns = 1275;
constexpr unsigned kMsgTableExists = 1286;
constexpr unsigned kMsgColumnMissing = 1291;

// The output is formatted into a fixed 1024-byte buffer. A 1500-character message keeps its first
// 1023, and an encoding error gives an empty string.
std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length) : sizeof buffer - 1);
}

// Whether the settings hold any key directly in the section.
bool SectionHasOptions(const std::string& section)
{
    // Each call opens the settings anew, so an option changed elsewhere is seen at the next read.
    auto s = settings::open();
    s->beginGroup(QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())));
    // Only keys directly in the section count, so a section holding nothing but subgroups is
    // treated as empty.
    return !s->childKeys().isEmpty();
}

std::string ProviderOf(const std::string& connectionString)
{
    // An unparseable connection string yields no provider, and so the base section.
    if (auto pairs = ParseConnectionString(connectionString))
        return FindConnectionSetting(*pairs, "Provider");
    return {};
}

std::string SectionOf(const std::string& provider)
{
    // A provider's options live in a subgroup. A provider "SQLite" reads kExportOleDb followed by
    // "/SQLite".
    return provider.empty() ? std::string(keys::kExportOleDb) : std::string(keys::kExportOleDb) + "/" + provider;
}

CWorkDbSettings ReadSection(const std::string& section)
{
    CWorkDbSettings values;
    values.section = section;
    // Every read opens the settings file anew: when the section holds no
    // option at all, which is the usual case, one look gives the defaults.
    if (!SectionHasOptions(section))
        return values;
    values.useSqlInsert = settings::readInt(section, keys::kUseSQLInsert, 0) != 0;
    values.useSqlCreateTable = settings::readInt(section, keys::kUseSQLCreateTable, 0) != 0;
    // With the section present but the key absent, 500 rows go in each transaction.
    values.rowsPerTransaction = settings::readInt(section, keys::kRowsPerTransaction, 500);
    values.useSqlDropView = settings::readInt(section, keys::kUseSQLDropView, 0) != 0;
    values.useSqlCreateIndex = settings::readInt(section, keys::kUseSQLCreateIndex, 0) != 0;
    return values;
}

} // namespace

void StatementDeleter::operator()(sqlite3_stmt* stmt) const
{
    // Finalizing a null statement does nothing in SQLite, so empty handles need no check.
    sqlite3_finalize(stmt);
}

COleDbWrapper::COleDbWrapper()
{
    // Declared types double as the bound types when a table is read back:
    // "datetime real" keeps dates as REAL OLE dates and marks them as dates.
    m_columnTypes = {
        {kColumnLong, "integer", "", DbType::I4},
        {kColumnNumeric, "double", "", DbType::R8},
        {kColumnDate, "datetime real", "", DbType::Date},
        {kColumnCharacter, "varchar", "length", DbType::Str},
        {kColumnMemo, "longtext", "", DbType::Str},
    };
}

COleDbWrapper::~COleDbWrapper()
{
    // Disconnect rolls back an open transaction and keeps any table or file that Close would
    // remove.
    Disconnect();
}

const CColumnType* COleDbWrapper::ColumnTypeFor(int typeCode) const
{
    // An unknown code gives null, which DescribeColumn and GetColumnTypeSql report as no type.
    for (const CColumnType& type : m_columnTypes) {
        if (type.typeCode == typeCode)
            return &type;
    }
    return nullptr;
}

sqlite3* COleDbWrapper::Db() const
{
    // Null when not connected, which the error logger checks before asking SQLite for text.
    return m_connection ? m_connection->Handle() : nullptr;
}

// ---- Error logging -----------------------------------------------------------

void COleDbWrapper::LogOleDbError(int rc, const char* callName) const
{
    // Without a connection there is no error text, and only the code is logged.
    if (sqlite3* db = Db())
        LogOleDbError(rc, callName, sqlite3_errmsg(db));
    else
        LogOleDbError(rc, callName, {});
}

void COleDbWrapper::LogOleDbError(int rc, const char* callName, std::string_view message) const
{
    // With no message only the code is written, in hex: 5 logs as 0x00000005.
    if (message.empty()) {
        if (callName)
            WriteDebugLog(Format("*** OLE DB Error in %s: hr = 0x%08X", callName, static_cast<unsigned>(rc)));
        else
            WriteDebugLog(Format("*** OLE DB Error: hr = 0x%08X", static_cast<unsigned>(rc)));
        return;
    }
    if (callName)
        WriteDebugLog(Format("*** OLE DB Error in %s generated the following message:", callName));
    else
        WriteDebugLog("*** OLE DB Error generated the following message:");
    // The SQLite text is UTF-8 and may quote names; the log is Windows-1252.
    WriteDebugLog("    1: " + cp1252::fromUtf8(message) + " (" + kProvider + ")");
}

// ---- Settings and connection -------------------------------------------------

void COleDbWrapper::LoadSettings(const std::string& connectionString)
{
    // Both are cleared first, so an unparseable string leaves them empty and Open refuses it.
    m_progId.clear();
    m_dataSourcePath.clear();
    if (auto pairs = ParseConnectionString(connectionString)) {
        m_progId = FindConnectionSetting(*pairs, "Provider");
        m_dataSourcePath = FindConnectionSetting(*pairs, "Data Source");
    }
    // A provider naming "3.5" turns character columns into plain "text" without a length.
    if (m_progId.find("3.5") != std::string::npos) {
        for (CColumnType& type : m_columnTypes) {
            if (type.typeCode == kColumnCharacter) {
                type.sqlName = "text";
                type.parameters.clear();
            }
        }
    }

    m_settingsSection = SectionOf(m_progId);
    const CWorkDbSettings values =
        m_preset && m_preset->section == m_settingsSection ? *m_preset : ReadSection(m_settingsSection);
    m_useSqlInsert = values.useSqlInsert;
    m_useSqlCreateTable = values.useSqlCreateTable;
    m_rowsPerTransaction = values.rowsPerTransaction;
    m_useSqlDropView = values.useSqlDropView;
    m_useSqlCreateIndex = values.useSqlCreateIndex;

    // The switches are logged once per process, whichever wrapper loads first.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
        WriteDebugLog(Format("UseSQLCreateTable %d UseSQLInsert %d", m_useSqlCreateTable ? 1 : 0,
                             m_useSqlInsert ? 1 : 0));
    }
}

CWorkDbSettings COleDbWrapper::ReadSettings(const std::string& connectionString)
{
    // An empty string reads the settings of the work database's own connection string.
    return ReadSection(SectionOf(ProviderOf(connectionString.empty() ? GetWorkDbConnectionString() : connectionString)));
}

bool COleDbWrapper::Open(const std::string& connectionString)
{
    LoadSettings(connectionString);
    // An empty provider is accepted, but then the database file is never created.
    if (!m_progId.empty() && !cp1252::equalsNoCase(m_progId, kProvider)) {
        LogOleDbError(SQLITE_CANTOPEN, "Open", "unknown provider " + m_progId);
        return false;
    }
    if (m_dataSourcePath.empty()) {
        LogOleDbError(SQLITE_CANTOPEN, "Open", "the connection string names no database file");
        return false;
    }
    // Only a string that names both provider and file may create the file.
    const bool mayCreate = !m_progId.empty();
    // Acquire hands back a connection that other clients may share, which CheckOwnRowsLost later
    // watches for.
    CWorkDbConnection::OpenResult opened = CWorkDbConnection::Acquire(m_dataSourcePath, mayCreate);
    if (!opened.connection) {
        LogOleDbError(opened.rc, "sqlite3_open_v2", opened.error);
        return false;
    }
    m_connection = std::move(opened.connection);
    // Only a file this wrapper created is remembered, so Close deletes it and no other.
    if (opened.created) {
        m_createdDataSource = true;
        m_createdPath = m_dataSourcePath;
    }
    return true;
}

bool COleDbWrapper::OpenSession()
{
    // The connection is the session; nothing more to open.
    return IsConnected();
}

bool COleDbWrapper::Connect(const std::string& connectionString)
{
    // Any earlier connection goes first, rolling back its transaction.
    Disconnect();
    const std::string text = connectionString.empty() ? GetWorkDbConnectionString() : connectionString;
    // An empty string connects to the work database.
    return Open(text) && OpenSession();
}

void COleDbWrapper::Disconnect()
{
    // Rows held back go with the transaction that is rolled back below.
    if (m_inTransaction)
        DropHeldInserts();
    CloseRowset();
    m_command.reset();
    m_update.reset();
    if (m_inTransaction)
        AbortTransaction();
    m_connection.reset();
}

void COleDbWrapper::Close()
{
    // AbortTransaction also drops the held rows before CloseRowset could write them.
    AbortTransaction();
    CloseRowset();
    m_command.reset();
    if (m_createdTable && IsConnected()) {
        // Only a table made by CreateOrReplaceTable is dropped, and only while the connection
        // still exists.
        DropTable(m_tableName, false);
        m_createdTable = false;
    }
    if (m_createdDataSource) {
        // The file is deleted only when this wrapper created it.
        if (!CWorkDbConnection::ReleaseAndDestroy(m_connection))
            WriteDebugLog(Format("*** Unable to delete MDB file %s ***", m_createdPath.c_str()));
        m_createdDataSource = false;
        m_createdPath.clear();
    }
    m_connection.reset();
}

bool COleDbWrapper::DeleteDatabaseFiles(const std::string& path)
{
    return CWorkDbConnection::DeleteDatabaseFiles(path);
}

// ---- Statements --------------------------------------------------------------

std::string COleDbWrapper::QuoteName(std::string_view name)
{
    return QuoteSqlName(name);
}

bool COleDbWrapper::PrepareUtf8(const std::string& sqlUtf8, CStatement& out, const char* callName)
{
    // The output is emptied first, so every failure leaves it without a statement.
    out.reset();
    if (!IsConnected()) {
        LogOleDbError(SQLITE_MISUSE, callName, "not connected");
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The length includes the terminating zero, which lets SQLite skip copying the text.
    const int rc = sqlite3_prepare_v2(Db(), sqlUtf8.c_str(), static_cast<int>(sqlUtf8.size() + 1), &stmt, &tail);
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, callName);
        // Any partly prepared handle is finalized before the error returns.
        sqlite3_finalize(stmt);
        return false;
    }
    // Text that is empty or holds only comments prepares to no statement.
    if (!stmt) {
        LogOleDbError(SQLITE_MISUSE, callName, "the text holds no statement");
        return false;
    }
    // One statement per text: anything after it would be silently ignored.
    for (; tail && *tail; ++tail) {
        // Only blanks and semicolons may follow. "SELECT 1; SELECT 2" is refused, and so is a
        // trailing comment.
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') {
            sqlite3_finalize(stmt);
            LogOleDbError(SQLITE_MISUSE, callName, "the text holds more than one statement");
            return false;
        }
    }
    out.reset(stmt);
    return true;
}

int COleDbWrapper::StepToEnd(sqlite3_stmt* stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Result rows are discarded. Reaching the end becomes SQLITE_OK, and any error code is passed
    // through.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int COleDbWrapper::BindCell(sqlite3_stmt* stmt, int slot, const CBinding& cell)
{
    // Null, Ignore and CantConvert cells all bind as NULL. A Truncated text binds its shortened
    // value.
    if (cell.status != DbStatus::Ok && cell.status != DbStatus::Truncated)
        return sqlite3_bind_null(stmt, slot);
    switch (cell.type == DbType::Dynamic ? cell.rowKind : cell.type) {
    case DbType::I4:
        return sqlite3_bind_int64(stmt, slot, cell.intValue);
    case DbType::R8:
    case DbType::Date:
        return sqlite3_bind_double(stmt, slot, cell.realValue);
    case DbType::Str: {
        // Only the first length bytes are bound, even if the text holds more.
        const std::string_view text(cell.text.data(), std::min<size_t>(cell.length, cell.text.size()));
        // ASCII text is already UTF-8: bound in place. The cell keeps it until
        // the slot is bound again, as SQLITE_STATIC requires.
        if (bytes::IsAscii(text.data(), text.size()))
            return sqlite3_bind_text(stmt, slot, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        // One scratch string per slot keeps the converted text of every slot alive while later
        // slots are bound. Slot 3 uses entry 2 and keeps it until slot 3 is bound again.
        if (m_utf8Scratch.size() < static_cast<size_t>(slot))
            m_utf8Scratch.resize(static_cast<size_t>(slot));
        std::string& utf8 = m_utf8Scratch[static_cast<size_t>(slot - 1)];
        utf8.clear();
        cp1252::appendUtf8(utf8, text);
        return sqlite3_bind_text(stmt, slot, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    }
    case DbType::Dynamic:
        break;
    }
    // A Dynamic cell with no resolved kind binds as NULL.
    return sqlite3_bind_null(stmt, slot);
}

int COleDbWrapper::BindValues(sqlite3_stmt* stmt, const CRowBuffer& values)
{
    // Only the smaller of the two counts is bound. A fetch statement's extra row-id slot is
    // therefore left for FetchKeyed.
    const int count = std::min(values.Count(), sqlite3_bind_parameter_count(stmt));
    for (int i = 0; i < count; ++i) {
        const int rc = BindCell(stmt, i + 1, values.Bindings()[static_cast<size_t>(i)]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

bool COleDbWrapper::ExecuteSql(const std::string& text, long* rowsAffected)
{
    // The count is zeroed first, so a failure reports no changed rows.
    if (rowsAffected)
        *rowsAffected = 0;
    CStatement stmt;
    if (!PrepareUtf8(cp1252::toUtf8(text), stmt, "sqlite3_prepare_v2"))
        return false;
    const int rc = StepToEnd(stmt.get());
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "sqlite3_step");
        return false;
    }
    if (rowsAffected)
        *rowsAffected = static_cast<long>(sqlite3_changes64(Db()));
    return true;
}

bool COleDbWrapper::PrepareCommand(const std::string& text)
{
    // Rows held back for the previous insert statement are written with it.
    if (m_heldCount > 0 && !FlushInserts())
        m_heldInsertFailed = true;
    ResetBatchStatements();
    // A rowset running on the previous command goes with it.
    if (m_cursor && m_cursor == m_command.get())
        ReleaseRowset();
    m_command.reset();
    return PrepareUtf8(cp1252::toUtf8(text), m_command, "sqlite3_prepare_v2");
}

bool COleDbWrapper::PrepareUpdateCommand(const std::string& text, bool /*readOnly*/)
{
    // The readOnly flag has no effect here, and the open rowset always goes first.
    CloseRowset();
    return PrepareCommand(text);
}

bool COleDbWrapper::CreateParameterAccessor(int count)
{
    m_parameters.Clear();
    // The accessor is cleared even on failure, so a later execution binds no stale values.
    if (count < 0 || !m_command) {
        LogOleDbError(SQLITE_MISUSE, "CreateParameterAccessor", "no prepared command");
        return false;
    }
    // Each parameter starts as a 4-byte I4 cell.
    for (int i = 0; i < count; ++i)
        m_parameters.Add(i, DbType::I4, 4);
    return true;
}

bool COleDbWrapper::ExecutePrepared(bool withParameters)
{
    if (!m_command) {
        LogOleDbError(SQLITE_MISUSE, "ExecutePrepared", "no prepared command");
        return false;
    }
    // Resetting the command below would end a rowset running on it, so that rowset is released
    // first.
    if (m_cursor == m_command.get())
        ReleaseRowset();
    sqlite3_stmt* stmt = m_command.get();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int rc = withParameters ? BindValues(stmt, m_parameters) : SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = StepToEnd(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "sqlite3_step");
        return false;
    }
    // Only statements that write add their changed rows to the count that paces intermediate
    // commits.
    if (sqlite3_stmt_readonly(stmt) == 0) {
        const auto changed = sqlite3_changes64(Db());
        if (changed > 0)
            m_pendingRows += static_cast<int>(changed);
    }
    return true;
}

void COleDbWrapper::CloseCommand()
{
    CloseRowset();
    m_command.reset();
}

bool COleDbWrapper::TableExists(const std::string& name)
{
    // Views count as existing, so CreateOrReplaceTable also sees a view of the same name.
    return SchemaHasName("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE",
                         name);
}

bool COleDbWrapper::SchemaHasName(const char* sqlUtf8, const std::string& name)
{
    if (!IsConnected()) {
        LogOleDbError(SQLITE_MISUSE, "sqlite3_prepare_v2", "not connected");
        return false;
    }
    int rc = SQLITE_OK;
    // The statement is cached on the connection, so each call binds and resets it instead of
    // preparing it again.
    sqlite3_stmt* stmt = m_connection->Cached(sqlUtf8, rc);
    if (!stmt) {
        LogOleDbError(rc, "sqlite3_prepare_v2");
        return false;
    }
    const std::string utf8 = cp1252::toUtf8(name);
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 goes out of scope at return.
    rc = sqlite3_bind_text(stmt, 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "sqlite3_bind_text");
        return false;
    }
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        LogOleDbError(rc, "sqlite3_step");
    // Reset at once: a statement left on a row would hold a read snapshot.
    sqlite3_reset(stmt);
    // Only a found row gives true. Errors are logged and read as not found.
    return rc == SQLITE_ROW;
}

bool COleDbWrapper::DropTable(const std::string& name, bool isView)
{
    // SQLite drops views only with DROP VIEW, whatever UseSQLDropView says.
    return ExecuteSql(std::string(isView ? "DROP VIEW " : "DROP TABLE ") + QuoteName(name));
}

bool COleDbWrapper::RenameColumn(const std::string& table, const std::string& oldName, const std::string& newName)
{
    return ExecuteSql("ALTER TABLE " + QuoteName(table) + " RENAME COLUMN " + QuoteName(oldName) + " TO "
                      + QuoteName(newName));
}

bool COleDbWrapper::CreateIndex(const std::string& table, const std::string& index, const std::string& column,
                                bool primary)
{
    // The index is named after table and index joined by "_". Table "Orders" with index "PK" gives
    // "Orders_PK". A primary index is made unique.
    return ExecuteSql(std::string(primary ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
                      + QuoteName(table + "_" + index) + " ON " + QuoteName(table) + " (" + QuoteName(column) + ")");
}

// ---- Tables ------------------------------------------------------------------

std::string COleDbWrapper::GetColumnTypeSql(const CExportedColumn& column) const
{
    const CColumnType* type = ColumnTypeFor(column.type);
    if (!type)
        return {};
    std::string text = type->sqlName;
    if (type->parameters.empty())
        return text;

    std::string values;
    size_t start = 0;
    bool first = true;
    // A comma-separated list is walked with "<=" so the entry after the last comma is read too.
    // For "varchar" with "length" and size 40 the result is "varchar(40)". Size 300 is capped at
    // 255, and an unknown name leaves an empty value, as in "(40,)".
    while (start <= type->parameters.size()) {
        size_t comma = type->parameters.find(',', start);
        if (comma == std::string::npos)
            comma = type->parameters.size();
        std::string name = cp1252::toLower(type->parameters.substr(start, comma - start));
        std::string value;
        if (name == "length" || name == "max length")
            value = std::to_string(column.size < 255 ? column.size : 255);
        else if (name == "precision")
            value = "15";
        else if (name == "scale")
            value = std::to_string(column.decimals);
        if (!first)
            values += ',';
        values += value;
        first = false;
        start = comma + 1;
    }
    // A type written with "()" gets the values inside those brackets. Otherwise they are appended
    // in new brackets.
    const size_t parens = text.find("()");
    if (parens != std::string::npos)
        text.insert(parens + 1, values);
    else
        text += "(" + values + ")";
    return text;
}

bool COleDbWrapper::DescribeColumn(const CExportedColumn& column, std::string& definition) const
{
    const CColumnType* type = ColumnTypeFor(column.type);
    if (!type)
        return false;
    // The definition is the quoted name followed by the type, and it has no constraints.
    definition = QuoteName(column.name) + " " + GetColumnTypeSql(column);
    // Texts order and compare as the program compares them: Windows-1252, any case.
    if (type->dbType == DbType::Str)
    {
        definition += " COLLATE ";
        definition += kWin1252NoCase;
    }
    return true;
}

bool COleDbWrapper::CreateTable()
{
    // The column limit is checked before any SQL is built, and the user gets the message instead
    // of a logged error.
    if (static_cast<int>(m_columns.size()) > kMaxTableColumns) {
        ShowMessage(MB_OK | MB_ICONEXCLAMATION, kMsgTooManyColumns);
        return false;
    }
    std::string sql = "CREATE TABLE " + QuoteName(m_tableName) + " (";
    bool first = true;
    for (const CExportedColumn& column : m_columns) {
        std::string definition;
        if (!DescribeColumn(column, definition)) {
            // The SQL form leaves out a column it cannot type; the other form fails.
            if (m_useSqlCreateTable)
                continue;
            LogOleDbError(SQLITE_MISMATCH, "CreateTable",
                          Format("column %s has no type for code %d", column.name.c_str(), column.type));
            return false;
        }
        if (!first)
            sql += ',';
        sql += definition;
        first = false;
    }
    sql += ')';
    return ExecuteSql(sql);
}

bool COleDbWrapper::CreateOrReplaceTable(const std::string& name, bool replace)
{
    // When replace is false, an existing table or view stops the creation with a message.
    if (TableExists(name)) {
        if (!replace) {
            ShowMessage(MB_OK | MB_ICONEXCLAMATION, kMsgTableExists, name.c_str());
            return false;
        }
        if (!DropTable(name, false))
            return false;
    }
    m_tableName = name;
    // The flag records whether this wrapper made the table, which Close drops on cleanup.
    m_createdTable = CreateTable();
    return m_createdTable;
}

namespace {

// "INSERT INTO t (a,b) VALUES (?,?)", with one more "(?,?)" for every further row.
std::string InsertSql(const std::string& quotedTable, const std::vector<CExportedColumn>& columns, int rows)
{
    // Slots run row by row. With 2 columns and 3 rows the SQL ends "VALUES (?,?),(?,?),(?,?)", and
    // row r, column c binds slot r*2+c+1, as ExecuteInsert numbers them.
    std::string sql = "INSERT INTO " + quotedTable + " (";
    std::string values = "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += ',';
            values += ',';
        }
        sql += COleDbWrapper::QuoteName(columns[i].name);
        values += '?';
    }
    values += ')';
    sql += ") VALUES " + values;
    for (int row = 1; row < rows; ++row)
        sql += "," + values;
    return sql;
}

} // namespace

bool COleDbWrapper::PrepareInsert()
{
    // The single-row insert becomes the command, and it stays the fallback for any row the batch
    // statements do not take.
    return PrepareCommand(InsertSql(QuoteName(m_tableName), m_columns, 1));
}

bool COleDbWrapper::OpenTableForInsert()
{
    // When not in SQL-insert mode, each listed column must already exist in the table before
    // anything is prepared.
    if (!m_useSqlInsert) {
        // Every listed column must be in the table (compared without case).
        CStatement probe;
        if (!PrepareUtf8("SELECT * FROM " + cp1252::toUtf8(QuoteName(m_tableName)), probe, "sqlite3_prepare_v2"))
            return false;
        const int count = sqlite3_column_count(probe.get());
        for (const CExportedColumn& column : m_columns) {
            bool found = false;
            for (int i = 0; i < count && !found; ++i) {
                const char* name = sqlite3_column_name(probe.get(), i);
                // The names are compared in Windows-1252 without regard to case.
                found = name && cp1252::equalsNoCase(cp1252::fromUtf8(name), column.name);
            }
            if (!found) {
                WriteDebugLog(Format("Column %s was not found in the destination table.", column.name.c_str()));
                ShowMessage(MB_OK | MB_ICONEXCLAMATION, kMsgColumnMissing, column.name.c_str());
                return false;
            }
        }
    }

    // CloseRowset writes any rows held for an earlier insert and drops the previous command.
    CloseRowset();
    m_row.Clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const CExportedColumn& column = m_columns[i];
        const int ordinal = static_cast<int>(i);
        switch (column.type) {
        case kColumnLong: m_row.Add(ordinal, DbType::I4, 4); break;
        case kColumnNumeric: m_row.Add(ordinal, DbType::R8, 8); break;
        case kColumnDate: m_row.Add(ordinal, DbType::Date, 8); break;
        // A character column reserves its declared size plus one for the terminator. A memo column
        // binds at the long-text size.
        case kColumnCharacter: m_row.Add(ordinal, DbType::Str, column.size + 1); break;
        case kColumnMemo: m_row.Add(ordinal, DbType::Str, kLongTextBindSize).isLong = true; break;
        default:
            LogOleDbError(SQLITE_MISMATCH, "OpenTableForInsert",
                          Format("column %s has no type for code %d", column.name.c_str(), column.type));
            m_row.Clear();
            return false;
        }
    }
    // Cells start null, so a column the caller never sets inserts NULL.
    m_row.SetAllStatus(DbStatus::IsNull);
    return PrepareInsert();
}

bool COleDbWrapper::InsertRow()
{
    if (!m_command) {
        LogOleDbError(SQLITE_MISUSE, "InsertRow", "the table is not open for inserting");
        return false;
    }
    // The single-row statement's slot count is the number of columns each row binds.
    const int columns = sqlite3_bind_parameter_count(m_command.get());
    // Rows are held back only inside a transaction and only when a batch of more than one is asked
    // for.
    if (m_insertBatch > 1 && m_inTransaction) {
        // The batch size is chosen once per insert statement, because ResetBatchStatements sets
        // m_batchRows back to 0.
        if (m_batchRows == 0) {
            // As many rows as the batch asks and SQLite's parameter limit allows.
            m_batchRows = 1;
            const int limit = sqlite3_limit(Db(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
            // The row count is limited by SQLite's variable limit. With a limit of 32766, 10
            // columns and a batch of 500, rows is 500. A buffer whose width differs from the slot
            // count keeps single-row inserts.
            const int rows = columns > 0 && m_row.Count() == columns ? std::min(m_insertBatch, limit / columns) : 1;
            if (rows > 1 && PrepareUtf8(cp1252::toUtf8(InsertSql(QuoteName(m_tableName), m_columns, rows)),
                                        m_batchInsert, "sqlite3_prepare_v2")) {
                // The prepared statement is kept only if it has exactly one slot per cell.
                if (sqlite3_bind_parameter_count(m_batchInsert.get()) == rows * columns)
                    m_batchRows = rows;
                else
                    m_batchInsert.reset();
            }
        }
        if (m_batchRows > 1) {
            // The row's cells move into storage kept from batch to batch, and
            // the buffer takes that storage's cells back in exchange: no text
            // is copied once every held row has been filled once.
            if (m_heldRows.size() <= static_cast<size_t>(m_heldCount))
                m_heldRows.resize(static_cast<size_t>(m_heldCount) + 1);
            CRowBuffer& held = m_heldRows[static_cast<size_t>(m_heldCount++)];
            // The cells are swapped when the layout matches, so the buffer gets the older cells
            // back and text storage is reused.
            if (held.HasLayoutOf(m_row))
                held.SwapCells(m_row);
            else
                held.CopyCells(m_row);
            // The swapped-back cells still hold the previous values, so they are reset to null
            // before the caller fills the next row.
            m_row.SetAllStatus(DbStatus::IsNull);
            // The batch is written once it is full, and until then the row counts as accepted.
            return m_heldCount < m_batchRows || FlushInserts();
        }
    }
    // Earlier held rows are written before this one, so the rows keep their order.
    if (m_heldCount > 0 && !FlushInserts())
        return false;
    return ExecuteInsert(m_command.get(), &m_row, 1, columns);
}

bool COleDbWrapper::ExecuteInsert(sqlite3_stmt* stmt, const CRowBuffer* rows, int count, int columns)
{
    int rc = SQLITE_OK;
    for (int r = 0; r < count && rc == SQLITE_OK; ++r) {
        const std::vector<CBinding>& cells = rows[r].Bindings();
        // Cells beyond the statement's column count are not bound.
        const int n = std::min(static_cast<int>(cells.size()), columns);
        for (int c = 0; c < n && rc == SQLITE_OK; ++c)
            rc = BindCell(stmt, r * columns + c + 1, cells[static_cast<size_t>(c)]);
    }
    if (rc == SQLITE_OK)
        rc = StepToEnd(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "sqlite3_step");
        // The extended result code is masked to its primary code before testing for out of memory.
        if ((rc & 0xFF) == SQLITE_NOMEM)
            ShowMessage(MB_OK | MB_ICONSTOP, kMsgOutOfMemory);
        return false;
    }
    return true;
}

bool COleDbWrapper::FlushInserts()
{
    const int count = m_heldCount;
    // The count is zeroed first, so rows that fail are dropped and not retried at the next flush.
    m_heldCount = 0;
    if (count == 0)
        return true;
    if (count == m_batchRows && m_batchInsert)
        return ExecuteInsert(m_batchInsert.get(), m_heldRows.data(), count,
                             sqlite3_bind_parameter_count(m_batchInsert.get()) / count);
    if (!m_command) {
        LogOleDbError(SQLITE_MISUSE, "InsertRow", "the table is not open for inserting");
        return false;
    }
    const int columns = sqlite3_bind_parameter_count(m_command.get());
    // Fewer rows than a batch, as at every commit: one statement for them all,
    // prepared once for each count.
    if (count > 1 && count < m_batchRows && m_batchInsert) {
        // Partial statements are cached by row count. With a batch of 100 and 37 rows held at a
        // commit, one 37-row insert is prepared, stored in entry 37 and reused at the next commit
        // of 37.
        if (m_partialInserts.size() < static_cast<size_t>(m_batchRows))
            m_partialInserts.resize(static_cast<size_t>(m_batchRows));
        CStatement& partial = m_partialInserts[static_cast<size_t>(count)];
        // The statement is prepared only once for each count and dropped if its slot count does
        // not match the rows.
        if (!partial
            && PrepareUtf8(cp1252::toUtf8(InsertSql(QuoteName(m_tableName), m_columns, count)), partial,
                           "sqlite3_prepare_v2")
            && sqlite3_bind_parameter_count(partial.get()) != count * columns)
            partial.reset();
        if (partial)
            return ExecuteInsert(partial.get(), m_heldRows.data(), count, columns);
    }
    // Otherwise one statement each, in order.
    for (int r = 0; r < count; ++r) {
        if (!ExecuteInsert(m_command.get(), &m_heldRows[static_cast<size_t>(r)], 1, columns))
            return false;
    }
    return true;
}

void COleDbWrapper::ResetBatchStatements()
{
    m_batchInsert.reset();
    // A batch size of 0 makes InsertRow choose the size again for the next statement.
    m_batchRows = 0;
    m_partialInserts.clear();
}

void COleDbWrapper::DropHeldInserts()
{
    // The held rows are discarded unwritten, and the failure mark goes with them.
    m_heldCount = 0;
    m_heldInsertFailed = false;
}

bool COleDbWrapper::EndInsert()
{
    // The commit result is not passed on. The command is then closed, which also ends any rowset.
    CommitTransaction(true);
    CloseCommand();
    return true;
}

// ---- Transactions ------------------------------------------------------------

bool COleDbWrapper::BeginTransaction()
{
    // A setting below 1 runs every statement on its own without a transaction, and an open
    // transaction is never nested.
    if (m_rowsPerTransaction < 1 || m_inTransaction)
        return true;
    if (!IsConnected()) {
        LogOleDbError(SQLITE_MISUSE, "BeginTransaction", "not connected");
        return false;
    }
    // JoinTransaction lets this client take part in a transaction on a connection it may share.
    const int rc = m_connection->JoinTransaction();
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "BEGIN");
        return false;
    }
    m_inTransaction = true;
    m_pendingRows = 0;
    // The rollback count is noted now, so a later change shows that another client rolled back
    // this transaction's rows.
    m_seenSharedRollbacks = m_connection->SharedRollbacks();
    return true;
}

bool COleDbWrapper::CheckOwnRowsLost(const char* callName)
{
    if (m_connection->SharedRollbacks() == m_seenSharedRollbacks)
        return false;
    // The new count is taken, so each rollback is reported once.
    m_seenSharedRollbacks = m_connection->SharedRollbacks();
    LogOleDbError(SQLITE_ABORT, callName, "another client of the connection rolled back rows of this transaction");
    return true;
}

bool COleDbWrapper::CommitTransaction(bool final)
{
    if (!m_inTransaction || !IsConnected())
        return true;
    // Intermediate commits wait for the interval. With 500 rows per transaction, nothing is
    // committed until 500 rows are pending.
    if (!final && m_pendingRows < m_rowsPerTransaction)
        return true;
    // Rows held back belong to this commit; rows that could not be written
    // must not be committed as if the others were all there.
    const bool written = FlushInserts() && !m_heldInsertFailed;
    m_heldInsertFailed = false;
    if (!written)
        return false;
    // A loss is checked before committing. The remaining rows are still committed, but the call
    // then reports failure.
    const bool lost = CheckOwnRowsLost("COMMIT");
    // A final commit leaves the transaction, while an intermediate one commits and keeps it open.
    const int rc = final ? m_connection->LeaveTransaction(true) : m_connection->CommitRetaining();
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "COMMIT");
        return false;
    }
    if (final)
        m_inTransaction = false;
    m_pendingRows = 0;
    return !lost;
}

bool COleDbWrapper::AbortTransaction()
{
    // Held rows are dropped in every case, even when no transaction is open.
    DropHeldInserts();
    if (!m_inTransaction || !IsConnected()) {
        m_inTransaction = false;
        return true;
    }
    const int rc = m_connection->LeaveTransaction(false);
    // The wrapper counts as out of the transaction even when the rollback fails.
    m_inTransaction = false;
    m_pendingRows = 0;
    if (rc != SQLITE_OK) {
        LogOleDbError(rc, "ROLLBACK");
        return false;
    }
    return true;
}

// ---- Value setters -----------------------------------------------------------

bool COleDbWrapper::SetLongValue(int index, std::int32_t value, CRowBuffer* buffer)
{
    // Each setter writes to the given buffer, or to the current row when none is given.
    return (buffer ? *buffer : m_row).SetLongValue(index, value);
}

bool COleDbWrapper::SetDoubleValue(int index, double value, CRowBuffer* buffer)
{
    return (buffer ? *buffer : m_row).SetDoubleValue(index, value);
}

bool COleDbWrapper::SetStringValue(int index, std::string_view text, CRowBuffer* buffer)
{
    return (buffer ? *buffer : m_row).SetStringValue(index, text);
}

bool COleDbWrapper::SetDateValue(int index, DATE value, CRowBuffer* buffer)
{
    return (buffer ? *buffer : m_row).SetDateValue(index, value);
}

bool COleDbWrapper::SetNullValue(int index, CRowBuffer* buffer)
{
    return (buffer ? *buffer : m_row).SetNull(index);
}

} // namespace tarnwick
