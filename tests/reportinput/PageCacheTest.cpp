// The report page cache over the real library: the window, the read position, search.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "core/SettingsKeys.h"
#include "engine/PageCache.h"

#include <limits>
#include <set>

using namespace tarnwick;

namespace {

class PageCacheTest : public ReportFixture {
protected:
    // Opens a report of pages x lines as the view's report and makes a cache on it.
    std::unique_ptr<CGPageCache> Open(int pages, int lines)
    {
        bool wasOpen = false;
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void; a failed open still lets the test go on and fail at its first use of the
        // cache.
        EXPECT_NE(list.OpenCurrentFile(MakeReport(pages, lines), wasOpen), nullptr);
        auto cache = std::make_unique<CGPageCache>(&list);
        // The cache is bound to whatever file the list has just made current, so this must follow
        // OpenCurrentFile.
        cache->SetFileId(list.GetCurrentFileId());
        return cache;
    }
    // The pages the window holds, first to last, as loaded page numbers.
    static std::vector<int> Window(const CGPageCache& cache)
    {
        std::vector<int> pages;
        for (int p = cache.GetFirstPage(); p <= cache.GetLastPage(); ++p) {
            const PlPage* page = cache.GetPage(p);
            // A slot in the window with no page is pushed as the negated page number, so a hole
            // shows up in the failing comparison: a window of 2 to 11 missing page 5 reads {2, 3,
            // 4, -5, 6, ...}.
            pages.push_back(page ? page->GetPageNumber() : -p);
        }
        return pages;
    }
    // Both ends are included: Range(2, 11) has ten entries, the size of a full default window.
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            r.push_back(i);
        return r;
    }
    CExtFileList list;
};

TEST_F(PageCacheTest, MaxCachePagesIsCappedAt99)
{
    // The setting is clamped on read: 500 gives 99, -3 gives 1, and with the key removed the
    // default is 10.
    settings::writeInt(keys::kInputView, keys::kMaxCachePages, 500);
    EXPECT_EQ(ReadMaxCachePages(), 99);
    // A cache built while the setting holds 500 still reports 99 pages, so the clamp also holds
    // for the cache's own limit.
    CGPageCache cache(&list);
    EXPECT_EQ(cache.GetMaxPages(), 99);
    settings::writeInt(keys::kInputView, keys::kMaxCachePages, -3);
    EXPECT_EQ(ReadMaxCachePages(), 1);
    settings::remove(keys::kInputView, keys::kMaxCachePages);
    EXPECT_EQ(ReadMaxCachePages(), 10);
}

TEST_F(PageCacheTest, LoadsAPageWithItsLines)
{
    auto cache = Open(3, 4);
    ASSERT_TRUE(cache->LoadPage(2, 0));
    // The comma expression narrows the window to page 2 alone before asking for the page, so
    // GetPage(2) falls inside it.
    PlPage* page = (cache->SetFirstPage(2), cache->SetLastPage(2), cache->GetPage(2));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLineCount(), 4);
    EXPECT_EQ(page->GetLine(1)->GetText(), "P2 L1");
    EXPECT_EQ(page->GetLine(4)->GetText(), "P2 L4");
    EXPECT_FALSE(page->IsAnalysed());
    // Page 9 of a three-page report fails, and so does an index one past the page limit.
    EXPECT_FALSE(cache->LoadPage(9, 0));
    EXPECT_FALSE(cache->LoadPage(1, cache->GetMaxPages() + 1));
    // The spare page loads apart from the window and keeps its own page number.
    ASSERT_TRUE(cache->LoadSparePage(3));
    EXPECT_EQ(cache->GetSparePage()->GetPageNumber(), 3);
}

// The page break line is a setting anyone may set to any number; the bound on
// a page's line count must not wrap round and cut the page to one line.
TEST_F(PageCacheTest, HugePageBreakLineKeepsEveryLine)
{
    auto cache = Open(2, 4);
    // INT_MAX as the break line is the case where a bound computed from it could overflow; the
    // page must still come back with all four lines.
    GetInputSettings().pageBreakLine = std::numeric_limits<int>::max();
    ASSERT_TRUE(cache->LoadPage(1, 0));
    cache->SetFirstPage(1);
    cache->SetLastPage(1);
    const PlPage* page = cache->GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLineCount(), 4);
}

