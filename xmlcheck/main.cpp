// Compiles the XML schema sets the validator sends on its standard input and
// checks the file open on descriptor 3 against the first that libxml2 takes,
// reading it as a stream; writes the verdict on its standard output.
//
//   tarnwick-xmlcheck <program's pid> <processor seconds> <memory bytes>
//
// The bounds come from the command line and are set before anything is read:
// a check beyond them ends this process, not the program. The process ends
// with the program that started it, however that ends.

#include "xmlcheck/ChildProcess.h"
#include "xmlcheck/SchemaCheckRun.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using namespace tarnwick::xmlcheck;

namespace {

// Bounds when the command line names none (a helper run by hand).
constexpr std::uint64_t kDefaultCpuSeconds = 60;
constexpr std::uint64_t kDefaultMemoryBytes = 2ull * 1024 * 1024 * 1024;

bool ReadAll(int fd, char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A positive decimal number, or fallback.
std::uint64_t Argument(int argc, char** argv, int index, std::uint64_t fallback)
{
    if (index >= argc)
        return fallback;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[index], &end, 10);
    if (errno != 0 || end == argv[index] || *end != '\0' || value == 0)
        return fallback;
    return value;
}

void Bound(int resource, std::uint64_t value)
{
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(value);
    // Past the soft bound of processor time SIGXCPU ends the process; one
    // second later the hard bound kills it if that signal was caught.
    limit.rlim_max = resource == RLIMIT_CPU ? static_cast<rlim_t>(value + 1) : static_cast<rlim_t>(value);
    ::setrlimit(resource, &limit);
}

void ProcessorAlarm(std::uint64_t seconds)
{
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

// The first candidate compiled in a process of its own within its budget of
// processor time (libxml2's compile cannot be stopped otherwise): its
// verdict when it compiled or none compiled; else, with the refusal noted,
// the check goes on with the next candidate here.
Verdict RunWithBudget(const Request& request, DocumentStream& document, bool& written)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return RunCheck(request, request.compileOnly ? nullptr : &document);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return RunCheck(request, request.compileOnly ? nullptr : &document);
    }
    if (child == 0) {
        ::close(pipe[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(kExitOrphan);
        Request first;
        first.candidates.push_back(request.candidates.front());
        first.documentUrl = request.documentUrl;
        first.compileOnly = request.compileOnly;
        ProcessorAlarm(request.firstCompileSeconds); // SIGPROF ends this process
        const Verdict verdict =
            RunCheck(first, request.compileOnly ? nullptr : &document, 0, [] { ProcessorAlarm(0); });
        if (verdict.status == Status::NoMemory)
            ::_exit(kExitNoMemory);
        ::_exit(WriteAll(pipe[1], WriteVerdict(verdict)) ? 0 : kExitFailed);
    }
    ChildProcess compile(child);
    ::close(pipe[1]);
    // Read up to what a verdict can hold: more is no verdict.
    std::string answer;
    bool overlong = false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (answer.size() + static_cast<std::size_t>(n) > kMaxVerdictBytes) {
            overlong = true;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    if (overlong)
        compile.Kill();
    const int status = compile.Wait();
    Verdict verdict;
    std::uint64_t size = 0;
    if (!overlong && WIFEXITED(status) && WEXITSTATUS(status) == 0 && answer.size() >= sizeof size) {
        std::memcpy(&size, answer.data(), sizeof size);
        if (answer.size() - sizeof size == size && ReadVerdict(answer.substr(sizeof size), verdict) &&
            verdict.status != Status::NoSchema) {
            written = WriteAll(1, answer);
            return verdict;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitNoMemory) {
        verdict.status = Status::NoMemory;
        return verdict;
    }
    std::vector<Refusal> refused = std::move(verdict.refused);
    if (refused.empty()) {
        Refusal refusal;
        refusal.overBudget = WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF;
        refusal.readError = refusal.overBudget
                                ? "compiling its content models takes more than " +
                                      std::to_string(request.firstCompileSeconds) + " s of processor time"
                                : "compiling its content models failed";
        refused.push_back(std::move(refusal));
    }
    // The file was not read there: the child stopped before it (or is gone).
    ::lseek(kDocumentFd, 0, SEEK_SET);
    Verdict rest = RunCheck(request, request.compileOnly ? nullptr : &document, 1);
    refused.insert(refused.end(), rest.refused.begin(), rest.refused.end());
    rest.refused = std::move(refused);
    return rest;
}

int Run(int argc, char** argv)
{
    // Ends with the program: the signal comes when the thread that started
    // this process ends, and a program gone before this line is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc > 1 && static_cast<std::uint64_t>(::getppid()) != Argument(argc, argv, 1, 0))
        return kExitOrphan;
    Bound(RLIMIT_CPU, Argument(argc, argv, 2, kDefaultCpuSeconds));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers reserve address space far beyond any such bound.
    Bound(RLIMIT_AS, Argument(argc, argv, 3, kDefaultMemoryBytes));
#endif
    char length[sizeof(std::uint64_t)];
    std::uint64_t size = 0;
    if (!ReadAll(0, length, sizeof length))
        return kExitBadRequest;
    std::memcpy(&size, length, sizeof size);
    if (size > kMaxRequestBytes)
        return kExitBadRequest;
    std::string body(static_cast<std::size_t>(size), '\0');
    if (!ReadAll(0, body.data(), body.size()))
        return kExitBadRequest;
    Request request;
    if (!ReadRequest(body, request))
        return kExitBadRequest;
    body.clear();
    body.shrink_to_fit();
    xmlInitParser();
    DocumentStream document(kDocumentFd);
    bool written = false;
    const Verdict verdict = request.firstCompileSeconds > 0 && request.candidates.size() > 1
                                ? RunWithBudget(request, document, written)
                                : RunCheck(request, request.compileOnly ? nullptr : &document);
    if (verdict.status == Status::NoMemory)
        return kExitNoMemory;
    if (written)
        return 0;
    const std::string answer = WriteVerdict(verdict);
    if (answer.size() > kMaxVerdictBytes)
        return kExitFailed;
    return WriteAll(1, answer) ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    } catch (...) {
        return kExitFailed;
    }
}
