// A build reads the work database's settings once for all its level tables:
// each table connects (and reconnects) with the values the build started with.

#include "WorkDbFixture.h"

#include "buildengine/LoadContext.h"
#include "engine/ReportDB.h"

namespace {

class LevelTableSettings : public WorkDbFixture {
protected:
    void TearDown() override
    {
        settings::remove("Export/OLEDB/SQLite", keys::kUseSQLDropView);
        settings::remove("Export/OLEDB/SQLite", keys::kUseSQLCreateIndex);
        WorkDbFixture::TearDown();
    }
    CReportDB table;
};

TEST_F(LevelTableSettings, EveryTableOfABuildKeepsTheSettingsItStartedWith)
{
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 7);
    settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLInsert, 1);
    settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLCreateIndex, 1);
    CPumpContext build(&table, 0, -1);
    ASSERT_EQ(build.GetTableCount(), 50);

    // Changed while the build runs: its tables do not read the file again.
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 3);
    settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLInsert, 0);
    settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLDropView, 1);
    for (int level : {0, 1, 49}) {
        CLevelTable* levelTable = build.GetTable(level);
        ASSERT_NE(levelTable, nullptr);
        for (int connection = 0; connection < 2; ++connection) {
            ASSERT_TRUE(levelTable->Connect()) << level;
            EXPECT_EQ(levelTable->SettingsSection(), "Export/OLEDB/SQLite");
            EXPECT_EQ(levelTable->RowsPerTransaction(), 7) << level;
            EXPECT_TRUE(levelTable->UseSQLInsert()) << level;
            EXPECT_TRUE(levelTable->UseSQLCreateIndex()) << level;
            EXPECT_FALSE(levelTable->UseSQLDropView()) << level;
        }
    }

    // The next build reads them anew.
    CPumpContext next(&table, 0, 2);
    ASSERT_TRUE(next.GetTable(2)->Connect());
    EXPECT_EQ(next.GetTable(2)->RowsPerTransaction(), 3);
    EXPECT_FALSE(next.GetTable(2)->UseSQLInsert());
    EXPECT_TRUE(next.GetTable(2)->UseSQLDropView());
}

// A table outside a build, or with a connection string of another provider
// section, reads its own section as before.
TEST_F(LevelTableSettings, ATableOfNoBuildReadsItsOwnSection)
{
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 9);
    CLevelTable alone(3, &table);
    ASSERT_TRUE(alone.Connect());
    EXPECT_EQ(alone.RowsPerTransaction(), 9);

    CPumpContext build(&table, 0, 4);
    settings::writeInt("Export/OLEDB", keys::kRowsPerTransaction, 11);
    // No provider named: the section without one, which the build did not read.
    alone.LoadSettings("Data Source=" + m_dbPath);
    build.GetTable(4)->LoadSettings("Data Source=" + m_dbPath);
    EXPECT_EQ(alone.RowsPerTransaction(), 11);
    EXPECT_EQ(build.GetTable(4)->RowsPerTransaction(), 11);
    settings::remove("Export/OLEDB", keys::kRowsPerTransaction);
}

} // namespace
