// The status bar's progress display, driven directly and through the build
// progress codes 0 to 5 as a job posts them, and its Cancel reaching the job.

#include "AppTestSupport.h"

#include "app/StatusBarEx.h"
#include "buildengine/BuildProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

// Gives each test a shown main window whose status bar is a fresh CStatusBarEx. The window's title
// is "Before", so a test can check that the title comes back when a progress display ends.
struct BarFixture : ::testing::Test {
    BarFixture()
    {
        window.setWindowTitle("Before");
        window.setStatusBar(bar);
        window.show();
    }
    QMainWindow window;
    // Once setStatusBar has run, the window owns the bar as a Qt child, so this raw pointer is
    // never deleted by the test.
    CStatusBarEx* bar = new CStatusBarEx(&window);
};

// Runs the event loop in slices of up to 20 ms until done() is true or ms milliseconds have
// passed, so that notifications a job posts from its thread get delivered. It returns quietly on
// timeout and leaves the failure to the assertions that follow.
void processUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// The expected values fit blocks = position × 20 / range, truncated and capped at 20. For example,
// 1×20/40 = 0.5 gives 0, 2×20/40 gives 1, and 400×20/40 = 200 is capped to 20. A zero range or a
// negative position gives 0.
TEST(ProgressBlocks, TruncatesAndCaps)
{
    EXPECT_EQ(ProgressBlocks(1, 40), 0);
    EXPECT_EQ(ProgressBlocks(2, 40), 1);
    EXPECT_EQ(ProgressBlocks(40, 40), 20);
    EXPECT_EQ(ProgressBlocks(400, 40), 20);
    EXPECT_EQ(ProgressBlocks(5, 0), 0);
    EXPECT_EQ(ProgressBlocks(-3, 10), 0);
}

// A command's prompt (the status tip of the toolbar button under the mouse)
// stands over the bar's normal area: nothing of the bar is drawn under it,
// also when a build that the button started ends or begins meanwhile, when
// the bar lays itself out again afterwards (its Cancel button gone) and when
// the preview's position is written, and the panes or the progress display
// come back when it goes.
TEST_F(BarFixture, NothingIsDrawnUnderACommandsPrompt)
{
    // Collects the object names of the bar's visible direct children, skipping any size grip. An
    // empty list means nothing of the bar's own panes, progress widgets or buttons shows beside
    // the prompt.
    const auto shownUnderPrompt = [this] {
        std::vector<std::string> shown;
        for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->inherits("QSizeGrip"))
                shown.push_back(child->objectName().toStdString());
        return shown;
    };
    bar->SetPaneText(0, QStringLiteral("1 of 31"));
    // The fourth argument true gives the display a Cancel button, as the CancelButton check in the
    // second half shows. The prompt is then written over the running display.
    bar->BeginProgress(10, "Building", false, true);
    bar->showMessage(QStringLiteral("Build the XML preview again"));
    EXPECT_EQ(shownUnderPrompt(), std::vector<std::string>()) << "while the build runs";
    bar->EndProgress();
    EXPECT_EQ(shownUnderPrompt(), std::vector<std::string>()) << "once the build has ended";
    // Processing events lets any queued relayout run, and the panes must stay hidden through it as
    // well.
    QApplication::processEvents();
    EXPECT_EQ(shownUnderPrompt(), std::vector<std::string>()) << "once the build has ended and events ran";
    bar->SetPaneText(1, QStringLiteral("1 of  1"));
    QApplication::processEvents();
    EXPECT_EQ(shownUnderPrompt(), std::vector<std::string>()) << "once the position is written";
    bar->clearMessage();
    // With the prompt gone and the build ended, pane 0 comes back with the text it had before the
    // build began.
    EXPECT_TRUE(bar->findChild<QLabel*>(QStringLiteral("pane0"))->isVisible());
    EXPECT_EQ(bar->PaneText(0), QStringLiteral("1 of 31"));

    bar->showMessage(QStringLiteral("Build the XML preview again"));
    // This time the prompt comes first and the build begins under it, the reverse of the first
    // half.
    bar->BeginProgress(10, "Building", false, true);
    EXPECT_EQ(shownUnderPrompt(), std::vector<std::string>()) << "once a build has begun";
    bar->clearMessage();
    EXPECT_TRUE(bar->findChild<QLabel*>(QStringLiteral("ProgressText"))->isVisible());
    ASSERT_NE(bar->CancelButton(), nullptr);
    EXPECT_TRUE(bar->CancelButton()->isVisible());
    // Pane 0 stays hidden because the build is still running, so the progress display owns the
    // normal area.
    EXPECT_FALSE(bar->findChild<QLabel*>(QStringLiteral("pane0"))->isVisible());
    bar->EndProgress();
}

