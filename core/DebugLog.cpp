#include "core/DebugLog.h"

#include "core/SettingsKeys.h"
#include "core/UniqueFd.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <mutex>

namespace tarnwick {

namespace {

// One lock keeps entries of two threads whole and the banner written once.
std::mutex g_logMutex;
bool g_bDebugLogBanner = true;

constexpr char kProductName[] = "Tarnwick";

} // namespace

std::string MakeBannerLine(std::string_view title)
{
    if (title.empty())
        return std::string(70, '=');
    const long length = static_cast<long>(title.size());
    std::string line;
    if (length <= 66) {
        const long left = (68 - length) / 2;
        line.append(static_cast<std::size_t>(left), '=');
        line.push_back(' ');
    }
    line.append(title);
    const long right = 68 - length - (length <= 66 ? (68 - length) / 2 : 0);
    if (68 - length > 0) {
        line.push_back(' ');
        line.append(static_cast<std::size_t>(right), '=');
    }
    return line;
}

void ResetDebugLogBanner()
{
    std::lock_guard lock(g_logMutex);
    g_bDebugLogBanner = true;
}

void WriteDebugLog(const char* text)
{
    if (text)
        WriteDebugLog(std::string_view(text));
}

void WriteDebugLog(std::string_view text)
{
    // Read anew on every call: a change of the setting applies to the next entry.
    const std::string path = settings::readPath(keys::kSettings, keys::kDebuggingLog);
    if (path.empty())
        return;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%02d at %02d:%02d:%02d]: ", local.tm_mon + 1,
                  local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);

    std::lock_guard lock(g_logMutex);
    // Non-blocking open: a log path naming a pipe or device must not stall
    // the program; only regular files are written.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::string buffer;
    if (g_bDebugLogBanner) {
        buffer = MakeBannerLine(kProductName);
        buffer += "\r\n";
    }
    buffer += stamp;
    for (char ch : text) {
        // The log is a text file: every line break in it is CR LF.
        if (ch == '\n')
            buffer += "\r\n";
        else
            buffer.push_back(ch);
    }
    buffer += "\r\n";
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::write(file.get(), buffer.data() + done, buffer.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(file.release()) == 0;
    if (done == buffer.size() && closed)
        g_bDebugLogBanner = false;
}

} // namespace tarnwick
