/*
 * Runs an XML schema check in a separate helper process, under processor-time and memory bounds
 * scaled from the schema and document sizes. It falls back to checking in this process when the
 * helper cannot be found, connected or started. RunSchemaCheck gives the helper a socket on
 * descriptors 0 and 1 and the document at xmlcheck::kDocumentFd. One poll loop then writes the
 * serialized request, reads the reply, samples peak memory and checks for cancellation. After the
 * helper is reaped, its exit status, processor time and reply decide the result kind.
 */
#include "buildengine/SchemaCheckProcess.h"

#include "core/DebugLog.h"
#include "core/UniqueFd.h"
#include "xmlcheck/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace tarnwick {

namespace {

constexpr char kHelperName[] = "tarnwick-xmlcheck";
// Processor time: a fixed part for the schema's compile, and a part that
// grows with what is checked. Memory: a fixed part and some times the bytes
// of the schemas (the file is read as a stream and costs none).
constexpr std::uint64_t kBaseCpuSeconds = 30;
// For example, schemas and a document of 40 MB together give 30 + 40 / 4 = 40 seconds; integer
// division drops any remainder below 4 MB.
constexpr std::uint64_t kBytesPerCpuSecond = 4u * 1024 * 1024;
constexpr std::uint64_t kBaseMemory = 1024ull * 1024 * 1024;
// For example, 10 MB of schemas allow 1024 MB + 240 MB of memory.
constexpr std::uint64_t kMemoryPerByte = 24;
// Sets how long the loop waits before it checks for cancellation and samples memory again.
constexpr int kPollMilliseconds = 50;

std::string MegaBytes(std::uint64_t bytes)
{
    // Integer division, so 1.5 MB reads as 1 MB.
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// The peak memory of a running process (its own, since its start).
std::uint64_t PeakOf(pid_t pid)
{
    // Reads the status file key by key and skips the rest of each line that is not VmHWM. VmHWM is
    // given in kB, hence the factor 1024. Returns 0 when the file or the line cannot be read; the
    // caller keeps a maximum, so a 0 never lowers it.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

SchemaCheckResult InProgram(const xmlcheck::Request& request, int documentFd,
                            const std::function<bool()>& cancelProbe, const std::string& helper)
{
    WriteDebugLog("The schema check helper " + helper + " cannot be started; the check runs in the program");
    SchemaCheckResult result;
    xmlcheck::DocumentStream document(documentFd, cancelProbe);
    // A compile-only request gets no document stream. Every fallback call comes after
    // RunSchemaCheck rewinds the descriptor, so this run reads the document from its start.
    result.verdict = xmlcheck::RunCheck(request, request.compileOnly ? nullptr : &document);
    if (result.verdict.status == xmlcheck::Status::Cancelled)
        result.kind = SchemaCheckResult::Kind::Cancelled;
    return result;
}

std::string HowItEnded(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        // The signal's name is appended only when strsignal gives one.
        return "signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(", ") + name : std::string());
    }
    return "status " + std::to_string(status);
}

} // namespace

std::string SchemaCheckHelperPath()
{
    std::error_code error;
    // Looks for the helper beside the running executable. When the link cannot be read, the empty
    // path sends RunSchemaCheck to the in-program check.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (self.parent_path() / kHelperName).string();
}

SchemaCheckResult RunSchemaCheck(const xmlcheck::Request& request, int documentFd,
                                 const std::function<bool()>& cancelProbe, const SchemaCheckSetup& setup)
{
    std::uint64_t schemaBytes = 0;
    // Adds up the bytes of every resource of every candidate; a null resource counts as zero.
    for (const xmlcheck::Candidate& candidate : request.candidates)
        for (const auto& [location, bytes] : candidate.resources)
            schemaBytes += bytes ? bytes->size() : 0; // each location is parsed on its own
    const std::uint64_t cpuBound = kBaseCpuSeconds + (schemaBytes + setup.documentBytes) / kBytesPerCpuSecond;
    const std::uint64_t memoryBound = kBaseMemory + kMemoryPerByte * schemaBytes;

    // Rewinds the document so that the helper, or the fallback, reads it from the start.
    if (documentFd >= 0)
        ::lseek(documentFd, 0, SEEK_SET);
    SchemaCheckResult result;
    const std::string helper = setup.helper.empty() ? SchemaCheckHelperPath() : setup.helper;
    int sockets[2] = {-1, -1};
    // A missing helper path, a helper that cannot be executed, or a failed socketpair each make
    // the check run here instead.
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return InProgram(request, documentFd, cancelProbe, helper);
    UniqueFd ours(sockets[0]);
    UniqueFd theirs(sockets[1]);
    // The helper gets its socket at 0 and 1 and the file at 3. A descriptor
    // handed on from one of the numbers 0 to 3 (a program started with its
    // standard descriptors closed has its socket or file there) would be
    // overwritten by an earlier dup before it is handed on, or keep its
    // close-on-exec flag through a dup onto itself: each is moved above them.
    UniqueFd movedDocument;
    // F_DUPFD_CLOEXEC returns the lowest free descriptor at or above kDocumentFd + 1. A failed dup
    // leaves -1, and the check below catches it.
    if (theirs.get() <= xmlcheck::kDocumentFd)
        theirs.reset(::fcntl(theirs.get(), F_DUPFD_CLOEXEC, xmlcheck::kDocumentFd + 1));
    if (documentFd >= 0 && documentFd <= xmlcheck::kDocumentFd) {
        movedDocument.reset(::fcntl(documentFd, F_DUPFD_CLOEXEC, xmlcheck::kDocumentFd + 1));
        if (!movedDocument)
            return InProgram(request, documentFd, cancelProbe, helper);
        documentFd = movedDocument.get();
    }
    if (!theirs)
        return InProgram(request, documentFd, cancelProbe, helper);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both standard descriptors share the one socket, so the helper reads the request and writes
    // its verdict on the same connection.
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 1);
    if (documentFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, documentFd, xmlcheck::kDocumentFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The helper starts with default signal handling, whatever the program set.
    sigset_t defaults;
    sigemptyset(&defaults);
    // With SIGXCPU at its default action, the helper is ended by that signal, and the outOfTime
    // test below reads the signal back.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXCPU);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask leaves no signal blocked in the helper, whatever this thread had blocked.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string name = kHelperName;
    std::string parent = std::to_string(::getpid());
    std::string cpu = std::to_string(cpuBound);
    std::string memory = std::to_string(memoryBound);
    // The helper receives this process's id and the two bounds as decimal text: the processor
    // bound in seconds and the memory bound in bytes.
    char* argv[] = {name.data(), parent.data(), cpu.data(), memory.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copy of the helper's end must be closed here; otherwise recv would never return 0 when
    // the helper closes its end, because this process would still hold that end open.
    theirs.reset();
    if (spawned != 0)
        return InProgram(request, documentFd, cancelProbe, helper);
    // From here on, however this is left, the helper is ended and reaped.
    xmlcheck::ChildProcess child(pid);
    ::fcntl(ours.get(), F_SETFL, ::fcntl(ours.get(), F_GETFL) | O_NONBLOCK);

    // The whole request is serialized up front. The loop sends it in pieces as the non-blocking
    // socket accepts them.
    const std::string out = xmlcheck::WriteRequest(request);
    std::size_t written = 0;
    // What the helper writes is read up to what a verdict can hold; a helper
    // that writes more has failed, and is ended.
    std::string in;
    in.reserve(64 * 1024);
    bool cancelled = false;
    bool overlong = false;
    bool ended = false; // the helper closed its end
    std::uint64_t peak = 0;
    while (!ended) {
        if (cancelProbe && cancelProbe()) {
            cancelled = true;
            break;
        }
        // POLLOUT is requested only while request bytes remain, so a fully sent request does not
        // wake poll on every pass.
        pollfd fd{ours.get(), static_cast<short>(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&fd, 1, kPollMilliseconds);
        // Sampled on every pass, timeouts included, so the logged peak follows the whole run.
        peak = std::max(peak, PeakOf(child.Pid()));
        // A poll error other than EINTR ends the loop and goes on to reap the helper. EINTR and
        // timeouts go round again.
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
        // POLLHUP and POLLERR also lead to a recv, and a 0 or error result from it marks the
        // helper's end.
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::recv(ours.get(), buffer, sizeof buffer, 0);
            // The check comes before the append, so the reply never grows past kMaxVerdictBytes.
            if (n > 0 && in.size() + static_cast<std::size_t>(n) > xmlcheck::kMaxVerdictBytes) {
                overlong = true;
                break;
            }
            if (n > 0)
                in.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                ended = true;
        }
    }
    // The helper is killed only when this side stopped reading early; otherwise Wait waits for the
    // helper to exit on its own.
    if (cancelled || overlong)
        child.Kill();
    rusage usage{};
    const int status = child.Wait(&usage);
    if (cancelled) {
        result.kind = SchemaCheckResult::Kind::Cancelled;
        return result;
    }
    // Only whole seconds of user plus system time count, so fractions are dropped.
    const std::uint64_t cpuUsed = static_cast<std::uint64_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    auto log = [&] {
        WriteDebugLog("The schema check helper ended with " + HowItEnded(status) + " after " +
                      std::to_string(cpuUsed) + " s of processor time, its peak memory " + MegaBytes(peak));
    };
    if (overlong) {
        WriteDebugLog("The schema check helper wrote more than the " + std::to_string(xmlcheck::kMaxVerdictBytes) +
                      " bytes a verdict can hold; it was ended");
        log();
        result.kind = SchemaCheckResult::Kind::HelperFailed;
        result.why = "The check's helper program " + helper + " failed (it wrote more than the " +
                     std::to_string(xmlcheck::kMaxVerdictBytes) + " bytes a verdict can hold).";
        return result;
    }
    std::uint64_t size = 0;
    xmlcheck::Verdict verdict;
    // A good reply comes from a helper that exited with 0. It is an 8-byte length in host byte
    // order followed by exactly that many verdict bytes, so a 100-byte verdict arrives as 108
    // bytes.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && in.size() >= sizeof size) {
        std::memcpy(&size, in.data(), sizeof size);
        if (in.size() - sizeof size == size && xmlcheck::ReadVerdict(in.substr(sizeof size), verdict)) {
            result.verdict = std::move(verdict);
            return result;
        }
    }
    log();
    // A SIGKILL counts as running out of time only when the processor time already reached the
    // bound; this tells it apart from a kill for any other reason.
    const bool outOfTime = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU ||
                                                   (WTERMSIG(status) == SIGKILL && cpuUsed >= cpuBound));
    const bool outOfMemory = WIFEXITED(status) && WEXITSTATUS(status) == xmlcheck::kExitNoMemory;
    if (outOfTime) {
        result.kind = SchemaCheckResult::Kind::TooCostly;
        result.why = "checking against it takes more than " + std::to_string(cpuBound) + " seconds of processor time";
    } else if (outOfMemory) {
        result.kind = SchemaCheckResult::Kind::TooCostly;
        result.why = "checking against it takes more than " + MegaBytes(memoryBound) + " of memory";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.kind = SchemaCheckResult::Kind::HelperFailed;
        result.why = "The check's helper program " + helper + " failed (it wrote no verdict that can be read).";
    } else {
        result.kind = SchemaCheckResult::Kind::HelperFailed;
        result.why = "The check's helper program " + helper + " failed (" + HowItEnded(status) + ").";
    }
    return result;
}

} // namespace tarnwick
