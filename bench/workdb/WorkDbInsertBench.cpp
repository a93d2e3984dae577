// Inserts 1,000,000 rows of 6 columns (two texts, two numbers, a date, the
// line key) through COleDbWrapper with the default RowsPerTransaction, and the
// same rows through a plain SQLite loop (one prepared statement, one
// transaction), and prints both rates; then reads the client's rows back
// forwards through a rowset.
//
// Usage: bench_workdb_insert [rows] [folder] [rows per transaction]

#include "buildengine/OleDbWrapper.h"
#include "core/Win1252.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tarnwick;

namespace {

// The split "Garc\xED" "a" is needed because a hex escape takes every hex digit that follows, so
// "\xEDa" would be read as one escape.
constexpr const char* kNames[] = {"Smith", "M\xFCller", "Johnson", "Garc\xED" "a", "Nguyen", "O'Brien", "Dubois"};
constexpr const char* kCities[] = {"Springfield", "K\xF6ln", "Lyon", "Porto", "Oslo"};

// The 32-byte name holds the longest name made here: "Johnson " plus a seven-digit row number is
// 15 characters, well under the 30 the client's NAME column allows.
struct Row {
    char name[32];
    const char* city;
    double amount;
    double quantity;
    double when;
    int line;
};

// Each field cycles on its own modulus. For i = 12 this gives "O'Brien 12", Lyon, amount 15,
// quantity 12 and date 45012.5, and the dates repeat every 3650 rows.
void MakeRow(int i, Row& row)
{
    std::snprintf(row.name, sizeof row.name, "%s %d", kNames[i % 7], i);
    row.city = kCities[i % 5];
    row.amount = i * 1.25;
    row.quantity = i % 100;
    row.when = 45000.0 + (i % 3650) + 0.5;
    row.line = i;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// SQLITE_DONE and SQLITE_ROW count as success so that step results can pass through the same check
// as open and prepare.
bool Check(int rc, sqlite3* db, const char* what)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// Returns -1 on any failure; otherwise it returns the seconds spent in the row loop and EndInsert,
// not in connecting or creating the table.
double RunClient(const std::string& path, int rows, int rowsPerTransaction)
{
    COleDbWrapper db;
    if (!db.Connect("Provider=SQLite;Data Source=" + path))
        return -1;
    // The columns must be set before CreateOrReplaceTable, which builds the table from them.
    db.Columns() = {{"NAME", kColumnCharacter, 30, 0},  {"CITY", kColumnCharacter, 20, 0},
                    {"AMOUNT", kColumnNumeric, 8, 2},   {"QTY", kColumnNumeric, 8, 0},
                    {"WHEN", kColumnDate, 8, 0},        {"_line", kColumnLong, 4, 0}};
    if (!db.CreateOrReplaceTable("L1", true) || !db.OpenTableForInsert() || !db.BeginTransaction())
        return -1;
    // A count of 0 or less leaves the wrapper's default RowsPerTransaction in place.
    if (rowsPerTransaction > 0)
        db.SetRowsPerTransaction(rowsPerTransaction);
    std::printf("client: RowsPerTransaction %d\n", db.RowsPerTransaction());
    Row row{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
        MakeRow(i, row);
        db.SetStringValue(0, row.name);
        db.SetStringValue(1, row.city);
        db.SetDoubleValue(2, row.amount);
        db.SetDoubleValue(3, row.quantity);
        db.SetDateValue(4, row.when);
        db.SetLongValue(5, row.line);
        // Every row is followed by AddPendingRows(1) and a CommitTransaction(false) call, so the
        // insert rate includes that per-row bookkeeping.
        if (!db.InsertRow())
            return -1;
        db.AddPendingRows(1);
        if (!db.CommitTransaction(false))
            return -1;
    }
    db.EndInsert();
    return Seconds(start);
}

// Reads every row of the client's table forwards through a rowset, as the
// XML writer does.
double RunClientRead(const std::string& path, int rows)
{
    // Opens a fresh connection on the file RunClient wrote, so it must run after RunClient has
    // finished.
    COleDbWrapper db;
    if (!db.Connect("Provider=SQLite;Data Source=" + path) || !db.OpenRowset("L1", true, true))
        return -1;
    Variant value;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
        // Rows are reached by index from 0 upward, and only the first column is read.
        if (!db.MoveToRow(i) || !db.GetColumnValue(0, value))
            return -1;
        bytes += value.asText().size();
    }
    const double seconds = Seconds(start);
    // A run that read no text, for example with zero rows, counts as a failure, so main reports
    // it.
    if (bytes == 0)
        return -1;
    return seconds;
}

double RunPlain(const std::string& path, int rows)
{
    sqlite3* db = nullptr;
    if (!Check(sqlite3_open(path.c_str(), &db), db, "open"))
        return -1;
    // WHEN is quoted because it is an SQL keyword. This statement's result is not checked; a
    // failure shows up at prepare.
    sqlite3_exec(db, "CREATE TABLE L1 (NAME varchar(30), CITY varchar(20), AMOUNT double, QTY double, "
                     "\"WHEN\" real, _line integer)", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (!Check(sqlite3_prepare_v2(db, "INSERT INTO L1 VALUES (?,?,?,?,?,?)", -1, &stmt, nullptr), db, "prepare"))
        return -1;
    Row row{};
    std::string name;
    std::string city;
    // The clock starts before BEGIN and stops after COMMIT, so the one transaction's commit is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        MakeRow(i, row);
        // The plain loop gets its texts in UTF-8 the same way.
        name.clear();
        cp1252::appendUtf8(name, row.name);
        city.clear();
        cp1252::appendUtf8(city, row.city);
        // SQLITE_STATIC is enough because name and city are not changed until the next row, after
        // step and reset.
        sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, city.data(), static_cast<int>(city.size()), SQLITE_STATIC);
        sqlite3_bind_double(stmt, 3, row.amount);
        sqlite3_bind_double(stmt, 4, row.quantity);
        sqlite3_bind_double(stmt, 5, row.when);
        sqlite3_bind_int(stmt, 6, row.line);
        if (!Check(sqlite3_step(stmt), db, "step"))
            return -1;
        // Reset lets the one prepared statement run again with the next row's bindings.
        sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    // The process id in the folder name keeps simultaneous runs from sharing databases.
    const std::filesystem::path work = folder / ("workdb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    // Default settings only: never the user's.
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);

    const int rowsPerTransaction = argc > 3 ? std::atoi(argv[3]) : 0;
    const double client = RunClient((work / "client.db").string(), rows, rowsPerTransaction);
    // The read pass runs only on a client database that was written without failure.
    const double read = client > 0 ? RunClientRead((work / "client.db").string(), rows) : -1;
    const double plain = RunPlain((work / "plain.db").string(), rows);
    // The work folder is removed before the results are checked, whether or not the run failed.
    std::filesystem::remove_all(work);
    if (client <= 0 || read <= 0 || plain <= 0) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    std::printf("rows: %d\n", rows);
    std::printf("COleDbWrapper: %.2f s, %.0f rows/s\n", client, rows / client);
    std::printf("COleDbWrapper reading forwards: %.2f s, %.0f rows/s\n", read, rows / read);
    std::printf("plain SQLite loop: %.2f s, %.0f rows/s\n", plain, rows / plain);
    // The ratio is plain time over client time: 2 s plain and 4 s client give 0.50, meaning the
    // client runs at half the plain rate.
    std::printf("client / plain rate: %.2f\n", plain / client);
    return 0;
}
