// Worker-thread jobs: start, progress events, cancel and wait.

#include "ProgressRecorder.h"

#include "buildengine/ThreadJob.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace tarnwick;

using namespace std::chrono_literals;

namespace {

// A job whose work is a function; it joins its thread before its members go.
class FunctionJob : public CThreadJob {
public:
    // Run hands the job itself to the work, so the work can post events and poll IsCancelled.
    explicit FunctionJob(std::function<int(FunctionJob&)> work) : m_work(std::move(work)) {}
    // Cancelling and joining here, in the derived destructor, matters: by the time a base
    // destructor ran, m_work and the flags that Run touches would already be destroyed.
    ~FunctionJob() override { CancelAndJoin(); }
    int Run() override
    {
        runThread = std::this_thread::get_id();
        return m_work(*this);
    }
    void ThreadInit() override { initialised = true; }
    // ThreadExit posts the last event: code 1 with value 0 when Result is 0, otherwise code 2 with
    // the result as its value.
    void ThreadExit() override
    {
        exited = true;
        PostNotification(Result() == 0 ? 1 : 2, Result());
    }

    // Atomic because the worker sets them while the test thread reads them.
    std::atomic<bool> initialised{false};
    std::atomic<bool> exited{false};
    // Compared with the test thread's id, which shows that Run did not run on the caller's thread.
    std::thread::id runThread;

private:
    std::function<int(FunctionJob&)> m_work;
};

} // namespace

TEST(ThreadJob, RunsOnAWorkerAndPostsItsEventsInOrder)
{
    ProgressRecorder recorder;
    FunctionJob job([](FunctionJob& self) {
        self.PostNotificationText(0, "Building \x93tables\x94");
        self.PostNotification(3, 4);
        for (int i = 1; i <= 4; ++i)
            self.PostNotification(4, i);
        self.PostNotificationText(5, "step");
        return 0;
    });
    ASSERT_TRUE(job.Start(&recorder, WM_BUILD_PROGRESS));
    ASSERT_TRUE(job.Wait());
    EXPECT_TRUE(job.IsDone());
    EXPECT_TRUE(job.initialised);
    EXPECT_TRUE(job.exited);
    EXPECT_NE(job.runThread, std::this_thread::get_id());
    EXPECT_EQ(job.Result(), 0);

    // Any events still queued are delivered here before the list is compared.
    QCoreApplication::processEvents();
    // Text events carry value 0 and numeric events carry empty text; the trailing {1, 0} is
    // ThreadExit's event for Result 0.
    const std::vector<ProgressRecord> expected = {
        {0, 0, "Building \x93tables\x94"}, {3, 4, ""}, {4, 1, ""}, {4, 2, ""}, {4, 3, ""}, {4, 4, ""},
        {5, 0, "step"}, {1, 0, ""},
    };
    EXPECT_EQ(recorder.records, expected);
    EXPECT_EQ(recorder.handledOnThread, std::this_thread::get_id()) << "events are handled on the GUI thread";
}

