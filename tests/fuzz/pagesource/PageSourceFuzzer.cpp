// Arbitrary report bytes and page rules: every page and line is read back through
// the exported functions, the index is saved and read back from its file (it must
// give the same pages), and arbitrary bytes are offered as an index file.
//
// Input: 8 bytes of settings, then the report; when the report holds the marker
// "\xFF\xFEPGX", the bytes after it are an index file to be offered as well.

#include "pagesource/PageFeed.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string g_dir;
unsigned char g_headerByte = 0;

int32_t HeaderTest(const char* line)
{
    return static_cast<unsigned char>(line[0]) == g_headerByte;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

struct Rules {
    bool ignoreFormFeeds, ignoreControl, ansi, headerTest;
    int lead, maxPage, trap, hole, headerLength;
};

uint16_t OpenWith(const std::string& path, const Rules& r)
{
    uint16_t h = 0;
    if (!PGFFileOpen(&h, path.c_str(), static_cast<uint32_t>(path.size() + 1)))
        std::abort(); // the file was just written
    PGFFileSetBatchMode(h, 1);
    PGFFileSetFileIsAnsi(h, r.ansi);
    PGFFileSetCtrlCharInfo(h, r.lead, r.ignoreFormFeeds, r.ignoreControl);
    PGFFileSetMaxPageSize(h, r.maxPage);
    PGFFileSetTrapLine(h, r.trap);
    PGFFileSetHolePageLines(h, r.hole);
    PGFFileSetPageHeaderLength(h, r.headerLength);
    PGFFileSetTestPageHeaderFunction(h, r.headerTest ? HeaderTest : nullptr);
    return h;
}

using Pages = std::vector<std::vector<std::string>>;

// A page's lines, each after the code GetLine gave for it.
std::vector<std::string> ReadPage(uint16_t h, int page, int maxLine)
{
    std::vector<char> buffer(static_cast<std::size_t>(maxLine) + 1);
    const int lines = PGFFileGetNoLinesInPage(h, page);
    std::vector<std::string> text;
    for (int i = 0; i < lines; ++i) {
        const int r = PGFFileGetLine(h, buffer.data(), static_cast<int32_t>(buffer.size()), i);
        if (r == 0)
            break;
        if (r < 0 || r > 2 || std::strlen(buffer.data()) > static_cast<std::size_t>(maxLine))
            std::abort();
        text.push_back(std::to_string(r) + buffer.data());
    }
    return text;
}

Pages ReadAll(uint16_t h, int maxLine)
{
    Pages pages;
    for (int page = 1; PGFFileGoToPage(h, page); ++page) {
        pages.push_back(ReadPage(h, page, maxLine));
        if (page > 1000000)
            std::abort(); // no input this small has so many pages
    }
    if (!PGFFileIsIndexAllBuilt(h) || PGFFileGetTotalPages(h) != static_cast<int>(pages.size()))
        std::abort();
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/pgffuzzXXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_dir = pattern;
    setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const Rules rules{
        (data[0] & 1) != 0,
        (data[0] & 2) != 0,
        (data[0] & 4) != 0,
        (data[0] & 8) != 0,
        data[1] & 15,
        data[2] % 70,
        data[3] % 80,
        data[4] % 80,
        (data[0] & 16) ? data[5] % 40 : 0,
    };
    g_headerByte = data[6];
    const int maxLine = 1 + data[7] % 120;
    PGFFileSetMaxLineSize(maxLine);

    std::string_view report(reinterpret_cast<const char*>(data + 8), size - 8);
    std::string_view offeredIndex;
    if (const auto at = report.find("\xFF\xFEPGX"); at != std::string_view::npos) {
        offeredIndex = report.substr(at + 5);
        report = report.substr(0, at);
    }
    const std::string reportPath = g_dir + "/report.prn";
    const std::string indexPath = g_dir + "/report.pgx";
    WriteFile(reportPath, report);
    ::unlink(indexPath.c_str());

    // Read everything, keeping the index in its file.
    uint16_t h = OpenWith(reportPath, rules);
    PGFFileSetPageIndexFileName(h, indexPath.c_str());
    const Pages pages = ReadAll(h, maxLine);
    if (pages.empty())
        std::abort();
    // Read in the order pages were indexed, most lines came from the index's
    // own reading; read backwards, they are read afresh: the same lines.
    for (int p = static_cast<int>(pages.size()); p >= 1; --p) {
        if (!PGFFileGoToPage(h, p) || ReadPage(h, p, maxLine) != pages[static_cast<std::size_t>(p - 1)])
            std::abort();
    }
    char found[8];
    int page = 0;
    if (size > 12) {
        const std::string text(reinterpret_cast<const char*>(data + 8), std::min<size_t>(3, size - 8));
        PGFFileFindPageWithString(h, text.c_str(), static_cast<uint32_t>(text.size() + 1), 1, 0, data[0] & 32,
                                  static_cast<int32_t>(pages.size()), 1, &page);
        PGFFileFindPageWithString(h, text.c_str(), static_cast<uint32_t>(text.size() + 1),
                                  static_cast<int32_t>(pages.size()), 0, 0, 3, 0, &page);
    }
    if (!PGFFileSavePageIndexFile(h, found, sizeof found))
        std::abort();
    PGFFileClose(h);

    // The saved index must give the same pages without splitting the report again.
    h = OpenWith(reportPath, rules);
    PGFFileSetPageIndexFileName(h, indexPath.c_str());
    if (!PGFFileIsIndexAllBuilt(h) || ReadAll(h, maxLine) != pages)
        std::abort();
    PGFFileRebuildIndex(h);
    if (ReadAll(h, maxLine) != pages)
        std::abort();
    PGFFileClose(h);

    // The saved index with one byte changed: never a crash, and every page can be read.
    {
        std::string saved;
        if (std::FILE* f = std::fopen(indexPath.c_str(), "rb")) {
            char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
                saved.append(chunk, n);
            std::fclose(f);
        }
        if (!saved.empty()) {
            saved[(std::size_t(data[3]) * 131 + data[4]) % saved.size()] ^= static_cast<char>(data[5] | 1);
            WriteFile(indexPath, saved);
            h = OpenWith(reportPath, rules);
            PGFFileSetPageIndexFileName(h, indexPath.c_str());
            ReadAll(h, maxLine);
            PGFFileClose(h);
        }
    }

    // Arbitrary bytes as an index file: never a crash, and every page can be read.
    if (!offeredIndex.empty()) {
        WriteFile(indexPath, offeredIndex);
        h = OpenWith(reportPath, rules);
        PGFFileSetPageIndexFileName(h, indexPath.c_str());
        ReadAll(h, maxLine);
        PGFFileClose(h);
    }
    return 0;
}
