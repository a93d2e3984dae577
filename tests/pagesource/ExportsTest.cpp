// libpagefeed.so through its exported functions, loaded as the program loads it.

#include "PageFeedLibrary.h"
#include "support/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Loads the shared library through PageFeedLibrary; SetUp fails each test when no handle was
// obtained.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(lib.handle(), nullptr); }

    uint16_t OpenReport(const std::string& bytes, const std::string& name = "r.prn")
    {
        const uint16_t h = lib.open(dir.write(name, bytes).string());
        EXPECT_NE(h, 0);
        lib.PGFFileSetMaxPageSize(h, 100);
        lib.PGFFileSetHolePageLines(h, 90);
        return h;
    }

    std::string Line(uint16_t h, int index, int* result = nullptr)
    {
        // PGF_LINE_LIMIT plus one leaves room for the NUL after the longest line. The buffer is
        // zero-filled, so a failed call leaves an empty string.
        char buffer[PGF_LINE_LIMIT + 1] = {};
        const int r = lib.PGFFileGetLine(h, buffer, sizeof buffer, index);
        if (result)
            *result = r;
        return r ? std::string(buffer) : std::string("<none>");
    }

    testsupport::PageFeedLibrary lib;
    testsupport::TempDir dir;
};

TEST_F(ExportsTest, EveryFunctionIsExportedAndNothingInside)
{
    const char* names[] = {"PGFFileOpen", "PGFFileClose", "PGFFileGetLine", "PGFFileGoToPage", "PGFFileGetTotalPages",
                           "PGFFileGetNoLinesInPage", "PGFFileFindPageWithString", "PGFFileIsIndexAllBuilt",
                           "PGFFileGetIndexBuiltSoFar", "PGFFileSetMaxPageSize", "PGFFileSetTrapLine",
                           "PGFFileSetHolePageLines", "PGFFileSetTestPageHeaderFunction",
                           "PGFFileSetPageHeaderLength", "PGFFileSetLeadCtrlChars", "PGFFileSetCtrlCharInfo",
                           "PGFFileRebuildIndex", "PGFFileSetBatchMode", "PGFFileSavePageIndexFile",
                           "PGFFileReopenPageIndexFile", "PGFFileSetPageIndexFileName",
                           "PGFFileGetPageIndexFileName", "PGFFileSetMaxLineSize", "PGFFileSetInputCharacterSet",
                           "PGFFileSetFileIsAnsi", "PGFFileSetCompanyAndProductNames", "PGFFileResetFileOpenDialog",
                           "PGFFileIsHugeFile", "PGFFileIsProject", "PGFFileOpenDialog"};
    // Guards the list against a name being dropped or added by mistake.
    EXPECT_EQ(std::size(names), 30u);
    // Each C name must resolve through dlsym. The mangled C++ names that follow must not, so only
    // the C entry points are visible.
    for (const char* name : names)
        EXPECT_NE(dlsym(lib.handle(), name), nullptr) << name;
    // The library's own classes stay inside.
    for (const char* inner : {"_ZN8pagefeed15CPageSourceFile7GetLineEi", "_ZN8pagefeed10CPageIndex6LookupEi",
                              "_ZN8pagefeed15CBufferedReader8ReadLineEPcm"})
        EXPECT_EQ(dlsym(lib.handle(), inner), nullptr) << inner;
}

// Handles are a counter: the next open gets the previous handle plus one, even after a close.
// Closing an already closed handle returns 0.
TEST_F(ExportsTest, HandlesCountUpAndAreNotReused)
{
    const uint16_t first = OpenReport("x\n");
    const uint16_t second = OpenReport("y\n", "s.prn");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(lib.PGFFileClose(first), 1);
    const uint16_t third = OpenReport("z\n", "t.prn");
    EXPECT_EQ(third, second + 1);
    EXPECT_EQ(lib.PGFFileClose(first), 0);
    lib.PGFFileClose(second);
    lib.PGFFileClose(third);
}