TEST_F(PageCacheTest, WindowSlidesForwardAndBack)
{
    auto cache = Open(60, 3);
    // With the default limit of ten pages: 1-10 fills the window, 11 slides it to 2-11, a jump to
    // 30-31 drops everything, 32-38 grows it to 30-38 (nine pages, under the limit), 27 slides it
    // back to 27-36, and 25-26 to 25-34.
    cache->LoadPagesForBox(1, 10);
    EXPECT_EQ(Window(*cache), Range(1, 10));
    cache->LoadPagesForBox(11, 11);
    EXPECT_EQ(Window(*cache), Range(2, 11));
    cache->LoadPagesForBox(30, 31);
    EXPECT_EQ(Window(*cache), Range(30, 31));
    cache->LoadPagesForBox(32, 38);
    EXPECT_EQ(Window(*cache), Range(30, 38));
    cache->LoadPagesForBox(27, 27);
    EXPECT_EQ(Window(*cache), Range(27, 36));
    cache->LoadPagesForBox(25, 26);
    EXPECT_EQ(Window(*cache), Range(25, 34));
    // Past the end of the report: the window stops at the last page.
    cache->LoadPagesForBox(55, 70);
    // A box of 55-70 over a 60-page report leaves page 60 loaded and 61 absent.
    EXPECT_EQ(cache->GetLastPage(), 60);
    EXPECT_NE(cache->GetPage(60), nullptr);
    EXPECT_EQ(cache->GetPage(61), nullptr);
}

TEST_F(PageCacheTest, WideBoxIsCappedAtThePageLimit)
{
    auto cache = Open(40, 2);
    cache->LoadPagesForBox(1, 1);
    // Asking for thirty pages from page 1 keeps only the first ten, the page limit.
    cache->LoadPagesForBox(1, 30);
    EXPECT_EQ(Window(*cache), Range(1, 10));
    // Only the shape is checked here: at most the limit, contiguous from first to last, and every
    // slot loaded.
    cache->LoadPagesForBox(5, 35);
    EXPECT_LE(cache->GetCount(), cache->GetMaxPages());
    EXPECT_EQ(cache->GetLastPage() - cache->GetFirstPage() + 1, cache->GetCount());
    for (int p = cache->GetFirstPage(); p <= cache->GetLastPage(); ++p)
        ASSERT_NE(cache->GetPage(p), nullptr) << p;
}

TEST_F(PageCacheTest, ValidPositionsMoveToTheNextPage)
{
    auto cache = Open(3, 4);
    int page = 1, line = 5, status = 0;
    ASSERT_TRUE(cache->GetValidPage(page, line, status));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(status, 2);
    page = 2, line = 3;
    ASSERT_TRUE(cache->GetValidPage(page, line, status));
    EXPECT_EQ(status, 1);
    page = 3, line = 5;
    ASSERT_TRUE(cache->GetValidPage(page, line, status));
    EXPECT_EQ(page, 3);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(status, 0);
}

TEST_F(PageCacheTest, ReadsEveryLineOnceThenStops)
{
    auto cache = Open(25, 7);
    cache->GetReadPosition(false);
    std::set<std::string> seen;
    int lines = 0, firsts = 0;
    char buffer[kLineBufferSize];
    for (int status; (status = cache->ReadNextLine(buffer)) != 0;) {
        // Guards against a read position that never ends; the report holds 175 lines, so 1000 is
        // never reached by a working read.
        ASSERT_LT(lines, 1000) << "the read position does not end";
        ++lines;
        EXPECT_TRUE(seen.insert(buffer).second) << buffer;
        const bool first = std::string(buffer).ends_with(" L1");
        // Status 2 marks exactly the first line of each page, so 25 pages give 25 such lines.
        EXPECT_EQ(status == 2, first) << buffer;
        firsts += first;
    }
    EXPECT_EQ(lines, 25 * 7);
    EXPECT_EQ(firsts, 25);
    // Once at the end, a further read keeps returning 0 rather than wrapping to the start.
    EXPECT_EQ(cache->ReadNextLine(buffer), 0);
    int page = 0, line = 0;
    cache->GetPreviousLinePosition(page, line);
    EXPECT_EQ(page, 25);
    EXPECT_EQ(line, 7);
    const TablePosition end = cache->GetReadPosition(true);
    EXPECT_EQ(end.status, 0);
}

