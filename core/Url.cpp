#include "core/Url.h"

#include "core/Messages.h"
#include "resources/StringIds.h"

#include <QDir>
#include <QUrl>

// Types and constants only: the functions are looked up when first needed.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace tarnwick {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString toQ(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}


std::string utf8Of(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// A relative path as a relative URI reference, every character that is no
// plain character of a URI path escaped. A colon in the first segment would
// read as the end of a scheme, so such a path starts with "./".
QUrl escapedRelativeReference(std::string_view path)
{
    std::string text(path);
    const auto colon = text.find(':');
    if (colon != std::string::npos && colon < text.find('/'))
        text.insert(0, "./");
    QUrl reference;
    reference.setPath(toQ(text), QUrl::DecodedMode);
    return reference;
}

// True when the relative path, taken as a URI reference, names the same file:
// it holds only characters a URI path holds as they are.
bool readsAsUriReference(std::string_view path)
{
    if (path.empty())
        return false;
    for (char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
        if (!plain)
            return false;
    }
    const auto colon = path.find(':');
    return colon == std::string_view::npos || colon > path.find('/');
}

QUrl baseUrl(std::string_view base)
{
    if (HasUrlScheme(base))
        return QUrl(toQ(base), QUrl::TolerantMode);
    return QUrl::fromLocalFile(toQ(FolderForNames(base)));
}

// libcurl and the thirty-odd libraries it needs (TLS, Kerberos, LDAP...) are
// loaded at the first fetch, not when the program starts: most runs never
// fetch, and loading them cost several milliseconds at every start.
struct CurlLibrary {
    bool loaded = false;
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& out)
{
    out = reinterpret_cast<Function>(::dlsym(library, name));
    return out != nullptr;
}

const CurlLibrary& curlLibrary()
{
    static const CurlLibrary library = [] {
        CurlLibrary l;
        // The library the headers came with, else the same interface built on another TLS library.
        void* handle = nullptr;
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"}) {
            if ((handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        }
        // Never closed: transfers may run on several threads until the program ends.
        if (!handle)
            return l;
        l.loaded = resolve(handle, "curl_global_init", l.globalInit) && resolve(handle, "curl_easy_init", l.easyInit)
            && resolve(handle, "curl_easy_cleanup", l.easyCleanup) && resolve(handle, "curl_easy_setopt", l.easySetopt)
            && resolve(handle, "curl_easy_perform", l.easyPerform) && resolve(handle, "curl_easy_getinfo", l.easyGetinfo)
            && resolve(handle, "curl_easy_strerror", l.easyStrerror);
        // Once, before any transfer and before a second thread can use it.
        if (l.loaded && l.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            l.loaded = false;
        return l;
    }();
    return library;
}

struct EasyCleanup {
    void (*cleanup)(CURL*) = nullptr;
    void operator()(CURL* handle) const { cleanup(handle); }
};

struct Transfer {
    std::string* body = nullptr;
    std::size_t maxBytes = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    bool pastDeadline = false;
    bool probe = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->probe)
        return 0; // the first bytes show that the resource answers; stop there
    t->received += n;
    if (t->received > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

bool transfer(const std::string& url, Transfer& t, std::string& error, const FetchLimits& limits,
              FetchFailure& failure)
{
    failure = FetchFailure::NotOpened;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        error = "Only http and https addresses can be fetched.";
        return false;
    }
    const CurlLibrary& lib = curlLibrary();
    if (!lib.loaded) {
        error = "The network library (libcurl) cannot be loaded.";
        return false;
    }
    std::unique_ptr<CURL, EasyCleanup> curl(lib.easyInit(), EasyCleanup{lib.easyCleanup});
    if (!curl) {
        error = "Cannot start the transfer.";
        return false;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    lib.easySetopt(h, CURLOPT_URL, url.c_str());
    lib.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    long connectMs = limits.connectTimeoutSeconds * 1000;
    long totalMs = limits.totalTimeoutSeconds * 1000;
    bool deadlineBinds = false;
    if (limits.deadline != std::chrono::steady_clock::time_point{}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limits.deadline -
                                                                                std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            t.pastDeadline = true;
            error = "The time for the transfer ran out.";
            return false;
        }
        // Zero means "no limit" to libcurl; the deadline always sets one.
        const long leftMs = static_cast<long>(left);
        connectMs = connectMs > 0 ? std::min(connectMs, leftMs) : leftMs;
        deadlineBinds = totalMs <= 0 || leftMs <= totalMs;
        totalMs = totalMs > 0 ? std::min(totalMs, leftMs) : leftMs;
    }
    lib.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    lib.easySetopt(h, CURLOPT_TIMEOUT_MS, totalMs);
    lib.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    lib.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(h, CURLOPT_USERAGENT, "Test Application");
    lib.easySetopt(h, CURLOPT_WRITEFUNCTION, &onData);
    lib.easySetopt(h, CURLOPT_WRITEDATA, &t);
    lib.easySetopt(h, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = lib.easyPerform(h);
    long status = 0;
    lib.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const bool stoppedByProbe = t.probe && rc == CURLE_WRITE_ERROR;
    // After a successful answer a failure is one of the transfer; without one
    // the resource could not be opened.
    if (status >= 200 && status < 300)
        failure = FetchFailure::Transfer;
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        t.tooLarge = true;
        error = "The resource is larger than the limit of " + std::to_string(limits.maxBytes) + " bytes.";
        return false;
    }
    if (rc == CURLE_OPERATION_TIMEDOUT && deadlineBinds)
        t.pastDeadline = true;
    if (rc != CURLE_OK && !stoppedByProbe) {
        error = errorText[0] ? errorText : lib.easyStrerror(rc);
        if (error.size() > 256)
            error.resize(256);
        return false;
    }
    if (status < 200 || status >= 300) {
        error = "The server answered with status " + std::to_string(status) + ".";
        return false;
    }
    failure = FetchFailure::None;
    return true;
}

} // namespace

std::string UrlUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    enum { Normal, Percent, OneDigit } state = Normal;
    char first = 0;
    for (char c : text) {
        switch (state) {
        case Normal:
            if (c == '%')
                state = Percent;
            else
                out.push_back(c);
            break;
        case Percent:
            if (c == '%') {
                out.push_back('%');
                state = Normal;
            } else if (hexValue(c) >= 0) {
                first = c;
                state = OneDigit;
            } else {
                out.push_back('%');
                out.push_back(c);
                state = Normal;
            }
            break;
        case OneDigit:
            if (hexValue(c) >= 0) {
                out.push_back(static_cast<char>(hexValue(first) * 16 + hexValue(c)));
            } else {
                out.push_back('%');
                out.push_back(first);
                out.push_back(c);
            }
            state = Normal;
            break;
        }
    }
    if (state == Percent) {
        out.push_back('%');
    } else if (state == OneDigit) {
        out.push_back('%');
        out.push_back(first);
    }
    return out;
}

std::string FileUrlFromPath(std::string_view path)
{
    std::string full(path);
    if (full.empty() || full.front() != '/')
        full = utf8Of(QDir::currentPath()) + "/" + full;
    // "//name" would read as a host.
    while (full.size() > 1 && full[1] == '/')
        full.erase(0, 1);
    std::string url = utf8Of(QUrl::fromLocalFile(toQ(full)).toString(QUrl::FullyEncoded));
    // "&" escaped as well: it means the same in a file: URL, and libxml2 hands
    // a namespace name back with "&#38;" in its place.
    for (std::size_t at = url.find('&'); at != std::string::npos; at = url.find('&', at))
        url.replace(at, 1, "%26");
    return url;
}

std::string PathFromFileUrl(std::string_view url)
{
    if (!StartsWithUrlPrefix(url, "file:"))
        return {};
    const QUrl parsed(toQ(url), QUrl::TolerantMode);
    const QString host = parsed.host();
    if (!parsed.isValid() || !parsed.isLocalFile() ||
        (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
        return {};
    // Qt gives a URL with a host as "//host/path": "localhost" is this host.
    QUrl local = parsed;
    local.setHost(QString());
    return utf8Of(local.toLocalFile());
}

std::string FilePathAsWritten(std::string_view url)
{
    if (StartsWithUrlPrefix(url, "file://localhost/"))
        return std::string(url.substr(16));
    if (StartsWithUrlPrefix(url, "file:///"))
        return std::string(url.substr(7));
    if (StartsWithUrlPrefix(url, "file:/") && !StartsWithUrlPrefix(url, "file://"))
        return std::string(url.substr(5));
    return {};
}

std::string NormalizeLocalPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        if (at > 0 && (segment.empty() || segment == ".")) {
            at = end + 1;
            continue;
        }
        out.append(segment);
        if (end < path.size())
            out.push_back('/');
        at = end + 1;
    }
    return out;
}

bool StartsWithUrlPrefix(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

std::string FolderForNames(std::string_view base)
{
    std::string folder = StartsWithUrlPrefix(base, "file:") ? PathFromFileUrl(base) : std::string(base);
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos)
        folder.clear();
    else
        folder.resize(slash + 1);
    if (folder.empty() || folder.front() != '/')
        folder = utf8Of(QDir::currentPath()) + "/" + folder;
    return folder;
}

std::string LocationAsUri(std::string_view location, std::string_view baseFolder)
{
    if (location.empty())
        return {};
    if (HasUrlScheme(location)) {
        // A URL as given, unless it holds what no URI may (a blank, a letter
        // outside ASCII): then with those escaped.
        const bool valid = std::all_of(location.begin(), location.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("-._~!$&'()*+,;=:@/?#[]%").find(c) != std::string_view::npos;
        });
        const QUrl url(toQ(location), QUrl::TolerantMode);
        return valid || !url.isValid() ? std::string(location) : utf8Of(url.toString(QUrl::FullyEncoded));
    }
    std::string path(location);
    if (path.front() != '/') {
        // Kept relative, so that the file still names it when both move.
        if (readsAsUriReference(path))
            return path;
        std::string folder(baseFolder);
        if (!folder.empty() && folder.back() != '/')
            folder.push_back('/');
        path = FolderForNames(folder) + path;
    }
    return FileUrlFromPath(std::filesystem::path(path).lexically_normal().string());
}