TEST_F(BarFixture, PositionsInTheSameBlockDrawNothing)
{
    // Range 40 spreads 20 blocks over 40 positions, two positions per block. Positions 1 and 2
    // therefore fall in different blocks, while 2 and 3 share block 1.
    bar->BeginProgress(40, "Building", false, false);
    const int before = bar->BlockRedraws();
    EXPECT_EQ(bar->SetProgressPos(1), 0); // block 0 either way: stored position stays
    // Position 1 maps to block 0, the same as the empty start. So nothing is redrawn, and the call
    // returns the stored 0 rather than 1.
    EXPECT_EQ(bar->BlockRedraws(), before);
    EXPECT_EQ(bar->SetProgressPos(2), 2);
    EXPECT_EQ(bar->BlocksShown(), 1);
    // Position 3 gives 3×20/40 = 1.5, truncated to block 1. The stored 2 is returned, and only the
    // redraw caused by position 2 has been counted.
    EXPECT_EQ(bar->SetProgressPos(3), 2);
    EXPECT_EQ(bar->BlockRedraws(), before + 1);
    EXPECT_EQ(bar->SetProgressPos(20), 20);
    // 20×20/40 = 10 blocks.
    EXPECT_EQ(bar->BlocksShown(), 10);
    // A new phase going back erases the blocks beyond it.
    EXPECT_EQ(bar->SetProgressPos(4), 4);
    // 4×20/40 = 2, down from 10.
    EXPECT_EQ(bar->BlocksShown(), 2);
}

TEST_F(BarFixture, ZeroRangeShowsAnEmptyBox)
{
    // With range 0 no position can be turned into blocks, so position 7 is neither stored nor
    // drawn.
    bar->BeginProgress(0, "Building", false, false);
    EXPECT_EQ(bar->SetProgressPos(7), 0);
    EXPECT_EQ(bar->BlocksShown(), 0);
    // A range set while the display runs makes positions count: 7×20/10 = 14 blocks.
    bar->SetProgressRange(10);
    EXPECT_EQ(bar->SetProgressPos(7), 7);
    EXPECT_EQ(bar->BlocksShown(), 14);
}

TEST_F(BarFixture, TheTitleFollowsTheTextAndComesBackAtTheEnd)
{
    // Pane 1's text must survive the display, which hides the pane while it runs.
    bar->SetPaneText(1, "ready");
    bar->BeginProgress(0, "Extracting", true, true);
    EXPECT_TRUE(bar->IsInProgress());
    EXPECT_FALSE(bar->findChild<QLabel*>("pane1")->isVisibleTo(&window));
    // The progress text goes both to the bar's status text and to the window title.
    bar->SetProgressText("Template 3");
    EXPECT_EQ(window.windowTitle(), "Template 3");
    EXPECT_EQ(bar->StatusText(), "Template 3");
    bar->EndProgress();
    EXPECT_FALSE(bar->IsInProgress());
    EXPECT_EQ(window.windowTitle(), "Before");
    // Ending the display resets the range to 0 and leaves no Cancel button behind.
    EXPECT_EQ(bar->Range(), 0);
    EXPECT_TRUE(bar->findChild<QLabel*>("pane1")->isVisibleTo(&window));
    EXPECT_EQ(bar->PaneText(1), "ready");
    EXPECT_EQ(bar->CancelButton(), nullptr);
}