TEST(ThreadJob, WaitKeepsTheEventLoopRunning)
{
    ProgressRecorder recorder;
    // The job finishes only after the GUI thread has handled its first event,
    // which can only happen while Wait runs the event loop.
    FunctionJob job([&recorder](FunctionJob& self) {
        // Returns 7 if ten seconds pass with nothing handled, so a Result of 0 proves that an
        // event was handled while Wait ran.
        self.PostNotification(4, 1);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (recorder.handled.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return recorder.handled.load() > 0 ? 0 : 7;
    });
    ASSERT_TRUE(job.Start(&recorder, WM_BUILD_PROGRESS));
    ASSERT_TRUE(job.Wait());
    EXPECT_EQ(job.Result(), 0);
}

TEST(ThreadJob, CancelIsPolledByTheWork)
{
    ProgressRecorder recorder;
    FunctionJob job([](FunctionJob& self) {
        while (!self.IsCancelled())
            std::this_thread::sleep_for(1ms);
        return 1;
    });
    ASSERT_TRUE(job.Start(&recorder, WM_BUILD_PROGRESS));
    EXPECT_FALSE(job.IsCancelled());
    // The work spins until it is cancelled, so a 50 ms wait must time out and return false.
    EXPECT_FALSE(job.Wait(50)) << "the job runs until cancelled";
    EXPECT_FALSE(job.IsDone());
    job.Cancel();
    ASSERT_TRUE(job.Wait());
    EXPECT_EQ(job.Result(), 1);
    QCoreApplication::processEvents();
    // Result 1 is nonzero, so ThreadExit's last event has code 2.
    EXPECT_EQ(recorder.Codes().back(), 2);
}

TEST(ThreadJob, WaitWithALimitReturnsFalseAfterTheLimitEvenWithoutEvents)
{
    FunctionJob job([](FunctionJob& self) {
        while (!self.IsCancelled())
            std::this_thread::sleep_for(1ms);
        return 0;
    });
    ASSERT_TRUE(job.Start(nullptr, 0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(job.Wait(100));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The 90 ms floor allows for clock granularity under the 100 ms limit; the 5 s ceiling catches
    // a wait that ignores its limit.
    EXPECT_GE(waited, 90ms);
    EXPECT_LT(waited, 5s);
    job.Cancel();
    // A bounded wait, so a job that never ends fails the test instead of hanging it.
    EXPECT_TRUE(job.Wait(10000));
}

TEST(ThreadJob, NullObjectOrZeroMessagePostsNothing)
{
    ProgressRecorder recorder;
    FunctionJob job([](FunctionJob& self) {
        self.PostNotification(4, 1);
        return 0;
    });
    // A receiver with message 0 here and a null receiver with a valid message below; neither run
    // may post anything, so the recorder stays empty.
    ASSERT_TRUE(job.Start(&recorder, 0));
    ASSERT_TRUE(job.Wait());
    ASSERT_TRUE(job.Start(nullptr, WM_BUILD_PROGRESS)) << "a finished job can be started again";
    ASSERT_TRUE(job.Wait());
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.records.empty());
}

TEST(ThreadJob, StartRefusesWhileRunningAndOutsideTheUserEventRange)
{
    FunctionJob job([](FunctionJob& self) {
        while (!self.IsCancelled())
            std::this_thread::sleep_for(1ms);
        return 0;
    });
    ProgressRecorder recorder;
    // 12 lies below QEvent::User, so it is no user event type and Start refuses it.
    EXPECT_FALSE(job.Start(&recorder, 12)) << "not a user event type";
    ASSERT_TRUE(job.Start(&recorder, WM_BUILD_PROGRESS));
    // A second Start while the first run is still going is refused.
    EXPECT_FALSE(job.Start(&recorder, WM_BUILD_PROGRESS));
    job.Cancel();
    EXPECT_TRUE(job.Wait());
}

TEST(ThreadJob, WaitOnAJobNeverStartedOrAlreadyDoneReturnsAtOnce)
{
    FunctionJob job([](FunctionJob&) { return 0; });
    // Wait(0) on a job never started returns true at once.
    EXPECT_TRUE(job.Wait(0));
    ASSERT_TRUE(job.Start(nullptr, 0));
    EXPECT_TRUE(job.Wait());
    EXPECT_TRUE(job.Wait(0));
}

TEST(ThreadJob, DestroyingARunningJobCancelsAndJoinsIt)
{
    std::atomic<bool> finished{false};
    {
        FunctionJob job([&finished](FunctionJob& self) {
            while (!self.IsCancelled())
                std::this_thread::sleep_for(1ms);
            finished = true;
            return 1;
        });
        ASSERT_TRUE(job.Start(nullptr, 0));
    }
    // Leaving the scope ran the destructor's cancel-and-join, so the loop saw the cancel and set
    // finished before the join returned.
    EXPECT_TRUE(finished);
}

TEST(ThreadJob, AThrowingJobFails)
{
    ProgressRecorder recorder;
    FunctionJob job([](FunctionJob&) -> int { throw std::runtime_error("boom"); });
    ASSERT_TRUE(job.Start(&recorder, WM_BUILD_PROGRESS));
    ASSERT_TRUE(job.Wait());
    EXPECT_NE(job.Result(), 0);
    QCoreApplication::processEvents();
    // A throwing Run ends with a nonzero result and exactly one event, code 2, with no code 1
    // before it.
    EXPECT_EQ(recorder.Codes(), std::vector<int>{2});
}

// The handler of a job's last event may wait for the job and delete it while
// another Wait on it still runs further up the stack (the window ends its job
// so). Both Waits return true, and the outer one touches the job no more.
TEST(ThreadJob, AWaitWhoseEventsDeleteTheJobReturnsTrue)
{
    // Only the job's code-1 event does anything: it waits for the job and then deletes it, while
    // every other progress event is just accepted.
    struct Owner : QObject {
        std::unique_ptr<FunctionJob> job;
        std::optional<bool> innerWait;
        bool event(QEvent* e) override
        {
            if (e->type() != static_cast<QEvent::Type>(WM_BUILD_PROGRESS))
                return QObject::event(e);
            if (static_cast<CBuildProgressEvent*>(e)->Code() == 1) {
                innerWait = job->Wait();
                job.reset();
            }
            return true;
        }
    } owner;
    std::atomic<bool> go{false};
    owner.job = std::make_unique<FunctionJob>([&go](FunctionJob&) {
        while (!go.load())
            std::this_thread::sleep_for(1ms);
        return 0;
    });
    ASSERT_TRUE(owner.job->Start(&owner, WM_BUILD_PROGRESS));
    // The job ends only once the Wait below handles events.
    QTimer::singleShot(0, [&go] { go = true; });
    // A raw pointer is taken because owner.job is reset during the Wait below, and only the raw
    // pointer is left for making the call.
    CThreadJob* job = owner.job.get();
    EXPECT_TRUE(job->Wait());
    EXPECT_EQ(owner.innerWait, std::optional<bool>(true));
    EXPECT_EQ(owner.job, nullptr);
}
