// The rows a commit finds held back, fewer than a batch, go in with one
// statement per row count; those statements belong to the table being filled
// and never write into the next one the client opens.

#include "WorkDbFixture.h"

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kPartBatch = 8;

// Columns of a table, each named "<prefix><i>", every one a long.
std::vector<CExportedColumn> Longs(const char* prefix, int count)
{
    std::vector<CExportedColumn> columns;
    for (int i = 0; i < count; ++i)
        columns.push_back({prefix + std::to_string(i), kColumnLong, 4, 0});
    return columns;
}

} // namespace

class WorkDbPartBatch : public WorkDbFixture {
protected:
    void Open(COleDbWrapper& db, const char* table, int columns)
    {
        db.SetInsertBatchRows(kPartBatch);
        ASSERT_TRUE(db.IsConnected() || db.Connect());
        db.Columns() = Longs(table, columns);
        ASSERT_TRUE(db.CreateOrReplaceTable(table, true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
    }

    // Row value v: column c holds v * 10 + c.
    static bool Insert(COleDbWrapper& db, int columns, int value)
    {
        bool ok = true;
        for (int c = 0; c < columns; ++c)
            ok = ok && db.SetLongValue(c, value * 10 + c);
        ok = ok && db.InsertRow();
        db.AddPendingRows(1);
        return ok && db.CommitTransaction(false);
    }

    std::vector<std::string> Expected(int columns, int rows) const
    {
        std::vector<std::string> out;
        for (int v = 0; v < rows; ++v) {
            std::string row;
            for (int c = 0; c < columns; ++c)
                row += (c ? "|" : "") + std::to_string(v * 10 + c);
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(WorkDbPartBatch, EveryPartCountArrivesWholeInOrderAndInItsOwnTable)
{
    // Commits after 3, then 5, then 3 rows again (the statement for 3 rows is
    // reused), then 8 (a full batch), then 1 and 7; then another table of
    // another width gets parts of the same counts.
    const int commits[] = {3, 5, 3, 8, 1, 7};
    COleDbWrapper db;
    for (const auto& [table, width] : {std::pair{"L1", 4}, std::pair{"L2", 2}}) {
        ASSERT_NO_FATAL_FAILURE(Open(db, table, width));
        int value = 0;
        for (const int part : commits) {
            // The setting counts rows; the commit falls when the part is in.
            db.SetRowsPerTransaction(part);
            for (int i = 0; i < part; ++i)
                ASSERT_TRUE(Insert(db, width, value++)) << table << " " << value;
            EXPECT_EQ(Raw(std::string("SELECT count(*) FROM ") + table).at(0), std::to_string(value)) << table;
        }
        ASSERT_TRUE(db.EndInsert());
        std::string select = "SELECT ";
        for (int c = 0; c < width; ++c)
            select += std::string(c ? "," : "") + table + std::to_string(c);
        EXPECT_EQ(Raw(select + " FROM " + table + " ORDER BY rowid"), Expected(width, value)) << table;
    }
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "27");
}