bool CombineUrl(std::string_view base, std::string_view relative, std::string& out)
{
    if (relative.empty()) {
        out = std::string(base);
        return false;
    }
    if (HasUrlScheme(relative)) {
        const QUrl b = baseUrl(base);
        const QUrl r(toQ(relative), QUrl::TolerantMode);
        const QUrl combined = b.isValid() ? b.resolved(r) : r;
        if (!r.isValid() || !combined.isValid() || combined.scheme().isEmpty()) {
            out = std::string(base);
            return false;
        }
        out = utf8Of(combined.toString(QUrl::FullyEncoded));
        return true;
    }
    const std::string path(relative);
    if (HasUrlScheme(base) && !StartsWithUrlPrefix(base, "file:")) {
        // A path named from a remote document is taken as a relative
        // reference whose characters are all its own.
        const QUrl b(toQ(base), QUrl::TolerantMode);
        const QUrl r = escapedRelativeReference(path);
        const QUrl combined = b.resolved(r);
        if (!b.isValid() || !r.isValid() || !combined.isValid() || combined.scheme().isEmpty()) {
            out = std::string(base);
            return false;
        }
        out = utf8Of(combined.toString(QUrl::FullyEncoded));
        return true;
    }
    // A relative name's ".." is taken by text, as a URI reference's; an
    // absolute path's is left to the system (it may follow a symbolic link).
    out = FileUrlFromPath(path.front() == '/'
                              ? NormalizeLocalPath(path)
                              : std::filesystem::path(FolderForNames(base) + path).lexically_normal().string());
    return true;
}

