/*
 * Carries SIGTERM, SIGINT and SIGHUP from their handler into the event loop through a process-wide
 * nonblocking socket pair. The handler writes the signal's number into one end, and a
 * QSocketNotifier on the other end calls readSignal on the GUI thread. readSignal drains the bytes
 * and runs the callback once, with the first number. Only the first object installs the handlers,
 * and its destructor restores the defaults before closing both ends.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends: [0] read by the event loop, [1] written by the handler.
// A handler can reach nothing but process-wide state.
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal)
{
    // write may set errno, and restoring it leaves the interrupted code's errno as it was.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0)
        return; // another object holds the signals
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    int first = 0;
    // The read end is nonblocking, so the loop ends once all queued numbers are drained; only the
    // first one is kept.
    while (::read(g_pipe[0], &number, 1) == 1)
        if (first == 0)
            first = number;
    if (first != 0 && m_onSignal) {
        // Once is enough: a second signal while the window closes changes nothing.
        auto onSignal = std::move(m_onSignal);
        // Assigning null makes the member surely empty, since a moved-from std::function has an
        // unspecified state.
        m_onSignal = nullptr;
        onSignal(first);
    }
}

} // namespace tarnwick
