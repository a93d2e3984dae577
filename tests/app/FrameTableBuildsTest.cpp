// The table's builds as the main window runs them, with the build engine on
// its worker over a real report and work file: a field's change rebuilds its
// own template's table once, and a change made while a build runs leaves the
// tables out of date.

#include "FrameOverTableFixture.h"

#include "app/MainView.h"
#include "outputui/TableModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class FrameTableBuildsTest : public FrameOverTableFixture {
protected:
    void AfterTheWindow() override { engine->SetCancelProbe(nullptr); }

    // The orders built, template 1 selected and its table shown.
    void ShowOrders()
    {
        BuildOrders();
        ShowTemplate(apptest::kTableTab);
    }

    // Every job the window started has ended and the table shows its rows again.
    bool Settled()
    {
        return QTest::qWaitFor(
            [this] { return engine->IsIdle() && !engine->GetCurrentJob() && tableView().IsRowsetOpen(); }, 30000);
    }
    // How many table fillings ran since the log was `from` characters long.
    int FillingsSince(std::size_t from)
    {
        const std::string log = Log().substr(from);
        int count = 0;
        for (std::size_t at = log.find("CXmlEngine::PopulateLevelTables"); at != std::string::npos;
             at = log.find("CXmlEngine::PopulateLevelTables", at + 1))
            ++count;
        return count;
    }
};

} // namespace

// Deleting a report field changes its own template's table only: the one
// rebuild the command starts brings the tables up to date, and no second,
// full build follows it.
TEST_F(FrameTableBuildsTest, DeletingAReportFieldRebuildsItsTableOnce)
{
    ShowOrders();
    ASSERT_TRUE(tableView().IsRowsetOpen());
    ASSERT_FALSE(table.AreTablesOutOfDate());
    const std::size_t before = Log().size();
    tableView().setCurrentIndex(tableView().Model().index(0, 1)); // Customer
    ASSERT_TRUE(tableView().RunCommand(tablecmd::kDeleteField));
    ASSERT_EQ(table.FindField("Customer"), nullptr);
    ASSERT_TRUE(Settled()) << Log();
    // A while longer for a second build, should one follow.
    QTest::qWait(200);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(FillingsSince(before), 1) << Log().substr(before);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_EQ(tableView().ShownTemplate(), 1);
    EXPECT_EQ(tableView().Model().columnCount(), 3);
    EXPECT_EQ(tableView().Model().rowCount(), 5);
}

// A field changed while the table's build runs is not taken as built: the
// window builds the tables again once the job has ended.
TEST_F(FrameTableBuildsTest, AChangeWhileTheTablesBuildIsBuiltAgain)
{
    ShowOrders();
    // The worker waits at its first look at the cancel flag until the change is made.
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
    const std::thread::id windowThread = std::this_thread::get_id();
    engine->SetCancelProbe([&] {
        if (std::this_thread::get_id() != windowThread && !go.load()) {
            reached = true;
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    const std::size_t before = Log().size();
    table.SetTablesOutOfDate(true); // a new report, say
    window->UpdateAllViews();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.load(); }, 30000));
    ASSERT_EQ(engine->GetState(), kEngineBuildingTables);
    table.SetTablesOutOfDate(true); // the field's change, as its sheet's OK makes it
    go = true;
    ASSERT_TRUE(Settled()) << Log();
    EXPECT_EQ(FillingsSince(before), 2) << Log().substr(before);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_EQ(tableView().Model().rowCount(), 5);
}
