#include "buildengine/WorkDbConnection.h"

#include "buildengine/WorkDbCollation.h"
#include "core/WorkFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace tarnwick {

namespace {

// Longest wait for another thread's write transaction before a statement
// reports the database busy.
constexpr int kBusyTimeoutMs = 15000;

// A number for the calling thread, never given to another thread. Thread ids
// are handed out again once a thread ends, and a client of the ended thread may
// still hold its connection with an open transaction.
std::uint64_t ThreadToken()
{
    static std::atomic<std::uint64_t> next{0};
    thread_local const std::uint64_t token = ++next;
    return token;
}

// The process's open work-database connections, one per thread and file.
struct ConnectionPool {
    std::mutex mutex;
    std::map<std::pair<std::uint64_t, std::string>, std::weak_ptr<CWorkDbConnection>> entries;
    // The connection opened last, kept open after its clients let it go.
    std::shared_ptr<CWorkDbConnection> keeper;

    void Prune()
    {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.expired())
                it = entries.erase(it);
            else
                ++it;
        }
    }

    // Lets the kept connection go when it is on the path; when the file goes
    // too and nobody else holds the connection, it closes without a checkpoint.
    void DropKeeper(const std::string& path, bool fileGoes)
    {
        if (!keeper || keeper->Path() != path)
            return;
        if (fileGoes && keeper.use_count() == 1)
            keeper->SkipCheckpointAtClose();
        keeper.reset();
    }
};

ConnectionPool& Pool()
{
    static ConnectionPool pool;
    return pool;
}

// One spelling per file, so that every client of a file on a thread finds the
// same connection.
// The file's folder with its links resolved: a temporary or home folder
// reached through a link is ordinary, while SQLite refuses any link on the
// way to a file it opens without following links. The file itself is left
// as named, so a link put in its place is still refused.
std::string NormalPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec)
        return path;
    const std::filesystem::path folder = std::filesystem::canonical(absolute.parent_path(), ec);
    return ec ? absolute.string() : (folder / absolute.filename()).string();
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

bool RemoveFiles(const std::string& path)
{
    bool ok = true;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        std::filesystem::remove(path + suffix, ec);
        if (ec)
            ok = false;
    }
    return ok;
}

} // namespace

CWorkDbConnection::CWorkDbConnection(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path))
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0) {
        m_device = static_cast<std::uint64_t>(st.st_dev);
        m_inode = static_cast<std::uint64_t>(st.st_ino);
    }
}

bool CWorkDbConnection::StillOpens(const std::string& path) const
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == m_device &&
           static_cast<std::uint64_t>(st.st_ino) == m_inode;
}

void CWorkDbConnection::SkipCheckpointAtClose()
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

CWorkDbConnection::~CWorkDbConnection()
{
    if (m_inTransaction)
        Exec("ROLLBACK");
    sqlite3_finalize(m_begin);
    sqlite3_finalize(m_commit);
    for (auto& [sql, stmt] : m_cached)
        sqlite3_finalize(stmt);
    // close_v2 waits for statements a client may still hold instead of failing.
    sqlite3_close_v2(m_db);
}

int CWorkDbConnection::Exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

sqlite3_stmt* CWorkDbConnection::Cached(const char* sql, int& rc)
{
    rc = SQLITE_OK;
    sqlite3_stmt*& stmt = m_cached[sql];
    if (!stmt) {
        rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            m_cached.erase(sql);
            return nullptr;
        }
    } else {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    return stmt;
}

