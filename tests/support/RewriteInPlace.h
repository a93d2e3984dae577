#pragma once
// A file rewritten in place as another program may do it: the same file
// (inode), the same size, its times put back as they were, so that only its
// change time tells. The rewrite waits until the file system's clock has
// passed the file's change time, so that the change time moves also where
// that clock steps coarsely.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace testsupport {

// False when the file cannot be rewritten, or bytes is not as long as it is.
inline bool RewriteInPlace(const std::string& path, std::string_view bytes)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || static_cast<std::size_t>(before.st_size) != bytes.size())
        return false;
    const auto later = [](const timespec& a, const timespec& b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    // A file beside it, written until its change time is later than the file's.
    const std::string probe = path + ".clock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (bool passed = false; !passed;) {
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        struct stat now {};
        const bool ok = fd >= 0 && ::write(fd, "t", 1) == 1 && ::fstat(fd, &now) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok || std::chrono::steady_clock::now() > deadline)
            return false;
        passed = later(now.st_ctim, before.st_ctim);
    }
    ::unlink(probe.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return done == bytes.size() && closed && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace testsupport
