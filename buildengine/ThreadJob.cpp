/*
 * Start resets the job's state, spawns ThreadProc and blocks until the worker has signalled
 * m_changed. ThreadProc runs ThreadInit, Run and ThreadExit, stores the result, then marks the job
 * done under m_mutex, queues a quit to every registered waiting loop and wakes condition waiters.
 * Wait blocks on m_changed when no application object exists; otherwise it spins a nested
 * QEventLoop registered in m_waiting, optionally bounded by a single-shot timer. Join is
 * serialised by m_joinLock, so the destructor, CancelAndJoin and concurrent Waits join the thread
 * only once.
 */
#include "buildengine/ThreadJob.h"

#include "buildengine/BuildProgress.h"
#include "core/DebugLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <system_error>

namespace tarnwick {

CThreadJob::~CThreadJob()
{
    CancelAndJoin();
}

void CThreadJob::CancelAndJoin()
{
    Cancel();
    Join();
}

void CThreadJob::Join()
{
    std::lock_guard lock(m_joinLock);
    // The id check stops a join from the worker itself, which std::thread would refuse with a
    // deadlock error.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CThreadJob::IsDone() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

bool CThreadJob::Start(QObject* notify, int message)
{
    if (message != 0 && (message < QEvent::User || message > QEvent::MaxUser))
        return false;
    {
        std::lock_guard lock(m_mutex);
        // A joinable thread without m_done is still running, so it is refused. A finished but
        // unjoined one is joined next, because assigning over a joinable std::thread terminates
        // the program.
        if (m_thread.joinable() && !m_done)
            return false;
    }
    Join();

    m_notify = notify;
    m_message = message;
    // These are set before the thread exists, so the worker reads them without locking.
    m_cancel = false;
    m_result = 0;
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        m_done = false;
    }
    try {
        // std::thread throws system_error when no thread can be created; m_thread then stays
        // empty.
        m_thread = std::thread(&CThreadJob::ThreadProc, this);
    } catch (const std::system_error& error) {
        WriteDebugLog(std::string("*** Cannot start the job's thread: ") + error.what());
        return false;
    }
    std::unique_lock lock(m_mutex);
    // A true return therefore means ThreadProc has started.
    m_changed.wait(lock, [this] { return m_started; });
    return true;
}

void CThreadJob::Cancel()
{
    m_cancel = true;
}

void CThreadJob::ThreadProc()
{
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
    }
    m_changed.notify_all();

    ThreadInit();
    // 1 remains the result only when Run throws; otherwise Run's value replaces it.
    int result = 1;
    try {
        result = Run();
    } catch (const std::exception& error) {
        // Nothing in a job should throw; if something does, the job failed.
        WriteDebugLog(std::string("*** The job ended with an exception: ") + error.what());
    } catch (...) {
        WriteDebugLog("*** The job ended with an exception");
    }
    // Stored before m_done is set, so a Wait that returns true always sees the final result.
    m_result = result;
    ThreadExit();

    std::lock_guard lock(m_mutex);
    m_done = true;
    // The quit calls are queued because each loop runs on its waiting thread. Posting them under
    // m_mutex, which Wait also takes to unregister its loop, means no loop pointer is used after
    // its Wait has left.
    for (QEventLoop* loop : m_waiting)
        QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    m_changed.notify_all();
}

bool CThreadJob::Wait(unsigned milliseconds)
{
    {
        std::unique_lock lock(m_mutex);
        // A job that was never started or has already finished counts as done at once; Join is a
        // no-op if the thread was already joined.
        if (!m_thread.joinable() || m_done) {
            lock.unlock();
            Join();
            return true;
        }
    }

    // Without an application there is no event loop to keep alive.
    if (!QCoreApplication::instance()) {
        std::unique_lock lock(m_mutex);
        if (milliseconds == kInfinite)
            m_changed.wait(lock, [this] { return m_done; });
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; });
        if (!m_done)
            return false;
    } else {
        QEventLoop loop;
        QTimer limit;
        if (milliseconds != kInfinite) {
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            // QTimer takes an int, so the limit is clamped; for example, 0xFFFFFFFE ms becomes
            // 2147483647 ms.
            limit.start(static_cast<int>(std::min<unsigned>(milliseconds, 0x7FFFFFFF)));
        }
        {
            std::lock_guard lock(m_mutex);
            // The loop is registered only while the job runs. If the job finishes after this
            // point, either IsDone below skips exec, or the queued quit ends exec as soon as it
            // starts.
            if (!m_done)
                m_waiting.push_back(&loop);
        }
        // This copy is taken before exec, so expiry can be checked later without touching members
        // of a job that may have been deleted.
        const std::weak_ptr<char> alive = m_alive;
        if (!IsDone())
            loop.exec(); // returns at once when the application is quitting
        // The events handled meanwhile may have ended the job and deleted it:
        // its destructor joined the thread, so the job has finished.
        if (alive.expired())
            return true;
        std::lock_guard lock(m_mutex);
        // Unregistering before the loop goes out of scope keeps a later ThreadProc, after a
        // timeout, from posting to a destroyed loop.
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), &loop), m_waiting.end());
        if (!m_done)
            return false;
    }
    Join();
    return true;
}

void CThreadJob::PostNotification(int code, long long argument) const
{
    // postEvent takes ownership of the event.
    if (m_notify && m_message != 0)
        QCoreApplication::postEvent(m_notify, new CBuildProgressEvent(m_message, code, argument));
}

void CThreadJob::PostNotificationText(int code, std::string text) const
{
    if (m_notify && m_message != 0)
        QCoreApplication::postEvent(m_notify, new CBuildProgressEvent(m_message, code, 0, std::move(text)));
}

} // namespace tarnwick
