// Tables the engine creates and fills: column types, the SQL it writes,
// hostile names, text and date storage, value setters and their limits.

#include "WorkDbFixture.h"

#include <cmath>

using WorkDbTables = WorkDbFixture;

TEST_F(WorkDbTables, ColumnTypeTextFollowsTheTypeTable)
{
    COleDbWrapper db;
    // Character sizes above 255 become varchar(255); numeric ignores size and decimals and gives
    // double; type 3 has no entry and gives empty text.
    const struct {
        CExportedColumn column;
        const char* sql;
    } cases[] = {
        {{"NAME", kColumnCharacter, 40, 0}, "varchar(40)"},
        {{"NAME", kColumnCharacter, 255, 0}, "varchar(255)"},
        {{"NAME", kColumnCharacter, 300, 0}, "varchar(255)"},
        {{"AMOUNT", kColumnNumeric, 8, 2}, "double"},
        {{"WHEN", kColumnDate, 8, 0}, "datetime real"},
        {{"_line", kColumnLong, 4, 0}, "integer"},
        {{"NOTE", kColumnMemo, 5000, 0}, "longtext"},
        {{"ODD", 3, 4, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.GetColumnTypeSql(c.column), c.sql) << c.column.type << "/" << c.column.size;

    std::string definition;
    // A type with no SQL text cannot be described; a character column gets its quoted name, its
    // type and the WIN1252_NOCASE collation.
    EXPECT_FALSE(db.DescribeColumn({"ODD", 3, 4, 0}, definition));
    ASSERT_TRUE(db.DescribeColumn({"NAME", kColumnCharacter, 40, 0}, definition));
    EXPECT_EQ(definition, "\"NAME\" varchar(40) COLLATE WIN1252_NOCASE");
}

TEST_F(WorkDbTables, CreatesTheLevelTableLayout)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    db.Columns() = {{"NAME", kColumnCharacter, 40, 0},
                    {"AMOUNT", kColumnNumeric, 8, 2},
                    {"_line", kColumnLong, 4, 0},
                    {"_filter", kColumnLong, 4, 0}};
    // With replace false the table is still made because L2 does not exist yet, and CreatedTable
    // reports that; the stored SQL joins quoted columns with commas and no spaces.
    ASSERT_TRUE(db.CreateOrReplaceTable("L2", false));
    EXPECT_TRUE(db.CreatedTable());
    EXPECT_EQ(Raw("SELECT sql FROM sqlite_master WHERE name = 'L2'").at(0),
              "CREATE TABLE \"L2\" (\"NAME\" varchar(40) COLLATE WIN1252_NOCASE,\"AMOUNT\" double,"
              "\"_line\" integer,\"_filter\" integer)");
}

TEST_F(WorkDbTables, AColumnWithoutTypeFailsUnlessTheSqlFormLeavesItOut)
{
    // Type 3 has no SQL text: with the setting at 0 the create fails, with 1 it succeeds and
    // leaves that column out, so L1 ends up with one column.
    for (int sqlForm : {0, 1}) {
        settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLCreateTable, sqlForm);
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        db.Columns() = {{"A", kColumnLong, 4, 0}, {"ODD", 3, 4, 0}};
        EXPECT_EQ(db.CreateOrReplaceTable("L1", true), sqlForm == 1);
        if (sqlForm == 1) {
            EXPECT_EQ(Raw("SELECT count(*) FROM pragma_table_info('L1')").at(0), "1");
        }
    }
}

