// Reads a generated report of 1,000,000 lines (form feeds every 60 lines, some
// tabs) page by page and line by line through the library's exported functions,
// and times `wc -l` over the same file in the same run.
//
//   bench_pagefeed [lines]      (default 1000000)

#include "pagesource/PageFeed.h"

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

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// ru_maxrss is a peak in kilobytes on Linux and never falls, so the two readings in main show how
// far reading raised the peak, not what is in use afterwards.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::uintmax_t Generate(const std::filesystem::path& path, long lines)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    // The 1 MB buffer is installed before anything is written. The close at the end flushes the
    // stream before file_size reads the size and while the vector still exists.
    out.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
    char line[160];
    for (long i = 0; i < lines; ++i) {
        const bool pageStart = i % 60 == 0 && i > 0;
        const int n = std::snprintf(line, sizeof line,
                                    "%s%08ld  CUSTOMER %-20s\tINVOICE %06ld   AMOUNT %12.2f   STATUS OK   REF %ld\n",
                                    pageStart ? "\f" : "", i, i % 7 ? "ACME LIMITED" : "NORTHERN SUPPLY", i / 3,
                                    double(i % 100000) * 1.25, i * 31 % 99991);
        out.write(line, n);
    }
    out.close();
    return std::filesystem::file_size(path);
}

// Best of three runs of a shell command.
double TimeCommand(const std::string& command)
{
    // Any nonzero exit status ends the timing at once with -1 instead of a time; otherwise the
    // fastest of the three runs is kept.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

struct ReadResult {
    double seconds;
    long pages;
    long lines;
    std::size_t bytes;
};

ReadResult ReadAll(const std::filesystem::path& report, const std::filesystem::path& index)
{
    const auto start = Clock::now();
    uint16_t h = 0;
    const std::string path = report.string();
    // The length passed counts the terminating NUL, so a 20-character path is given as 21.
    if (!PGFFileOpen(&h, path.c_str(), uint32_t(path.size() + 1))) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    PGFFileSetBatchMode(h, 1);
    PGFFileSetFileIsAnsi(h, 1);
    PGFFileSetMaxPageSize(h, 100);
    PGFFileSetHolePageLines(h, 90);
    PGFFileSetPageIndexFileName(h, index.c_str());
    // One byte beyond the 1024 handed out as a round size; GetLine receives the full sizeof. Bytes
    // are counted up to the first NUL of each line.
    char buffer[1025];
    ReadResult result{0, 0, 0, 0};
    // Pages are numbered from 1. The loop ends at the first page number GoToPage refuses; a failed
    // GetLine ends only that page, and the page is still counted.
    for (int page = 1; PGFFileGoToPage(h, page); ++page) {
        const int lines = PGFFileGetNoLinesInPage(h, page);
        for (int i = 0; i < lines; ++i) {
            if (!PGFFileGetLine(h, buffer, sizeof buffer, i))
                break;
            ++result.lines;
            result.bytes += std::char_traits<char>::length(buffer);
        }
        ++result.pages;
    }
    PGFFileClose(h);
    // The time covers opening, every read and closing.
    result.seconds = Seconds(start);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    // mkdtemp replaces the XXXXXX in place, so the array then holds the new directory's path.
    char pattern[] = "/tmp/pgfbenchXXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    const auto report = dir / "report.prn";

    // This setting takes no handle and is made before any file is opened, so it applies to both
    // reads.
    PGFFileSetMaxLineSize(1000);
    const auto size = Generate(report, lines);
    const double mb = double(size) / 1e6;
    std::printf("report: %ld lines, %.1f MB\n", lines, mb);

    const double wc = TimeCommand("wc -l '" + report.string() + "' > /dev/null");
    // The time of running `true` is the cost of starting a shell, subtracted from wc's time to
    // estimate wc's own work.
    const double spawn = TimeCommand("true");
    const long rssBefore = PeakRssKb();
    // First read: pages are found and the index file written; second: the index is reused.
    const ReadResult first = ReadAll(report, dir / "first.pgx");
    const ReadResult second = ReadAll(report, dir / "first.pgx");
    const long rssAfter = PeakRssKb();

    std::printf("wc -l:                 %.3f s (%.0f MB/s; starting a command alone takes %.3f s)\n", wc, mb / wc,
                spawn);
    // The 1e-6 floor keeps the ratio finite when wc is no slower than `true`: wc 0.005 s and spawn
    // 0.006 s give 1e-6, not a negative divisor.
    const double wcWork = std::max(wc - spawn, 1e-6);
    std::printf("library, new index:    %.3f s (%.0f MB/s), %ld pages, %ld lines, %.1f x wc -l (%.1f x its work)\n",
                first.seconds, mb / first.seconds, first.pages, first.lines, first.seconds / wc,
                first.seconds / wcWork);
    std::printf("library, index reused: %.3f s (%.0f MB/s), %.1f x wc -l (%.1f x its work)\n", second.seconds,
                mb / second.seconds, second.seconds / wc, second.seconds / wcWork);
    std::printf("peak memory: %ld KB before reading, %ld KB after (growth %ld KB)\n", rssBefore, rssAfter,
                rssAfter - rssBefore);

    std::filesystem::remove_all(dir);
    // Exit status 0 only when both reads saw every generated line, 2 otherwise.
    return first.lines == lines && second.lines == lines ? 0 : 2;
}
