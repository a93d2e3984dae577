// Knits a generated parent/child pair of level tables: an invoice header
// template (3 fields) and an item template (5 fields) that follows it, one
// to many, with line keys as extraction makes them. Times the knitting step
// for the item links (CURR_NEXT) and for a many-to-one link of the same
// tables (MIN, written into the header table), and, over copies of the same
// tables, a merge walk in C++: both tables read in line order through two
// cursors, one UPDATE by row id per row, committed every RowsPerTransaction
// rows. Prints rows per second and checks that both give the same links.
//
// Usage: bench_knit [child rows] [children per parent] [folder] [rows per transaction]

#include "buildengine/BuildStepHost.h"
#include "buildengine/Knitting.h"
#include "buildengine/OleDbWrapper.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "engine/LevelArray.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <ctime>
#include <unistd.h>

using namespace tarnwick;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the process, user and system: steadier than the wall clock on a
// busy machine.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = -1;
    double cpu = -1;
};

bool Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        return nullptr;
    }
    return stmt;
}

// Line key of a report line: (page - 1) x 256 + (line - 1); 60 lines a page.
int LineKey(long long reportLine)
{
    return static_cast<int>((reportLine / 60) * 256 + reportLine % 60);
}

// L1: header (number, customer, date); L2: item (article, text, quantity,
// price, amount). About 40% of the report's lines are trapped.
bool MakeTables(const std::string& path, int childRows, int perParent)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = Exec(db, "PRAGMA journal_mode=WAL")
           && Exec(db, "CREATE TABLE \"L1\" (\"INVOICE\" double, \"CUSTOMER\" varchar(30), \"DATE\" datetime real,"
                       " \"_line\" integer, \"_filter\" integer)")
           && Exec(db, "CREATE TABLE \"L2\" (\"ARTICLE\" varchar(12), \"TEXT\" varchar(40), \"QTY\" double,"
                       " \"PRICE\" double, \"AMOUNT\" double, \"_line\" integer, \"_filter\" integer)")
           && Exec(db, "BEGIN");
    sqlite3_stmt* header = Prepare(db, "INSERT INTO \"L1\" VALUES (?, ?, ?, ?, NULL)");
    sqlite3_stmt* item = Prepare(db, "INSERT INTO \"L2\" VALUES (?, 'Widget, blue, large', ?, ?, ?, ?, NULL)");
    ok = ok && header && item;
    long long reportLine = 0;
    int invoice = 0;
    char text[32];
    for (int row = 0; ok && row < childRows;) {
        std::snprintf(text, sizeof text, "Customer %d", invoice % 977);
        sqlite3_bind_double(header, 1, ++invoice);
        sqlite3_bind_text(header, 2, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(header, 3, 45000.0 + invoice % 3650);
        sqlite3_bind_int(header, 4, LineKey(reportLine));
        ok = sqlite3_step(header) == SQLITE_DONE;
        sqlite3_reset(header);
        reportLine += 2;
        for (int i = 0; ok && i < perParent && row < childRows; ++i, ++row) {
            std::snprintf(text, sizeof text, "A-%06d", row % 100000);
            sqlite3_bind_text(item, 1, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(item, 2, i + 1);
            sqlite3_bind_double(item, 3, 9.95);
            sqlite3_bind_double(item, 4, (i + 1) * 9.95);
            sqlite3_bind_int(item, 5, LineKey(reportLine));
            ok = sqlite3_step(item) == SQLITE_DONE;
            sqlite3_reset(item);
            // One item line in two or three is trapped.
            reportLine += 2 + (row % 2);
        }
        reportLine += 3;
    }
    sqlite3_finalize(header);
    sqlite3_finalize(item);
    // The line-index step that runs before knitting.
    ok = ok && Exec(db, "COMMIT") && Exec(db, "CREATE UNIQUE INDEX \"L1__line_ind\" ON \"L1\" (\"_line\")")
      && Exec(db, "CREATE UNIQUE INDEX \"L2__line_ind\" ON \"L2\" (\"_line\")");
    sqlite3_close(db);
    return ok;
}

class CountingHost : public IBuildStepHost {
public:
    bool IsCancelRequested() const override
    {
        ++checks;
        return false;
    }
    void PostProgressText(std::string) override {}
    void PostProgressRange(long long steps) override { range = steps; }
    void PostProgressPos(long long done) override
    {
        last = done;
        ++posts;
    }
    mutable long long checks = 0;
    long long range = 0;
    long long last = 0;
    int posts = 0;
};

// Knits L2 to L1 with the child's direction and relationship; seconds or -1.
Timing RunKnitter(int direction, int relationship, CountingHost& host)
{
    CLevelArray levels;
    levels[1].SetNoOfLines(1);
    levels[2].SetNoOfLines(1);
    levels[2].SetParent(1);
    levels[2].SetDirection(direction);
    levels[2].SetRelationship(relationship);
    CKnitContext knit(levels, host);
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!knit.Knit())
        return {};
    return {Seconds(start), CpuSeconds() - cpu};
}

