// Rows that the work-database client holds back and writes with one INSERT
// (as the level tables do during extraction): commits still fall every
// RowsPerTransaction rows, every row arrives whole and in order, an abort
// drops them, and a row that cannot be written fails the commit.

#include "WorkDbFixture.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kBatch = 16;

} // namespace

class WorkDbInsertBatch : public WorkDbFixture {
protected:
    // "L1" with a text, a number, a date and "_line", opened for inserting
    // through a client that holds back up to kBatch rows.
    void Open(COleDbWrapper& db, const char* table = "L1")
    {
        db.SetInsertBatchRows(kBatch);
        ASSERT_TRUE(db.IsConnected() || db.Connect());
        db.Columns() = {{"NAME", kColumnCharacter, 20, 0},
                        {"AMOUNT", kColumnNumeric, 8, 2},
                        {"WHEN", kColumnDate, 8, 0},
                        {"_line", kColumnLong, 4, 0}};
        ASSERT_TRUE(db.CreateOrReplaceTable(table, true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
    }

    // Row i: a name (every third one with Windows-1252 letters), i + 0.5,
    // the date 45000 + i and the line i; NULL amount on every fifth row.
    static bool Insert(COleDbWrapper& db, int i)
    {
        db.RowBuffer().SetAllStatus(DbStatus::IsNull);
        const std::string name = (i % 3 == 0 ? std::string("M\xFCller \x80") : std::string("row ")) + std::to_string(i);
        bool ok = db.SetStringValue(0, name);
        if (i % 5 != 0)
            ok = ok && db.SetDoubleValue(1, i + 0.5);
        ok = ok && db.SetDateValue(2, 45000.0 + i) && db.SetLongValue(3, i);
        ok = ok && db.InsertRow();
        db.AddPendingRows(1);
        return ok && db.CommitTransaction(false);
    }

    static std::string Expected(int i)
    {
        const std::string name = (i % 3 == 0 ? std::string("M\xC3\xBCller \xE2\x82\xAC") : std::string("row ")) +
                                 std::to_string(i);
        char amount[32];
        std::snprintf(amount, sizeof amount, "%.1f", i + 0.5);
        return name + "|" + (i % 5 != 0 ? std::string(amount) : "<null>") + "|" + std::to_string(45000 + i) + ".0|" +
               std::to_string(i);
    }
};

TEST_F(WorkDbInsertBatch, CommitsFallEveryRowsPerTransactionAndEveryRowArrivesInOrder)
{
    const struct {
        int rowsPerTransaction;
        int rows;
        size_t seenBeforeEnd;
    } cases[] = {
        {0, 5, 5},        // no transaction: nothing is held back
        {1, 5, 5},        // a commit after every row
        {2, 5, 4},
        {20, 50, 40},     // commits in the middle of a batch write the rows held
        {500, 499, 0},
        {500, 1001, 1000},
        {kBatch, kBatch * 3 + 1, kBatch * 3},
    };
    for (const auto& c : cases) {
        settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, c.rowsPerTransaction);
        COleDbWrapper db;
        ASSERT_NO_FATAL_FAILURE(Open(db));
        for (int i = 0; i < c.rows; ++i)
            ASSERT_TRUE(Insert(db, i)) << i;
        EXPECT_EQ(std::stoul(Raw("SELECT count(*) FROM L1").at(0)), c.seenBeforeEnd) << c.rowsPerTransaction;
        ASSERT_TRUE(db.CommitTransaction(true));
        ASSERT_TRUE(db.EndInsert());

        const auto rows = Raw("SELECT NAME, AMOUNT, \"WHEN\", _line FROM L1 ORDER BY rowid");
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows)) << c.rowsPerTransaction;
        for (int i = 0; i < c.rows; ++i)
            ASSERT_EQ(rows[static_cast<size_t>(i)], Expected(i)) << c.rowsPerTransaction << " row " << i;
    }
}

TEST_F(WorkDbInsertBatch, TwoClientsOfOneConnectionEachCommitTheirOwnHeldRows)
{
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 10);
    COleDbWrapper first;
    COleDbWrapper second;
    ASSERT_NO_FATAL_FAILURE(Open(first, "L1"));
    ASSERT_NO_FATAL_FAILURE(Open(second, "L2"));
    for (int i = 0; i < 35; ++i) {
        ASSERT_TRUE(Insert(first, i));
        if (i % 3 == 0) {
            ASSERT_TRUE(Insert(second, i));
        }
    }
    // first committed after 10, 20 and 30 rows; second (12 rows) after 10.
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "30");
    EXPECT_EQ(Raw("SELECT count(*) FROM L2").at(0), "10");
    ASSERT_TRUE(first.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "35");
    ASSERT_TRUE(second.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT count(*) FROM L2").at(0), "12");
    EXPECT_EQ(Raw("SELECT max(_line) FROM L2").at(0), "33");
}

