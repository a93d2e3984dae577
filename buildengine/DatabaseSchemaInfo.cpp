#include "buildengine/DatabaseSchemaInfo.h"

#include <sqlite3.h>

#include <array>
#include <string>

namespace tarnwick {

namespace {

// The position of each name must equal its enum value: kColumns = 4 gives "COLUMNS" and kIndexes =
// 12 gives "INDEXES".
constexpr std::array<std::string_view, CDatabaseSchemaInfo::kSchemaCount> kSchemaNames = {
    "ASSERTIONS", "CATALOGS", "CHARACTER_SETS", "COLLATIONS", "COLUMNS", "CHECK_CONSTRAINTS",
    "CONSTRAINT_COLUMN_USAGE", "CONSTRAINT_TABLE_USAGE", "KEY_COLUMN_USAGE", "REFERENTIAL_CONSTRAINTS",
    "TABLE_CONSTRAINTS", "COLUMN_DOMAIN_USAGE", "INDEXES", "COLUMN_PRIVILEGES", "TABLE_PRIVILEGES",
    "USAGE_PRIVILEGES", "PROCEDURES", "SCHEMATA", "SQL_LANGUAGES", "STATISTICS", "TABLES", "TABLES_INFO",
    "TRANSLATIONS", "PROVIDER_TYPES", "VIEWS", "VIEW_COLUMN_USAGE", "VIEW_TABLE_USAGE",
    "PROCEDURE_PARAMETERS", "FOREIGN_KEYS", "PRIMARY_KEYS", "PROCEDURE_COLUMNS",
};

// The schema rowsets the work database has, as queries of its catalogue, with
// the standard column names. Internal tables (SQLite's own) are left out.
const char* SchemaQuery(int index)
{
    switch (index) {
    case CDatabaseSchemaInfo::kColumns:
        // cid counts from 0, so the third column gets ORDINAL_POSITION 3. IS_NULLABLE is 1 where
        // notnull is 0. The ESCAPE makes the underscore literal, so "sqlite_stat1" is left out but
        // "sqliteX" is kept.
        return "SELECT NULL AS \"TABLE_CATALOG\", NULL AS \"TABLE_SCHEMA\", m.name AS \"TABLE_NAME\","
               " c.name AS \"COLUMN_NAME\", c.cid + 1 AS \"ORDINAL_POSITION\", c.\"notnull\" = 0 AS \"IS_NULLABLE\","
               " c.type AS \"DATA_TYPE\""
               " FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS c"
               " WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
               " ORDER BY m.name, c.cid";
    case CDatabaseSchemaInfo::kIndexes:
        return "SELECT NULL AS \"TABLE_CATALOG\", NULL AS \"TABLE_SCHEMA\", m.tbl_name AS \"TABLE_NAME\","
               " NULL AS \"INDEX_CATALOG\", NULL AS \"INDEX_SCHEMA\", m.name AS \"INDEX_NAME\","
               " l.origin = 'pk' AS \"PRIMARY_KEY\", l.\"unique\" AS \"UNIQUE\","
               " i.seqno + 1 AS \"ORDINAL_POSITION\", i.name AS \"COLUMN_NAME\""
               " FROM sqlite_master AS m JOIN pragma_index_list(m.tbl_name) AS l ON l.name = m.name"
               " JOIN pragma_index_info(m.name) AS i"
               " WHERE m.type = 'index' ORDER BY m.tbl_name, m.name, i.seqno";
    case CDatabaseSchemaInfo::kTables:
        return "SELECT NULL AS \"TABLE_CATALOG\", NULL AS \"TABLE_SCHEMA\", name AS \"TABLE_NAME\","
               " CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS \"TABLE_TYPE\""
               " FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
               " ORDER BY name";
    case CDatabaseSchemaInfo::kViews:
        return "SELECT NULL AS \"TABLE_CATALOG\", NULL AS \"TABLE_SCHEMA\", name AS \"TABLE_NAME\","
               " sql AS \"VIEW_DEFINITION\" FROM sqlite_master WHERE type = 'view' ORDER BY name";
    default:
        // The other 27 indexes in range have no query.
        return nullptr;
    }
}

} // namespace

bool CDatabaseSchemaInfo::SelectSchema(int index)
{
    if (index < 0 || index >= kSchemaCount)
        return false;
    m_selected = index;
    return true;
}

std::string_view CDatabaseSchemaInfo::SchemaName(int index)
{
    if (index < 0 || index >= kSchemaCount)
        return {};
    return kSchemaNames[static_cast<size_t>(index)];
}

bool CDatabaseSchemaInfo::OpenSchema()
{
    if (m_selected < 0)
        return false;
    // Runs before the query lookup, so any open rowset is closed even when the selected schema has
    // no query.
    CloseRowset();
    const char* query = SchemaQuery(m_selected);
    if (!query) {
        LogOleDbError(SQLITE_NOTFOUND, "OpenSchema",
                      "the work database has no schema rowset " + std::string(SchemaName(m_selected)));
        return false;
    }
    if (!OpenRowsetUtf8(query))
        return false;
    MapColumnNames(nullptr);
    return true;
}

} // namespace tarnwick
