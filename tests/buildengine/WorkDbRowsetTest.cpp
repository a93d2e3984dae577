// Rowsets of the work database: moving both ways, counting, parameters,
// in-place updates, the text collation and the schema rowsets.

#include "WorkDbFixture.h"

#include "buildengine/DatabaseSchemaInfo.h"
#include "core/Win1252.h"

using namespace tarnwick;

// The tests below rely on L1 holding seven rows named a to g whose _line values run 10, 20, … 70
// in insertion order; the expected values in every test are built from that layout.
class WorkDbRowsets : public WorkDbFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the fixture's own preparation is done before MakeTable
        // writes through m_db.
        WorkDbFixture::SetUp();
        MakeTable(m_db, "L1", {"a", "b", "c", "d", "e", "f", "g"});
    }

    // "_line" of the current row, or -1.
    int Line(COleDbWrapper& db)
    {
        Variant value;
        // A failed read and a value that is not Int32 (a NULL, for one) both give -1, so callers
        // cannot tell them apart; every _line in these tables is positive, so -1 never looks like
        // a real line.
        if (!db.GetColumnValueByName("_line", value) || value.type() != VarType::Int32)
            return -1;
        return value.asInt32();
    }

    // One client shared by SetUp and each test; tests that need a separate parent or child client
    // make their own.
    COleDbWrapper m_db;
};

TEST_F(WorkDbRowsets, MovesForwardsAndBackwardsOverTablesAndQueries)
{
    // A table opened by name, a query in line order, and a query whose filter keeps all seven rows
    // but orders by NAME descending, so its row 0 is g with _line 70.
    const struct {
        const char* text;
        bool isTable;
    } rowsets[] = {
        {"L1", true},
        {"SELECT NAME, _line FROM L1 ORDER BY _line", false},
        {"SELECT NAME, _line FROM L1 WHERE _line > 0 ORDER BY NAME DESC", false},
    };
    for (const auto& r : rowsets) {
        ASSERT_TRUE(m_db.OpenRowset(r.text, r.isTable, true)) << r.text;
        const bool descending = std::string(r.text).find("DESC") != std::string::npos;
        // Ascending rowsets map row r to 10 + 10r (row 5 gives 60); the descending one maps it to
        // 70 - 10r (row 5 gives 20); finding "DESC" in the text picks which.
        auto expected = [&](int row) { return descending ? 70 - 10 * row : 10 + 10 * row; };
        // The sequence jumps ahead, repeats a row, returns to 0 and goes forward again, so the
        // rowset must move to any row in either direction, not only step forward.
        for (int row : {0, 1, 5, 2, 2, 6, 0, 3}) {
            ASSERT_TRUE(m_db.MoveToRow(row)) << r.text << " row " << row;
            EXPECT_EQ(m_db.CurrentRow(), row);
            EXPECT_EQ(Line(m_db), expected(row)) << r.text << " row " << row;
        }
        // Row 7 is one past the last of seven; a failed move leaves no current row (-1) rather
        // than keeping row 6.
        EXPECT_FALSE(m_db.MoveToRow(7)) << "past the end";
        EXPECT_EQ(m_db.CurrentRow(), -1);
        // A negative row fails as well, yet the move to row 4 right after still works, so failed
        // moves do not spoil the open rowset.
        EXPECT_FALSE(m_db.MoveToRow(-1));
        ASSERT_TRUE(m_db.MoveToRow(4));
        EXPECT_EQ(Line(m_db), expected(4));
        // Once the rowset is closed, every move fails until another one is opened.
        m_db.CloseRowset();
        EXPECT_FALSE(m_db.IsRowsetOpen());
        EXPECT_FALSE(m_db.MoveToRow(0));
    }
}

