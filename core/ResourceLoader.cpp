#include "core/ResourceLoader.h"

#include "core/Url.h"

#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// A plain name against a local base, kept as a path: no URL escaping, so
// names holding '%', '#' or '?' stay the files they name. A relative name's
// ".." is taken against the base's folder by text, as libxml2 resolves a
// relative reference; an absolute path stays as written, as libxml2 takes
// it: its ".." the system resolves after any symbolic link before it.
std::string joinLocal(std::string_view base, std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    return std::filesystem::path(FolderForNames(base) + std::string(name)).lexically_normal().string();
}

} // namespace

bool IsRemoteLocation(std::string_view base)
{
    return StartsWithUrlPrefix(base, "http://") || StartsWithUrlPrefix(base, "https://");
}

bool ResolveResource(std::string_view base, std::string_view name, ResolvedResource& out, std::string& error)
{
    if (name.empty()) {
        error = "No file name was given.";
        return false;
    }
    if (!HasUrlScheme(name) && !IsRemoteLocation(base) && (base.empty() || !HasUrlScheme(base) ||
                                                        StartsWithUrlPrefix(base, "file:"))) {
        out.location = joinLocal(base, name);
        out.local = true;
        return true;
    }
    std::string combined;
    if (!CombineUrl(base, name, combined)) {
        error = "Cannot parse the address \"" + std::string(name) + "\".";
        return false;
    }
    const QUrl url(QString::fromStdString(combined), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty()) {
        error = "Cannot parse the address \"" + std::string(name) + "\".";
        return false;
    }
    if (scheme == QLatin1String("file")) {
        if (IsRemoteLocation(base)) {
            error = "A document read from the network cannot refer to the local file \"" + std::string(name) +
                    "\".";
            return false;
        }
        // libxml2 hands back the file: URLs it made of the documents' own
        // (see ReadXmlBytes): their escapes are decoded here. An absolute
        // file: URL names what libxml2's own reader opens: the file of its
        // path as written ("#", "?" and escapes included) where there is
        // one, else its decoded path; ".." left to the system.
        std::string path;
        if (const std::string written = FilePathAsWritten(name); !written.empty()) {
            struct stat st {};
            const bool there = written.find('\0') == std::string::npos && ::stat(written.c_str(), &st) == 0 &&
                               !S_ISDIR(st.st_mode);
            path = there ? written : PathFromFileUrl(name);
        }
        if (path.empty() || path.front() != '/')
            path = PathFromFileUrl(combined);
        if (path.empty()) {
            error = "Files on other hosts cannot be read: \"" + std::string(name) + "\".";
            return false;
        }
        out.location = std::move(path);
        out.local = true;
        // libxml2 keeps an absolute URL as written: each form of it is
        // another document to it.
        if (HasUrlScheme(name))
            out.spelling = std::string(name);
        return true;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        out.location = combined;
        out.local = false;
        return true;
    }
    error = "Only local files and http or https addresses can be read: \"" + std::string(name) + "\".";
    return false;
}

namespace {

bool readResource(const ResolvedResource& resource, std::string& bytes, std::string& error,
                  const FetchLimits& limits, FetchStop& stop)
{
    stop = FetchStop::None;
    if (!resource.local)
        return FetchUrl(resource.location, bytes, error, limits, nullptr, &stop);
    bool tooLarge = false;
    const bool ok = ReadLocalFile(resource.location, bytes, error, limits.maxBytes, &tooLarge);
    if (tooLarge)
        stop = FetchStop::SizeLimit;
    return ok;
}

// The key a location is kept under in a load: its spelling, as libxml2
// reads each spelling anew (a local file's spellings share its bytes).
std::string sessionKey(const ResolvedResource& resource)
{
    return resource.spelling.empty() ? resource.location : resource.spelling;
}

// Opens a local file for reading when it is a regular one, without waiting
// (a pipe is refused, never waited on): its descriptor and size, or -1 with
// why not.
int openRegularFile(const std::string& path, std::string& why, off_t& size)
{
    // A NUL (a decoded "%00") would end the path early for the system and
    // open another file than the one named.
    const int fd = path.find('\0') == std::string::npos
                       ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
                       : -1;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        why = "Cannot open file " + path + ".";
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "Cannot open file " + path + ": it is not a regular file.";
        return -1;
    }
    size = st.st_size;
    return fd;
}

} // namespace

bool CanReadLocalFile(const std::string& path)
{
    std::string why;
    off_t size = 0;
    const int fd = openRegularFile(path, why, size);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool ReadLocalFile(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes,
                   bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    off_t size = 0;
    const int fd = openRegularFile(path, error, size);
    if (fd < 0)
        return false;
    std::string data;
    if (size > 0 && static_cast<std::uint64_t>(size) <= maxBytes)
        data.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            error = "Cannot read file " + path + ".";
            return false;
        }
        if (n == 0)
            break;
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            if (tooLarge)
                *tooLarge = true;
            error = "The file " + path + " is larger than the limit of " + std::to_string(maxBytes) + " bytes.";
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    bytes.swap(data);
    return true;
}

