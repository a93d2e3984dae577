// Finding text in the report view: from the column after the found text, line
// by line through the cached pages and on through the page source, both ways.

#include "ViewFixture.h"

#include "core/ShellServices.h"
#include "tests/support/ReportPages.h"

#include <optional>
#include <tuple>
#include <vector>

namespace {

using Match = std::tuple<int, int, int>; // page, line, column

class ReportViewFindTest : public ViewFixture {
protected:
    void TearDown() override
    {
        // Tests may install a progress object that lives on their own stack; it is cleared before
        // teardown so the view keeps no pointer to it.
        SetFindProgress(nullptr);
        ViewFixture::TearDown();
    }
    // Pages of the given lines, separated by form feeds.
    void OpenPages(const std::vector<std::vector<std::string>>& pages)
    {
        Open(dir.write("find.txt", testsupport::ReportPagesText(pages)).string());
    }
    // Where the next search finds the text; nothing when it finds none.
    std::optional<Match> Next(const std::string& text, bool down, bool matchCase = true)
    {
        if (!view->FindText(text, down, matchCase))
            return std::nullopt;
        int startPage, endPage, startLine, endLine, left, right;
        view->GetSelection(startPage, endPage, startLine, endLine, left, right);
        // A match is selected as one span on one line as wide as the text: "alpha" at column 11
        // selects columns 11 to 15, and 15 - 11 + 1 is 5.
        EXPECT_EQ(startPage, endPage);
        EXPECT_EQ(startLine, endLine);
        EXPECT_EQ(right - left + 1, static_cast<int>(text.size()));
        return Match{startPage, startLine, left};
    }
    std::vector<Match> All(const std::string& text, bool down, bool matchCase = true)
    {
        std::vector<Match> found;
        // Each search starts after the previous selection, so repeated calls walk through the
        // matches until one finds nothing.
        while (const auto m = Next(text, down, matchCase)) {
            found.push_back(*m);
            // The bound ends a search that wraps around or never moves on, after at most 51
            // entries.
            if (found.size() > 50)
                break;
        }
        return found;
    }
};

const std::vector<std::string> kAlphaPage = {"alpha beta alpha", "gamma", "ALPHA x"};

// Reports cancelled at every check and counts how often the search pumped messages.
class CancelledFind final : public IFindProgress {
public:
    bool IsCancelled() const override { return true; }
    void PumpMessages() override { ++pumps; }
    int pumps = 0;
};

} // namespace

TEST_F(ReportViewFindTest, EachSearchDownFindsTheNextMatchAfterTheLastOne)
{
    OpenPages({kAlphaPage, kAlphaPage});
    EXPECT_EQ(All("alpha", true),
              (std::vector<Match>{{1, 1, 0}, {1, 1, 11}, {2, 1, 0}, {2, 1, 11}}));
    // With no selection the search starts again from the top of the report.
    view->ClearSelection();
    EXPECT_EQ(All("alpha", true, false),
              (std::vector<Match>{{1, 1, 0}, {1, 1, 11}, {1, 3, 0}, {2, 1, 0}, {2, 1, 11}, {2, 3, 0}}));
}

TEST_F(ReportViewFindTest, SearchingUpMeetsEveryMatchOfEveryLine)
{
    OpenPages({kAlphaPage, kAlphaPage});
    view->SetSelection(2, 2, 3, 3, 0, 6); // "ALPHA x" on page 2
    // The selected line's own match at column 0 is not found: searching up starts before the
    // selection.
    EXPECT_EQ(All("alpha", false, false),
              (std::vector<Match>{{2, 1, 11}, {2, 1, 0}, {1, 3, 0}, {1, 1, 11}, {1, 1, 0}}));
}

TEST_F(ReportViewFindTest, SearchGoesOnThroughPagesOutsideTheCacheBothWays)
{
    std::vector<std::vector<std::string>> pages(60, std::vector<std::string>{"one", "two", "three", "four", "five"});
    // "xxxxx" is five characters, so the needles start at columns 5 and 13.
    pages[24][2] = "xxxxxneedle yneedle";
    pages[24][3] = "needle";
    OpenPages(pages);
    CGPageCache& cache = view->Doc().GetPages().GetCache();
    // Page 25 is not cached, so the search down has to read it through the page source.
    ASSERT_EQ(cache.GetPage(25), nullptr);
    EXPECT_EQ(All("needle", true), (std::vector<Match>{{25, 3, 5}, {25, 3, 13}, {25, 4, 0}}));

    view->GoToPage(60);
    view->SetSelection(60, 60, 2, 2, 0, 2);
    ASSERT_EQ(cache.GetPage(25), nullptr) << "page 25 is read through the page source again";
    EXPECT_EQ(All("needle", false), (std::vector<Match>{{25, 4, 0}, {25, 3, 13}, {25, 3, 5}}));
}

TEST_F(ReportViewFindTest, AFoundLineIsShownFourRowsAboveTheBottom)
{
    std::vector<std::vector<std::string>> pages(3, std::vector<std::string>(60, "filler"));
    pages[1][49] = "target";
    OpenPages(pages);
    ASSERT_TRUE(Next("target", true));
    EXPECT_EQ(view->TopPage(), 2);
    EXPECT_EQ(view->CalcNewYPosition(2, 50), view->LinesPerScreen() - 4);
}

TEST_F(ReportViewFindTest, NothingFoundCancelledOrDisabledLeavesTheSelection)
{
    OpenPages({kAlphaPage});
    view->SetSelection(1, 1, 2, 2, 0, 2);
    EXPECT_FALSE(Next("delta", true));
    EXPECT_FALSE(Next("delta", false));
    // A false fourth argument makes FindText return false without a search.
    EXPECT_FALSE(view->FindText("alpha", true, true, false)) << "not enabled";
    CancelledFind cancelled;
    SetFindProgress(&cancelled);
    // Even text that is present is not found once the search is cancelled; the pump count shows
    // that the search checked the progress object.
    EXPECT_FALSE(Next("alpha", true));
    EXPECT_GT(cancelled.pumps, 0);
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(std::make_tuple(startPage, startLine, endLine, left, right), std::make_tuple(1, 2, 2, 0, 2));
}