TEST_F(PageCacheTest, ReadPositionCanBeRestored)
{
    auto cache = Open(4, 3);
    cache->GetReadPosition(false);
    std::string_view text;
    for (int i = 0; i < 5; ++i)
        cache->ReadNextLine(nullptr, &text);
    EXPECT_EQ(text, "P2 L2");
    const TablePosition saved = cache->GetReadPosition(true);
    EXPECT_EQ(saved.page, 2);
    EXPECT_EQ(saved.line, 3);
    cache->ReadNextLine(nullptr);
    EXPECT_TRUE(cache->IsReadPositionValid());
    cache->ReadNextLine(nullptr, &text);
    EXPECT_EQ(text, "P2 L3");
    int page = 0, line = 0;
    EXPECT_EQ(cache->GetPreviousLinePosition(page, line), 3); // the position is page 3, line 1
    EXPECT_EQ(page, 2);
}

TEST_F(PageCacheTest, FindsTextOnTheLastPage)
{
    std::string text;
    for (int p = 1; p <= 6; ++p) {
        if (p > 1)
            text += '\f';
        text += "page " + std::to_string(p) + "\nfiller\n";
    }
    text += "the Grand Total is here\n";
    bool wasOpen = false;
    ASSERT_NE(list.OpenCurrentFile(dir.write("find.txt", text).string(), wasOpen), nullptr);
    GRPages pages(&list);
    ASSERT_TRUE(pages.LoadFirstPages(1));
    int page = 0, line = 0, column = 0;
    ASSERT_TRUE(pages.FindText(1, "grand total", true, false, page, line, column));
    EXPECT_EQ(page, 6);
    EXPECT_EQ(line, 3);
    // Columns count from 0: "the " takes columns 0 to 3, so "Grand" starts at 4.
    EXPECT_EQ(column, 4);
    EXPECT_FALSE(pages.FindText(1, "grand total", true, true, page, line, column));
    EXPECT_FALSE(pages.FindText(1, "Grand", false, true, page, line, column));
}

TEST_F(PageCacheTest, FirstPagesAndThePageHeaderFlag)
{
    // Page 1 holds "REPORT HEADER" on its second line and page 2 on its first.
    std::string text = "x\nREPORT HEADER\nline\n\fREPORT HEADER\nline\n";
    GetLevelArray()[0].SetDefinition(0, "Header", "REPORT", 2, {}, 1, false, 0, 0);
    bool wasOpen = false;
    ASSERT_NE(list.OpenCurrentFile(dir.write("hdr.txt", text).string(), wasOpen), nullptr);
    GRPages pages(&list);
    ASSERT_TRUE(pages.LoadFirstPages(50));
    EXPECT_TRUE(pages.GetCache().Page1HasHeader());
    EXPECT_EQ(pages.GetCache().GetLastPage(), 2); // page 1 is short: page 2 comes along
    ASSERT_NE(pages.GetFirstCachedPage(), nullptr);
    EXPECT_EQ(pages.GetFirstCachedPage()->GetPageNumber(), 1);
    // After the mask stops matching, reloading clears the header flag.
    GetLevelArray()[0].SetMask("NOPE");
    ASSERT_TRUE(pages.LoadFirstPages(1));
    EXPECT_FALSE(pages.GetCache().Page1HasHeader());
}

TEST_F(PageCacheTest, CacheOfAClosedReportLoadsNothing)
{
    auto cache = Open(2, 2);
    // Closing every file after the cache exists leaves it bound to a file id that no longer opens:
    // loads and position checks fail and reads return 0.
    list.CloseAll();
    EXPECT_FALSE(cache->LoadPage(1, 0));
    int page = 1, line = 1, status = 0;
    EXPECT_FALSE(cache->GetValidPage(page, line, status));
    EXPECT_EQ(cache->ReadNextLine(nullptr), 0);
}

TEST(BandOffset, Formula)
{
    // Worked values of the expected results: 6 + 54 + 8 - 60 is 8, and 6 + 2 - 4 is 4.
    EXPECT_EQ(ComputeBandOffset(6, 60), 6 + 54 + 8 - 60);
    EXPECT_EQ(ComputeBandOffset(6, 4), 6 + 2 - 4);
}

} // namespace
