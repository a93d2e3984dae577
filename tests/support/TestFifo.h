#pragma once
// A named pipe for tests that check that a reader refuses it instead of
// waiting for a writer. Should the reader under test block after all, the
// pipe's writing end is opened and closed once the time is up, so the reader
// sees the end and the test finishes (and fails) instead of hanging.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class TestFifo {
public:
    explicit TestFifo(std::filesystem::path path) : m_path(std::move(path)) { m_made = ::mkfifo(m_path.c_str(), 0600) == 0; }
    ~TestFifo() { ::unlink(m_path.c_str()); }
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    bool made() const { return m_made; }
    const std::filesystem::path& path() const { return m_path; }

    // Runs work on another thread; true when it ended within the time.
    template <class Work>
    bool endsWithin(std::chrono::milliseconds time, Work work) const
    {
        std::packaged_task<void()> task(std::move(work));
        std::future<void> done = task.get_future();
        std::thread runner(std::move(task));
        const bool inTime = done.wait_for(time) == std::future_status::ready;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // A reader blocked in open() is let go by a writer that opens and closes.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        runner.join();
        return inTime;
    }

private:
    std::filesystem::path m_path;
    bool m_made = false;
};

} // namespace testsupport
