// Closing the main window: the save prompt comes before anything else, and a
// running job is cancelled and waited for only once the close is certain.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/ProgramSettings.h"
#include "app/StatusBarEx.h"
#include "buildengine/BuildProgress.h"
#include "core/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarnwick;

namespace {

class EndlessJob final : public CThreadJob {
public:
    explicit EndlessJob(std::atomic<bool>& cancelled) : m_cancelled(cancelled) {}
    // The destructor cancels and joins the worker thread before the job object goes away, so `Run`
    // is never left polling a destroyed job.
    ~EndlessJob() override { CancelAndJoin(); }
    int Run() override
    {
        PostNotificationText(BUILD_STATUS_TEXT, "Building XML");
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The flag is set only after `Run` has seen the cancel. So `cancelled` being true means
        // the worker itself stopped, not merely that a cancel was asked for.
        m_cancelled = true;
        return 1;
    }
    // When the thread ends, `BUILD_FAILED` is posted to the window. The first test waits for it,
    // and the second checks that it shows nothing after the close.
    void ThreadExit() override { PostNotification(BUILD_FAILED, 0); }

private:
    std::atomic<bool>& m_cancelled;
};

// Pumps the event loop for `ms` milliseconds, with each pass capped at 10 ms, so notifications
// posted from the worker thread get delivered.
void processFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(FrameClose, ACancelledSavePromptLeavesTheJobRunning)
{
    apptest::FrameFixture f;
    f.frame->show();
    std::atomic<bool> cancelled{false};
    ASSERT_TRUE(f.engine.StartJob(std::make_unique<EndlessJob>(cancelled), kJobExport, f.frame.get(),
                                  WM_BUILD_PROGRESS));
    // A modified profile plus a queued `IDCANCEL` makes the save question appear and be refused.
    SetProfileModified(true);
    f.prompts.answers = {IDCANCEL};
    // Refusing the save keeps the window open, so `close()` reports false.
    EXPECT_FALSE(f.frame->close());
    EXPECT_FALSE(f.frame->IsClosing());
    // Give the worker 50 ms: had the close cancelled it, `Run` would have set the flag by now.
    processFor(50);
    EXPECT_FALSE(cancelled);
    ASSERT_NE(f.engine.Job(), nullptr);
    EXPECT_FALSE(f.engine.Job()->IsCancelled());
    // Nothing replaces the mapping the worker reads while it runs.
    f.frame->UpdateCommands();
    EXPECT_FALSE(f.frame->Action(cmd::kOpenProfile)->isEnabled());
    // A recognisable name shows whether `OnFileCloseAll` reset the level array while the job runs.
    GetLevelArray()[1].SetName("Kept");
    f.frame->OnFileCloseAll();
    EXPECT_EQ(GetLevelArray()[1].GetName(), "Kept");

    // The job can still end the normal way, and the engine is free again.
    f.frame->OnCancelJob();
    // Wait up to 5 s for the engine to drop the job. Events are pumped meanwhile so the worker's
    // final notification is handled.
    QElapsedTimer timer;
    timer.start();
    while (f.engine.Job() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(f.engine.IsIdle());
    EXPECT_FALSE(f.frame->StatusBarEx()->IsInProgress());
}

TEST(FrameClose, ACertainCloseCancelsAndWaitsForTheJobThenSavesThePlacement)
{
    apptest::FrameFixture f;
    f.frame->show();
    // The saved size is removed first, so the check below proves that this close wrote it.
    settings::remove(keys::kSettings, "WindowNormalSize");
    std::atomic<bool> cancelled{false};
    ASSERT_TRUE(f.engine.StartJob(std::make_unique<EndlessJob>(cancelled), kJobExport, f.frame.get(),
                                  WM_BUILD_PROGRESS));
    SetProfileModified(true);
    // `IDNO` means don't save, so the close goes ahead.
    f.prompts.answers = {IDNO};
    EXPECT_TRUE(f.frame->close());
    EXPECT_TRUE(f.frame->IsClosing());
    // The flag is already true when `close()` returns, so the close waited for the worker to
    // finish.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(f.engine.Job(), nullptr);
    EXPECT_TRUE(f.engine.IsIdle());
    EXPECT_TRUE(settings::contains(keys::kSettings, "WindowNormalSize"));
    // The job's last progress event after the close changes nothing.
    processFor(20);
    // The `BUILD_FAILED` posted from `ThreadExit` arrives after the close, and it must not open a
    // message box.
    EXPECT_TRUE(f.reset.messages->boxes().empty());
}

TEST(FrameClose, AnUnchangedProfileClosesWithoutAQuestion)
{
    apptest::FrameFixture f;
    f.frame->show();
    EXPECT_TRUE(f.frame->close());
    EXPECT_TRUE(f.prompts.askedTitles.empty());
}

TEST(FrameClose, AMaximisedWindowKeepsItsRestoredRectangle)
{
    apptest::FrameFixture f;
    // The window is placed at a normal size before being maximised, so the restored rectangle is
    // known: 640x480.
    f.frame->setGeometry(40, 50, 640, 480);
    f.frame->showNormal();
    f.frame->showMaximized();
    const WindowPlacement placement = f.frame->CurrentPlacement();
    EXPECT_EQ(placement.normal.size(), QSize(640, 480));
}

TEST(FrameClose, APlacementOffTheScreenOrOfAnAbsurdSizeIsKeptOnTheScreenAndSavedSo)
{
    struct Case {
        const char* size;
        const char* pos;
    };
    const Case cases[] = {
        {"2147483647,2147483647", "20,20"},          // larger than any screen
        {"600,440", "-40000,90000"},                  // far off the screen
        {"2147483647,440", "2147483000,-2147483000"}, // both
        {"0,0", "20,20"},                             // nothing to see
        {"-5,-7", "20,20"},
        {"2147483648,2147483648", "20,20"},           // not even a number: the default
    };
    for (const Case& c : cases) {
        apptest::FrameFixture f;
        settings::writeInt(keys::kSettings, "WindowShowMaximized", 0);
        settings::writeText(keys::kSettings, "WindowNormalSize", c.size);
        settings::writeText(keys::kSettings, "WindowNormalPos", c.pos);
        f.frame->ShowMainWindow(true);
        QApplication::processEvents();
        const QRect area = f.frame->screen()->availableGeometry();
        // The restored rectangle is used when it is valid; otherwise the current geometry is.
        const QRect shown = f.frame->normalGeometry().isValid() ? f.frame->normalGeometry() : f.frame->geometry();
        EXPECT_TRUE(area.contains(shown)) << c.size << " at " << c.pos << ": " << shown.x() << "," << shown.y() << " "
                                          << shown.width() << "x" << shown.height();
        // Besides fitting on the screen, the shown window keeps at least 200x150 even when the
        // saved size was 0,0 or negative.
        EXPECT_GE(shown.width(), 200) << c.size;
        EXPECT_GE(shown.height(), 150) << c.size;
        ASSERT_TRUE(f.frame->close());
        // What the exit wrote reads back on the screen.
        const auto saved = programsettings::LoadWindowPlacement();
        ASSERT_TRUE(saved) << c.size;
        EXPECT_TRUE(area.contains(saved->normal)) << c.size << " at " << c.pos;
    }

    // A placement on the screen is kept as it was.
    apptest::FrameFixture f;
    settings::writeInt(keys::kSettings, "WindowShowMaximized", 0);
    settings::writeText(keys::kSettings, "WindowNormalSize", "500,400");
    settings::writeText(keys::kSettings, "WindowNormalPos", "30,40");
    f.frame->ShowMainWindow(true);
    QApplication::processEvents();
    // A saved placement that already fits is shown at exactly 30,40 with size 500x400.
    EXPECT_EQ(f.frame->geometry(), QRect(30, 40, 500, 400));
}
