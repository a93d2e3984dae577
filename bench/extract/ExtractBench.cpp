// Extracts a generated invoice report into the work database and knits it:
// an invoice header template (number, date, customer) and an item template
// (code, quantity, price, date, description) that follows its invoice, one to
// many; 4 of every 10 lines are trapped, pages of 60 lines. In the same run,
// awk cuts the same fields from the same lines into a text file.
// Prints lines per second of both and the peak memory of this process.
//
//   bench_extract [lines] [folder] [rows per transaction]
//   (default 1000000, the temporary folder, the setting's 500)
//
// To time the extraction as a whole process against awk as a separate one:
//   bench_extract --generate FILE [lines]   writes the report and stops
//   bench_extract --extract FILE [folder] [dump]
//                                           extracts FILE alone (no knitting, no awk);
//                                           a dump file receives every row as text
//   bench_extract --awk                     prints the awk program used as the peer
//
// Memory is flat when the peak stays the same for 1M and 4M lines (check with
// /usr/bin/time -v, which also counts the generation).

#include "bench/BenchTiming.h"
#include "bench/InvoiceReport.h"
#include "buildengine/XmlEngine.h"
#include "core/ExtFileList.h"
#include "core/InputSettings.h"
#include "core/PageSourceBinding.h"
#include "core/SettingsKeys.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

using namespace benchtiming;
using namespace benchinvoice;

void Generate(const std::filesystem::path& path, long lines)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    out.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
    static const char* customers[] = {"ACME LIMITED", "NORTHERN SUPPLY", "BETA TRADING", "GAMMA & SONS"};
    static const char* descriptions[] = {"WIDGET BLUE", "GADGET LARGE", "SPROCKET 12MM", "FLANGE STEEL"};
    char line[200];
    long invoice = 0;
    for (long i = 0; i < lines; ++i) {
        const char* feed = i % 60 == 0 && i > 0 ? "\f" : "";
        const int month = int(i % 12) + 1, day = int(i % 28) + 1;
        int n = 0;
        switch (i % 10) {
        case 0:
            ++invoice;
            n = std::snprintf(line, sizeof line, "%sINVOICE %06ld DATE %02d/%02d/2024 CUSTOMER %-20s\r\n", feed,
                              invoice % 1000000, month, day, customers[invoice % 4]);
            break;
        case 1:
        case 2:
        case 3:
            n = std::snprintf(line, sizeof line, "%s  ITEM W%05ld QTY %4ld PRICE %8.2f DATE %02d/%02d/2024 DESC %-20s\r\n",
                              feed, i % 100000, i % 97 + 1, double(i % 10000) / 4.0, month, day,
                              descriptions[i % 4]);
            break;
        default:
            n = std::snprintf(line, sizeof line, "%s    remark %ld: delivered by van, signed at the gate\r\n", feed, i);
            break;
        }
        out.write(line, n);
    }
}

std::unique_ptr<CRealField> Field(const char* name, int type, int level, int offset, int width, int decimals = 0)
{
    return std::make_unique<CRealField>(name, type, width, decimals, true, level, 0, offset, width, nullptr, false,
                                        nullptr, false);
}

void Add(CReportDB& table, std::unique_ptr<CRealField> field)
{
    std::unique_ptr<CTableField> base = std::move(field);
    table.AddField(base, -1, 0, false);
}

long Count(const std::string& db, const char* sql)
{
    sqlite3* handle = nullptr;
    long n = -1;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return n;
}

// awk's peer work: the same fields of the same lines.
const char* kAwkProgram =
    "substr($0,1,7)==\"INVOICE\"{print substr($0,9,6) \"|\" substr($0,21,10) \"|\" substr($0,41,20)}"
    " substr($0,1,6)==\"  ITEM\"{print substr($0,8,6) \"|\" substr($0,19,4) \"|\" substr($0,30,8) \"|\""
    " substr($0,44,10) \"|\" substr($0,60,20)}";

void AddFields(CReportDB& table)
{
    Add(table, Field("InvNo", kFieldNumeric, 1, 8, 6));
    Add(table, Field("InvDate", kFieldDate, 1, 20, 10));
    Add(table, Field("Customer", kFieldCharacter, 1, 40, 20));
    Add(table, Field("Code", kFieldCharacter, 2, 7, 6));
    Add(table, Field("Qty", kFieldNumeric, 2, 18, 4));
    Add(table, Field("Price", kFieldNumeric, 2, 29, 8, 2));
    Add(table, Field("ItemDate", kFieldDate, 2, 43, 10));
    Add(table, Field("Descr", kFieldCharacter, 2, 59, 20));
    table.UpdateRecordLayout();
}

// Every row of the level tables as text, to compare two builds' results.
void Dump(const std::string& db, const char* path)
{
    std::FILE* out = std::fopen(path, "w");
    sqlite3* handle = nullptr;
    if (out && sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* sql : {"SELECT * FROM L1 ORDER BY rowid", "SELECT * FROM L2 ORDER BY rowid"}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT)
                        std::fprintf(out, "%.17g|", sqlite3_column_double(stmt, i));
                    else if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                        std::fprintf(out, "NULL|");
                    else
                        std::fprintf(out, "%d:%s|", sqlite3_column_type(stmt, i),
                                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
                }
                std::fputc('\n', out);
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(handle);
    if (out)
        std::fclose(out);
}

