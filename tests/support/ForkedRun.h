#pragma once
// Runs a piece of a test in a child process of its own, so that a crash, an
// abort or a sanitizer's report there is told as that piece's failure
// instead of ending the whole test program. The child tells the parent what
// it found in lines; its standard error is kept for the report. Under
// LeakSanitizer the child's leaks are looked for before it ends, and a leak
// ends it as a failure too.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_FORKED_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TARNWICK_FORKED_LEAK_CHECK 1
#endif
#endif
#ifdef TARNWICK_FORKED_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// How the child ended, and what it said.
struct ForkedEnd {
    bool started = false; // false: no child could be made
    bool exited = false;  // it returned (else a signal ended it)
    int code = 0;         // its exit code, when it exited
    int signal = 0;       // the signal that ended it
    std::vector<std::string> lines;
    std::string errors; // its standard error, the first 64 KB

    bool Clean() const { return started && exited && code == 0; }

    // "exit 1" or "signal 6 (Aborted)", with the lines of its standard
    // error that name the fault (a sanitizer's report, glibc's abort).
    std::string Describe() const
    {
        if (!started)
            return "no child process could be made";
        std::string text = exited ? "exit " + std::to_string(code)
                                  : "signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
        std::size_t shown = 0;
        for (std::size_t at = 0; at < errors.size() && shown < 4;) {
            const std::size_t end = std::min(errors.find('\n', at), errors.size());
            const std::string line = errors.substr(at, end - at);
            if (line.find("ERROR:") != std::string::npos || line.find("SUMMARY:") != std::string::npos ||
                line.find("free():") != std::string::npos || line.find("runtime error") != std::string::npos ||
                line.find("terminate") != std::string::npos || line.find("Assertion") != std::string::npos ||
                line.find("double free") != std::string::npos || line.find("corrupted") != std::string::npos) {
                text += "\n    " + line;
                ++shown;
            }
            at = end + 1;
        }
        if (shown == 0 && !errors.empty())
            text += "\n    " + errors.substr(0, std::min(errors.find('\n'), std::size_t{400}));
        return text;
    }
};

// Runs work in a forked child. work is given a function that sends the
// parent one line (no line end in it); what it returns is the child's exit
// code. The parent reads the lines as they come, so the child may say many.
inline ForkedEnd RunForked(const std::function<int(const std::function<void(const std::string&)>&)>& work)
{
    ForkedEnd end;
    int channel[2];
    if (::pipe(channel) != 0)
        return end;
    std::FILE* errors = std::tmpfile();
    if (!errors) {
        ::close(channel[0]);
        ::close(channel[1]);
        return end;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::dup2(::fileno(errors), STDERR_FILENO);
        const auto say = [fd = channel[1]](const std::string& line) {
            const std::string text = line + "\n";
            for (std::size_t at = 0; at < text.size();) {
                const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    ::_exit(121);
                at += static_cast<std::size_t>(put);
            }
        };
        int code = work(say);
#ifdef TARNWICK_FORKED_LEAK_CHECK
        if (code == 0 && __lsan_do_recoverable_leak_check() != 0)
            code = 23;
#endif
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        std::fclose(errors);
        return end;
    }
    end.started = true;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            end.lines.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
        }
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::rewind(errors);
    end.errors.resize(64 * 1024);
    end.errors.resize(std::fread(end.errors.data(), 1, end.errors.size(), errors));
    std::fclose(errors);
    return end;
}

} // namespace testsupport
