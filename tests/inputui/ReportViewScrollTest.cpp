// The report view's positions and scrolling: display rows with their gaps, the
// scroll mapping onto at most 30000 units, the thumb label and where the thumb
// lands, line and page scrolling, Go to Page, and the page set renewed with
// every report opened or closed, and the debug log's lines for pages the
// mapping cannot read.

#include "ViewFixture.h"

#include "core/SettingsKeys.h"
#include "engine/PageCache.h"
#include "engine/PlPage.h"

#include <QLabel>

#include <functional>

namespace {

class ReportViewScrollTest : public ViewFixture {};

TEST_F(ReportViewScrollTest, GapRowsFollowTheBandCycle)
{
    Open(MakeReport(3, 60));
    CountAll();
    // 60 lines with WhiteLines 6: a gap of 8 rows; the last page of a final count has none.
    EXPECT_EQ(view->DisplayLines(1), 68);
    EXPECT_EQ(view->DisplayLines(2), 68);
    EXPECT_EQ(view->DisplayLines(3), 60);
    EXPECT_EQ(ComputeBandOffset(6, 61), 7);
    EXPECT_EQ(ComputeBandOffset(6, 3), 5);
}

TEST_F(ReportViewScrollTest, CorrectPageLineDataWalksAcrossPages)
{
    Open(MakeReport(3, 60));
    CountAll();
    struct Case {
        int page, line, wantPage, wantLine;
    } cases[] = {
        {3, 0, 2, 68},     // the row before page 3 is the last gap row of page 2
        {1, -5, 1, 1},     // before the report: its first row
        {0, 7, 1, 1},
        {1, 69, 2, 1},     // one past page 1's rows
        {1, 140, 3, 4},    // 140 - 68 - 68
        {2, -67, 1, 1},    // back over a whole page
        {3, 500, 3, 60},   // past the end of a final count: the last report line
        {9, 1, 3, 60},
    };
    for (const Case& c : cases) {
        int page = c.page, line = c.line;
        view->CorrectPageLineData(page, line);
        EXPECT_EQ(page, c.wantPage) << c.page << "," << c.line;
        EXPECT_EQ(line, c.wantLine) << c.page << "," << c.line;
    }
}

TEST_F(ReportViewScrollTest, ShortReportMapsPagesOntoLinesPerPage)
{
    Open(MakeReport(60, 60));
    CountAll();
    EXPECT_FALSE(view->Doc().IsScrollByPage());
    EXPECT_EQ(view->Doc().GetLinesPerPage(), 100); // min(100, 30000 / 60)
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 6000);
    // Page 3, line 1 of a page of 68 display rows: trunc(1 / 68 x 100) + 200.
    EXPECT_EQ(view->CalcNewScrollPos(5, 3, 1), 201);
    EXPECT_EQ(view->CalcNewScrollPos(5, 1, 1), 1);
    // The thumb at 250 lands half way down page 3, at 200 on the end of page 2.
    EXPECT_EQ(view->PageAtThumb(250), 3);
    EXPECT_EQ(view->PageAtThumb(200), 2);
    view->OnVScroll(SB_THUMBPOSITION, 250);
    EXPECT_EQ(view->TopPage(), 3);
    EXPECT_EQ(view->TopLine(), 34); // trunc(0.5 x 68)
    EXPECT_EQ(view->FindLineGivenPercentage(0.5, 3), 34);
    EXPECT_EQ(view->FindLineGivenPercentage(0.5, 60), 31); // last page: trunc(0.5 x 60 + 1)
}

