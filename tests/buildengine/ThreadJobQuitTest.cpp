// A quit request while the GUI thread waits for a job ends the wait without
// the job having finished, and the application still quits. In its own
// program: once the application quits, no event loop of the process runs again.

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

} // namespace

TEST(ThreadJobQuit, QuitDuringWaitEndsTheWaitAndStaysRequested)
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
