/*
 * Tests how CPageSourceFile splits a report into pages and keeps a page index. Pages are split by
 * form feeds, by a maximum page size, and by a header test with a trap line. The index is saved
 * to, reloaded from, and checked against a separate index file. The report builders make inputs
 * whose page boundaries can be worked out by hand, and Get32/Get16 read little-endian fields
 * straight from a saved index file. Each test opens files through the fixture's Open and reads
 * them with ReadPages in the same call order the program uses, then compares the pages with a
 * reference read without any index file. The corruption, damage and size tests spoil a saved index
 * or the disk and expect the pages to come out exactly as the report gives them.
 */
#include "support/TempDir.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/PageSourceFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using pagefeed::CPageSourceFile;

namespace {

using Pages = std::vector<std::vector<std::string>>;

// Lines "P<page> L<line>", each page after the first opened by a form feed.
std::string FormFeedReport(int pages, int linesPerPage, int lineWidth = 0)
{
    // For example, FormFeedReport(2, 2) gives "P1 L1\nP1 L2\n\fP2 L1\nP2 L2\n": the form feed
    // leads the first line of a page rather than standing on its own line. Lines are padded with
    // '.' up to lineWidth.
    std::string bytes;
    for (int p = 1; p <= pages; ++p)
        for (int l = 1; l <= linesPerPage; ++l) {
            if (p > 1 && l == 1)
                bytes += '\f';
            std::string line = "P" + std::to_string(p) + " L" + std::to_string(l);
            if (int(line.size()) < lineWidth)
                line.resize(std::size_t(lineWidth), '.');
            bytes += line + "\n";
        }
    return bytes;
}

std::string NumberedLines(int count)
{
    std::string bytes;
    // Lines L0 to L(count-1) with no form feeds, so only the maximum page size or a trap line can
    // split them.
    for (int i = 0; i < count; ++i)
        bytes += "L" + std::to_string(i) + "\n";
    return bytes;
}

std::uint32_t Get32(const std::string& s, std::size_t at)
{
    // Little-endian: the byte at at+3 ends up most significant.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::uint16_t Get16(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

class PageIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagefeed::SetMessageSink([this](int id, const std::string&) { messages.push_back(id); });
    }
    void TearDown() override { pagefeed::SetMessageSink({}); }

    // The length passed counts the NUL. EXPECT_TRUE is non-fatal, so the file is returned even if
    // Open fails. The index file name is set last, after the other rules. Tests that reuse a saved
    // index check its state as soon as this returns.
    std::unique_ptr<CPageSourceFile> Open(const std::string& name, int maxPageSize = 100,
                                          const std::string& indexName = {})
    {
        const auto path = dir.file(name).string();
        auto file = std::make_unique<CPageSourceFile>();
        EXPECT_TRUE(file->Open(path.c_str(), static_cast<std::uint32_t>(path.size() + 1)));
        file->SetFileIsAnsi(true);
        file->SetMaxPageSize(maxPageSize);
        file->SetHolePageLines(1000);
        if (!indexName.empty())
            file->SetPageIndexFileName(dir.file(indexName).c_str());
        return file;
    }

    // Every page's lines, read as the program reads them: go to the page, then its line count.
    static Pages ReadPages(CPageSourceFile& file, int upTo = 1 << 30)
    {
        Pages pages;
        // Stops at the first page GoToPage refuses. A GetLine result of 0 ends a page early, so a
        // count that overstates the lines cannot invent lines. The default upTo is effectively
        // unlimited.
        for (int page = 1; page <= upTo && file.GoToPage(page); ++page) {
            const unsigned count = file.GetLinesInPage(page);
            std::vector<std::string> lines;
            for (unsigned i = 0; i < count; ++i) {
                if (file.GetLine(static_cast<int>(i)) == 0)
                    break;
                lines.emplace_back(file.Text());
            }
            pages.push_back(std::move(lines));
        }
        return pages;
    }

    testsupport::TempDir dir;
    std::vector<int> messages;
};

TEST_F(PageIndexTest, OnePageReport)
{
    dir.write("r.prn", "a\nb\n");
    auto f = Open("r.prn");
    // The estimate stays 0 until something has been indexed.
    EXPECT_EQ(f->EstimatedPages(), 0);
    EXPECT_TRUE(f->BuildIndexToPage(1));
    EXPECT_TRUE(f->IsIndexAllBuilt());
    EXPECT_EQ(f->PagesIndexed(), 1);
    EXPECT_EQ(f->EstimatedPages(), 1);
    EXPECT_EQ(f->GetLinesInPage(1), 2);
}

