#pragma once
// The files opened in one folder, counted through inotify: how far a load
// read before it stopped, whoever opened them.

#include <filesystem>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

// Counts the files opened in one folder (not below it) since it began.
class FolderOpenCount {
public:
    explicit FolderOpenCount(const std::filesystem::path& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) >= 0;
    }
    ~FolderOpenCount()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderOpenCount(const FolderOpenCount&) = delete;
    FolderOpenCount& operator=(const FolderOpenCount&) = delete;

    bool watching() const { return m_watching; }
    // The opens so far: the kernel queues an open's event before open() returns.
    int count()
    {
        alignas(inotify_event) char events[8192];
        for (ssize_t n; (n = ::read(m_fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0) // a file of the folder, not the folder itself
                    ++m_opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

private:
    int m_fd = -1;
    bool m_watching = false;
    int m_opens = 0;
};

} // namespace testsupport
