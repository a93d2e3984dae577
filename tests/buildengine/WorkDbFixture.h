#pragma once
// A work database in a fresh folder: the default connection string points at
// it, the debug log goes to a file there, and message boxes are recorded.
// Raw() reads the file through a separate SQLite connection, as another
// thread or process would see it.

#include "buildengine/OleDbWrapper.h"
#include "buildengine/WorkDbCollation.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

class WorkDbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dbPath = m_dir.file("work.db").string();
        m_logPath = m_dir.file("debug.log").string();
        settings::writePath(keys::kSettings, keys::kDebuggingLog, m_logPath);
        SetWorkDbConnectionString(ConnectionString());
        m_messages = std::make_shared<RecordingMessageService>();
        m_previousMessages = SetMessageService(m_messages);
    }

    void TearDown() override
    {
        SetMessageService(m_previousMessages);
        settings::remove(keys::kSettings, keys::kDebuggingLog);
        settings::remove("Export/OLEDB/SQLite", keys::kRowsPerTransaction);
        settings::remove("Export/OLEDB/SQLite", keys::kUseSQLInsert);
        settings::remove("Export/OLEDB/SQLite", keys::kUseSQLCreateTable);
    }

    std::string ConnectionString() const { return "Provider=SQLite;Data Source=" + m_dbPath; }
    std::string Log() const { return testsupport::readFile(m_logPath); }

    // Rows of a query on a separate connection, columns joined by '|', NULL as "<null>".
    std::vector<std::string> Raw(const std::string& sql) const
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            ADD_FAILURE() << "cannot open " << m_dbPath;
            return rows;
        }
        RegisterWin1252Collation(db);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    if (i)
                        row += '|';
                    const auto* text = sqlite3_column_text(stmt, i);
                    row += text ? reinterpret_cast<const char*>(text) : "<null>";
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // Fills a table through a client: columns NAME varchar(20), AMOUNT double,
    // WHEN datetime, _line integer; one row per name, _line 10, 20, 30...
    void MakeTable(COleDbWrapper& db, const std::string& table, const std::vector<std::string>& names)
    {
        ASSERT_TRUE(db.IsConnected() || db.Connect());
        db.Columns() = {{"NAME", kColumnCharacter, 20, 0},
                        {"AMOUNT", kColumnNumeric, 8, 2},
                        {"WHEN", kColumnDate, 8, 0},
                        {"_line", kColumnLong, 4, 0}};
        ASSERT_TRUE(db.CreateOrReplaceTable(table, true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
        int line = 10;
        for (const std::string& name : names) {
            db.RowBuffer().SetAllStatus(DbStatus::IsNull);
            ASSERT_TRUE(db.SetStringValue(0, name));
            ASSERT_TRUE(db.SetDoubleValue(1, line / 10.0));
            ASSERT_TRUE(db.SetDateValue(2, 45000.0 + line));
            ASSERT_TRUE(db.SetLongValue(3, line));
            ASSERT_TRUE(db.InsertRow());
            db.AddPendingRows(1);
            ASSERT_TRUE(db.CommitTransaction(false));
            line += 10;
        }
        ASSERT_TRUE(db.EndInsert());
    }

    testsupport::TempDir m_dir;
    std::string m_dbPath;
    std::string m_logPath;
    std::shared_ptr<RecordingMessageService> m_messages;
    std::shared_ptr<IMessageService> m_previousMessages;
};
