// The table model against a work file of a million rows: the orders table
// the build engine made, grown with SQL to a million records. The row count,
// calculated values at the far end, the filter on and off, and scrolling to
// the last row fetching only the rows on the screen.

#include "tests/outputui/TableViewFixture.h"

#include <QApplication>
#include <QScrollBar>

#include <sqlite3.h>

#include <chrono>

namespace {

constexpr int kMillion = 1000000;

class TableModelTest : public TableViewFixture {
protected:
    // The built table grown to a million records: record i (from 1) holds
    // order number i, amount i / 100 and line key i; every second one passes
    // the filter.
    void GrowOrders()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(engine->GetWorkDbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* sql = "DELETE FROM \"L1\";"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                          "INSERT INTO \"L1\" (\"_line\", \"_filter\", \"OrderNo\", \"Customer\", \"Amount\") "
                          "SELECT i, i % 2, i, 'C' || i, i / 100.0 FROM n;";
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

TEST_F(TableModelTest, AMillionRowsAreCountedOnceAndOnlyTheVisibleOnesFetched)
{
    BuildOrders();
    GrowOrders();
    SetFilter(1, "F1", "OrderNo > 0");
    GetLevelArray()[1].SetFilterOn(false);
    table.SetTablesOutOfDate(false); // the grown table stays as it is

    const auto start = std::chrono::steady_clock::now();
    CTableView& view = MakeView();
    const auto opened = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(view.Model().rowCount(), kMillion);
    // The fetch count below bounds the work; the clock only catches an open
    // that walks the million rows over and over (one walk takes about a second
    // on a busy machine, several under valgrind).
    EXPECT_LT(opened, std::chrono::seconds(60));
    // Opening reads the row ids, not the rows.
    EXPECT_LE(view.Model().FetchCount(), 100);

    // To the last row: only the rows on the screen are fetched.
    const long before = view.Model().FetchCount();
    view.scrollToBottom();
    view.viewport()->repaint();
    QApplication::processEvents();
    const int visible = view.viewport()->height() / view.rowHeight(0) + 2;
    const long fetched = view.Model().FetchCount() - before;
    EXPECT_GT(fetched, 0);
    EXPECT_LE(fetched, 2 * visible);
    EXPECT_EQ(view.rowAt(view.viewport()->height() - 1), kMillion - 1);

    // The last record and its calculated field, evaluated for that row.
    EXPECT_EQ(view.CellSearchText(kMillion, 1), "1000000");
    EXPECT_EQ(view.CellSearchText(kMillion, 3), "10000.00");
    EXPECT_EQ(view.CellSearchText(kMillion, 4), "20000.00");
    EXPECT_EQ(view.CellSearchText(kMillion - 1, 4), "19999.98");
    EXPECT_EQ(view.Model().LineKey(kMillion - 1), kMillion);

    // The filter on: the rows that passed, in line order.
    GetLevelArray()[1].SetFilterOn(true);
    view.CloseRowset();
    view.OnUpdate();
    ASSERT_EQ(view.Model().rowCount(), kMillion / 2);
    EXPECT_EQ(view.CellSearchText(1, 1), "1");
    EXPECT_EQ(view.CellSearchText(kMillion / 2, 1), "999999");
    EXPECT_EQ(host.statusIds.back(), tabletext::kFilterApplied);

    // And off again: every row.
    GetLevelArray()[1].SetFilterOn(false);
    view.CloseRowset();
    view.OnUpdate();
    EXPECT_EQ(view.Model().rowCount(), kMillion);
    EXPECT_EQ(host.statusIds.back(), tabletext::kNotFiltered);
}

TEST_F(TableModelTest, FittingAMillionRowsMeasuresAWindowOfFiveThousand)
{
    BuildOrders();
    GrowOrders();
    CTableView& view = MakeView();
    ASSERT_EQ(view.Model().rowCount(), kMillion);
    view.scrollToBottom();
    QApplication::processEvents();
    const long before = view.Model().FetchCount();
    view.AutosizeColumns(1, 1);
    const long fetched = view.Model().FetchCount() - before;
    EXPECT_GT(fetched, 0);
    EXPECT_LE(fetched, CTableView::kMaxFitRows);
    // The window near the end holds seven-digit numbers.
    EXPECT_GE(table.FindDisplayField("OrderNo")->GetDisplayWidth(), 7);
}

} // namespace