bool ReadResource(const ResolvedResource& resource, std::string& bytes, std::string& error,
                  const FetchLimits& limits)
{
    FetchStop stop = FetchStop::None;
    return readResource(resource, bytes, error, limits, stop);
}

ResourceLoadSession::ResourceLoadSession(LoadBudget budget)
    : m_budget(budget), m_deadline(std::chrono::steady_clock::now() + budget.maxTime)
{
}

bool ResourceLoadSession::spend(const std::string& message, std::string& error)
{
    if (m_spentMessage.empty())
        m_spentMessage = message;
    error = m_spentMessage;
    return false;
}

std::string ResourceLoadSession::bytesMessage() const
{
    return "Loading would read more than " + std::to_string(m_budget.maxTotalBytes) + " bytes in all and was stopped.";
}

std::string ResourceLoadSession::documentsMessage() const
{
    return "Loading would read more than " + std::to_string(m_budget.maxDocuments) + " documents and was stopped.";
}

const std::string* ResourceLoadSession::Get(const ResolvedResource& resource, std::string& error)
{
    // The cache keeps the bytes while the session lives.
    return Share(resource, error).get();
}

SharedBytes ResourceLoadSession::Share(const ResolvedResource& resource, std::string& error)
{
    const auto timeMessage = [this] {
        return "Loading took longer than " + std::to_string((m_budget.maxTime.count() + 999) / 1000) +
               " seconds in all and was stopped.";
    };
    if (StopIfCancelled()) {
        error = m_spentMessage;
        return nullptr;
    }
    if (Spent()) {
        error = m_spentMessage;
        return nullptr;
    }
    if (std::chrono::steady_clock::now() >= m_deadline) {
        spend(timeMessage(), error);
        return nullptr;
    }
    const std::string key = sessionKey(resource);
    if (const auto it = m_cache.find(key); it != m_cache.end()) {
        if (!it->second.bytes)
            error = it->second.error;
        return it->second.bytes;
    }
    if (m_documents >= m_budget.maxDocuments) {
        spend(documentsMessage(), error);
        return nullptr;
    }
    // Another spelling of a local file read already (a ".." the system
    // resolved, a symbolic link) is that document: its bytes are shared, not
    // read or copied again, yet they count as a read's, since whoever takes
    // the document under this spelling (libxml2) parses it anew.
    struct stat st {};
    const bool known = resource.local && resource.location.find('\0') == std::string::npos &&
                       ::stat(resource.location.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (known) {
        if (const auto same = m_files.find({st.st_dev, st.st_ino}); same != m_files.end()) {
            SharedBytes bytes = m_cache.at(same->second).bytes;
            if (bytes->size() > m_budget.maxTotalBytes - std::min(m_bytes, m_budget.maxTotalBytes)) {
                spend(bytesMessage(), error);
                return nullptr;
            }
            ++m_documents;
            m_bytes += bytes->size();
            m_cache.emplace(key, Entry{bytes, {}});
            return bytes;
        }
    }
    ++m_documents;

    FetchLimits limits = m_budget.perDocument;
    limits.deadline = m_deadline;
    const std::uint64_t left = m_budget.maxTotalBytes - std::min(m_bytes, m_budget.maxTotalBytes);
    const bool boundByBudget = left < limits.maxBytes;
    if (boundByBudget)
        limits.maxBytes = static_cast<std::size_t>(left);

    std::string bytes;
    FetchStop stop = FetchStop::None;
    if (!readResource(resource, bytes, error, limits, stop)) {
        if (boundByBudget && stop == FetchStop::SizeLimit) {
            spend(bytesMessage(), error);
            return nullptr;
        }
        if (stop == FetchStop::Deadline || std::chrono::steady_clock::now() >= m_deadline) {
            spend(timeMessage(), error);
            return nullptr;
        }
        m_cache.emplace(key, Entry{nullptr, error});
        return nullptr;
    }
    m_bytes += bytes.size();
    SharedBytes shared = std::make_shared<const std::string>(std::move(bytes));
    if (known)
        m_files.emplace(std::make_pair(st.st_dev, st.st_ino), key);
    m_cache.emplace(key, Entry{shared, {}});
    return shared;
}

bool ResourceLoadSession::StopIfCancelled()
{
    if (!m_cancelled && !Spent() && m_cancelProbe && m_cancelProbe()) {
        m_cancelled = true;
        m_spentMessage = "Loading was cancelled.";
    }
    return m_cancelled;
}

SharedDocuments ResourceLoadSession::Documents() const
{
    SharedDocuments documents;
    for (const auto& [location, entry] : m_cache)
        if (entry.bytes)
            documents.emplace(location, entry.bytes);
    return documents;
}

bool ResourceLoadSession::Read(const ResolvedResource& resource, std::string& bytes, std::string& error)
{
    const std::string* held = Get(resource, error);
    if (held == nullptr)
        return false;
    bytes = *held;
    return true;
}

bool ResourceLoadSession::Load(std::string_view base, std::string_view name, ResolvedResource& where,
                               std::string& bytes, std::string& error)
{
    ResolvedResource resolved;
    if (!ResolveResource(base, name, resolved, error) || !Read(resolved, bytes, error))
        return false;
    where = std::move(resolved);
    return true;
}

} // namespace tarnwick