TEST_F(ExportsTest, HandleCounterSkipsZeroAndHandlesStillOpen)
{
    const uint16_t kept = OpenReport("x\n");
    const std::string path = dir.file("r.prn").string();
    std::set<uint16_t> seen;
    // 65536 opens wrap the 16-bit counter once. Each must skip 0 and the handle still open, which
    // leaves 65534 distinct values. The kept handle must still read its own line, so the wrap
    // never handed it out again.
    for (int i = 0; i < 65536; ++i) {
        const uint16_t h = lib.open(path);
        ASSERT_NE(h, 0);
        ASSERT_NE(h, kept);
        seen.insert(h);
        lib.PGFFileClose(h);
    }
    EXPECT_EQ(seen.size(), 65534u); // every handle but 0 and the one kept open
    EXPECT_EQ(Line(kept, 0), "x");
    lib.PGFFileClose(kept);
}

TEST_F(ExportsTest, UnknownHandlesGiveZeroAndDoNothing)
{
    char buffer[16] = "unchanged";
    int found = -7;
    // Handles 0 and 65535 are both unopened. Each call must return 0 and leave the caller's buffer
    // and the found out-parameter alone.
    for (uint16_t h : {uint16_t(0), uint16_t(65535)}) {
        EXPECT_EQ(lib.PGFFileGetLine(h, buffer, sizeof buffer, 0), 0);
        EXPECT_EQ(lib.PGFFileGoToPage(h, 1), 0);
        EXPECT_EQ(lib.PGFFileGetTotalPages(h), 0);
        EXPECT_EQ(lib.PGFFileGetNoLinesInPage(h, 1), 0);
        EXPECT_EQ(lib.PGFFileFindPageWithString(h, "x", 2, 1, 0, 0, 5, 1, &found), 0);
        EXPECT_EQ(lib.PGFFileSetMaxPageSize(h, 5), 0);
        EXPECT_EQ(lib.PGFFileSetCtrlCharInfo(h, 1, 1, 1), 0);
        EXPECT_EQ(lib.PGFFileRebuildIndex(h), 0);
        EXPECT_EQ(lib.PGFFileSetPageIndexFileName(h, dir.file("x.pgx").c_str()), 0);
        EXPECT_EQ(lib.PGFFileIsHugeFile(h), 0);
        EXPECT_EQ(lib.PGFFileSetFileIsAnsi(h, 1), 0);
        EXPECT_EQ(lib.PGFFileClose(h), 0);
        lib.PGFFileSetLeadCtrlChars(h, 3);
    }
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(found, -7);
    // Naming an index file on an unknown handle must create no file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pgx")));
}

TEST_F(ExportsTest, OpenFailures)
{
    uint16_t h = 99;
    const std::string missing = dir.file("missing.prn").string();
    // The length argument counts the NUL. A missing file fails and the handle stays 99. A length
    // equal to the path size without its NUL is refused, even though the file exists.
    EXPECT_EQ(lib.PGFFileOpen(&h, missing.c_str(), uint32_t(missing.size() + 1)), 0);
    EXPECT_EQ(h, 99);
    const std::string path = dir.write("r.prn", "x\n").string();
    EXPECT_EQ(lib.PGFFileOpen(&h, path.c_str(), uint32_t(path.size())), 0);
    // A null handle pointer or a null path also fails.
    EXPECT_EQ(lib.PGFFileOpen(nullptr, path.c_str(), uint32_t(path.size() + 1)), 0);
    EXPECT_EQ(lib.PGFFileOpen(&h, nullptr, 100), 0);
}