TEST_F(BarFixture, CancelIsItsOwnQuestionAndFreezesThePicture)
{
    int cancels = 0;
    // Counts the cancelRequested emissions; one click must give exactly one.
    QObject::connect(bar, &CStatusBarEx::cancelRequested, [&] { ++cancels; });
    bar->BeginProgress(10, "Building", false, true);
    // 5×20/10 = 10 blocks, the picture the cancel must freeze.
    bar->SetProgressPos(5);
    ASSERT_NE(bar->CancelButton(), nullptr);
    EXPECT_EQ(bar->CancelButton()->text(), "Cancel");
    bar->CancelButton()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(bar->IsCancelled());
    // Position 1 is a real position, never mistaken for "cancelled".
    EXPECT_EQ(bar->SetProgressPos(1), 5);
    bar->SetProgressRange(100);
    bar->SetProgressText("ignored");
    EXPECT_EQ(bar->Range(), 10);
    EXPECT_EQ(bar->BlocksShown(), 10);
    // The range, the blocks and the status text all stay as they were at the cancel. The status
    // text is empty because no text was set before the cancel.
    EXPECT_EQ(bar->StatusText(), "");
    // The next display starts afresh.
    bar->EndProgress();
    // BeginProgress clears the cancelled state, and 1×20/10 gives 2 blocks.
    bar->BeginProgress(10, "Again", false, false);
    EXPECT_FALSE(bar->IsCancelled());
    EXPECT_EQ(bar->SetProgressPos(1), 1);
    EXPECT_EQ(bar->BlocksShown(), 2);
}