TEST_F(WorkDbRowsets, CountingLeavesNoCurrentRowAndIsCached)
{
    // The filter keeps _line 30 to 70, five rows, so row 1 reads 40 and row 0 reads 30.
    ASSERT_TRUE(m_db.OpenRowset("SELECT _line FROM L1 WHERE _line >= 30", false, true));
    ASSERT_TRUE(m_db.MoveToRow(1));
    // Counting leaves no current row, so the caller must move again before reading; a second count
    // after moving back still gives 5.
    EXPECT_EQ(m_db.GetRowCount(), 5);
    EXPECT_EQ(m_db.CurrentRow(), -1);
    ASSERT_TRUE(m_db.MoveToRow(1));
    EXPECT_EQ(Line(m_db), 40);
    ASSERT_TRUE(m_db.MoveToRow(0));
    EXPECT_EQ(Line(m_db), 30);
    EXPECT_EQ(m_db.GetRowCount(), 5);

    // A new OpenRowset replaces the previous rowset on this client; an empty result counts 0 and
    // has no row 0.
    ASSERT_TRUE(m_db.OpenRowset("SELECT _line FROM L1 WHERE _line > 1000", false, true));
    EXPECT_EQ(m_db.GetRowCount(), 0);
    EXPECT_FALSE(m_db.MoveToRow(0));
    // The refused DELETE also did not run, as the unchanged count of 7 shows, and after a refused
    // open GetRowCount reports -1 for no rowset.
    EXPECT_FALSE(m_db.OpenRowset("DELETE FROM L1", false, true)) << "a statement without rows is no rowset";
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "7");
    EXPECT_EQ(m_db.GetRowCount(), -1);
}

TEST_F(WorkDbRowsets, ViewsAreReadByName)
{
    // The view keeps _line 50, 60 and 70, so it counts 3 and its row 0 reads 50.
    ASSERT_TRUE(m_db.ExecuteSql("CREATE VIEW L1VIEW AS SELECT NAME, _line FROM L1 WHERE _line > 40"));
    ASSERT_TRUE(m_db.OpenRowset("L1VIEW", true, true));
    EXPECT_EQ(m_db.GetRowCount(), 3);
    ASSERT_TRUE(m_db.MoveToRow(2));
    ASSERT_TRUE(m_db.MoveToRow(0));
    EXPECT_EQ(Line(m_db), 50);
    // The view opens by name read-only, but opening it for updates is refused; TableExists and
    // DropTable accept the view's name like a table's.
    EXPECT_FALSE(m_db.OpenRowset("L1VIEW", true, false)) << "a view cannot be updated";
    EXPECT_TRUE(m_db.TableExists("L1VIEW"));
    ASSERT_TRUE(m_db.DropTable("L1VIEW", true));
    EXPECT_FALSE(m_db.TableExists("L1VIEW"));
}

TEST_F(WorkDbRowsets, PreparedQueryWithANamedParameterRunsAgainAndAgain)
{
    // The many-to-one child statement: the child line at or before a parent line.
    ASSERT_TRUE(m_db.PrepareUpdateCommand(
        "SELECT A." + COleDbWrapper::QuoteName("_line") + " FROM " + COleDbWrapper::QuoteName("L1") + " AS A WHERE A."
            + COleDbWrapper::QuoteName("_line") + " = (SELECT MAX(B." + COleDbWrapper::QuoteName("_line") + ") FROM "
            + COleDbWrapper::QuoteName("L1") + " AS B WHERE B." + COleDbWrapper::QuoteName("_line") + " <= @line)",
        true));
    // The many-to-one query returns the largest _line at or below @line, every name passed through
    // QuoteName.
    ASSERT_TRUE(m_db.CreateParameterAccessor(2));
    const struct {
        int parent;
        int child;
    } cases[] = {{35, 30}, {10, 10}, {5, -1}, {1000, 70}, {61, 60}};
    for (const auto& c : cases) {
        // The named parameter @line is set through index 0 of the parameter buffer.
        ASSERT_TRUE(m_db.SetLongValue(0, c.parent, &m_db.ParameterBuffer()));
        ASSERT_TRUE(m_db.ExecuteToRowset(true));
        // The name map is rebuilt after each run, before Line looks up _line by name.
        m_db.MapColumnNames(nullptr);
        if (c.child < 0) {
            EXPECT_FALSE(m_db.MoveToRow(0)) << c.parent;
            continue;
        }
        ASSERT_TRUE(m_db.MoveToRow(0)) << c.parent;
        EXPECT_EQ(Line(m_db), c.child) << c.parent;
    }
}