// Extraction of an existing report alone, for timing the whole process;
// with a dump path, the level tables' rows are written there as text.
int ExtractOnly(const std::filesystem::path& report, const std::filesystem::path& folder, const char* dump)
{
    const std::filesystem::path work = folder / ("extract-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);
    bool ok = LoadLibrary();
    long rows = -1;
    if (ok) {
        OpenedReport opened(report, work);
        CReportDB table;
        AddFields(table);
        CXmlEngine engine(&table);
        ok = engine.PopulateLevelTables(-1);
        // Reading the tables back is no part of the work timed: only with a dump.
        if (dump) {
            rows = Count(engine.GetWorkDbPath(), "SELECT (SELECT count(*) FROM L1) + (SELECT count(*) FROM L2)");
            Dump(engine.GetWorkDbPath(), dump);
        }
        engine.EndExtraction();
    }
    std::filesystem::remove_all(work);
    if (dump)
        std::printf("rows %ld\n", rows);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--awk") {
        std::printf("%s\n", kAwkProgram);
        return 0;
    }
    if (mode == "--generate" && argc > 2) {
        Generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000);
        return 0;
    }
    if (mode == "--extract" && argc > 2)
        return ExtractOnly(argv[2], argc > 3 ? argv[3] : std::filesystem::temp_directory_path(),
                           argc > 4 ? argv[4] : nullptr);

    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::filesystem::path work = folder / ("extract-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    // Default settings only: never the user's.
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);
    if (argc > 3)
        settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, std::atoi(argv[3]));

    const auto report = work / "invoices.txt";
    Generate(report, lines);

    if (!LoadLibrary()) {
        std::filesystem::remove_all(work);
        return 1;
    }

    double extractSeconds = -1, knitSeconds = -1, extractCpu = -1, knitCpu = -1;
    long invoices = -1, items = -1, linked = -1;
    {
        OpenedReport opened(report, work);
        CReportDB table;
        AddFields(table);

        CXmlEngine engine(&table);
        auto start = Clock::now();
        double cpu = CpuSeconds(RUSAGE_SELF);
        const bool extracted = engine.PopulateLevelTables(-1);
        extractSeconds = extracted ? Seconds(start) : -1;
        extractCpu = CpuSeconds(RUSAGE_SELF) - cpu;
        start = Clock::now();
        cpu = CpuSeconds(RUSAGE_SELF);
        const bool knitted = extracted && engine.KnitLevelTablesTogether();
        knitSeconds = knitted ? Seconds(start) : -1;
        knitCpu = CpuSeconds(RUSAGE_SELF) - cpu;
        invoices = Count(engine.GetWorkDbPath(), "SELECT count(*) FROM L1");
        items = Count(engine.GetWorkDbPath(), "SELECT count(*) FROM L2");
        linked = Count(engine.GetWorkDbPath(), "SELECT count(*) FROM L2 WHERE _L1line IS NOT NULL");
        engine.EndExtraction();
    }
    const long peakKb = PeakRssKb();

    // awk: the same fields of the same lines into a text file; best of three.
    const std::string awk = std::string("LC_ALL=C awk '") + kAwkProgram + "' '" + report.string() + "' > '" +
                            (work / "awk.txt").string() + "'";
    double awkSeconds = 1e9, awkCpu = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const double cpu = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(awk.c_str()) != 0) {
            awkSeconds = -1;
            break;
        }
        awkSeconds = std::min(awkSeconds, Seconds(start));
        awkCpu = std::min(awkCpu, CpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    std::filesystem::remove_all(work);

    if (extractSeconds < 0 || knitSeconds < 0 || awkSeconds < 0) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    std::printf("lines %ld: %ld invoices, %ld items (%ld linked)\n", lines, invoices, items, linked);
    std::printf("             wall time                  cpu time (user + system)\n");
    std::printf("extraction   %8.3f s  %10.0f lines/s   %8.3f s\n", extractSeconds, lines / extractSeconds, extractCpu);
    std::printf("knitting     %8.3f s                       %8.3f s\n", knitSeconds, knitCpu);
    std::printf("both         %8.3f s  %10.0f lines/s   %8.3f s\n", extractSeconds + knitSeconds,
                lines / (extractSeconds + knitSeconds), extractCpu + knitCpu);
    std::printf("awk          %8.3f s  %10.0f lines/s   %8.3f s\n", awkSeconds, lines / awkSeconds, awkCpu);
    std::printf("extraction / awk %.2f (cpu %.2f), with knitting %.2f (cpu %.2f)\n", extractSeconds / awkSeconds,
                extractCpu / awkCpu, (extractSeconds + knitSeconds) / awkSeconds, (extractCpu + knitCpu) / awkCpu);
    std::printf("peak memory %ld KB\n", peakKb);
    return 0;
}