TEST_F(WorkDbTables, TooManyColumnsAndAnExistingTableShowTheirMessages)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    for (int i = 0; i < 256; ++i)
        db.Columns().push_back({"C" + std::to_string(i), kColumnLong, 4, 0});
    // 256 columns are refused and 255 accepted, so 255 is the most a table may have.
    EXPECT_FALSE(db.CreateOrReplaceTable("L1", true));
    db.Columns().resize(255);
    EXPECT_TRUE(db.CreateOrReplaceTable("L1", true));
    // With replace false an existing table is refused even when named in another case.
    EXPECT_FALSE(db.CreateOrReplaceTable("l1", false)) << "names compare without case";
    EXPECT_TRUE(db.CreateOrReplaceTable("L1", true));

    const auto boxes = m_messages->boxes();
    // Two message boxes, one per refused create, in the order the calls failed: 1275 then 1286.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].stringId, 1275u);
    EXPECT_EQ(boxes[1].stringId, 1286u);
}

TEST_F(WorkDbTables, HostileFieldNameIsJustAColumnName)
{
    // The name holds a double quote, a bracket, a semicolon and a comment marker; the value holds
    // a single quote and SQL in the same way.
    const std::string hostile = "a\"]; DROP TABLE L1; --";
    COleDbWrapper db;
    MakeTable(db, "L1", {"x"});
    db.Columns() = {{hostile, kColumnCharacter, 40, 0}, {"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L2", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.SetStringValue(0, "'); DELETE FROM L1; --"));
    ASSERT_TRUE(db.SetLongValue(1, 5));
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.EndInsert());
    ASSERT_TRUE(db.RenameColumn("L2", hostile, hostile + "2"));
    ASSERT_TRUE(db.CreateIndex("L2", hostile, hostile + "2", false));

    // L1 still exists with its one row, so neither the column name nor the value ran as SQL in the
    // insert, rename or index.
    EXPECT_TRUE(db.TableExists("L1"));
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "1");
    ASSERT_TRUE(db.OpenRowset("L2", true, true));
    Variant value;
    ASSERT_TRUE(db.MoveToRow(0));
    ASSERT_TRUE(db.GetColumnValueByName(hostile + "2", value));
    EXPECT_EQ(value.asText(), "'); DELETE FROM L1; --");

    // A table of that name too.
    db.CloseRowset();
    db.Columns() = {{"_line", kColumnLong, 4, 0}};
    // A table may carry that name too; dropping it leaves L1 and L2 in place.
    ASSERT_TRUE(db.CreateOrReplaceTable(hostile, true));
    EXPECT_TRUE(db.TableExists(hostile));
    ASSERT_TRUE(db.DropTable(hostile, false));
    EXPECT_TRUE(db.TableExists("L1"));
    EXPECT_TRUE(db.TableExists("L2"));
}

TEST_F(WorkDbTables, TextIsUtf8InTheFileAndWindows1252AtTheClient)
{
    const std::string name = "Gr\xF6\xDF" "e \x80 \x93quoted\x94"; // Größe € “quoted”
    COleDbWrapper db;
    MakeTable(db, "L1", {name, "plain"});
    // In the file the text is stored with type text, as UTF-8: each single high byte became a
    // multibyte sequence.
    EXPECT_EQ(Raw("SELECT NAME, typeof(NAME) FROM L1 ORDER BY _line").at(0),
              "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D|text");

    ASSERT_TRUE(db.OpenRowset("SELECT NAME FROM L1 ORDER BY _line", false, true));
    ASSERT_TRUE(db.MoveToRow(0));
    Variant value;
    ASSERT_TRUE(db.GetColumnValue(0, value));
    // Read back through the client, the text turns into the same Windows-1252 bytes that went in.
    EXPECT_EQ(value.asText(), name);
}