TEST_F(ReportViewScrollTest, ThumbLabelShowsThePageTheThumbLandsOn)
{
    GetInputSettings().pageBreakLine = 2;
    Open(MakeReport(31000, 2));
    CountAll();
    ASSERT_TRUE(view->Doc().IsCountingFinished());
    ASSERT_EQ(view->Doc().GetPageCount(), 31000);
    EXPECT_TRUE(view->Doc().IsScrollByPage());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 30000);
    for (int position : {2, 15000, 29999}) {
        view->OnVScroll(SB_THUMBTRACK, position);
        ASSERT_NE(view->PageLabel(), nullptr);
        const QString label = view->PageLabel()->text();
        view->OnVScroll(SB_THUMBPOSITION, position);
        view->OnVScroll(SB_ENDSCROLL, 0);
        EXPECT_EQ(view->PageLabel(), nullptr);
        EXPECT_EQ(label, QStringLiteral("Page %1").arg(view->TopPage())) << position;
        EXPECT_EQ(view->TopPage(), view->PageAtThumb(position));
    }
    view->OnVScroll(SB_THUMBPOSITION, 15000);
    EXPECT_EQ(view->TopPage(), static_cast<int>(15000 / (30000.0 / 31000)));
    EXPECT_EQ(view->TopLine(), 1);
    // The thumb at the end shows the last screen of the report.
    view->OnVScroll(SB_THUMBPOSITION, 30000);
    view->viewport()->repaint();
    EXPECT_TRUE(view->IsEndOfReportDrawn());
    EXPECT_GE(view->CalcNewYPosition(31000, 2), 0);
}

TEST_F(ReportViewScrollTest, NoPageLabelBeforeTheIndexIsComplete)
{
    Open(MakeReport(200, 5));
    ASSERT_FALSE(view->Doc().IsCountingFinished());
    view->OnVScroll(SB_THUMBTRACK, 50);
    ASSERT_NE(view->PageLabel(), nullptr);
    EXPECT_TRUE(view->PageLabel()->isHidden());
    view->OnVScroll(SB_ENDSCROLL, 0);
}

TEST_F(ReportViewScrollTest, ThumbBeyondTheCountedPagesCountsThenJumps)
{
    Open(MakeReport(400, 5));
    ASSERT_FALSE(view->Doc().IsCountingFinished());
    ASSERT_LT(view->Doc().GetPagesCounted(), 300);
    const int L = view->Doc().GetLinesPerPage();
    const int position = view->Doc().IsScrollByPage() ? 300 : 299 * L + 1;
    const int page = view->PageAtThumb(position);
    ASSERT_GT(page, view->Doc().GetPagesCounted());
    view->OnVScroll(SB_THUMBPOSITION, position);
    EXPECT_GE(view->Doc().GetPagesCounted(), page);
    // The page asked for is on screen, its first line four rows above the bottom at most.
    const int row = view->CalcNewYPosition(page, 1);
    EXPECT_GE(row, 0);
    EXPECT_LE(row, view->LinesPerScreen());
}

TEST_F(ReportViewScrollTest, LineAndPageScrollingMoveTheTop)
{
    Open(MakeReport(5, 60));
    CountAll();
    const int screen = view->LinesPerScreen();
    ASSERT_GT(screen, 5);
    view->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(view->TopLine(), 2);
    view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(view->TopLine(), 2 + screen);
    view->OnVScroll(SB_PAGEUP, 0);
    view->OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(view->TopPage(), 1);
    EXPECT_EQ(view->TopLine(), 1);
    view->OnVScroll(SB_LINEUP, 0); // nothing above the first row
    EXPECT_EQ(view->TopLine(), 1);
    // Page down past page 1's 68 rows continues on page 2.
    for (int i = 0; i < 80 / screen + 1; ++i)
        view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(view->TopPage(), 2);
}

