#pragma once
// CThreadJob: work that runs on its own worker thread. The GUI thread starts
// it, may cancel it (a flag the work polls) and waits for it while its own
// event loop keeps running, so that the job's progress events are handled
// during the wait. The job reports to a notification object by posting
// CBuildProgressEvent events; the object must outlive the job. What those
// events run may even delete the job while a Wait on it is under way: that
// Wait then returns true without touching the job again.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;

namespace tarnwick {

class CThreadJob {
public:
    static constexpr unsigned kInfinite = 0xFFFFFFFF;

    CThreadJob() = default;
    // Cancels and joins a thread that still runs. Concrete jobs call
    // CancelAndJoin in their own destructors, before their members go.
    virtual ~CThreadJob();
    CThreadJob(const CThreadJob&) = delete;
    CThreadJob& operator=(const CThreadJob&) = delete;

    // The work, on the worker thread: 0 is success.
    virtual int Run() = 0;
    virtual void ThreadInit() {}
    virtual void ThreadExit() {}

    // Starts the worker and returns once it runs. message 0 or a null notify
    // object means nothing is posted; any other message must be a user event
    // type (QEvent::User to QEvent::MaxUser). False when a thread of this job
    // still runs or none can be made.
    virtual bool Start(QObject* notify, int message);
    // Sets the cancel flag; neither waits nor signals.
    virtual void Cancel();
    // True once the job has finished; false when the time limit passed or the
    // application was told to quit while waiting. Events keep being handled,
    // and Waits may nest; the thread is joined once, by whichever ends first.
    virtual bool Wait(unsigned milliseconds = kInfinite);
    // Sets the cancel flag and waits for the thread without handling events.
    void CancelAndJoin();

    bool IsCancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    bool IsDone() const;
    int Result() const { return m_result.load(); }

    // Posts the notify message with a code and an argument, or a text.
    void PostNotification(int code, long long argument) const;
    void PostNotificationText(int code, std::string text) const;

private:
    void ThreadProc();
    // Joins the thread unless it is this one or has been joined already.
    void Join();

    std::thread m_thread;
    QObject* m_notify = nullptr;
    int m_message = 0;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_done = false;
    std::vector<QEventLoop*> m_waiting; // loops of Wait calls to wake when done
    std::mutex m_joinLock;
    // Expires with the job: a Wait whose events deleted the job sees it.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace tarnwick
