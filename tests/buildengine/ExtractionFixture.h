/*
 * Builds a test bench for table extraction from report input. SetUp saves and replaces the formula
 * services, registers the file list, sends the debugging log to a file in the fixture folder, and
 * creates the engine over the field table; TearDown undoes all of this in reverse order. Place and
 * UseReport produce the report text, while Define, AddField and SetFilter set up templates and
 * fields. Build fills the tables, and Sql, TableExists and Log read the results back from a
 * separate read-only connection and the log file.
 */
#pragma once
// A report written to a private folder and read through the real page-source
// library, a field table, the build engine with its SQLite work file in the
// work folder, and SQL over that file from a separate connection.

#include "buildengine/WorkDbCollation.h"
#include "buildengine/XmlEngine.h"
#include "core/ExtFileList.h"
#include "core/SettingsKeys.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "tests/engine/FieldTestSupport.h"
#include "tests/reportinput/ReportFixture.h"
#include "tests/support/ReportPages.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

class ExtractionFixture : public ReportFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the debug log path and the report file are placed in its
        // folder.
        ReportFixture::SetUp();
        previousServices = SetFieldTableServices(std::make_shared<CFormulaServices>());
        SetExtFileList(&files);
        settings::writePath(keys::kSettings, keys::kDebuggingLog, dir.file("debug.log").string());
        engine = std::make_unique<CXmlEngine>(&table);
    }
    void TearDown() override
    {
        // The engine was created last, so it is destroyed first, while the file list it reads is
        // still open and registered.
        engine.reset();
        files.CloseAll();
        SetExtFileList(nullptr);
        SetFieldTableServices(previousServices);
        settings::remove(keys::kSettings, keys::kDebuggingLog);
        ReportFixture::TearDown();
    }

    // A line with each text placed at its column.
    static std::string Place(std::initializer_list<std::pair<int, std::string>> parts)
    {
        std::string line;
        for (const auto& [column, text] : parts) {
            // Pads with spaces up to the column; replace then overwrites, so a later part can
            // cover an earlier one. For example, {{0,"AB"},{4,"C"}} gives "AB  C", and
            // {{0,"ABCD"},{1,"x"}} gives "AxCD".
            if (line.size() < static_cast<size_t>(column))
                line.resize(static_cast<size_t>(column), ' ');
            line.replace(static_cast<size_t>(column), text.size(), text);
        }
        return line;
    }

    // Pages of lines, separated by form feeds, added as the only input file.
    std::string UseReport(const std::vector<std::vector<std::string>>& pages, const std::string& name = "report.txt")
    {
        const std::string path = dir.write(name, testsupport::ReportPagesText(pages)).string();
        // The id AddFile hands back is not used.
        std::uint16_t id = 0;
        EXPECT_TRUE(files.AddFile(path, id));
        return path;
    }

    PlLevel& Define(int level, const std::string& mask, int lines, int trapLine = 0)
    {
        // Returns a reference into the level array, so callers can keep setting the template.
        // Every defined template is made visible.
        PlLevel& record = GetLevelArray()[level];
        record.SetMask(mask);
        record.SetNoOfLines(lines);
        record.SetTrapLine(trapLine);
        record.SetVisible(true);
        return record;
    }

    CRealField* AddField(std::unique_ptr<CRealField> field)
    {
        // The raw pointer is taken before ownership moves to the table. It stays valid only while
        // the table holds the field.
        CRealField* raw = field.get();
        std::unique_ptr<CTableField> base = std::move(field);
        EXPECT_TRUE(table.AddField(base, -1, 0, false));
        // The record layout is updated after each field is added, so later fields and builds see
        // the new one.
        table.UpdateRecordLayout();
        return raw;
    }
    CRealField* AddField(std::string_view name, int type, int level, int line, int offset, int width,
                         int length = -1, int decimals = 0)
    {
        return AddField(fieldtest::MakeReal(name, type, level, line, offset, width, length, decimals));
    }

    // A filter on the template, kept by the template's own criteria.
    void SetFilter(int level, const std::string& name, const std::string& expression)
    {
        CCriteriaObject& criteria = GetLevelArray()[level].GetCriteria();
        criteria.SetName(name);
        criteria.SetExpression(expression);
        // ASSERT returns from this function on failure, leaving the filter off.
        ASSERT_TRUE(table.AddFilterField(criteria));
        GetLevelArray()[level].SetFilterOn(true);
    }

    bool Build(int level = -1)
    {
        // The tables are marked out of date first, whatever a previous build left, so each call
        // asks for a fresh fill.
        table.SetTablesOutOfDate(true);
        return engine->PopulateLevelTables(level);
    }

    // Rows of a query, columns joined by '|', NULL as "<null>".
    std::vector<std::string> Sql(const std::string& sql) const
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(engine->GetWorkDbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite may hand back a handle even when opening fails, so it is closed here too.
            sqlite3_close(db);
            return {"<no database>"};
        }
        // Registered on this connection too, so columns or queries using that collation work here
        // as they do in the engine's own connection.
        RegisterWin1252Collation(db);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            // A query that fails to prepare yields the single row "<error> " plus SQLite's
            // message; finalizing the null statement below does nothing.
            rows.push_back(std::string("<error> ") + sqlite3_errmsg(db));
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    if (i)
                        row += '|';
                    const auto* text = sqlite3_column_text(stmt, i);
                    // A row whose second column is NULL reads, for example, "1|<null>".
                    row += text ? reinterpret_cast<const char*>(text) : "<null>";
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
    std::string Log() const { return testsupport::readFile(dir.file("debug.log").string()); }
    bool TableExists(const std::string& name) const
    {
        // The name is pasted into the SQL text, so it must not contain a quote.
        return Sql("SELECT name FROM sqlite_master WHERE type='table' AND name='" + name + "'") ==
               std::vector<std::string>{name};
    }

    CExtFileList files;
    CReportDB table;
    std::shared_ptr<IFieldTableServices> previousServices;
    std::unique_ptr<CXmlEngine> engine;
};