TEST_F(WorkDbRowsets, ParameterisedRowsetsMoveBackwardsWithTheirOwnValues)
{
    // With the value 20 the rowset holds 70, 60, 50, 40, 30 in that order: row 3 is 40, row 4 is
    // 30.
    ASSERT_TRUE(m_db.PrepareCommand("SELECT _line FROM L1 WHERE _line > ? ORDER BY _line DESC"));
    ASSERT_TRUE(m_db.CreateParameterAccessor(1));
    ASSERT_TRUE(m_db.SetLongValue(0, 20, &m_db.ParameterBuffer()));
    ASSERT_TRUE(m_db.ExecuteToRowset(true));
    // A later parameter value belongs to the next run, not to this rowset.
    ASSERT_TRUE(m_db.SetLongValue(0, 60, &m_db.ParameterBuffer()));
    ASSERT_TRUE(m_db.MoveToRow(3));
    EXPECT_EQ(Line(m_db), 40);
    ASSERT_TRUE(m_db.MoveToRow(0));
    EXPECT_EQ(Line(m_db), 70);
    // Still five rows: the value 60 set after the run has not been applied to this rowset.
    EXPECT_EQ(m_db.GetRowCount(), 5);
    EXPECT_FALSE(m_db.MoveToRow(5));
    ASSERT_TRUE(m_db.MoveToRow(4));
    EXPECT_EQ(Line(m_db), 30);

    // The new run uses 60, which only _line 70 exceeds, so the count is 1.
    ASSERT_TRUE(m_db.ExecuteToRowset(true));
    EXPECT_EQ(m_db.GetRowCount(), 1) << "run again with the new value";
}