int CWorkDbConnection::Run(sqlite3_stmt*& cached, const char* sql)
{
    if (!cached) {
        const int rc = sqlite3_prepare_v2(m_db, sql, -1, &cached, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    const int rc = sqlite3_step(cached);
    sqlite3_reset(cached);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

CWorkDbConnection::OpenResult CWorkDbConnection::Acquire(const std::string& requestedPath, bool create)
{
    OpenResult result;
    const std::string path = requestedPath.empty() ? requestedPath : NormalPath(requestedPath);
    ConnectionPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    pool.Prune();
    const auto key = std::make_pair(ThreadToken(), path);
    if (auto it = pool.entries.find(key); it != pool.entries.end()) {
        std::shared_ptr<CWorkDbConnection> found = it->second.lock();
        if (found->StillOpens(path)) {
            result.connection = std::move(found);
            return result;
        }
        // The file was removed or replaced under the connection: its clients
        // keep it, new ones get the file that is there now.
        pool.entries.erase(it);
        if (pool.keeper == found) {
            if (pool.keeper.use_count() == 2)
                pool.keeper->SkipCheckpointAtClose();
            pool.keeper.reset();
        }
    }

    if (path.empty()) {
        result.rc = SQLITE_CANTOPEN;
        result.error = "no database file named";
        return result;
    }
    if (!Exists(path)) {
        if (!create) {
            result.rc = SQLITE_CANTOPEN;
            result.error = "the database file does not exist";
            return result;
        }
        // An empty file that SQLite then treats as a new database, made
        // exclusively so that nobody can point the work file elsewhere.
        const bool made = CreateFileExclusive(path).valid();
        const int err = made ? 0 : errno;
        if (made)
            result.created = true;
        else if (err != EEXIST) {
            result.rc = SQLITE_CANTOPEN;
            result.error = std::string("cannot create the database file: ") + std::strerror(err);
            return result;
        }
    }

    sqlite3* db = nullptr;
    // No connection mutex: a connection belongs to one thread (the pool's key),
    // so SQLite need not lock it on every call.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto fail = [&](int code) {
        result.rc = code;
        result.error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        if (result.created)
            RemoveFiles(path);
        result.created = false;
        return result;
    };
    if (rc != SQLITE_OK)
        return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if ((rc = RegisterWin1252Collation(db)) != SQLITE_OK)
        return fail(rc);

    // WAL: a reader on another thread never blocks the build's writer.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        const bool wal = rc == SQLITE_ROW && sqlite3_column_text(stmt, 0)
            && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal") == 0;
        sqlite3_finalize(stmt);
        rc = wal ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_NOTADB : rc);
    }
    if (rc != SQLITE_OK)
        return fail(rc);
    // The work file is temporary: deleted at exit and rebuilt from the report
    // after a crash, so neither commits nor checkpoints wait for the disk
    // (WAL stays, for readers on other threads). The build commits every few
    // hundred rows; checkpointing the log less often saves a quarter of the
    // insert time.
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA wal_autocheckpoint=10000", nullptr, nullptr,
                           nullptr)) != SQLITE_OK)
        return fail(rc);

    result.connection.reset(new CWorkDbConnection(db, path));
    pool.entries[key] = result.connection;
    // Kept in place of the one kept before, which closes now unless clients
    // still hold it; it is then not the last one open on the file either way.
    pool.keeper = result.connection;
    return result;
}

bool CWorkDbConnection::ReleaseAndDestroy(std::shared_ptr<CWorkDbConnection>& connection)
{
    if (!connection)
        return false;
    ConnectionPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    const std::string path = connection->Path();
    // The kept connection is no user: the file is to go with this one's close.
    if (pool.keeper == connection)
        pool.keeper.reset();
    const bool soleUser = connection.use_count() == 1;
    if (soleUser)
        connection->SkipCheckpointAtClose();
    connection.reset();
    pool.Prune();
    if (!soleUser)
        return false;
    for (const auto& entry : pool.entries) {
        if (entry.first.second == path)
            return false;
    }
    pool.DropKeeper(path, true);
    return RemoveFiles(path);
}

bool CWorkDbConnection::DeleteDatabaseFiles(const std::string& path)
{
    ConnectionPool& pool = Pool();
    {
        std::lock_guard lock(pool.mutex);
        pool.DropKeeper(path.empty() ? path : NormalPath(path), true);
    }
    return RemoveFiles(path);
}

int CWorkDbConnection::JoinTransaction()
{
    if (!m_inTransaction) {
        const int rc = Run(m_begin, "BEGIN");
        if (rc != SQLITE_OK)
            return rc;
        m_inTransaction = true;
    }
    ++m_participants;
    return SQLITE_OK;
}

int CWorkDbConnection::CommitRetaining()
{
    if (!m_inTransaction)
        return SQLITE_OK;
    int rc = Run(m_commit, "COMMIT");
    if (rc != SQLITE_OK)
        return rc; // the transaction stays open, as SQLite leaves it
    m_inTransaction = false;
    rc = Run(m_begin, "BEGIN");
    if (rc == SQLITE_OK)
        m_inTransaction = true;
    return rc;
}

int CWorkDbConnection::LeaveTransaction(bool commit)
{
    if (!m_inTransaction || m_participants == 0)
        return SQLITE_OK;
    int rc = SQLITE_OK;
    if (commit) {
        rc = Run(m_commit, "COMMIT");
        if (rc != SQLITE_OK)
            return rc;
    } else {
        Exec("ROLLBACK");
        // A failed ROLLBACK means SQLite already rolled back on its own.
        if (m_participants > 1)
            ++m_sharedRollbacks;
    }
    m_inTransaction = false;
    --m_participants;
    if (m_participants > 0) {
        rc = Run(m_begin, "BEGIN");
        if (rc == SQLITE_OK)
            m_inTransaction = true;
        else
            m_participants = 0;
    }
    return rc;
}

} // namespace tarnwick
