#pragma once
// URLs of DTDs, schemas and page resources: unescaping, combining a name with
// a base, locating a local file or an http(s) resource, and fetching one with
// time and size limits. A file: URL reaches only local files; no other
// scheme than http and https is fetched.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Percent escapes decoded; "%%" is one "%"; an escape that is not two
// hexadecimal digits stays as written.
std::string UrlUnescape(std::string_view text);

// A scheme of two or more letters before a colon ("C:" is a drive, not a scheme).
bool HasUrlScheme(std::string_view text);
// The text with every "\\" turned into "/", as stored paths may use either.
std::string ForwardSlashes(std::string_view path);

// The one pair of helpers through which a path becomes a URI and back.
// FileUrlFromPath: the file: URL of a local path, its bytes percent-escaped as
// UTF-8, "&" too (a relative path is taken against the current folder).
// PathFromFileUrl: the local path of a file: URL with its escapes decoded;
// empty when the text is no file: URL of this host.
std::string FileUrlFromPath(std::string_view path);
std::string PathFromFileUrl(std::string_view url);

// The path libxml2's own file reader opens first for a file: URL: its path
// as it stands, escapes and all ("file://localhost/p", "file:///p" and
// "file:/p" all name "/p"); empty for any other text.
std::string FilePathAsWritten(std::string_view url);

// A local path with what never changes the file it names taken out: repeated
// slashes and "." segments. ".." is kept: after a symbolic link it leads
// where the link's target leads, which only the system knows.
std::string NormalizeLocalPath(std::string_view path);

// True when the text begins with the scheme or prefix, given in lower case,
// in any case ("FILE:", "Http://").
bool StartsWithUrlPrefix(std::string_view text, std::string_view lowerPrefix);
// The absolute folder, ending in "/", against which a path named by base is
// taken: base itself when it ends in "/", else the folder that holds it; a
// file: URL as its path; a relative one against the current folder.
std::string FolderForNames(std::string_view base);

// How a DTD, schema or stylesheet location is written into an exported file,
// where readers take it as a URI: a URL as given (what no URI may hold escaped);
// a relative path that reads the same as a URI reference as it stands; any
// other path as its file: URL, a relative one taken against baseFolder.
std::string LocationAsUri(std::string_view location, std::string_view baseFolder);

// The name resolved against the base (a URL, or a local file or folder path;
// empty: the current folder). A name without a scheme is a path: "#", "?" and
// "%" are characters of its file name. False, out = base, when either cannot
// be parsed.
bool CombineUrl(std::string_view base, std::string_view relative, std::string& out);

// True when base and name lead to an existing regular local file (result = its path,
// isLocal true) or an http(s) URL that answers (result = the URL, isLocal
// false). With showErrors a failure shows 1417 (cannot be parsed or opened),
// 1202 (no such local file) or 1418 (the transfer failed). result is not
// changed on failure.
bool LocateFileOrUrl(std::string_view base, std::string_view name, std::string& result, bool* isLocal,
                     bool showErrors);

struct FetchLimits {
    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 60;
    std::size_t maxBytes = 32u * 1024 * 1024;
    int maxRedirects = 5;
    // When set, the transfer also ends at this moment (a load's overall time).
    std::chrono::steady_clock::time_point deadline{};
};

// How a fetch failed: the resource could not be opened at all (no answer,
// or an answer that is not success), or the transfer broke off after a
// successful answer (time or size limit, lost connection).
enum class FetchFailure { None, NotOpened, Transfer };

// Which limit, if any, ended a transfer: the byte bound, or the deadline.
enum class FetchStop { None, SizeLimit, Deadline };

// Fetches an http or https URL into body (at most limits.maxBytes). On
// failure error holds a short reason (at most 256 characters); stop tells
// whether one of the limits ended it.
bool FetchUrl(const std::string& url, std::string& body, std::string& error, const FetchLimits& limits = {},
              FetchFailure* failure = nullptr, FetchStop* stop = nullptr);
// Asks an http or https URL for its content without keeping it: true when it answers with success.
bool ProbeUrl(const std::string& url, std::string& error, const FetchLimits& limits = {},
              FetchFailure* failure = nullptr);

} // namespace tarnwick