TEST_F(PageIndexTest, EmptyReportHasOneEmptyPage)
{
    // An empty report still has page 1, with no lines. Page 0 and negative pages are refused.
    dir.write("r.prn", "");
    auto f = Open("r.prn");
    EXPECT_TRUE(f->GoToPage(1));
    EXPECT_EQ(f->GetLinesInPage(1), 0);
    EXPECT_FALSE(f->GoToPage(2));
    EXPECT_FALSE(f->GoToPage(0));
    EXPECT_FALSE(f->GoToPage(-5));
}

TEST_F(PageIndexTest, PageBeyondTheEnd)
{
    dir.write("r.prn", FormFeedReport(3, 4));
    auto f = Open("r.prn");
    // Asking past the end returns false but still leaves the whole index built. GetLinesInPage
    // answers 0 for a page that does not exist.
    EXPECT_FALSE(f->BuildIndexToPage(10));
    EXPECT_TRUE(f->IsIndexAllBuilt());
    EXPECT_EQ(f->PagesIndexed(), 3);
    EXPECT_EQ(f->EstimatedPages(), 3);
    EXPECT_FALSE(f->GoToPage(4));
    EXPECT_EQ(f->GetLinesInPage(4), 0);
    EXPECT_EQ(ReadPages(*f), (Pages{{"P1 L1", "P1 L2", "P1 L3", "P1 L4"},
                                    {"P2 L1", "P2 L2", "P2 L3", "P2 L4"},
                                    {"P3 L1", "P3 L2", "P3 L3", "P3 L4"}}));
}

TEST_F(PageIndexTest, MaximumPageSizeSplitsPages)
{
    // 200 lines at 60 per page split as 60+60+60+20, so page 2 starts at L60 and page 4 ends at
    // L199.
    dir.write("r.prn", NumberedLines(200));
    auto f = Open("r.prn", 60);
    const Pages pages = ReadPages(*f);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].size(), 60u);
    EXPECT_EQ(pages[1].front(), "L60");
    EXPECT_EQ(pages[3].size(), 20u);
    EXPECT_EQ(pages[3].back(), "L199");
}

int32_t IsHeaderLine(const char* line)
{
    return std::strncmp(line, "HDR", 3) == 0;
}

TEST_F(PageIndexTest, TrapLineMovesThePageStartBack)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += (i == 40 || i == 80 ? "HDR" : "L" + std::to_string(i)) + "\n";
    dir.write("r.prn", bytes);
    auto f = Open("r.prn");
    f->SetPageHeaderLength(3);
    f->SetHeaderTest(IsHeaderLine);
    f->SetTrapLine(2);
    const Pages pages = ReadPages(*f);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 38u);
    EXPECT_EQ(pages[1].front(), "L38");
    EXPECT_EQ(pages[1][2], "HDR");
    EXPECT_EQ(pages[2].front(), "L78");
    EXPECT_EQ(pages[2].back(), "L99");
}

TEST_F(PageIndexTest, TrapLineBeyondTheMaximumPageSizeStillEnds)
{
    // A trap line of 7 lies beyond a maximum page size of 5. Indexing must still finish and place
    // all 23 lines on non-empty pages.
    dir.write("r.prn", NumberedLines(23));
    auto f = Open("r.prn", 5);
    f->SetTrapLine(7);
    EXPECT_FALSE(f->BuildIndexToPage(1000));
    EXPECT_TRUE(f->IsIndexAllBuilt());
    std::size_t total = 0;
    for (const auto& page : ReadPages(*f)) {
        EXPECT_FALSE(page.empty());
        total += page.size();
    }
    EXPECT_EQ(total, 23u);
}

TEST_F(PageIndexTest, TwoFormFeedLinesDoNotMakeAPageOfOneEmptyLine)
{
    // The first form feed opens page 2 on an empty line. The second form-feed line stays a line of
    // that page and does not start a third page.
    dir.write("r.prn", "A\nB\n\f\n\f\nC\n");
    auto f = Open("r.prn");
    EXPECT_EQ(ReadPages(*f), (Pages{{"A", "B"}, {"", "", "C"}}));
}