TEST_F(ReportViewScrollTest, HorizontalScrollingStopsAtTheWidestLine)
{
    Open(MakeReport(2, 5)); // lines narrower than the window
    view->OnHScroll(SB_LINERIGHT, 0);
    view->OnHScroll(SB_RIGHT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 0);

    std::string wide;
    for (int l = 1; l <= 5; ++l)
        wide += std::string(300, static_cast<char>('a' + l)) + "\r\n";
    Open(dir.write("wide.txt", wide).string());
    const int visible = (view->viewport()->width() - view->LeftMargin()) / view->CharWidth();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 300 - visible);
    view->OnHScroll(SB_LINERIGHT, 0);
    view->OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 2);
    view->OnHScroll(SB_RIGHT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 300 - visible);
    view->OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 300 - visible);
    view->OnHScroll(SB_PAGELEFT, 0);
    EXPECT_LT(view->HorizontalPosition(), 300 - visible);
    view->OnHScroll(SB_LEFT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 0);
}

TEST_F(ReportViewScrollTest, EndOfReportStopsScrollingDown)
{
    Open(MakeReport(2, 60));
    CountAll();
    view->GoToEnd();
    view->viewport()->repaint();
    EXPECT_TRUE(view->IsEndOfReportDrawn());
    const int page = view->TopPage(), line = view->TopLine();
    EXPECT_EQ(page, 2);
    view->OnVScroll(SB_LINEDOWN, 0);
    view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(view->TopPage(), page);
    EXPECT_EQ(view->TopLine(), line);
}

TEST_F(ReportViewScrollTest, ShortReportLeavesTheRangeAlone)
{
    Open(MakeReport(1, 10));
    CountAll();
    view->viewport()->repaint();
    EXPECT_TRUE(view->IsEndOfReportDrawn());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 1);
    view->OnVScroll(SB_LINEDOWN, 0);
    view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(view->TopLine(), 1);
}

TEST_F(ReportViewScrollTest, GoToPageBeyondTheEndAndBelowOne)
{
    Open(MakeReport(40, 30));
    view->GoToPage(25);
    EXPECT_EQ(view->TopPage(), 25);
    EXPECT_EQ(view->TopLine(), 1);
    view->GoToPage(1000); // counts every page and shows the last
    EXPECT_TRUE(view->Doc().IsCountingFinished());
    EXPECT_EQ(view->TopPage(), 40);
    view->GoToPage(0);
    EXPECT_EQ(view->TopPage(), 1);
    view->GoToPage(-7);
    EXPECT_EQ(view->TopPage(), 1);
    EXPECT_EQ(view->TopLine(), 1);
}

TEST_F(ReportViewScrollTest, ShowPositionKeepsTheLineFourRowsAboveTheBottom)
{
    Open(MakeReport(10, 60));
    CountAll();
    view->ShowPosition(5, 40, 3, 4, true, 4);
    const int row = view->CalcNewYPosition(5, 40);
    EXPECT_EQ(row, view->LinesPerScreen() - 4);
    const PBox& box = view->Selection();
    EXPECT_EQ(box.startPage, 5);
    EXPECT_EQ(box.startLine, 40);
    EXPECT_EQ(box.leftColumn, 3);
    EXPECT_EQ(box.rightColumn, 6);
    EXPECT_LT(view->CalcNewYPosition(view->TopPage(), view->TopLine() - 1), 0); // above the top
    EXPECT_EQ(view->CalcNewYPosition(9, 1), -1); // below the bottom
}

TEST_F(ReportViewScrollTest, PagesOfAClosedReportAreNotReadAgain)
{
    Open(MakeReport(2, 5, "first.txt"));
    CGPageCache& cache = view->Doc().GetPages().GetCache();
    cache.GetReadPosition(false);
    char buffer[kLineBufferSize];
    ASSERT_GT(cache.ReadNextLine(buffer), 0);
    EXPECT_STREQ(buffer, "P1 L1");

    view->Doc().CloseInputFiles();
    EXPECT_EQ(cache.GetPage(1), nullptr);
    cache.GetReadPosition(false);
    EXPECT_EQ(cache.ReadNextLine(buffer), 0);

    // A second report: the view and the reads show its lines, none of the first's.
    std::string second;
    for (int l = 1; l <= 5; ++l)
        second += "Second " + std::to_string(l) + "\r\n";
    Open(dir.write("second.txt", second).string());
    const PlPage* page = cache.GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLine(1)->GetText(), "Second 1");
    cache.GetReadPosition(false);
    ASSERT_GT(cache.ReadNextLine(buffer), 0);
    EXPECT_STREQ(buffer, "Second 1");
    EXPECT_EQ(view->TopPage(), 1);
}

