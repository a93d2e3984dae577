// Renaming a report field's column in its template's work table: the names
// reach SQL as one quoted identifier whatever characters they hold.

#include "buildengine/WorkTableRename.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Opens the file directly with SQLite and lists the table's column names in declared order; a
// failed prepare gives an empty list.
std::vector<std::string> Columns(const std::string& path, const std::string& table)
{
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT name FROM pragma_table_info('" + table + "')";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return names;
}

TEST(WorkTableRename, NamesWithQuotesAndBracketsStayOneIdentifier)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("work.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE \"L3\" (\"Amount\" REAL, \"Other\" TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string connection = "Provider=SQLite;Data Source=" + path;
    // The number 3 selects table L3; the quote, bracket, semicolon and comment marker all end up
    // inside one column name, and Other stays as it was.
    ASSERT_TRUE(RenameWorkTableColumn(3, "Amount", "Net \"x\"]; DROP TABLE L3;--", connection));
    EXPECT_EQ(Columns(path, "L3"), (std::vector<std::string>{"Net \"x\"]; DROP TABLE L3;--", "Other"}));
    ASSERT_TRUE(RenameWorkTableColumn(3, "Net \"x\"]; DROP TABLE L3;--", "a.b", connection));
    EXPECT_EQ(Columns(path, "L3"), (std::vector<std::string>{"a.b", "Other"}));
    // Renaming a column L3 lacks fails, and so does the number 4, whose table L4 was never
    // created.
    EXPECT_FALSE(RenameWorkTableColumn(3, "Missing", "New", connection));
    EXPECT_FALSE(RenameWorkTableColumn(4, "Other", "New", connection));
}

} // namespace