TEST_F(WorkDbInsertBatch, AnAbortDropsTheHeldRowsWithTheTransaction)
{
    COleDbWrapper keeper;
    ASSERT_TRUE(keeper.Connect());
    COleDbWrapper db;
    ASSERT_NO_FATAL_FAILURE(Open(db));
    for (int i = 0; i < kBatch + 3; ++i)
        ASSERT_TRUE(Insert(db, i));
    ASSERT_TRUE(db.AbortTransaction());
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "0");
    // Nothing held comes back with the next transaction.
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "0");
    db.Close();
    EXPECT_FALSE(keeper.TableExists("L1"));
}

TEST_F(WorkDbInsertBatch, HeldRowsAreWrittenBeforeTheClientReadsOrPreparesAnotherStatement)
{
    COleDbWrapper db;
    ASSERT_NO_FATAL_FAILURE(Open(db));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Insert(db, i));
    ASSERT_TRUE(db.OpenRowset("L1", true, true));
    EXPECT_EQ(db.GetRowCount(), 3);
    db.CloseRowset();

    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(Insert(db, 3));
    ASSERT_TRUE(db.PrepareCommand("SELECT count(*) FROM L1"));
    ASSERT_TRUE(db.ExecuteToRowset(false));
    Variant count;
    ASSERT_TRUE(db.MoveToRow(0));
    ASSERT_TRUE(db.GetColumnValue(0, count));
    EXPECT_EQ(count.toDouble().value_or(-1), 4.0);
    db.CloseRowset();
    ASSERT_TRUE(db.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "4");
}

TEST_F(WorkDbInsertBatch, ARowThatCannotBeWrittenFailsTheInsertOrTheCommit)
{
    // A full batch is written by the InsertRow that fills it; a part batch by
    // the commit. Either way the failure is reported, never committed away.
    for (const int rows : {kBatch, 3}) {
        COleDbWrapper db;
        ASSERT_NO_FATAL_FAILURE(Open(db));
        ASSERT_TRUE(db.CreateIndex("L1", "_line_ind", "_line", true));
        bool ok = true;
        for (int i = 0; i < rows && ok; ++i)
            ok = Insert(db, i == rows - 1 ? 0 : i); // the last row repeats line 0
        if (rows == kBatch) {
            EXPECT_FALSE(ok) << "the batch holding the repeated line";
        } else {
            ASSERT_TRUE(ok);
            EXPECT_FALSE(db.CommitTransaction(true));
        }
        EXPECT_NE(Log().find("UNIQUE constraint failed"), std::string::npos) << rows;
        db.Close();
    }
}

// A held row keeps its own values: the row buffer comes back from InsertRow
// with every cell NULL, and one client filling tables of other columns in
// turn writes each row into its own table whole.
TEST_F(WorkDbInsertBatch, EachHeldRowKeepsItsValuesAndTheBufferComesBackEmpty)
{
    COleDbWrapper db;
    ASSERT_NO_FATAL_FAILURE(Open(db));
    for (int i = 0; i < kBatch + 5; ++i) {
        ASSERT_TRUE(Insert(db, i));
        for (const CBinding& cell : db.RowBuffer().Bindings())
            EXPECT_EQ(cell.status, DbStatus::IsNull) << "after row " << i;
    }
    // A cell set alone after that goes with NULLs, not with an earlier row's values.
    ASSERT_TRUE(db.SetLongValue(3, 1000));
    ASSERT_TRUE(db.InsertRow());
    db.AddPendingRows(1);
    ASSERT_TRUE(db.CommitTransaction(true));
    std::vector<std::string> expected;
    for (int i = 0; i < kBatch + 5; ++i)
        expected.push_back(Expected(i));
    expected.push_back("<null>|<null>|<null>|1000");
    EXPECT_EQ(Raw("SELECT * FROM L1 ORDER BY rowid"), expected);

    // Another table, fewer and other columns, through the same client; then the first again.
    db.SetInsertBatchRows(4);
    db.Columns() = {{"CODE", kColumnCharacter, 8, 0}, {"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L2", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.BeginTransaction());
    for (int i = 0; i < 10; ++i) {
        db.RowBuffer().SetAllStatus(DbStatus::IsNull);
        ASSERT_TRUE(db.SetStringValue(0, "C" + std::to_string(i)));
        ASSERT_TRUE(db.SetLongValue(1, i));
        ASSERT_TRUE(db.InsertRow());
        db.AddPendingRows(1);
    }
    ASSERT_TRUE(db.CommitTransaction(true));
    EXPECT_EQ(Raw("SELECT group_concat(CODE || ':' || _line, ' ') FROM L2").at(0),
              "C0:0 C1:1 C2:2 C3:3 C4:4 C5:5 C6:6 C7:7 C8:8 C9:9");
}
