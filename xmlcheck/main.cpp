// Compiles the XML schema sets the validator sends on its standard input and
// checks the file it sends against the first that libxml2 takes; writes the
// verdict on its standard output. Bounded in processor time and memory as the
// request says: a check beyond them ends this process, not the program.

#include "xmlcheck/SchemaCheckRun.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace tarnwick::xmlcheck;

namespace {

bool ReadAll(int fd, std::string& out, std::size_t size)
{
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out.data() + done, size - done);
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

void Bound(int resource, std::uint64_t value)
{
    if (value == 0)
        return;
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(value);
    limit.rlim_max = resource == RLIMIT_CPU ? static_cast<rlim_t>(value + 1) : static_cast<rlim_t>(value);
    ::setrlimit(resource, &limit);
}

} // namespace

int main()
{
    std::string length, body;
    std::uint64_t size = 0;
    if (!ReadAll(0, length, sizeof size))
        return 2;
    std::memcpy(&size, length.data(), sizeof size);
    if (!ReadAll(0, body, static_cast<std::size_t>(size)))
        return 2;
    Request request;
    if (!ReadRequest(body, request))
        return 2;
    body.clear();
    body.shrink_to_fit();
    Bound(RLIMIT_CPU, request.cpuSeconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers reserve address space far beyond any such bound.
    Bound(RLIMIT_AS, request.memoryBytes);
#endif
    xmlInitParser();
    const Verdict verdict = RunCheck(request);
    return WriteAll(1, WriteVerdict(verdict)) ? 0 : 2;
}