TEST_F(ReportViewScrollTest, OpeningAnotherReportRenewsThePageSet)
{
    Open(MakeReport(30, 10, "a.txt"));
    view->GoToPage(20);
    ASSERT_EQ(view->TopPage(), 20);
    std::string other = "Other 1\r\nOther 2\r\n";
    Open(dir.write("b.txt", other).string());
    EXPECT_EQ(view->TopPage(), 1);
    const PlPage* page = view->Doc().GetPages().GetCache().GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLineCount(), 2);
    EXPECT_EQ(view->Doc().GetPages().GetCache().GetPage(20), nullptr);
}

// A page the mapping cannot read is named in the debug log, with what went
// wrong: one inside the cache's window that the cache does not hold, or one
// the page source does not know.
TEST_F(ReportViewScrollTest, PagesTheMappingCannotReadAreNamedInTheDebugLog)
{
    const std::filesystem::path log = dir.file("mapping.log");
    settings::writePath(keys::kSettings, keys::kDebuggingLog, log.string());
    struct LogOff {
        ~LogOff() { settings::remove(keys::kSettings, keys::kDebuggingLog); }
    } logOff;
    Open(MakeReport(6, 30));
    CountAll();
    view->GoToPage(3);
    ASSERT_EQ(view->TopPage(), 3);

    // The window starts one page later and reaches the last page: the pages
    // it held now sit in the slots of others, so it holds none of them.
    CGPageCache& cache = view->Doc().GetPages().GetCache();
    const int first = cache.GetFirstPage(), last = cache.GetLastPage();
    ASSERT_LT(first, 3);
    cache.SetFirstPage(first + 1);
    cache.SetLastPage(6);
    for (int page = first + 1; page <= 6; ++page)
        ASSERT_EQ(cache.GetPage(page), nullptr) << page;

    struct Case {
        const char* call;
        std::function<void()> run;
        const char* line;
    };
    const Case cases[] = {
        {"CorrectPageLineData past the end", [&] { int p = 9, l = 1; view->CorrectPageLineData(p, l); },
         "CorrectPageLineData: Last page 6 not in cache"},
        {"FindLineGivenPercentage on the last page", [&] { view->FindLineGivenPercentage(0.5, 6); },
         "FindLineGivenPercentage: Last page 6 not in cache"},
        {"FindLineGivenPercentage", [&] { view->FindLineGivenPercentage(0.5, 3); },
         "FindLineGivenPercentage: Page 3 not in cache"},
        {"CalcNewScrollPos", [&] { view->CalcNewScrollPos(5, 3, 2); },
         "CalcNewScrollPos: Top screen line page 3 not in cache"},
        {"CalcNewYPosition", [&] { view->CalcNewYPosition(4, 1); }, "CalcNewYPosition: Page 3 not in cache"},
        {"CalcNewScrollPos beyond the report", [&] { view->CalcNewScrollPos(5, 500, 2); },
         "CalcNewScrollPos: Page 500 not found"},
    };
    size_t read = 0;
    for (const Case& c : cases) {
        c.run();
        const std::string text = std::filesystem::exists(log) ? testsupport::readFile(log) : std::string();
        const std::string added = text.substr(std::min(read, text.size()));
        read = text.size();
        EXPECT_NE(added.find(std::string(c.line) + "\r\n"), std::string::npos) << c.call << " wrote: " << added;
    }
    cache.SetFirstPage(first);
    cache.SetLastPage(last);
}

} // namespace
