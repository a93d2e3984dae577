#pragma once
// One SQLite connection to a work-database file, shared by every client on the
// same thread. SQLite lets one writer in at a time, so the clients of one build
// step (one per level table) write through one connection and one transaction
// instead of locking each other out. Different threads get different
// connections; the file runs in WAL mode so that readers never wait for them.
//
// The connection opened last stays open when its clients let it go: the file's
// log is then not copied into the file each time a build step ends (the last
// connection to close does that), only when it grows long, and not at all when
// the file is removed.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tarnwick {

class CWorkDbConnection {
public:
    ~CWorkDbConnection();
    CWorkDbConnection(const CWorkDbConnection&) = delete;
    CWorkDbConnection& operator=(const CWorkDbConnection&) = delete;

    struct OpenResult {
        std::shared_ptr<CWorkDbConnection> connection;
        bool created = false;     // this call made the file
        int rc = SQLITE_OK;       // failure code when connection is null
        std::string error;        // failure text when connection is null
    };

    // The calling thread's connection to path, opened when it has none. With
    // create, a missing file is made exclusively (never through a link) and
    // reported as created. Without it a missing file is a failure.
    static OpenResult Acquire(const std::string& path, bool create);

    // Releases connection; when nobody else in the process uses the file, the
    // file and its -wal, -shm and -journal companions are removed. True when
    // removed; otherwise the reference is still released.
    static bool ReleaseAndDestroy(std::shared_ptr<CWorkDbConnection>& connection);

    // Removes a work-database file and its companions; true when none is left.
    // A connection kept open on the file is let go first, without copying its
    // log into a file about to go.
    static bool DeleteDatabaseFiles(const std::string& path);

    sqlite3* Handle() const { return m_db; }
    const std::string& Path() const { return m_path; }

    // The shared transaction. Clients join it, commit it periodically (which
    // commits every client's rows and begins again), and leave it with a final
    // commit or a rollback; it stays open while another client is in it.
    int JoinTransaction();
    int CommitRetaining();
    int LeaveTransaction(bool commit);
    bool InTransaction() const { return m_inTransaction; }
    int Participants() const { return m_participants; }
    // Rollbacks that took other clients' uncommitted rows with them.
    std::uint64_t SharedRollbacks() const { return m_sharedRollbacks; }

    // A number for a temporary table name, unique on this connection.
    int NextTempId() { return ++m_tempIds; }

    // Runs a statement without results; the SQLite result code.
    int Exec(const char* sql);
    // A statement of fixed text prepared once for the connection (reset, its
    // parameters cleared); null with the code in rc when it cannot be prepared.
    // A build asks the same schema questions of every level table.
    sqlite3_stmt* Cached(const char* sql, int& rc);

    // True while the file at the path is the one this connection opened.
    bool StillOpens(const std::string& path) const;
    // The close copies nothing from the log into the file (the file is going).
    void SkipCheckpointAtClose();

private:
    CWorkDbConnection(sqlite3* db, std::string path);

    // BEGIN and COMMIT run hundreds of times in a build: prepared once.
    int Run(sqlite3_stmt*& cached, const char* sql);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    std::map<std::string, sqlite3_stmt*> m_cached;
    std::string m_path;
    bool m_inTransaction = false;
    int m_participants = 0;
    std::uint64_t m_sharedRollbacks = 0;
    int m_tempIds = 0;
    std::uint64_t m_device = 0; // the file opened, to tell it from one made later at the same path
    std::uint64_t m_inode = 0;
};

} // namespace tarnwick
