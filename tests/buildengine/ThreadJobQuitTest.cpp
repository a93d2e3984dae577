// A quit request while the GUI thread waits for a job ends the wait without
// the job having finished, and the application still quits. Once the
// application quits, no event loop of the process runs again until the
// application's own loop has run: the test clears the request that way when it
// ends, so the suites after it in the same program wait as usual.

#include "buildengine/ThreadJob.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>

using namespace tarnwick;

namespace {

class SpinJob : public CThreadJob {
public:
    ~SpinJob() override { CancelAndJoin(); }
    int Run() override
    {
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
};

class ThreadJobQuit : public testing::Test {
protected:
    void TearDown() override
    {
        // The application's loop starts by dropping an earlier quit request and
        // drops the one that ends it as it returns.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

TEST_F(ThreadJobQuit, QuitDuringWaitEndsTheWaitAndStaysRequested)
{
    SpinJob job;
    ASSERT_TRUE(job.Start(nullptr, 0));
    // quit() only acts inside exec(); exit() is what it does there.
    QTimer::singleShot(20, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    EXPECT_FALSE(job.Wait());
    EXPECT_FALSE(job.IsDone());
    EXPECT_FALSE(job.Wait(1000)) << "the quit still stands for every later wait";
    job.Cancel();
}

// Runs after the test above in the same program: its quit request is gone, so
// a wait on the GUI thread runs its event loop until the job ends.
TEST_F(ThreadJobQuit, LaterWaitsRunAgain)
{
    SpinJob job;
    ASSERT_TRUE(job.Start(nullptr, 0));
    QTimer::singleShot(20, QCoreApplication::instance(), [&job] { job.Cancel(); });
    EXPECT_TRUE(job.Wait(10000));
    EXPECT_TRUE(job.IsDone());
}