TEST_F(WorkDbTables, ValuesKeepTheirKindsDatesAreRealOleDates)
{
    COleDbWrapper db;
    MakeTable(db, "L1", {"one"});
    // AMOUNT and WHEN are stored as real, WHEN holding its date as the real 45010.0; _line is an
    // integer.
    EXPECT_EQ(Raw("SELECT typeof(AMOUNT), typeof(\"WHEN\"), \"WHEN\", typeof(_line) FROM L1").at(0),
              "real|real|45010.0|integer");

    ASSERT_TRUE(db.OpenRowset("L1", true, true));
    ASSERT_TRUE(db.MoveToRow(0));
    Variant value;
    // "name", "When" and "_LINE" all find their columns, so name lookups ignore case; each value
    // comes back with its own kind.
    ASSERT_TRUE(db.GetColumnValueByName("name", value));
    EXPECT_EQ(value, Variant::text("one"));
    ASSERT_TRUE(db.GetColumnValueByName("AMOUNT", value));
    EXPECT_EQ(value, Variant::number(1.0));
    ASSERT_TRUE(db.GetColumnValueByName("When", value));
    EXPECT_EQ(value, Variant::date(45010.0));
    ASSERT_TRUE(db.GetColumnValueByName("_LINE", value));
    EXPECT_EQ(value, Variant::int32(10));
}

TEST_F(WorkDbTables, NullsAndOutOfRangeColumnsRead)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    db.Columns() = {{"NAME", kColumnCharacter, 10, 0}, {"N", kColumnNumeric, 8, 0}, {"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    // All columns are marked NULL, then only _line is given a value.
    db.RowBuffer().SetAllStatus(DbStatus::IsNull);
    ASSERT_TRUE(db.SetLongValue(2, 1));
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.EndInsert());

    ASSERT_TRUE(db.OpenRowset("L1", true, true));
    ASSERT_TRUE(db.MoveToRow(0));
    // Value starts as 3 so the test sees each read overwrite it: a NULL column reads successfully
    // as NULL, and a bad index fails but still leaves NULL.
    Variant value = Variant::number(3);
    EXPECT_TRUE(db.GetColumnValue(0, value)) << "NULL reads as success";
    EXPECT_TRUE(value.isNull());
    EXPECT_TRUE(db.GetColumnValue(1, value));
    EXPECT_TRUE(COleDbWrapper::IsEmptyOrNull(value));
    value = Variant::number(3);
    EXPECT_FALSE(db.GetColumnValue(3, value)) << "no such column";
    EXPECT_TRUE(value.isNull());
    EXPECT_FALSE(db.GetColumnValue(-1, value));
    EXPECT_FALSE(db.GetColumnValueByName("missing", value));
    EXPECT_EQ(db.GetColumnIndex("missing"), -1);
}