TEST_F(WorkDbRowsets, RangeUpdatesCountTheirRowsAsPending)
{
    // The added column starts NULL in every row.
    ASSERT_TRUE(m_db.ExecuteSql("ALTER TABLE " + COleDbWrapper::QuoteName("L1") + " ADD "
                                + COleDbWrapper::QuoteName("_L3line") + " integer"));
    ASSERT_TRUE(m_db.BeginTransaction());
    // The values bind in order: 40 is written, and the range over 15 up to 40 picks _line 20, 30
    // and 40.
    ASSERT_TRUE(m_db.PrepareCommand("UPDATE \"L1\" SET \"_L3line\" = ? WHERE \"_line\" > ? AND \"_line\" <= ?"));
    ASSERT_TRUE(m_db.CreateParameterAccessor(3));
    CRowBuffer& p = m_db.ParameterBuffer();
    ASSERT_TRUE(m_db.SetLongValue(0, 40, &p) && m_db.SetLongValue(1, 15, &p) && m_db.SetLongValue(2, 40, &p));
    ASSERT_TRUE(m_db.ExecutePrepared(true));
    // PendingRows holds the three rows the UPDATE changed before the commit that follows.
    EXPECT_EQ(m_db.PendingRows(), 3);
    ASSERT_TRUE(m_db.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT group_concat(_line) FROM L1 WHERE _L3line = 40").at(0), "20,30,40");
}

TEST_F(WorkDbRowsets, UpdatableTableRowsetWritesOnlyTheColumnsSet)
{
    // The template filter: every row gets 1 or 0 in "_filter".
    m_db.Columns() = {{"NAME", kColumnCharacter, 20, 0}, {"_line", kColumnLong, 4, 0}, {"_filter", kColumnLong, 4, 0}};
    // L2 gets three columns; the loop fills only NAME and _line.
    ASSERT_TRUE(m_db.CreateOrReplaceTable("L2", true));
    ASSERT_TRUE(m_db.OpenTableForInsert());
    for (int line = 1; line <= 1100; ++line) {
        // Each row's status is reset to NULL, so _filter goes in as NULL; the later count of
        // non-NULL _filter tells updated rows from untouched ones.
        m_db.RowBuffer().SetAllStatus(DbStatus::IsNull);
        ASSERT_TRUE(m_db.SetStringValue(0, "n" + std::to_string(line)));
        ASSERT_TRUE(m_db.SetLongValue(1, line));
        ASSERT_TRUE(m_db.InsertRow());
    }
    ASSERT_TRUE(m_db.EndInsert());

    // The third argument false opens the table for updates rather than read-only.
    ASSERT_TRUE(m_db.OpenRowset("L2", true, false));
    ASSERT_TRUE(m_db.BeginRowUpdates());
    const int filter = m_db.GetColumnIndex("_filter");
    ASSERT_GE(filter, 0);
    int row = 0;
    for (; m_db.MoveToRow(row); ++row) {
        Variant line;
        ASSERT_TRUE(m_db.GetColumnValueByName("_line", line));
        // Lines divisible by 3 get 1: 3, 6, … 1098, 366 rows out of 1100.
        ASSERT_TRUE(m_db.SetLongValue(filter, line.asInt32() % 3 == 0 ? 1 : 0));
        ASSERT_TRUE(m_db.UpdateCurrentRow());
    }
    EXPECT_EQ(row, 1100);
    // Read on a separate path before EndRowUpdates: exactly 1000 rows already carry a value, the
    // last 100 are not yet committed.
    EXPECT_EQ(Raw("SELECT count(*) FROM L2 WHERE _filter IS NOT NULL").at(0), "1000") << "periodic commits";
    ASSERT_TRUE(m_db.EndRowUpdates());
    // After EndRowUpdates all 1100 rows have a value, and the sum is the 366 rows divisible by 3.
    EXPECT_EQ(Raw("SELECT count(*), sum(_filter) FROM L2").at(0), "1100|366");
    EXPECT_EQ(Raw("SELECT NAME FROM L2 WHERE _line = 7").at(0), "n7") << "other columns untouched";
}

TEST_F(WorkDbRowsets, UpdatableQueryOnOneTableFromTheParentReadStatement)
{
    ASSERT_TRUE(m_db.ExecuteSql("ALTER TABLE \"L1\" ADD \"_L5line\" integer"));
    // A second client reads two columns of L1 and opens that query for updates rather than
    // read-only.
    COleDbWrapper parent;
    ASSERT_TRUE(parent.Connect());
    ASSERT_TRUE(parent.OpenRowset("SELECT \"_line\", \"_L5line\" FROM \"L1\"", false, false));
    parent.MapColumnNames(nullptr);
    ASSERT_TRUE(parent.BeginRowUpdates());
    for (int row = 0; parent.MoveToRow(row); ++row) {
        Variant link;
        ASSERT_TRUE(parent.GetColumnValueByName("_L5line", link));
        EXPECT_TRUE(link.isNull());
        // The lookup with "_l5line" finds "_L5line", so column names match without case; each row
        // gets 100 plus its position.
        ASSERT_TRUE(parent.SetLongValue(parent.GetColumnIndex("_l5line"), 100 + row));
        ASSERT_TRUE(parent.UpdateCurrentRow());
    }
    ASSERT_TRUE(parent.EndRowUpdates());
    EXPECT_EQ(Raw("SELECT group_concat(_L5line) FROM L1").at(0), "100,101,102,103,104,105,106");
}

TEST_F(WorkDbRowsets, RowsetsThatCannotBeUpdatedRefuseUpdates)
{
    // The third argument true makes the rowset read-only, so BeginRowUpdates is refused.
    ASSERT_TRUE(m_db.OpenRowset("L1", true, true));
    EXPECT_FALSE(m_db.BeginRowUpdates());
    const char* cannot[] = {
        "SELECT A._line FROM L1 AS A JOIN L1 AS B ON A._line = B._line",
        "SELECT DISTINCT NAME FROM L1",
        "SELECT count(*) FROM L1",
        "DELETE FROM L1",
    };
    // Joins, DISTINCT, aggregates and statements without rows all refuse to open for update; the
    // count of 7 afterwards shows the DELETE did not run.
    for (const char* sql : cannot)
        EXPECT_FALSE(m_db.OpenRowset(sql, false, false)) << sql;
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "7");

    // A one-table query with a computed column opens for updates, but once that computed column
    // (index 1) is set, UpdateCurrentRow fails.
    ASSERT_TRUE(m_db.OpenRowset("SELECT _line, _line * 2 AS twice FROM L1", false, false));
    ASSERT_TRUE(m_db.BeginRowUpdates());
    ASSERT_TRUE(m_db.MoveToRow(0));
    ASSERT_TRUE(m_db.SetNullValue(1));
    EXPECT_FALSE(m_db.UpdateCurrentRow()) << "a computed column has no place in the table";
    m_db.AbortTransaction();
}