TEST_F(PageIndexTest, EstimateFollowsTheIndexedPart)
{
    // Page 1 is 61 of the report's 629 bytes, because it lacks the leading form feed the other
    // pages have. 629/61 is about 10.3, and the test expects 11. Only the complete index gives
    // exactly 10.
    dir.write("r.prn", FormFeedReport(10, 10));
    auto f = Open("r.prn");
    ASSERT_TRUE(f->BuildIndexToPage(1));
    // 10 equal pages: the first ends at a tenth of the file, give or take a form feed.
    EXPECT_EQ(f->EstimatedPages(), 11);
    ASSERT_TRUE(f->BuildIndexToPage(5));
    EXPECT_GE(f->EstimatedPages(), 10);
    EXPECT_FALSE(f->IsIndexAllBuilt());
    f->BuildIndexToPage(100);
    EXPECT_EQ(f->EstimatedPages(), 10);
}

TEST_F(PageIndexTest, RebuildAppliesChangedRules)
{
    dir.write("r.prn", NumberedLines(30));
    // 30 lines at 10 per page make 3 pages. Lowering the maximum to 5 takes effect only through
    // RebuildIndex, which drops every indexed page, so reading again gives 6 pages.
    auto f = Open("r.prn", 10);
    EXPECT_EQ(ReadPages(*f).size(), 3u);
    f->SetMaxPageSize(5);
    f->RebuildIndex();
    EXPECT_EQ(f->PagesIndexed(), 0);
    EXPECT_FALSE(f->IsIndexAllBuilt());
    EXPECT_EQ(ReadPages(*f).size(), 6u);
}

TEST_F(PageIndexTest, GoingToPage512WritesBlockZeroWithItsHeader)
{
    dir.write("r.prn", NumberedLines(600));
    // With a page size of 1 each line is one page. A block is 4096 bytes of 8-byte slots: slot 0
    // is the header and page n sits at byte 8n. So block 0 holds pages 1 to 511, and the file
    // stays empty until page 512 needs the next block.
    auto f = Open("r.prn", 1, "r.pgx");
    EXPECT_EQ(testsupport::readFile(dir.file("r.pgx")).size(), 0u);
    ASSERT_TRUE(f->GoToPage(511));
    EXPECT_EQ(testsupport::readFile(dir.file("r.pgx")).size(), 0u);
    ASSERT_TRUE(f->GoToPage(512));
    const std::string pgx = testsupport::readFile(dir.file("r.pgx"));
    ASSERT_EQ(pgx.size(), 4096u);
    EXPECT_EQ(Get32(pgx, 0), 512u); // slot count
    EXPECT_EQ(Get16(pgx, 4), 0u);   // pages indexed = count - 1
    EXPECT_EQ(Get16(pgx, 6), 0u);   // not complete, narrow, no control settings
    // Page 2: start 3 ("L0\n"), length 3, one line.
    EXPECT_EQ(Get32(pgx, 16), 3u);
    EXPECT_EQ(Get16(pgx, 20), 3u);
    EXPECT_EQ(Get16(pgx, 22), 1u);
    ASSERT_NE(f->GetLine(0), 0);
    // Page 512 is line index 511, since lines are numbered from L0.
    EXPECT_STREQ(f->Text(), "L511");
}

TEST_F(PageIndexTest, CompleteIndexFileGivesThePageCountWithoutReading)
{
    dir.write("r.prn", FormFeedReport(30, 3));
    {
        auto f = Open("r.prn", 100, "r.pgx");
        // The control settings end at zero, so a plain reopen matches them.
        f->SetCtrlCharInfo(3, false, true);
        f->SetCtrlCharInfo(0, false, false);
        char path[512];
        // The index file's path is copied into the caller's buffer.
        ASSERT_TRUE(f->SavePageIndexFile(path, sizeof path));
        EXPECT_EQ(std::string(path), dir.file("r.pgx").string());
    }
    auto g = Open("r.prn", 100, "r.pgx");
    // The complete flag and the page count come from the header alone, with no index block read.
    EXPECT_TRUE(g->IsIndexAllBuilt());
    EXPECT_EQ(g->EstimatedPages(), 30);
    EXPECT_EQ(g->BlockReads(), 0u);
    const Pages pages = ReadPages(*g);
    ASSERT_EQ(pages.size(), 30u);
    EXPECT_EQ(pages[29], (std::vector<std::string>{"P30 L1", "P30 L2", "P30 L3"}));
}

