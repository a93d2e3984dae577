// Matches a generated report of 1,000,000 lines against 10 templates (fixed,
// floating and numeric-OR traps, some with parents) read through the page
// cache, and in the same run times reading the report alone through
// libpagefeed.so and `grep -c` with an equivalent pattern.
//
//   bench_trapmatch [lines] [report path]

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/InputSettings.h"
#include "core/PageSourceBinding.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageCache.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/PlState.h"
#include "engine/TrapIndex.h"

#include <QCoreApplication>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ru_maxrss is a peak in kilobytes, so the end figure printed is never below the start figure.
long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pages of 60 lines: a two-line page header, then invoices with items and totals.
void WriteReport(const std::string& path, long lines)
{
    // The whole program ends with status 1 when the report can't be created.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    long written = 0;
    long page = 0, invoice = 0;
    // Each page gets two header lines and then up to 58 body lines, with a form feed before every
    // page but the first. 1,000,000 lines make 16,667 pages; the last holds 40 lines.
    while (written < lines) {
        ++page;
        if (page > 1)
            std::fputc('\f', f);
        std::fprintf(f, "ACME SUPPLY CORPORATION        STATEMENT OF ACCOUNTS            PAGE %6ld\r\n", page);
        std::fprintf(f, "RUN DATE 12/31/2024   BRANCH 0042   REGION NORTH-EAST\r\n");
        written += 2;
        int onPage = 2;
        while (onPage < 60 && written < lines) {
            // invoice changes only on kind 0, so the line mix shifts after each invoice. Kind 0 is
            // an invoice header, 1 to 7 are items, then carried forward, total, blank and note.
            // Example: written 2, invoice 0 gives 14 % 12 = 2, an item line.
            const int kind = static_cast<int>((written * 7 + invoice) % 12);
            if (kind == 0) {
                ++invoice;
                std::fprintf(f, "INVOICE %06ld  CUSTOMER %-20s DATE 12/%02ld/2024\r\n", invoice, "Wholesale Partners",
                             invoice % 28 + 1);
            } else if (kind < 8) {
                std::fprintf(f, "   %5ld  %-30s %4ld  %9.2f %10.2f\r\n", written % 99999, "Widget, stainless, boxed",
                             written % 40 + 1, (written % 1000) / 7.0, (written % 5000) / 3.0);
            } else if (kind == 8) {
                std::fprintf(f, "          carried forward from previous period: %10.2f USD\r\n", written / 11.0);
            } else if (kind == 9) {
                std::fprintf(f, "   Total due for invoice %06ld is %12.2f, payable in 30 days\r\n", invoice,
                             written / 13.0);
            } else if (kind == 10) {
                std::fprintf(f, "\r\n");
            } else {
                std::fprintf(f, "   NOTE: %s\r\n", "goods remain property of the seller until paid in full");
            }
            ++written;
            ++onPage;
        }
    }
    std::fclose(f);
}

// With the -1 defaults and floating false, a level is defined with no parent, direction or
// relationship set to anything else.
void Define(int level, const char* name, const std::string& mask, int parent = -1, int direction = -1,
            int relationship = -1, bool floating = false)
{
    PlLevel& l = GetLevelArray()[level];
    l.SetDefinition(level, name, mask, 1, {}, 0, false, 0, 0);
    l.SetParent(parent);
    l.SetDirection(direction);
    l.SetRelationship(relationship);
    l.SetFloating(floating);
}

