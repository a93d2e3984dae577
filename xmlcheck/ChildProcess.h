#pragma once
// Owns a started child process until it is reaped: whatever way the owner's
// scope is left (an exception included), the child is killed and waited for,
// so that no check leaves a process running or a zombie behind.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace tarnwick::xmlcheck {

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept
    {
        if (this != &other) {
            End();
            m_pid = std::exchange(other.m_pid, -1);
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { End(); }

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }
    void Kill() const
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    // Waits for the child's end: its status (as waitpid gives it) and, when
    // asked, what it used. The child is then no longer owned.
    int Wait(rusage* usage = nullptr)
    {
        int status = 0;
        if (m_pid <= 0)
            return status;
        rusage ignored{};
        while (::wait4(m_pid, &status, 0, usage ? usage : &ignored) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

private:
    void End()
    {
        Kill();
        Wait();
    }
    pid_t m_pid = -1;
};

} // namespace tarnwick::xmlcheck
