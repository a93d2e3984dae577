// The connection opened last stays open when its clients let it go, so the end
// of a build step does not copy the log into the file; the file's removal lets
// it go without that copy, and a file made anew at the same path is opened anew.

#include "WorkDbFixture.h"

#include "buildengine/WorkDbConnection.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class WorkDbKeptConnection : public WorkDbFixture {
protected:
    // A table of many rows written and committed through a client that is then let go.
    void WriteRows(int rows)
    {
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        db.Columns() = {{"TEXT", kColumnCharacter, 100, 0}, {"_line", kColumnLong, 4, 0}};
        ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(db.SetStringValue(0, std::string(90, static_cast<char>('a' + i % 26))));
            ASSERT_TRUE(db.SetLongValue(1, i));
            ASSERT_TRUE(db.InsertRow());
        }
        ASSERT_TRUE(db.EndInsert());
        db.Disconnect();
    }
    std::uintmax_t FileSize() const { return fs::file_size(m_dbPath); }
};

TEST_F(WorkDbKeptConnection, TheEndOfAStepLeavesTheLogAndRemovalCopiesNothing)
{
    WriteRows(2000);
    // Every client is gone, but the rows stay in the log: the file itself did
    // not take them.
    EXPECT_LT(FileSize(), 20000u);
    EXPECT_GT(fs::file_size(m_dbPath + "-wal"), 100000u);
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "2000");

    // A later step on the same thread goes on with them.
    {
        COleDbWrapper next;
        ASSERT_TRUE(next.Connect());
        ASSERT_TRUE(next.OpenRowset("SELECT count(*) FROM L1", false, true));
        ASSERT_TRUE(next.MoveToRow(0));
        Variant count;
        ASSERT_TRUE(next.GetColumnValue(0, count));
        EXPECT_EQ(count.toDouble().value_or(-1), 2000);
    }

    // Removal lets the kept connection go without copying the log first.
    EXPECT_TRUE(COleDbWrapper::DeleteDatabaseFiles(m_dbPath));
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(m_dbPath + suffix)) << suffix;

    // A file made anew at the same path is a new, empty database.
    COleDbWrapper fresh;
    ASSERT_TRUE(fresh.Connect());
    EXPECT_TRUE(fresh.CreatedDataSource());
    EXPECT_FALSE(fresh.TableExists("L1"));
    fresh.Close();
}

TEST_F(WorkDbKeptConnection, AFileRemovedBehindTheKeptConnectionIsNotUsed)
{
    WriteRows(10);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(m_dbPath + suffix);
    COleDbWrapper again;
    ASSERT_TRUE(again.Connect());
    EXPECT_TRUE(again.CreatedDataSource()) << "a new file, not the removed one";
    EXPECT_FALSE(again.TableExists("L1"));
    ASSERT_TRUE(again.ExecuteSql("CREATE TABLE t (x integer)"));
    EXPECT_EQ(Raw("SELECT count(*) FROM t").at(0), "0");
    again.Close();
    EXPECT_FALSE(fs::exists(m_dbPath));
}

} // namespace