TEST_F(ExportsTest, GetLineWritesNoMoreThanTheBufferLength)
{
    const uint16_t h = OpenReport("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nshort\n");
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // A length of 10 gives nine letters and a NUL, and byte 10 of the '#'-filled buffer stays
    // untouched.
    EXPECT_EQ(lib.PGFFileGetLine(h, buffer, 10, 0), 1);
    EXPECT_STREQ(buffer, "ABCDEFGHI");
    EXPECT_EQ(buffer[10], '#');
    // No room at all: nothing is written and nothing read.
    EXPECT_EQ(lib.PGFFileGetLine(h, buffer, 0, 1), 0);
    EXPECT_EQ(lib.PGFFileGetLine(h, nullptr, 10, 1), 0);
    EXPECT_EQ(lib.PGFFileGetLine(h, buffer, sizeof buffer, 1), 1);
    EXPECT_STREQ(buffer, "short");
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, PagesThroughTheInterface)
{
    // Three pages split by form feeds: A has 2 lines, B has 3 and C has 1, in 20 bytes.
    const uint16_t h = OpenReport("A1\nA2\n\fB1\nB2\nB3\n\fC1\n");
    // Before any GoToPage nothing is indexed, so the total is 0.
    EXPECT_EQ(lib.PGFFileGetTotalPages(h), 0);
    EXPECT_EQ(lib.PGFFileGoToPage(h, 1), 1);
    EXPECT_EQ(lib.PGFFileGetTotalPages(h), 3); // an estimate (20 bytes / 7 x 1 + 1) until the end is reached
    // Only the pages needed so far are indexed.
    EXPECT_EQ(lib.PGFFileIsIndexAllBuilt(h), 0);
    EXPECT_EQ(lib.PGFFileGetNoLinesInPage(h, 2), 3);
    // Asking for the line count of page 2 indexed up to page 2.
    EXPECT_EQ(lib.PGFFileGetIndexBuiltSoFar(h), 2);
    EXPECT_EQ(lib.PGFFileGoToPage(h, 2), 1);
    EXPECT_EQ(Line(h, 0), "B1");
    EXPECT_EQ(Line(h, 1), "B2");
    // Going past the last page fails, but it scans to the end. After that the index is complete
    // and the count is exact.
    EXPECT_EQ(lib.PGFFileGoToPage(h, 4), 0);
    EXPECT_EQ(lib.PGFFileIsIndexAllBuilt(h), 1);
    EXPECT_EQ(lib.PGFFileGetTotalPages(h), 3);
    EXPECT_EQ(lib.PGFFileGoToPage(h, 3), 1);
    int result = -1;
    EXPECT_EQ(Line(h, 0, &result), "C1");
    // Index 1 on page C is past its only line: the result is 0 and the marker is returned.
    EXPECT_EQ(Line(h, 1, &result), "<none>");
    EXPECT_EQ(result, 0);
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, LeadControlCharactersSetter)
{
    const uint16_t h = OpenReport("AB\aCD\n");
    // Both ignore flags are set, so the bell is dropped and the line reads ABCD.
    lib.PGFFileSetCtrlCharInfo(h, 0, 1, 1);
    EXPECT_EQ(Line(h, 0), "ABCD");
    lib.PGFFileSetLeadCtrlChars(h, 101); // out of range: nothing changes
    // GoToPage before each read makes the line be cooked again with the current setting.
    lib.PGFFileGoToPage(h, 1);
    EXPECT_EQ(Line(h, 0), "ABCD");
    lib.PGFFileSetLeadCtrlChars(h, -1);
    lib.PGFFileGoToPage(h, 1);
    EXPECT_EQ(Line(h, 0), "ABCD");
    lib.PGFFileSetLeadCtrlChars(h, 1); // one leading column, and both ignore flags cleared
    lib.PGFFileGoToPage(h, 1);
    // Dropping column A leaves "B\aCD". With the control flag cleared, the bell ends the line at
    // B.
    EXPECT_EQ(Line(h, 0), "B");
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, MaximumLineSizeIsBoundedAndLibraryWide)
{
    const uint16_t h = OpenReport(std::string(2000, 'x') + "\n");
    // Batch mode keeps the long-line message from being shown.
    lib.PGFFileSetBatchMode(h, 1);
    // The maximum line size is one value for the whole library, not per handle. A request of
    // 100000 is clamped to PGF_LINE_LIMIT, and the call returns the size in effect.
    EXPECT_EQ(lib.PGFFileSetMaxLineSize(100000), PGF_LINE_LIMIT);
    EXPECT_EQ(Line(h, 0).size(), std::size_t(PGF_LINE_LIMIT));
    EXPECT_EQ(lib.PGFFileSetMaxLineSize(0), PGF_LINE_LIMIT); // refused
    EXPECT_EQ(lib.PGFFileSetMaxLineSize(-5), PGF_LINE_LIMIT);
    EXPECT_EQ(lib.PGFFileSetMaxLineSize(10), 10);
    // GoToPage re-reads the line so the new size of 10 applies.
    lib.PGFFileGoToPage(h, 1);
    EXPECT_EQ(Line(h, 0), std::string(10, 'x'));
    // Puts back 256, since the setting outlives this handle and reaches later tests.
    EXPECT_EQ(lib.PGFFileSetMaxLineSize(256), 256);
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, IsProject)
{
    struct Case {
        const char* path;
        int expected;
    };
    // Only a final .prj or .prf extension counts, in any letter case and after either kind of
    // slash. A folder with that extension, or a longer extension, does not count.
    for (const Case& c : {Case{"REPORT.prj", 1}, Case{"report.prn", 0}, Case{"/data/x.PrF", 1},
                          Case{"/data/old.prj/report", 0}, Case{"C:\\data\\x.prf", 1}, Case{"noextension", 0},
                          Case{"x.prjx", 0}})
        EXPECT_EQ(lib.PGFFileIsProject(c.path, uint32_t(std::strlen(c.path) + 1)), c.expected) << c.path;
    EXPECT_EQ(lib.PGFFileIsProject("REPORT.prj", 10), 0); // does not fit its buffer
    // A null path gives 0.
    EXPECT_EQ(lib.PGFFileIsProject(nullptr, 10), 0);
}