TEST_F(WorkDbRowsets, CommitsWhileAnotherClientReadsOnTheSameThread)
{
    // Knitting: the parent rowset is read while the child client updates and
    // commits periodically on the same connection.
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 1);
    ASSERT_TRUE(m_db.ExecuteSql("ALTER TABLE \"L1\" ADD \"_L2line\" integer"));
    // Rows per transaction was set to 1 above, before either client exists; the parent reads L1
    // while the child writes to it over the same connection.
    COleDbWrapper parent;
    COleDbWrapper child;
    ASSERT_TRUE(parent.Connect());
    ASSERT_TRUE(child.Connect());
    ASSERT_TRUE(child.BeginTransaction());
    // The parent's rowset is opened after the child's transaction began and must keep moving while
    // the child commits.
    ASSERT_TRUE(parent.OpenRowset("SELECT \"_line\" FROM \"L1\"", false, true));
    ASSERT_TRUE(child.PrepareCommand("UPDATE \"L1\" SET \"_L2line\" = ? WHERE \"_line\" = ?"));
    ASSERT_TRUE(child.CreateParameterAccessor(2));
    int rows = 0;
    for (; parent.MoveToRow(rows); ++rows) {
        const int line = Line(parent);
        ASSERT_TRUE(child.SetLongValue(0, line + 1, &child.ParameterBuffer()));
        ASSERT_TRUE(child.SetLongValue(1, line, &child.ParameterBuffer()));
        ASSERT_TRUE(child.ExecutePrepared(true));
        // The commit after each row must not disturb the parent's rowset; all seven rows are still
        // reached.
        ASSERT_TRUE(child.CommitTransaction(false));
    }
    EXPECT_EQ(rows, 7);
    // The closing commit with true writes whatever is still pending.
    ASSERT_TRUE(child.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT count(*) FROM L1 WHERE _L2line = _line + 1").at(0), "7");
}

TEST_F(WorkDbRowsets, TextsOrderAndCompareAsWindows1252WithoutCase)
{
    // L3 holds each name in two cases plus "z"; DISTINCT under the case-free collation collapses
    // each pair, leaving four names.
    MakeTable(m_db, "L3", {"b", "A", "\xE9t\xE9", "a", "B", "\xC9T\xC9", "z"});
    ASSERT_TRUE(m_db.OpenRowset("SELECT DISTINCT NAME FROM L3 ORDER BY NAME", false, true));
    std::vector<std::string> names;
    for (int row = 0; m_db.MoveToRow(row); ++row) {
        Variant value;
        ASSERT_TRUE(m_db.GetColumnValue(0, value));
        // Names are lowered before comparing because DISTINCT may keep either spelling of a pair.
        names.push_back(cp1252::toLower(value.asText()));
    }
    // Windows-1252 byte order: letters, then 0xE9 after "z".
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "z", "\xE9t\xE9"}));

    // The literal mixes cases, and both stored spellings match it, so the count is 2.
    ASSERT_TRUE(m_db.OpenRowset("SELECT count(*) FROM L3 WHERE NAME = '\xC9t\xE9'", false, true));
    ASSERT_TRUE(m_db.MoveToRow(0));
    Variant count;
    ASSERT_TRUE(m_db.GetColumnValue(0, count));
    EXPECT_EQ(count, Variant::int32(2));
}

