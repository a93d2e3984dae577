// The end of a job the main window runs, with the build engine on its worker
// over a real report: a close of the window waits for a job that takes long to
// end after its Cancel (a check that does not look at the flag), and whatever
// the window handles during that wait, the job is ended once.

#include "FrameOverTableFixture.h"

#include "app/CommandIds.h"
#include "app/StatusBarEx.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class FrameJobEndTest : public FrameOverTableFixture {
protected:
    void AfterTheWindow() override { engine->SetCancelProbe(nullptr); }

    // The orders built and their table shown; then a change starts the
    // window's tables job, whose worker stops at its first look at the cancel
    // flag, Cancel or not, until `go`.
    void StartAJobThatIgnoresCancel()
    {
        BuildOrders();
        ShowTemplate(apptest::kTableTab);
        const std::thread::id windowThread = std::this_thread::get_id();
        engine->SetCancelProbe([this, windowThread] {
            if (std::this_thread::get_id() != windowThread && !go.load()) {
                reached = true;
                while (!go.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        });
        table.SetTablesOutOfDate(true);
        window->UpdateAllViews();
        ASSERT_TRUE(QTest::qWaitFor([this] { return reached.load(); }, 30000)) << Log();
        ASSERT_EQ(engine->GetState(), kEngineBuildingTables);
    }

    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
};

} // namespace

// Exit waits for the job it cancelled. A termination signal that comes
// meanwhile closes the window without questions, as Exit does; the job's end
// is then handled inside the close's wait, and its handler completes the job
// the close is completing. The job ends once, the window closes without
// starting another, and the cancelled build is not taken as built.
TEST_F(FrameJobEndTest, AJobEndHandledWhileTheCloseWaitsForItEndsItOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAJobThatIgnoresCancel());
    prompts.answers = {IDNO}; // should a save be asked
    bool closedAgain = false;
    QTimer::singleShot(0, window.get(), [&] {
        // Inside Exit's wait: the close a termination signal makes, then the job ends.
        closedAgain = window->CloseWithoutQuestions();
        go = true;
    });
    window->UpdateCommands();
    ASSERT_TRUE(window->Action(cmd::kExit)->isEnabled());
    window->Action(cmd::kExit)->trigger();
    QApplication::processEvents();

    EXPECT_FALSE(closedAgain); // the window was still waiting for the job
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_TRUE(table.AreTablesOutOfDate());
    EXPECT_EQ(engine->GetErrorMessageId(), 0); // cancelled: no message
    EXPECT_FALSE(window->StatusBarEx()->IsInProgress());
}