TEST_F(PageIndexTest, IndexFileCarriesTheControlSettings)
{
    dir.write("r.prn", FormFeedReport(3, 3));
    {
        auto f = Open("r.prn", 100, "r.pgx");
        // The flags field at offset 6 keeps bit 1 for complete, 2 and 4 for the two true flags,
        // and the lead count from bit 4 up. A reopened file takes all three settings back from it.
        f->SetCtrlCharInfo(5, true, true);
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    const std::string pgx = testsupport::readFile(dir.file("r.pgx"));
    EXPECT_EQ(Get16(pgx, 6), 1 | 2 | 4 | (5 << 4));
    auto g = Open("r.prn", 100, "r.pgx");
    EXPECT_EQ(g->LeadCount(), 5);
    EXPECT_TRUE(g->IgnoreFormFeeds());
    EXPECT_TRUE(g->IgnoreControl());
}

TEST_F(PageIndexTest, PartIndexIsKeptAtCloseAndContinued)
{
    // Reference pages come from a read with no index file. The second open builds 1000 pages and
    // closes, which must leave that part index on disk.
    dir.write("r.prn", NumberedLines(1500));
    Pages reference;
    {
        auto f = Open("r.prn", 1);
        reference = ReadPages(*f);
    }
    {
        auto f = Open("r.prn", 1, "r.pgx");
        ASSERT_TRUE(f->BuildIndexToPage(1000));
    }
    auto g = Open("r.prn", 1, "r.pgx");
    EXPECT_FALSE(g->IsIndexAllBuilt());
    // The third open resumes at the saved 1000 pages, estimates more, and reads no block until a
    // page is asked for.
    EXPECT_EQ(g->PagesIndexed(), 1000);
    EXPECT_GT(g->EstimatedPages(), 1000);
    EXPECT_EQ(g->Index()->CurrentBlock(), 0);
    EXPECT_EQ(g->BlockReads(), 0u);
    EXPECT_EQ(ReadPages(*g), reference);
}

TEST_F(PageIndexTest, IndexWithoutAFileNameKeepsLeftBlocks)
{
    dir.write("r.prn", NumberedLines(1300));
    // Without an index file name, blocks left behind stay available, so jumping back to pages 3
    // and 700 still reads the right lines. Saving fails because there is no name to save under.
    auto f = Open("r.prn", 1);
    ASSERT_TRUE(f->GoToPage(1200));
    ASSERT_TRUE(f->GoToPage(3));
    ASSERT_NE(f->GetLine(0), 0);
    EXPECT_STREQ(f->Text(), "L2");
    ASSERT_TRUE(f->GoToPage(700));
    f->GetLine(0);
    EXPECT_STREQ(f->Text(), "L699");
    char path[16];
    EXPECT_FALSE(f->SavePageIndexFile(path, sizeof path));
}

TEST_F(PageIndexTest, LongPageInBlockZeroMakesTheFileWide)
{
    // Page 1 is 1000 lines of 101 bytes, which is 101000 bytes and too long for a 16-bit length
    // field. The whole file therefore switches to wide records: 14 bytes each, so the header and
    // two pages take 3*14 bytes, with flag 8 set.
    dir.write("r.prn", FormFeedReport(2, 1000, 100));
    {
        auto f = Open("r.prn", 5000, "r.pgx");
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
        EXPECT_TRUE(f->WideRecords());
    }
    const std::string pgx = testsupport::readFile(dir.file("r.pgx"));
    EXPECT_EQ(Get16(pgx, 6) & 8, 8);
    EXPECT_EQ(pgx.size(), 3u * 14);
    auto g = Open("r.prn", 5000, "r.pgx");
    EXPECT_EQ(g->GetLinesInPage(2), 1000);
}

TEST_F(PageIndexTest, LongPageInALaterBlockSwitchesTheFileToWideRecords)
{
    // 600 one-line pages, except page 560 which holds 1000 lines of 100 bytes.
    std::string bytes;
    // Page 560 falls in block 1, the block of pages 512 onward. Only it holds 1000 long lines.
    for (int p = 1; p <= 600; ++p) {
        const int lines = p == 560 ? 1000 : 1;
        for (int l = 0; l < lines; ++l) {
            std::string line = "P" + std::to_string(p) + " L" + std::to_string(l);
            line.resize(100, '.');
            bytes += (l == 0 && p > 1 ? "\f" : "") + line + "\n";
        }
    }
    dir.write("r.prn", bytes);
    Pages reference;
    {
        auto f = Open("r.prn", 5000);
        reference = ReadPages(*f);
        ASSERT_EQ(reference.size(), 600u);
    }
    {
        auto f = Open("r.prn", 5000, "r.pgx");
        ASSERT_TRUE(f->GoToPage(600));
        // While block 1 is still only in memory the file is not yet wide. The switch is expected
        // once the block has been written out and read back.
        EXPECT_FALSE(f->WideRecords());
        // Back to block 0 and forward again: block 1 is read back from the file.
        ASSERT_TRUE(f->GoToPage(2));
        ASSERT_TRUE(f->GoToPage(561));
        ASSERT_NE(f->GetLine(0), 0);
        EXPECT_EQ(std::string(f->Text()).substr(0, 7), "P561 L0");
        EXPECT_TRUE(f->WideRecords());
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    auto g = Open("r.prn", 5000, "r.pgx");
    EXPECT_TRUE(g->WideRecords());
    EXPECT_EQ(ReadPages(*g), reference);
}

// An index file that does not fit the report is not trusted: the pages come from the report.
struct Corruption {
    // Each corruption spoils one field of a saved 20-page index: the 32-bit count at 0, the 16-bit
    // field at 4, the flags at 6, or a page record at 8n. Setting the high byte at 8n+7 inflates
    // that page's line count far beyond its bytes.
    const char* name;
    void (*apply)(std::string& pgx);
};

void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

const Corruption kCorruptions[] = {
    {"CountBeyondTheFile", [](std::string& s) { Put32(s, 0, 100000); }},
    {"ShortFile", [](std::string& s) { s.resize(s.size() - 5); }},
    {"OnlyPartOfAHeader", [](std::string& s) { s.resize(5); }},
    {"StartBeyondTheReport", [](std::string& s) { Put32(s, 8 * 3, 0x7FFFFFF0); }},
    {"PagesOutOfOrder", [](std::string& s) { Put32(s, 8 * 3, 1); }},
    {"FirstPageNotAtTheStart", [](std::string& s) { Put32(s, 8 * 1, 4); }},
    {"OddDelta", [](std::string& s) { s[4] = 3; }},
    {"ZeroCount", [](std::string& s) { Put32(s, 0, 0); }},
    {"Garbage", [](std::string& s) { s.assign(200, '\xEE'); }},
    {"FewerPagesThanTheReport", [](std::string& s) { Put32(s, 0, 11); }},
    {"CompleteFlagLost", [](std::string& s) { s[6] = static_cast<char>(s[6] & ~1); }},
    {"MoreLinesThanThePageHolds", [](std::string& s) { s[8 * 2 + 7] = '\x40'; }},
    {"MoreLinesThanTheLastPageHolds", [](std::string& s) { s[8 * 20 + 7] = '\x40'; }},
    // Still fewer lines than bytes: only reading the page shows that it is wrong.
    {"OneLineMoreWithinThePageBytes", [](std::string& s) { s[8 * 2 + 6] = static_cast<char>(s[8 * 2 + 6] + 1); }},
    {"OneLineLessInThePage", [](std::string& s) { s[8 * 5 + 6] = static_cast<char>(s[8 * 5 + 6] - 1); }},
    {"LastPageOneLineMore", [](std::string& s) { s[8 * 20 + 6] = static_cast<char>(s[8 * 20 + 6] + 1); }},
};

class CorruptIndexTest : public PageIndexTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptIndexTest, IsRebuiltFromTheReport)
{
    // After reading, the pages must match the reference and all 20 pages must be indexed, which
    // shows the index was rebuilt from the report.
    dir.write("r.prn", FormFeedReport(20, 3));
    Pages reference;
    {
        auto f = Open("r.prn", 100, "r.pgx");
        reference = ReadPages(*f);
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    std::string pgx = testsupport::readFile(dir.file("r.pgx"));
    GetParam().apply(pgx);
    dir.write("r.pgx", pgx);
    auto g = Open("r.prn", 100, "r.pgx");
    EXPECT_EQ(ReadPages(*g), reference);
    EXPECT_EQ(g->PagesIndexed(), 20);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptIndexTest, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever bytes of a saved index file are spoilt, every page reads as the report
// gives it: the file is a cache, never a source of pages of its own.
struct DamageCase {
    const char* name;
    std::string report;
    int maxPageSize;
};

class DamagedIndexTest : public PageIndexTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedIndexTest, RandomBytesNeverGiveWrongPages)
{
    const DamageCase& c = GetParam();
    dir.write("r.prn", c.report);
    Pages reference;
    {
        auto f = Open("r.prn", c.maxPageSize, "r.pgx");
        reference = ReadPages(*f);
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    const std::string saved = testsupport::readFile(dir.file("r.pgx"));
    ASSERT_GT(saved.size(), 16u);
    // A fixed seed makes any failing round repeatable. Each round spoils 1 to 3 bytes, and XOR
    // with a value from 1 to 255 always changes the byte.
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::string pgx = saved;
        const int spoilt = 1 + round % 3;
        for (int i = 0; i < spoilt; ++i) {
            const std::size_t at = random() % pgx.size();
            pgx[at] = static_cast<char>(pgx[at] ^ (1 + random() % 255));
        }
        dir.write("r.pgx", pgx);
        // The program sets its own control-character rules before it reads, as here.
        auto g = Open("r.prn", c.maxPageSize, "r.pgx");
        // Resets control settings that a spoilt flags field could have loaded.
        g->SetCtrlCharInfo(0, false, false);
        ASSERT_EQ(ReadPages(*g), reference) << "round " << round;
        // Jumping straight to a late page must not build on a spoilt page either.
        auto h = Open("r.prn", c.maxPageSize, "r.pgx");
        h->SetCtrlCharInfo(0, false, false);
        const int last = static_cast<int>(reference.size());
        ASSERT_TRUE(h->GoToPage(last));
        ASSERT_EQ(h->GetLinesInPage(last), reference.back().size()) << "round " << round;
    }
}

std::string UnevenFormFeedReport()
{
    std::string bytes;
    for (int p = 1; p <= 30; ++p) {
        if (p > 1)
            bytes += '\f';
        // Page p has 1 + (7p mod 5) lines: 3 for p=1, 5 for p=2, 1 for p=5. Lines end in CR LF and
        // carry p mod 4 'x's, so no two neighbouring pages share a size.
        for (int l = 1; l <= 1 + (p * 7) % 5; ++l)
            bytes += "P" + std::to_string(p) + " L" + std::to_string(l) + std::string(std::size_t(p % 4), 'x') + "\r\n";
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Reports, DamagedIndexTest,
                         ::testing::Values(DamageCase{"FormFeeds", UnevenFormFeedReport(), 100},
                                           DamageCase{"PageLength", NumberedLines(90), 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageIndexTest, IndexOfALongerReportIsNotTrusted)
{
    // An index saved for a 40-page report is given to a 5-page report, and only 5 pages may come
    // out.
    dir.write("long.prn", FormFeedReport(40, 3));
    {
        auto f = Open("long.prn", 100, "r.pgx");
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    dir.write("r.prn", FormFeedReport(5, 3));
    auto g = Open("r.prn", 100, "r.pgx");
    EXPECT_EQ(ReadPages(*g).size(), 5u);
}

// An overlong raw line is one line of its page. An index file saved when its
// pieces counted as lines (the same positions and counts as a report with line
// feeds where the pieces ended) no longer fits the report and is rebuilt.
TEST_F(PageIndexTest, OverlongLineCountsOnceAndAnIndexCountingItsPiecesIsRebuilt)
{
    const std::size_t piece = std::size_t(pagefeed::kDefaultMaxLineSize) + 259;
    // Turning the ends of the first two pieces into line feeds gives A, three pieces, B and C: 6
    // lines, so 3 pages of 2 lines. The real report has 4 lines, and its long line reads back cut
    // to kDefaultMaxLineSize.
    const std::string longLine(3 * piece - 30, 'x');
    const std::string report = "A\n" + longLine + "\nB\nC\n";
    std::string pieces = report;
    pieces[2 + piece - 1] = '\n';
    pieces[2 + 2 * piece - 1] = '\n';
    const std::string cut(std::size_t(pagefeed::kDefaultMaxLineSize), 'x');
    const Pages expected{{"A", cut}, {"B", "C"}};

    dir.write("r.prn", pieces);
    {
        auto f = Open("r.prn", 2, "r.pgx");
        ASSERT_EQ(ReadPages(*f).size(), 3u);
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    dir.write("r.prn", report);
    {
        auto f = Open("r.prn", 2);
        f->SetBatchMode(true);
        EXPECT_EQ(ReadPages(*f), expected);
    }
    auto g = Open("r.prn", 2, "r.pgx");
    g->SetBatchMode(true);
    EXPECT_EQ(ReadPages(*g), expected);
    // The index saved for the 3-page layout is rejected, and the report is indexed anew as 2
    // complete pages.
    EXPECT_EQ(g->PagesIndexed(), 2);
    EXPECT_TRUE(g->IsIndexAllBuilt());
}

TEST_F(PageIndexTest, SpoiltLaterBlockIsRebuiltWhenReached)
{
    dir.write("r.prn", NumberedLines(1200));
    Pages reference;
    {
        auto f = Open("r.prn", 1, "r.pgx");
        reference = ReadPages(*f);
        ASSERT_TRUE(f->SavePageIndexFile(nullptr, 0));
    }
    std::string pgx = testsupport::readFile(dir.file("r.pgx"));
    // The header still says complete, so the spoilt record in block 1 can only be caught when that
    // block is reached.
    Put32(pgx, 4096 + 8 * 10, 0x00FFFFFF); // page 522 starts beyond the report
    dir.write("r.pgx", pgx);
    auto g = Open("r.prn", 1, "r.pgx");
    EXPECT_TRUE(g->IsIndexAllBuilt());
    EXPECT_EQ(ReadPages(*g), reference);
}

TEST_F(PageIndexTest, FullDiskCutsTheIndexShortWithAMessage)
{
    dir.write("r.prn", NumberedLines(1200));
    auto f = Open("r.prn", 1, "r.pgx");
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail instead of ending the
    // process. The limit and handler are restored before any assertion.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096; // block 0 fits, block 1 does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool reached = f->GoToPage(1100);
    const bool back = f->GoToPage(5);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(reached);
    EXPECT_TRUE(f->IsIndexAllBuilt());
    // The index stops after block 1 (511 + 512 = 1023 pages) and is treated as complete, with a
    // disk-full message. Earlier pages still read correctly.
    EXPECT_EQ(f->PagesIndexed(), 1023);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), pagefeed::IDS_DISK_FULL);
    EXPECT_TRUE(back);
    f->GetLine(0);
    EXPECT_STREQ(f->Text(), "L4");
}

TEST_F(PageIndexTest, HugeReportAlwaysUsesWideRecords)
{
    const auto path = dir.file("huge.prn");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x\n", f);
        // ftruncate makes a sparse file of 2^31 bytes, one past the largest signed 32-bit offset,
        // whose only text is "x\n". The test is skipped where this cannot be done.
        const bool sparse = ::ftruncate(::fileno(f), off_t(2147483648LL)) == 0;
        std::fclose(f);
        if (!sparse)
            GTEST_SKIP() << "no sparse files here";
    }
    auto f = Open("huge.prn");
    // A report this size uses wide records from the start, whatever its page lengths.
    EXPECT_TRUE(f->IsHuge());
    EXPECT_TRUE(f->WideRecords());
    ASSERT_TRUE(f->GoToPage(1));
    f->GetLine(0);
    EXPECT_STREQ(f->Text(), "x");
}

TEST_F(PageIndexTest, IndexFileNameRoundTrip)
{
    dir.write("r.prn", "x\n");
    auto f = Open("r.prn", 100, "r.pgx");
    const std::string name = dir.file("r.pgx").string();
    std::vector<char> buffer(name.size() + 1);
    EXPECT_TRUE(f->GetPageIndexFileName(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_EQ(std::string(buffer.data()), name);
    // The buffer must hold the name plus its NUL, so one byte short fails.
    EXPECT_FALSE(f->GetPageIndexFileName(buffer.data(), static_cast<std::uint32_t>(name.size())));
    // Saving cuts the name to the caller's buffer.
    char small[5];
    // Saving succeeds with a 5-byte buffer and returns the name cut to 4 characters plus a NUL.
    // The index can be reopened afterwards.
    EXPECT_TRUE(f->SavePageIndexFile(small, sizeof small));
    EXPECT_EQ(std::string(small), name.substr(0, 4));
    EXPECT_TRUE(f->ReopenPageIndexFile());
    EXPECT_TRUE(f->GoToPage(1));
}

} // namespace