TEST_F(ExportsTest, CharacterSetFollowsTheSettingsAndTheSetters)
{
    const std::string oem = "\x81\n";
    // With input character set 1, new handles convert input bytes, so the single byte comes back
    // changed.
    lib.PGFFileSetInputCharacterSet(1);
    uint16_t h = OpenReport(oem);
    EXPECT_EQ(Line(h, 0), "\xFC");
    lib.PGFFileClose(h);

    {
        // Stores the value in the INI settings of the names passed just below, so the library
        // reads it once those names are set.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Quelltane", "Tarnwick");
        settings.setValue("Settings/InputCharacterSet", "ansi");
    }
    // Null names are refused. With both names given, the stored "ansi" value makes new handles
    // keep bytes as they are.
    EXPECT_EQ(lib.PGFFileSetCompanyAndProductNames(nullptr, nullptr), 0);
    EXPECT_EQ(lib.PGFFileSetCompanyAndProductNames("Quelltane", "Tarnwick"), 1);
    h = OpenReport(oem);
    EXPECT_EQ(Line(h, 0), "\x81");
    // SetFileIsAnsi(0) switches only this handle to converting; GoToPage cooks the line again.
    EXPECT_EQ(lib.PGFFileSetFileIsAnsi(h, 0), 1);
    lib.PGFFileGoToPage(h, 1);
    EXPECT_EQ(Line(h, 0), "\xFC");
    lib.PGFFileClose(h);

    // An explicit setter call converts again, whatever the stored setting says.
    EXPECT_EQ(lib.PGFFileSetInputCharacterSet(1), 1);
    h = OpenReport(oem);
    EXPECT_EQ(Line(h, 0), "\xFC");
    lib.PGFFileClose(h);

    // A product without the value reads "ASCII": OEM input.
    EXPECT_EQ(lib.PGFFileSetInputCharacterSet(0), 0);
    // A null company with a product name is accepted.
    EXPECT_EQ(lib.PGFFileSetCompanyAndProductNames(nullptr, "Pelicor"), 1);
    h = OpenReport(oem);
    EXPECT_EQ(Line(h, 0), "\xFC");
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, HugeFile)
{
    const auto path = dir.file("huge.prn");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A sparse file of exactly 2147483648 bytes counts as huge; a two-byte report does not.
    const bool made = ::ftruncate(fd, off_t(2147483648LL)) == 0;
    ::close(fd);
    if (!made)
        GTEST_SKIP() << "no sparse files here";
    const uint16_t h = lib.open(path.string());
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.PGFFileIsHugeFile(h), 1);
    const uint16_t small = OpenReport("x\n");
    EXPECT_EQ(lib.PGFFileIsHugeFile(small), 0);
    lib.PGFFileClose(h);
    lib.PGFFileClose(small);
}