namespace {

// A job that reports like a build and runs until it is cancelled.
class CountingJob final : public CThreadJob {
public:
    // The sawCancel flag is optional. When it is given, Run sets it only after its loop has ended,
    // which happens only once IsCancelled is true.
    explicit CountingJob(std::atomic<bool>* sawCancel = nullptr) : m_sawCancel(sawCancel) {}
    // Cancels the job and waits for its thread, so the thread never outlives this object.
    ~CountingJob() override { CancelAndJoin(); }
    // Posts a status text and a range of 100, then positions 0 to 99 at 2 ms intervals. After that
    // it keeps looping without posting until it is cancelled. started is set after the first
    // position, so a waiting test knows the display has begun.
    int Run() override
    {
        PostNotificationText(BUILD_STATUS_TEXT, "Building XML");
        PostNotification(BUILD_PROGRESS_RANGE, 100);
        for (int i = 0; !IsCancelled(); ++i) {
            if (i < 100)
                PostNotification(BUILD_PROGRESS_POS, i);
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (m_sawCancel)
            *m_sawCancel = true;
        return 1;
    }
    // The final code is chosen from IsCancelled at exit: BUILD_FAILED when cancelled, otherwise
    // BUILD_DONE.
    void ThreadExit() override { PostNotification(IsCancelled() ? BUILD_FAILED : BUILD_DONE, 0); }

    // Atomic because Run writes it on the job's thread while the test reads it on the main thread.
    std::atomic<bool> started{false};

private:
    std::atomic<bool>* m_sawCancel;
};

} // namespace

TEST(BuildProgressCodes, EachCodeDrivesTheStatusBar)
{
    apptest::FrameFixture f;
    CMainFrame& frame = *f.frame;
    CStatusBarEx& bar = *frame.StatusBarEx();
    // Calls the frame's handler directly, with no job. A position arriving before any status text
    // opens no display.
    frame.OnBuildProgress(BUILD_PROGRESS_POS, 3, {}); // before a display: nothing
    EXPECT_FALSE(bar.IsInProgress());

    // BUILD_STATUS_TEXT opens the display, with a Cancel button.
    frame.OnBuildProgress(BUILD_STATUS_TEXT, 0, "Extracting report data...");
    ASSERT_TRUE(bar.IsInProgress());
    EXPECT_EQ(bar.ProgressText(), "Extracting report data...");
    ASSERT_NE(bar.CancelButton(), nullptr);
    // While a display runs, a second status text is dropped.
    frame.OnBuildProgress(BUILD_STATUS_TEXT, 0, "Second status"); // already showing: nothing
    EXPECT_EQ(bar.ProgressText(), "Extracting report data...");

    frame.OnBuildProgress(BUILD_PROGRESS_RANGE, 50, {});
    EXPECT_EQ(bar.Range(), 50);
    frame.OnBuildProgress(BUILD_PROGRESS_POS, 25, {});
    // 25×20/50 = 10 blocks.
    EXPECT_EQ(bar.BlocksShown(), 10);
    frame.OnBuildProgress(BUILD_PROGRESS_TEXT, 0, "Template L2");
    EXPECT_EQ(bar.StatusText(), "Template L2");
    EXPECT_EQ(frame.windowTitle(), "Template L2");
    // Unknown code 99 changes nothing; the BUILD_DONE that follows still ends the display.
    frame.OnBuildProgress(99, 0, "unknown code"); // ignored
    frame.OnBuildProgress(BUILD_DONE, 0, {});
    EXPECT_FALSE(bar.IsInProgress());
    EXPECT_TRUE(frame.windowTitle().startsWith("Untitled"));

    frame.OnBuildProgress(BUILD_STATUS_TEXT, 0, "Again");
    // BUILD_FAILED ends a display just as BUILD_DONE does.
    frame.OnBuildProgress(BUILD_FAILED, 0, {});
    EXPECT_FALSE(bar.IsInProgress());
}

TEST(BuildProgressCodes, AFailedExportShowsTheEnginesMessage)
{
    apptest::FrameFixture f;
    // Sets a known message id on the engine, so the test can check that this exact id reaches the
    // one message box.
    f.engine.SetErrorMessageId(1431);
    auto job = std::make_unique<CountingJob>();
    CountingJob* running = job.get();
    // Starts the job as an export, with its notifications posted to the frame under
    // WM_BUILD_PROGRESS.
    ASSERT_TRUE(f.engine.StartJob(std::move(job), kJobExport, f.frame.get(), WM_BUILD_PROGRESS));
    // Waits for the first position, so the cancel lands inside Run's loop.
    processUntil([&] { return running->started.load(); });
    running->Cancel();
    // Once the engine holds no job, the job's exit notification has been handled.
    processUntil([&] { return f.engine.Job() == nullptr; });
    EXPECT_TRUE(f.engine.IsIdle());
    ASSERT_EQ(f.reset.messages->boxes().size(), 1u);
    EXPECT_EQ(f.reset.messages->boxes()[0].stringId, 1431u);
}

TEST(BuildProgressCodes, CancelOnTheStatusBarReachesTheJob)
{
    apptest::FrameFixture f;
    // The frame is shown so the status bar's Cancel button is visible and can be clicked.
    f.frame->show();
    std::atomic<bool> sawCancel{false};
    auto job = std::make_unique<CountingJob>(&sawCancel);
    ASSERT_TRUE(f.engine.StartJob(std::move(job), kJobBuildingTables, f.frame.get(), WM_BUILD_PROGRESS));
    // While the job runs, the frame's state reports the engine as busy.
    EXPECT_FALSE(f.frame->CurrentState().engineIdle);
    CStatusBarEx& bar = *f.frame->StatusBarEx();
    // Waits until the display has a Cancel button and at least one block, so the click hits a
    // running display.
    processUntil([&] { return bar.CancelButton() != nullptr && bar.BlocksShown() > 0; });
    ASSERT_NE(bar.CancelButton(), nullptr);
    // The click must reach the job: Run only leaves its loop once IsCancelled is true, and then it
    // sets sawCancel.
    bar.CancelButton()->click();
    processUntil([&] { return f.engine.Job() == nullptr; });
    EXPECT_TRUE(f.engine.IsIdle());
    EXPECT_FALSE(bar.IsInProgress());
    EXPECT_TRUE(f.frame->CurrentState().engineIdle);
    // The job ended because of the Cancel, not on its own.
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(f.engine.JobState(), kJobIdle);
    // After the cancel the engine's job state is idle, and IsKnitNeeded still holds.
    EXPECT_TRUE(f.engine.IsKnitNeeded());
}