// The merge walk: each child row gets the last parent line at or before its own.
Timing RunMergeWalk(const std::string& path, int rowsPerTransaction)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return {};
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=NORMAL")
           && Exec(db, "ALTER TABLE \"L2\" ADD \"_L1line\" integer");
    sqlite3_stmt* parents = Prepare(db, "SELECT \"_line\" FROM \"L1\" ORDER BY \"_line\"");
    sqlite3_stmt* children = Prepare(db, "SELECT rowid, \"_line\" FROM \"L2\" ORDER BY \"_line\"");
    sqlite3_stmt* update = Prepare(db, "UPDATE \"L2\" SET \"_L1line\" = ? WHERE rowid = ?");
    ok = ok && parents && children && update;
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    ok = ok && Exec(db, "BEGIN");
    int parentStep = ok ? sqlite3_step(parents) : SQLITE_DONE;
    bool haveParent = false;
    long long parentLine = 0;
    int pending = 0;
    while (ok && sqlite3_step(children) == SQLITE_ROW) {
        const long long childLine = sqlite3_column_int64(children, 1);
        while (parentStep == SQLITE_ROW && sqlite3_column_int64(parents, 0) <= childLine) {
            parentLine = sqlite3_column_int64(parents, 0);
            haveParent = true;
            parentStep = sqlite3_step(parents);
        }
        if (haveParent)
            sqlite3_bind_int64(update, 1, parentLine);
        else
            sqlite3_bind_null(update, 1);
        sqlite3_bind_int64(update, 2, sqlite3_column_int64(children, 0));
        ok = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
        if (ok && ++pending >= rowsPerTransaction) {
            ok = Exec(db, "COMMIT") && Exec(db, "BEGIN");
            pending = 0;
        }
    }
    ok = ok && Exec(db, "COMMIT");
    const Timing timing{Seconds(start), CpuSeconds() - cpu};
    sqlite3_finalize(parents);
    sqlite3_finalize(children);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return ok ? timing : Timing{};
}

std::string Checksum(const std::string& path, const char* table, const char* column)
{
    sqlite3* db = nullptr;
    std::string result = "?";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        const std::string sql = std::string("SELECT count(*), count(\"") + column + "\"), total(\"" + column
                              + "\") FROM \"" + table + "\"";
        if (sqlite3_stmt* stmt = Prepare(db, sql.c_str())) {
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                result = std::to_string(sqlite3_column_int64(stmt, 0)) + " rows, "
                       + std::to_string(sqlite3_column_int64(stmt, 1)) + " linked, sum "
                       + std::to_string(static_cast<long long>(sqlite3_column_double(stmt, 2)));
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int childRows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int perParent = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::filesystem::path folder = argc > 3 ? argv[3] : std::filesystem::temp_directory_path();
    const std::filesystem::path work = folder / ("knit-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    // Default settings only: never the user's.
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);

    const std::string knitPath = (work / "knit.db").string();
    const std::string walkPath = (work / "walk.db").string();
    if (!MakeTables(knitPath, childRows, perParent) || !MakeTables(walkPath, childRows, perParent)) {
        std::fprintf(stderr, "cannot make the tables\n");
        std::filesystem::remove_all(work);
        return 1;
    }
    SetWorkDbConnectionString("Provider=SQLite;Data Source=" + knitPath);
    if (argc > 4)
        settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, std::atoi(argv[4]));
    int rowsPerTransaction = 500;
    {
        COleDbWrapper probe;
        if (probe.Connect())
            rowsPerTransaction = probe.RowsPerTransaction();
    }

    CountingHost items;
    const Timing item = RunKnitter(1, 1, items);
    CountingHost headers;
    const Timing header = RunKnitter(1, 2, headers);
    const Timing walk = RunMergeWalk(walkPath, rowsPerTransaction);
    const std::string knitted = Checksum(knitPath, "L2", "_L1line");
    const std::string walked = Checksum(walkPath, "L2", "_L1line");
    const std::string headerLinks = Checksum(knitPath, "L1", "_L2line");
    std::filesystem::remove_all(work);
    if (item.wall < 0 || header.wall < 0 || walk.wall < 0) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    const int parentRows = (childRows + perParent - 1) / perParent;
    std::printf("child rows: %d, parent rows: %d, RowsPerTransaction %d\n", childRows, parentRows,
                rowsPerTransaction);
    std::printf("knitting items to headers (CURR_NEXT): %.2f s (cpu %.2f s), %.0f rows/s; %lld cancel checks, "
                "%d progress posts\n",
                item.wall, item.cpu, childRows / item.wall, items.checks, items.posts);
    std::printf("  links: %s\n", knitted.c_str());
    std::printf("knitting headers to items (MIN, many to one): %.2f s (cpu %.2f s), %.0f rows/s\n", header.wall,
                header.cpu, parentRows / header.wall);
    std::printf("  links: %s\n", headerLinks.c_str());
    std::printf("merge walk in C++ (CURR_NEXT): %.2f s (cpu %.2f s), %.0f rows/s\n", walk.wall, walk.cpu,
                childRows / walk.wall);
    std::printf("  links: %s\n", walked.c_str());
    std::printf("merge walk / knitting time: %.2f (cpu %.2f)\n", walk.wall / item.wall, walk.cpu / item.cpu);
    if (knitted != walked) {
        std::fprintf(stderr, "the two ways gave different links\n");
        return 1;
    }
    return 0;
}
