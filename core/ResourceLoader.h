#pragma once
// The one way DTDs, schemas and their external parts are reached: a name is
// resolved against the location of the document that names it; local files
// are read directly, http and https resources through FetchUrl with its time
// and size limits, and nothing else. A remote document may only name remote
// resources: a file: reference (or a plain path) from it is refused.

#include "core/SharedDocuments.h"
#include "core/Url.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick {

struct ResolvedResource {
    // A native path for a local file, the full URL for a remote resource.
    std::string location;
    bool local = true;
    // The name as the reader that parses it (libxml2) asks for it, where
    // that differs from location: it parses each spelling of a file anew.
    // Empty: location is that name.
    std::string spelling = {};
};

// True when the base is an http or https URL.
bool IsRemoteLocation(std::string_view base);

// Resolves name against base (a local path or folder, a file: URL or an
// http(s) URL; empty: the current folder). False with a short reason when the
// result cannot be parsed, has another scheme, names a file on another host,
// or is local while the base is remote.
bool ResolveResource(std::string_view base, std::string_view name, ResolvedResource& out, std::string& error);

// Reads a local file whole. It is opened without waiting (a pipe with no
// writer would hold the program) and anything but a regular file is refused
// before a byte is read. tooLarge tells whether maxBytes stopped it.
bool ReadLocalFile(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes,
                   bool* tooLarge = nullptr);

// True when a local file can be read: it opens without waiting (a pipe is
// refused, never waited on) and is a regular file. Nothing is read.
bool CanReadLocalFile(const std::string& path);

// Reads a resolved resource whole. Local files larger than the limit's byte
// bound are refused as remote ones are.
bool ReadResource(const ResolvedResource& resource, std::string& bytes, std::string& error,
                  const FetchLimits& limits = {});

// What one load of a DTD or schema, with everything it pulls in, may read.
// Large real schema sets are a few hundred files and some megabytes; a load
// asking for more is refused rather than left to fill memory or run for long.
struct LoadBudget {
    std::uint64_t maxTotalBytes = 64u * 1024 * 1024;     // all documents together
    int maxDocuments = 256;                              // locations read (or tried)
    std::chrono::milliseconds maxTime{120'000};          // from the start of the load
    FetchLimits perDocument{};                           // each document still within these
};

// One load of a DTD or schema with all it pulls in. Each spelling is read at
// most once per load: later reads of it are served from the session,
// failures included. Another spelling of a local file read already (a ".."
// the system resolves, a symbolic link, a "." or an empty segment of an
// absolute path, another form of its file: URL) shares its bytes, and counts
// in the budget as a read does, since libxml2 parses each spelling anew. A
// read fails with a message once the budget is spent; the session then stays
// spent.
// Use it on one thread.
class ResourceLoadSession {
public:
    explicit ResourceLoadSession(LoadBudget budget = {});
    ResourceLoadSession(const ResourceLoadSession&) = delete;
    ResourceLoadSession& operator=(const ResourceLoadSession&) = delete;

    // Reads through the session. False with a message when the read fails or
    // the budget (bytes, documents, time) is spent; bytes is then unchanged.
    bool Read(const ResolvedResource& resource, std::string& bytes, std::string& error);
    // The same without a copy: the bytes held by the session (valid while it
    // lives), or null with a message.
    const std::string* Get(const ResolvedResource& resource, std::string& error);
    // The same, shared: the bytes outlive the session.
    SharedBytes Share(const ResolvedResource& resource, std::string& error);
    // Resolves name against base (see ResolveResource) and reads it.
    bool Load(std::string_view base, std::string_view name, ResolvedResource& where, std::string& bytes,
              std::string& error);

    // True once the budget stopped a read; the message says which bound.
    bool Spent() const { return !m_spentMessage.empty(); }
    const std::string& SpentMessage() const { return m_spentMessage; }
    // Every document read successfully so far, by location (as an
    // XmlResourceGate takes them); the spellings of one file share its bytes.
    SharedDocuments Documents() const;
    std::uint64_t BytesRead() const { return m_bytes; }
    int DocumentsRead() const { return m_documents; }
    const LoadBudget& Budget() const { return m_budget; }

    // Asked before every document the load reads (a build job's cancel
    // flag). Once it says stop, nothing more is read: the session is spent,
    // as by its budget, and Cancelled.
    void SetCancelProbe(std::function<bool()> probe) { m_cancelProbe = std::move(probe); }
    // Asks the probe now, between the steps of a load: true once it said stop.
    bool StopIfCancelled();
    bool Cancelled() const { return m_cancelled; }

private:
    struct Entry {
        SharedBytes bytes; // null when the read failed
        std::string error; // the message of the failed read
    };
    bool spend(const std::string& message, std::string& error);
    std::string bytesMessage() const;
    std::string documentsMessage() const;

    LoadBudget m_budget;
    std::chrono::steady_clock::time_point m_deadline;
    std::map<std::string, Entry> m_cache;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> m_files; // device and inode -> key read
    std::uint64_t m_bytes = 0;
    int m_documents = 0;
    std::string m_spentMessage;
    std::function<bool()> m_cancelProbe;
    bool m_cancelled = false;
};

} // namespace tarnwick
