#include "buildengine/SchemaCheckProcess.h"

#include "core/DebugLog.h"
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

extern char** environ;

namespace tarnwick {

namespace {

constexpr char kHelperName[] = "tarnwick-xmlcheck";
// Processor time: a fixed part for the schema's compile, and a part that
// grows with what is checked. Memory: a fixed part and some times the bytes.
constexpr std::uint64_t kBaseCpuSeconds = 30;
constexpr std::uint64_t kBytesPerCpuSecond = 4u * 1024 * 1024;
constexpr std::uint64_t kBaseMemory = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMemoryPerByte = 24;
constexpr int kPollMilliseconds = 50;

std::string MegaBytes(std::uint64_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

} // namespace

std::string SchemaCheckHelperPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (self.parent_path() / kHelperName).string();
}

SchemaCheckResult RunSchemaCheck(xmlcheck::Request request, const std::function<bool()>& cancelProbe)
{
    std::uint64_t checked = request.documentBytes.size();
    for (const xmlcheck::Candidate& candidate : request.candidates)
        for (const auto& [location, bytes] : candidate.resources)
            checked += bytes.size();
    request.cpuSeconds = kBaseCpuSeconds + checked / kBytesPerCpuSecond;
    request.memoryBytes = kBaseMemory + kMemoryPerByte * checked;

    SchemaCheckResult result;
    const std::string helper = SchemaCheckHelperPath();
    int sockets[2] = {-1, -1};
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        WriteDebugLog("The schema check helper " + helper + " cannot be started; the check runs in the program");
        result.verdict = xmlcheck::RunCheck(request);
        return result;
    }
    UniqueFd ours(sockets[0]);
    UniqueFd theirs(sockets[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The helper starts with default signal handling, whatever the program set.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXCPU);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string name = kHelperName;
    char* argv[] = {name.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    theirs.reset();
    if (spawned != 0) {
        WriteDebugLog("The schema check helper " + helper + " cannot be started; the check runs in the program");
        result.verdict = xmlcheck::RunCheck(request);
        return result;
    }
    ::fcntl(ours.get(), F_SETFL, ::fcntl(ours.get(), F_GETFL) | O_NONBLOCK);

    const std::uint64_t cpuBound = request.cpuSeconds;
    const std::uint64_t memoryBound = request.memoryBytes;
    const std::string out = xmlcheck::WriteRequest(request);
    request = {};
    std::size_t written = 0;
    std::string in;
    bool cancelled = false;
    bool ended = false; // the helper closed its end
    while (!ended) {
        if (cancelProbe && cancelProbe()) {
            cancelled = true;
            break;
        }
        pollfd fd{ours.get(), static_cast<short>(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&fd, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if ((fd.revents & POLLOUT) && written < out.size()) {
            const ssize_t n = ::send(ours.get(), out.data() + written, out.size() - written, MSG_NOSIGNAL);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                written = out.size(); // the helper is gone; its end tells why
        }
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::recv(ours.get(), buffer, sizeof buffer, 0);
            if (n > 0)
                in.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                ended = true;
        }
    }
    if (cancelled)
        ::kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cancelled) {
        result.kind = SchemaCheckResult::Kind::Cancelled;
        return result;
    }
    std::uint64_t size = 0;
    xmlcheck::Verdict verdict;
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exited && in.size() >= sizeof size) {
        std::memcpy(&size, in.data(), sizeof size);
        if (in.size() - sizeof size == size && xmlcheck::ReadVerdict(in.substr(sizeof size), verdict)) {
            result.verdict = std::move(verdict);
            return result;
        }
    }
    // Ended by its bounds (processor time; memory shows as an abort or a
    // failed allocation), or broken: the check takes more than it may.
    result.kind = SchemaCheckResult::Kind::TooCostly;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        result.why = "checking against it takes more than " + std::to_string(cpuBound) + " seconds of processor time";
    else
        result.why = "checking against it takes more than " + MegaBytes(memoryBound) + " of memory";
    WriteDebugLog("The schema check ended with status " + std::to_string(status) + " after " +
                  std::to_string(usage.ru_utime.tv_sec) + " s, peak " + MegaBytes(usage.ru_maxrss * 1024ull));
    return result;
}

} // namespace tarnwick