bool LocateFileOrUrl(std::string_view base, std::string_view name, std::string& result, bool* isLocal,
                     bool showErrors)
{
    // Names, paths and the library's reason are UTF-8: each is quoted into
    // the message as it stands.
    const std::string shownName(name);
    auto fail = [&](unsigned id, const std::string& argument) {
        if (showErrors)
            ShowMessagePath(MB_ICONSTOP, id, argument);
        return false;
    };

    std::string combined;
    if (!CombineUrl(base, name, combined))
        return fail(ids::kCannotParseUrl, shownName);
    const QUrl url(QString::fromStdString(combined), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return fail(ids::kCannotParseUrl, shownName);

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        const std::string path = PathFromFileUrl(combined);
        struct stat st {};
        const bool local = !path.empty();
        // A decoded NUL would end the path early for the system but not for the caller.
        const bool whole = path.find('\0') == std::string::npos;
        // Only a regular file: a pipe or a device would hold whoever reads it.
        if (!local || !whole || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(ids::kCannotOpenFile, path.empty() ? std::string(name) : path);
        result = path;
        if (isLocal)
            *isLocal = true;
        return true;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail(ids::kCannotParseUrl, shownName);

    std::string error;
    FetchFailure failure = FetchFailure::None;
    if (!ProbeUrl(combined, error, {}, &failure)) {
        if (failure == FetchFailure::Transfer)
            return fail(ids::kPlainText, error);
        return fail(ids::kCannotParseUrl, shownName);
    }
    result = combined;
    if (isLocal)
        *isLocal = false;
    return true;
}

bool FetchUrl(const std::string& url, std::string& body, std::string& error, const FetchLimits& limits,
              FetchFailure* failure, FetchStop* stop)
{
    FetchFailure kind = FetchFailure::None;
    std::string data;
    Transfer t;
    t.body = &data;
    t.maxBytes = limits.maxBytes;
    const bool ok = transfer(url, t, error, limits, kind);
    if (failure)
        *failure = kind;
    if (stop)
        *stop = ok ? FetchStop::None
                   : t.tooLarge ? FetchStop::SizeLimit : t.pastDeadline ? FetchStop::Deadline : FetchStop::None;
    if (!ok)
        return false;
    body.swap(data);
    return true;
}

bool ProbeUrl(const std::string& url, std::string& error, const FetchLimits& limits, FetchFailure* failure)
{
    FetchFailure kind = FetchFailure::None;
    std::string none;
    Transfer t;
    t.body = &none;
    t.maxBytes = limits.maxBytes;
    t.probe = true;
    const bool ok = transfer(url, t, error, limits, kind);
    if (failure)
        *failure = kind;
    return ok;
}

bool HasUrlScheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

std::string ForwardSlashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace tarnwick