TEST_F(WorkDbTables, SettersCheckIndexKindAndLength)
{
    CRowBuffer buffer;
    // Four bindings at indexes 0 to 3; a setter fails on any index outside them or on a binding of
    // another type.
    buffer.Add(0, DbType::I4, 4);
    buffer.Add(1, DbType::R8, 8);
    buffer.Add(2, DbType::Str, 6); // five bytes and the terminator
    buffer.Add(3, DbType::Date, 8);

    EXPECT_TRUE(buffer.SetLongValue(0, 7));
    EXPECT_FALSE(buffer.SetLongValue(1, 7));
    EXPECT_FALSE(buffer.SetDoubleValue(0, 1.5));
    EXPECT_FALSE(buffer.SetDateValue(1, 1.5)) << "a number binding is not a date binding";
    EXPECT_FALSE(buffer.SetStringValue(4, "x"));
    EXPECT_FALSE(buffer.SetLongValue(-1, 7));

    const struct {
        std::string text;
        std::string kept;
    } cases[] = {{"", ""}, {"abcde", "abcde"}, {"abcdef", "abcde"}, {"abcdefghij", "abcde"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(buffer.SetStringValue(2, c.text));
        EXPECT_EQ(buffer.At(2)->text, c.kept);
        EXPECT_EQ(buffer.At(2)->length, c.kept.size());
        EXPECT_EQ(buffer.At(2)->status, DbStatus::Ok);
    }
    // Only setters that succeed mark a binding changed: binding 1 saw only refusals, binding 0
    // took the long value.
    EXPECT_FALSE(buffer.At(1)->changed);
    EXPECT_TRUE(buffer.At(0)->changed);
}

TEST_F(WorkDbTables, MemoTextIsCutAt8191Bytes)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    // The memo is declared at 20000, yet the 9000-byte text is stored as 8191 bytes, so the cut
    // does not follow the declared size.
    db.Columns() = {{"NOTE", kColumnMemo, 20000, 0}, {"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.SetStringValue(0, std::string(9000, 'm')));
    ASSERT_TRUE(db.SetLongValue(1, 1));
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.EndInsert());
    EXPECT_EQ(Raw("SELECT length(NOTE) FROM L1").at(0), "8191");
}

TEST_F(WorkDbTables, CharacterFieldsLongerThanTheDeclaredLimitKeepTheirText)
{
    // The declared type stops at varchar(255); the text must not.
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    // Declared at 300, the column becomes varchar(255); SQLite does not enforce that length, so
    // all 300 characters are kept.
    db.Columns() = {{"LONG", kColumnCharacter, 300, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.SetStringValue(0, std::string(300, 'x')));
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.EndInsert());
    ASSERT_TRUE(db.OpenRowset("L1", true, true));
    ASSERT_TRUE(db.MoveToRow(0));
    Variant value;
    ASSERT_TRUE(db.GetColumnValue(0, value));
    EXPECT_EQ(value.asText().size(), 300u);
}

TEST_F(WorkDbTables, InsertIntoATableThatLacksAListedColumnFails)
{
    // Both insert forms refuse a column list that names EXTRA, which the table lacks; both log the
    // line, but only one shows message 1291.
    for (int sqlInsert : {0, 1}) {
        settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLInsert, sqlInsert);
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        db.Columns() = {{"_line", kColumnLong, 4, 0}};
        ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
        db.Columns().push_back({"EXTRA", kColumnNumeric, 8, 0});
        EXPECT_FALSE(db.OpenTableForInsert());
    }
    EXPECT_NE(Log().find("Column EXTRA was not found in the destination table."), std::string::npos);
    const auto boxes = m_messages->boxes();
    ASSERT_EQ(boxes.size(), 1u) << "only the checking form shows the message";
    EXPECT_EQ(boxes[0].stringId, 1291u);
}

TEST_F(WorkDbTables, NonFiniteNumbersAreStoredAsNull)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    db.Columns() = {{"N", kColumnNumeric, 8, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    // The NaN row is stored as NULL, the 2.5 row as real.
    for (double value : {std::nan(""), 2.5}) {
        ASSERT_TRUE(db.SetDoubleValue(0, value));
        ASSERT_TRUE(db.InsertRow());
    }
    ASSERT_TRUE(db.EndInsert());
    const auto rows = Raw("SELECT typeof(N) FROM L1 ORDER BY rowid");
    EXPECT_EQ(rows, (std::vector<std::string>{"null", "real"}));
}

TEST_F(WorkDbTables, EveryTextColumnOfTheFirstRowKeepsItsValue)
{
    // Short texts of a row are bound from the client's own copies; binding a
    // later column must not move the copies of the earlier ones.
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    // Twelve short text columns are set before a single InsertRow; all twelve must come back in
    // column order.
    constexpr int kColumns = 12;
    std::string expected;
    for (int i = 0; i < kColumns; ++i)
        db.Columns().push_back({"T" + std::to_string(i), kColumnCharacter, 10, 0});
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    for (int i = 0; i < kColumns; ++i) {
        const std::string text = "v" + std::to_string(i);
        ASSERT_TRUE(db.SetStringValue(i, text));
        expected += (i ? "|" : "") + text;
    }
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.EndInsert());
    std::string columns;
    for (int i = 0; i < kColumns; ++i)
        columns += (i ? "," : "") + std::string("T") + std::to_string(i);
    EXPECT_EQ(Raw("SELECT " + columns + " FROM L1").at(0), expected);
}