TEST(WorkDbCollationOrder, ComparesUtf8AsWindows1252Lowercase)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},
        {"\xC3\xA9", "\xC3\x89", 0},   // é and É
        {"z", "\xC3\xA9", -1},         // 'z' (0x7A) before é (0xE9)
        {"ab", "abc", -1},
        {"", "", 0},
        {"\xE2\x82\xAC", "\x80", 1},   // € is 0x80; the stray byte is invalid UTF-8 and counts as '?' (0x3F)
        {"\xF0\x9F\x98\x80", "?", 0},  // no Windows-1252 byte: the replacement
        {"\xC3", "?", 0},              // cut sequence
    };
    for (const auto& c : cases) {
        const int result = CompareUtf8As1252NoCase(c.a, c.b);
        // Only the sign is checked, reduced to -1, 0 or 1, so any magnitude the comparer returns
        // passes.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST_F(WorkDbRowsets, SchemaRowsetsListTablesIndexesAndColumns)
{
    // A unique index on L1._line; L2 gets none, so the index list names only L1.
    ASSERT_TRUE(m_db.CreateIndex("L1", "_line_ind", "_line", true));
    MakeTable(m_db, "L2", {"x"});

    CDatabaseSchemaInfo schema;
    // Opening fails before any schema is selected; after Connect, 31 and -1 are both refused.
    EXPECT_FALSE(schema.OpenSchema()) << "nothing selected";
    ASSERT_TRUE(schema.Connect());
    EXPECT_FALSE(schema.SelectSchema(31));
    EXPECT_FALSE(schema.SelectSchema(-1));
    ASSERT_TRUE(schema.SelectSchema(CDatabaseSchemaInfo::kIndexes));
    EXPECT_FALSE(schema.SelectSchema(31));
    EXPECT_EQ(schema.SelectedSchema(), 12) << "a refused selection keeps the previous one";
    EXPECT_EQ(CDatabaseSchemaInfo::SchemaName(12), "INDEXES");

    ASSERT_TRUE(schema.OpenSchema());
    std::vector<std::string> tables;
    for (int row = 0; schema.MoveToRow(row); ++row) {
        Variant name;
        // Each index row reads 1 in "unique" because the index was created with unique set.
        ASSERT_TRUE(schema.GetColumnValueByName("table_name", name));
        tables.push_back(name.asText());
        Variant primary;
        ASSERT_TRUE(schema.GetColumnValueByName("unique", primary));
        EXPECT_EQ(primary, Variant::int32(1));
    }
    EXPECT_EQ(tables, std::vector<std::string>{"L1"});

    ASSERT_TRUE(schema.SelectSchema(CDatabaseSchemaInfo::kTables));
    ASSERT_TRUE(schema.OpenSchema());
    // Two tables: L1 and L2.
    EXPECT_EQ(schema.GetRowCount(), 2);

    ASSERT_TRUE(schema.SelectSchema(CDatabaseSchemaInfo::kColumns));
    ASSERT_TRUE(schema.OpenSchema());
    // Both tables come from MakeTable with the same four columns, eight in all.
    EXPECT_EQ(schema.GetRowCount(), 8);

    ASSERT_TRUE(schema.SelectSchema(0));
    // Selecting 0 succeeds; only opening it fails.
    EXPECT_FALSE(schema.OpenSchema()) << "no assertions in this database";
}

TEST_F(WorkDbRowsets, QueriesEndingInASemicolonOrCommentCountMoveBackAndUpdate)
{
    // A text the client accepts as one statement must work in every use of
    // the rowset, including those that run it inside a larger statement.
    for (const char* text : {"SELECT NAME, _line FROM L1 ORDER BY _line;",
                             "SELECT NAME, _line FROM L1 ORDER BY _line ; \n",
                             "SELECT NAME, _line FROM L1 ORDER BY _line -- by line"}) {
        for (bool readOnly : {true, false}) {
            // Each text is opened both read-only and for update, since the update path runs the
            // text again.
            ASSERT_TRUE(m_db.OpenRowset(text, false, readOnly)) << text << " read-only " << readOnly;
            // Moving to row 3 and back to row 1 must read _line 20, and the count must still be 7,
            // whatever ends the text.
            ASSERT_TRUE(m_db.MoveToRow(3)) << text;
            ASSERT_TRUE(m_db.MoveToRow(1)) << text;
            EXPECT_EQ(Line(m_db), 20) << text;
            EXPECT_EQ(m_db.GetRowCount(), 7) << text;
            m_db.CloseRowset();
        }
    }
}

TEST_F(WorkDbRowsets, ARowsetNeverChangesTheDatabase)
{
    // A statement that writes and also returns rows is no rowset: moving in it
    // would write again each time the client runs it once more.
    for (const char* text : {"DELETE FROM L1 RETURNING _line", "UPDATE L1 SET NAME = 'x' RETURNING _line"}) {
        EXPECT_FALSE(m_db.OpenRowset(text, false, true)) << text;
        EXPECT_FALSE(m_db.MoveToRow(0)) << text;
        m_db.CloseRowset();
    }
    // Seven rows with no NAME set to 'x' show that neither refused statement ran.
    EXPECT_EQ(Raw("SELECT count(*) FROM L1 WHERE NAME <> 'x'").at(0), "7");
}