TEST_F(ExportsTest, PageIndexFileFunctions)
{
    const uint16_t h = OpenReport("A\n\fB\n\fC\n");
    const std::string pgx = dir.file("0000ABCD.PGX").string();
    // Setting the index file name, reading it back, saving and reopening all return 1. Saving
    // leaves the whole index built, as IsIndexAllBuilt then reports.
    EXPECT_EQ(lib.PGFFileSetPageIndexFileName(h, pgx.c_str()), 1);
    char name[512];
    EXPECT_EQ(lib.PGFFileGetPageIndexFileName(h, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), pgx);
    EXPECT_EQ(lib.PGFFileSavePageIndexFile(h, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), pgx);
    EXPECT_EQ(lib.PGFFileIsIndexAllBuilt(h), 1);
    EXPECT_EQ(lib.PGFFileReopenPageIndexFile(h), 1);
    lib.PGFFileClose(h);

    const uint16_t again = OpenReport("A\n\fB\n\fC\n");
    lib.PGFFileSetPageIndexFileName(again, pgx.c_str());
    // A new handle on the same report, given the saved index file, is fully indexed with three
    // pages before any scan.
    EXPECT_EQ(lib.PGFFileIsIndexAllBuilt(again), 1);
    EXPECT_EQ(lib.PGFFileGetTotalPages(again), 3);
    lib.PGFFileGoToPage(again, 3);
    EXPECT_EQ(Line(again, 0), "C");
    lib.PGFFileClose(again);
}

// The header callback handed to the library: a line starting with '#' is a header.
int32_t HeaderStartsWithHash(const char* line)
{
    return line[0] == '#';
}

TEST_F(ExportsTest, HeaderTestAndTrapLine)
{
    const uint16_t h = OpenReport("a\nb\nc\n#H\nd\ne\n#H\nf\n");
    lib.PGFFileSetPageHeaderLength(h, 2);
    lib.PGFFileSetTestPageHeaderFunction(h, HeaderStartsWithHash);
    lib.PGFFileSetTrapLine(h, 1);
    lib.PGFFileRebuildIndex(h);
    EXPECT_EQ(lib.PGFFileGetNoLinesInPage(h, 1), 2);
    EXPECT_EQ(lib.PGFFileGetNoLinesInPage(h, 2), 3);
    lib.PGFFileGoToPage(h, 2);
    EXPECT_EQ(Line(h, 0), "c ");
    EXPECT_EQ(Line(h, 1), "#H");
    EXPECT_EQ(lib.PGFFileGetNoLinesInPage(h, 3), 3);
    lib.PGFFileClose(h);
}

TEST_F(ExportsTest, OpenDialogWithoutAGuiReturnsAtOnce)
{
    char out[64] = "unchanged";
    lib.PGFFileResetFileOpenDialog();
    // Without a GUI the dialog returns 0 at once and leaves the output buffer unchanged.
    EXPECT_EQ(lib.PGFFileOpenDialog(nullptr, "/tmp", 0, "/tmp", nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(ExportsTest, AHandleClosedRightAfterItWasReadIsGone)
{
    const uint16_t first = OpenReport("first\n");
    EXPECT_EQ(Line(first, 0), "first");
    EXPECT_EQ(lib.PGFFileClose(first), 1);
    int result = -1;
    // After a close the handle reads nothing, and the handle opened next does not take its number
    // back.
    EXPECT_EQ(Line(first, 0, &result), "<none>");
    EXPECT_EQ(result, 0);
    const uint16_t second = OpenReport("second\n", "s.prn");
    EXPECT_EQ(Line(second, 0), "second");
    EXPECT_EQ(Line(first, 0), "<none>");
    lib.PGFFileClose(second);
}

// Reading reports, a long-line warning without a GUI included, loads no widget
// library: a program that only extracts pays for Qt Core alone.
TEST_F(ExportsTest, ReadingAReportLoadsNoWidgets)
{
    // The 400-byte first line exceeds the maximum of 100 set next. Batch mode is off, so a
    // long-line message is raised with no GUI to show it, and reading must still reach page 2.
    const uint16_t h = OpenReport(std::string(400, 'x') + "\nshort\n\fnext page\n");
    lib.PGFFileSetMaxLineSize(100); // the first line is too long: a warning goes nowhere
    EXPECT_EQ(lib.PGFFileGoToPage(h, 2), 1);
    EXPECT_EQ(Line(h, 0), "next page");
    lib.PGFFileSetMaxLineSize(256);
    lib.PGFFileClose(h);
    // Reads this process's memory map: after the message, none of the widget, GUI or UI libraries
    // may appear in it.
    int fd = ::open("/proc/self/maps", O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string maps;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        maps.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(maps.find("libQt6Widgets"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(maps.find("libpagefeedui"), std::string::npos);
}

} // namespace