void DefineTemplates()
{
    // These one-byte strings are used as they stand inside the masks below. Levels 2, 3, 4 and 6
    // name level 1 as parent; 4 and 5 are floating. No generated line contains the text of level
    // 9.
    const std::string D = "\xD1", L = "\xC3", B = "\xDF";
    Define(0, "Header", "ACME SUPPLY");
    Define(1, "Invoice", "INVOICE " + D + D + D + D + D + D);
    Define(2, "Item", "   |||||  " + L, 1, 1, 1);
    Define(3, "Carried", "          carried forward", 1, 1, 0);
    Define(4, "Total", " Total due  is", 1, 1, 0, true);
    Define(5, "Note", " NOTE:", -1, -1, -1, true);
    Define(6, "Amount", "   " + D + D + D + D + D + "  " + L + L, 1, 1, 1);
    Define(7, "Region", "RUN DATE " + D + D + "/" + D + D);
    Define(8, "Blank", B);
    Define(9, "Never", "ZZZZ");
    // Called once, after all ten levels and their parents and relationships are set.
    GetLevelArray().ResetRelationCache();
}

} // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    char configTemplate[] = "/tmp/trapbench-XXXXXX";
    // The environment variable is set before the application object exists. The folder is removed
    // at the end together with everything in it, including the report when no path is given.
    const std::string config = mkdtemp(configTemplate);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QCoreApplication app(argc, argv);
    PrivateWorkFolder work(config);

    // A report path given as an argument is overwritten and left in place afterwards.
    const std::string report = argc > 2 ? argv[2] : config + "/report.txt";
    auto t0 = Clock::now();
    WriteReport(report, lines);
    const auto bytes = std::filesystem::file_size(report);
    std::printf("report: %ld lines, %.1f MB, written in %.2f s\n", lines, bytes / 1e6, Seconds(t0));

    // The library is looked for in lib beside the executable's parent folder: for
    // /x/bin/bench_trapmatch it is /x/lib/ followed by the library's name.
    const std::string libPath =
        (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib" / kPageSourceLibraryName)
            .string();
    if (!LoadPageSourceLibrary(libPath)) {
        std::fprintf(stderr, "cannot load %s\n", libPath.c_str());
        return 1;
    }
    InstallPageHeaderTemplate();
    GetInputSettings().oemInput = false;
    DefineTemplates();
    // The baseline is taken after the library is loaded and the templates are defined, so the end
    // figure shows only what the five parts add.
    const long rssStart = MaxRssKb();

    // 1. Reading alone through the library: every page, every line.
    long readLines = 0;
    t0 = Clock::now();
    {
        // The file is closed when this block ends, so the close falls inside the measured time.
        ExternalFile file;
        if (!file.Open(report))
            return 1;
        char buffer[kLineBufferSize];
        // Pages count from 1 and stop at the first page GoToPage refuses; a failed GetLine ends
        // only the current page.
        for (int page = 1; file.GoToPage(page); ++page) {
            const int n = file.GetLinesInPage(page);
            for (int i = 0; i < n && file.GetLine(buffer, sizeof buffer, i); ++i)
                ++readLines;
        }
    }
    const double readSeconds = Seconds(t0);
    std::printf("read through libpagefeed.so:       %8ld lines  %6.3f s  %10.0f lines/s\n", readLines, readSeconds,
                readLines / readSeconds);

    CExtFileList list;
    // The list is registered here and unregistered before CloseAll at the end of part 4.
    SetExtFileList(&list);
    bool wasOpen = false;

    // 2. Reading alone through the page cache.
    long cacheLines = 0;
    t0 = Clock::now();
    {
        // The file is opened once here; the caches of parts 3 and 4 reuse its current file id.
        list.OpenCurrentFile(report, wasOpen);
        CGPageCache cache(&list);
        cache.SetFileId(list.GetCurrentFileId());
        cache.GetReadPosition(false);
        std::string_view text;
        while (cache.ReadNextLine(nullptr, &text))
            ++cacheLines;
    }
    const double cacheSeconds = Seconds(t0);
    std::printf("read through the page cache:       %8ld lines  %6.3f s  %10.0f lines/s\n", cacheLines, cacheSeconds,
                cacheLines / cacheSeconds);

    // 3. Reading and matching every line against the 10 templates, with the
    //    relationship rule, through the page cache.
    long matchedLines = 0, matches = 0;
    t0 = Clock::now();
    {
        CGPageCache cache(&list);
        cache.SetFileId(list.GetCurrentFileId());
        cache.GetReadPosition(false);
        const CTrapIndex index(GetLevelArray());
        const CLevelArray& levels = GetLevelArray();
        PlState state;
        std::string_view text;
        for (int status; (status = cache.ReadNextLine(nullptr, &text)) != 0;) {
            // A status of 2 clears the last matched level, so the relationship check for this line
            // starts with no earlier level.
            if (status == 2)
                state.SetLastMatched(-1);
            // Level 0's bit is cleared, so Header lines never add to the record count.
            LevelMask hits = index.MatchingLevels(text) & ~LevelBit(0);
            while (hits) {
                // Levels are taken lowest first, and hits &= hits - 1 clears that bit. Example:
                // 0b10010 gives level 1, then level 4.
                const int level = std::countr_zero(hits);
                hits &= hits - 1;
                // The last matched level changes within one line as well, so for a line that hits
                // levels 1 and 6, level 6 is checked against level 1.
                if (levels.IsLevelAllowed(level, state.GetLastMatched())) {
                    state.SetLastMatched(level);
                    ++matches;
                }
            }
            ++matchedLines;
        }
    }
    const double matchSeconds = Seconds(t0);
    std::printf("read and match through the cache:  %8ld lines  %6.3f s  %10.0f lines/s  (%ld records)\n",
                matchedLines, matchSeconds, matchedLines / matchSeconds, matches);

    // 4. Matching alone, on lines already in memory (one cached page, over and over).
    {
        CGPageCache cache(&list);
        cache.SetFileId(list.GetCurrentFileId());
        // Only page 2 is loaded. Its lines, numbered from 1, are matched again and again until
        // lines in total have been matched.
        cache.LoadPagesForBox(2, 2);
        const PlPage* page = cache.GetPage(2);
        const CTrapIndex index(GetLevelArray());
        long n = 0, hits = 0;
        t0 = Clock::now();
        while (n < lines) {
            for (int i = 1; i <= page->GetLineCount() && n < lines; ++i, ++n)
                hits += std::popcount(index.MatchingLevels(page->GetLine(i)->GetText()));
        }
        const double s = Seconds(t0);
        std::printf("matching alone (lines in memory):  %8ld lines  %6.3f s  %10.0f lines/s  (%ld hits)\n", n, s,
                    n / s, hits);
    }
    SetExtFileList(nullptr);
    list.CloseAll();

    // 5. grep -c with an equivalent pattern.
    const std::string grep = "grep -c -E '^INVOICE [0-9]{6}|^   [0-9 ]{5}  [A-Za-z]|^          carried forward|"
                             "Total due .* is|NOTE:|^RUN DATE [0-9]{2}/[0-9]{2}|^ACME SUPPLY' '" +
                             report + "' > /dev/null";
    t0 = Clock::now();
    const int rc = std::system(grep.c_str());
    const double grepSeconds = Seconds(t0);
    std::printf("grep -c (equivalent pattern):                 %6.3f s  (exit %d)\n", grepSeconds, rc);

    // The first figure is matching's extra time over reading through the cache, in units of the
    // library's reading time. Example: read 1.0 s, cache 1.2 s and match 1.8 s give 0.60x and
    // 1.80.
    std::printf("matching adds %.2fx the reading time; read+match / read alone = %.2f\n",
                (matchSeconds - cacheSeconds) / readSeconds, matchSeconds / readSeconds);
    std::printf("max RSS: %ld kB at start, %ld kB at end\n", rssStart, MaxRssKb());

    // The library is unloaded only after every file in the list has been closed.
    UnloadPageSourceLibrary();
    std::filesystem::remove_all(config);
    return 0;
}
