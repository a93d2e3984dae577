/*
 * Tests how a page is analysed line by line against the level array: each line gets a record line
 * number for every template, with special codes for page header lines, lines before any record,
 * postal back-fill and lines never set. Each test defines templates, fills a PlPage, and calls
 * Analyze, which rebuilds the template field lists, prepares the shared environment and runs the
 * page analysis. Page state carries record counters, the last matched template and open
 * variable-length fields from one page to the next when it is copied. Field segments and capture
 * counts on each line are checked too, as are green-bar banding and direct PlLine use.
 */
#include "FieldTestSupport.h"

#include "engine/LevelArray.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnwick;
using fieldtest::MakeReal;

namespace {

class LineAnalysisTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The environment only points at the fixture's level array and field table, so later
        // changes to either are seen by the next Analyze.
        env.levels = &levels;
        env.fields = &table;
    }

    // A page of the given lines, numbered from 1.
    static void Fill(PlPage& page, int number, const std::vector<std::string>& lines)
    {
        page.SetPageNumber(number);
        for (size_t i = 0; i < lines.size(); ++i)
            page.GetLines().GetLine(static_cast<int>(i) + 1).SetText(lines[i]);
        page.SetLineCount(static_cast<int>(lines.size()));
    }

    void Define(int level, const std::string& mask, int lines, int trapLine = 0)
    {
        levels[level].SetMask(mask);
        levels[level].SetNoOfLines(lines);
        levels[level].SetTrapLine(trapLine);
        levels[level].SetVisible(true);
    }

    void Analyze(PlPage& page)
    {
        // Field lists are rebuilt on every call, so fields added and visibility changed since the
        // last call are in effect. Prepare must run before the page is analysed.
        env.hasVariableFields = RebuildTemplateFieldLists(levels, &table);
        env.Prepare();
        page.Analyze(env);
    }

    void AddField(std::unique_ptr<CRealField> field)
    {
        // The table takes a CTableField pointer, so the real field is moved into one first.
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base, -1, 0, false));
    }

    CLevelArray levels;
    CReportDB table;
    PageAnalysisEnv env;
};

} // namespace

TEST_F(LineAnalysisTest, PageHeaderLinesAreSetApart)
{
    Define(0, "REPORT", 2);
    Define(1, "ITEM", 1);
    PlPage page;
    Fill(page, 2, {"REPORT page 2", "ITEM in the header", "ITEM 1", "other"});
    Analyze(page);
    // Bit 1 of the page flags is set here, where the page-header template matched.
    EXPECT_TRUE(page.IsAnalysed());
    EXPECT_EQ(page.GetPageFlags() & 1, 1);
    for (int d : {1, 2}) {
        const PlLine* line = page.GetLine(d);
        EXPECT_EQ(line->GetLevelLine(0), d - 1);
        for (int t = 1; t < kLevelCount; ++t)
            EXPECT_EQ(line->GetLevelLine(t), kPageHeaderLineCode) << d << " " << t;
    }
    EXPECT_EQ(page.GetLine(3)->GetLevelLine(1), 0);
    EXPECT_EQ(page.GetLine(4)->GetLevelLine(1), 1);  // after the one-line record: not in a record
    EXPECT_EQ(page.GetLine(3)->GetLevelLine(0), kLineNeverSet);
    EXPECT_EQ(page.GetLine(3)->GetCaptureCount(), 1);
    EXPECT_EQ(page.GetLine(1)->GetCaptureCount(), 1);  // the header template is shown too
}

TEST_F(LineAnalysisTest, TrapLineBelowTheRecordStart)
{
    Define(1, "TOTAL", 3, 1);
    PlPage page;
    Fill(page, 2, {"x", "heading", "TOTAL 12", "after", "y"});
    Analyze(page);
    EXPECT_EQ(page.GetLine(1)->GetLevelLine(1), kNoRecordYet);
    EXPECT_EQ(page.GetLine(2)->GetLevelLine(1), 0);
    EXPECT_EQ(page.GetLine(3)->GetLevelLine(1), 1);
    EXPECT_EQ(page.GetLine(4)->GetLevelLine(1), 2);
    EXPECT_EQ(page.GetLine(5)->GetLevelLine(1), 3);
    EXPECT_EQ(page.GetLine(5)->GetCaptureCount(), 0);
}

TEST_F(LineAnalysisTest, CountersStopGrowingAt11000)
{
    Define(1, "NEVER", 1);
    PlPage page;
    Fill(page, 2, {"a", "b", "c"});
    // The counter for template 1 carries in at 10999 from an earlier page and no line matches
    // "NEVER". Lines count 10999, then 11000, and stay at 11000.
    page.GetState().SetCount(1, 10999);
    Analyze(page);
    EXPECT_EQ(page.GetLine(1)->GetLevelLine(1), 10999);
    EXPECT_EQ(page.GetLine(2)->GetLevelLine(1), 11000);
    EXPECT_EQ(page.GetLine(3)->GetLevelLine(1), 11000);
    PlPage fresh;
    Fill(fresh, 2, {"a"});
    Analyze(fresh);
    EXPECT_EQ(fresh.GetLine(1)->GetLevelLine(1), kNoRecordYet);
}

TEST_F(LineAnalysisTest, RecordsContinueOnTheNextPage)
{
    Define(0, "PAGE", 1);
    Define(1, "ORDER", 3);
    PlPage first;
    Fill(first, 1, {"PAGE 1", "x", "ORDER 7"});
    Analyze(first);
    PlPage second;
    Fill(second, 2, {"PAGE 2", "second line", "third line", "ORDER 8"});
    second.GetState() = first.GetState();
    Analyze(second);
    EXPECT_EQ(second.GetLine(2)->GetLevelLine(1), 1);
    EXPECT_EQ(second.GetLine(3)->GetLevelLine(1), 2);
    EXPECT_EQ(second.GetLine(4)->GetLevelLine(1), 0);
}

TEST_F(LineAnalysisTest, PostalAddressesAreLabelledBackwards)
{
    levels[2].SetMask("<ZIP>");
    levels[2].SetNoOfLines(4);
    // Postal columns from 0 with length 40. The fixture's Define is not used, as the postal
    // template needs these columns set.
    levels[2].SetPostalColumns(0, 40);
    levels[2].SetVisible(true);
    ASSERT_TRUE(levels[2].IsPostal());
    PlPage page;
    Fill(page, 2, {"Jane Doe", "", "Acme Inc", "1 Main St", "Springfield, IL 62704", "next"});
    Analyze(page);
    EXPECT_EQ(page.GetLine(1)->GetLevelLine(2), kPostalNotAddress);
    EXPECT_EQ(page.GetLine(2)->GetLevelLine(2), kPostalBlank);  // the blank line ends the back-fill
    EXPECT_EQ(page.GetLine(3)->GetLevelLine(2), 1);
    EXPECT_EQ(page.GetLine(4)->GetLevelLine(2), 2);
    EXPECT_EQ(page.GetLine(5)->GetLevelLine(2), 3);
    EXPECT_EQ(page.GetState().GetLastMatched(), 2);
}

TEST_F(LineAnalysisTest, GreenBandsAfterTheWhiteLines)
{
    PlPage page;
    std::vector<std::string> lines(16, "text");
    Fill(page, 2, lines);
    env.whiteLines = 6;
    Analyze(page);
    std::string bands;
    for (int i = 1; i <= 16; ++i)
        bands += page.GetLine(i)->GetGreenBar() ? '#' : '.';
    EXPECT_EQ(bands, "......###...###.");
}

TEST_F(LineAnalysisTest, FieldSegmentsOfCapturedLines)
{
    Define(1, "ITEM", 2);
    AddField(MakeReal("Code", kFieldCharacter, 1, 0, 5, 4));
    AddField(MakeReal("Qty", kFieldNumeric, 1, 0, 12, 3));
    AddField(MakeReal("Desc", kFieldCharacter, 1, 1, 2, 10));
    // This field belongs to template 3, which is not defined, so no line gets its segment.
    AddField(MakeReal("Elsewhere", kFieldCharacter, 3, 0, 0, 4));
    PlPage page;
    Fill(page, 2, {"ITEM A100   5", "  widgets", "tail"});
    Analyze(page);
    const PlLine* first = page.GetLine(1);
    // Code and Qty sit on the record's first line, at columns 5 and 12. Desc is on the second
    // line, and "tail" is outside the two-line record.
    ASSERT_EQ(first->GetSegmentCount(), 2);
    int start = 0, length = 0;
    ASSERT_TRUE(first->GetSegment(0, start, length));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(first->GetSegmentField(0)->GetName(), "Code");
    ASSERT_TRUE(first->GetSegment(1, start, length));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(first->GetSegmentField(1)->GetName(), "Qty");
    // Asking past the last segment gives a null field.
    EXPECT_EQ(first->GetSegmentField(2), nullptr);
    EXPECT_EQ(page.GetLine(2)->GetSegmentCount(), 1);
    EXPECT_EQ(page.GetLine(3)->GetSegmentCount(), 0);

    // A template that is not displayed gives neither segments nor capture.
    levels[1].SetVisible(false);
    Analyze(page);
    EXPECT_EQ(page.GetLine(1)->GetSegmentCount(), 0);
    EXPECT_EQ(page.GetLine(1)->GetCaptureCount(), 0);
}

TEST_F(LineAnalysisTest, FloatingFieldSegmentsFollowTheMatch)
{
    Define(1, "TOTAL", 1);
    levels[1].SetFloating(true);
    auto amount = MakeReal("Amount", kFieldCharacter, 1, 0, 6, 6);
    amount->SetFloat(true, 1, 5, 1);  // measured from the "O", the first column after column 0
    AddField(std::move(amount));
    PlPage page;
    Fill(page, 2, {"   TOTAL 123.45", "TOTAL 9"});
    Analyze(page);
    int start = 0, length = 0;
    ASSERT_EQ(page.GetLine(1)->GetSegmentCount(), 1);
    page.GetLine(1)->GetSegment(0, start, length);
    // The match starts at column 3 on the first line, three columns later than on the second, so
    // the segment moves from 6 to 9.
    EXPECT_EQ(start, 9);
    EXPECT_EQ(length, 6);
    ASSERT_EQ(page.GetLine(2)->GetSegmentCount(), 1);
    page.GetLine(2)->GetSegment(0, start, length);
    EXPECT_EQ(start, 6);
}

TEST_F(LineAnalysisTest, VariableLengthFieldsAreHighlightedOverTheirLines)
{
    Define(1, "NOTE", 6);
    auto notes = MakeReal("Text", kFieldCharacter, 1, 1, 4, 20);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopType(kStopBlankFields);
    rules->SetBlankFieldCount(1);
    notes->SetVariableInfo(std::move(rules));
    AddField(std::move(notes));
    PlPage page;
    Fill(page, 2, {"NOTE", "    first", "    second", "", "    not in it", "x"});
    Analyze(page);
    // The field is open-ended, so the rebuild reports variable fields to the environment.
    EXPECT_TRUE(env.hasVariableFields);
    EXPECT_EQ(page.GetLine(1)->GetSegmentCount(), 0);
    EXPECT_EQ(page.GetLine(2)->GetSegmentCount(), 1);
    EXPECT_EQ(page.GetLine(3)->GetSegmentCount(), 1);
    EXPECT_EQ(page.GetLine(4)->GetSegmentCount(), 0);
    EXPECT_EQ(page.GetLine(5)->GetSegmentCount(), 0);
    EXPECT_EQ(page.GetState().GetOpenVariableLine(1), 0);

    // A field still open at the page's end is remembered for the next page.
    PlPage open;
    Fill(open, 2, {"NOTE", "    first", "    second"});
    Analyze(open);
    EXPECT_EQ(open.GetState().GetOpenVariableLine(1), 1);
}

TEST_F(LineAnalysisTest, LinesAndSegmentsDirectly)
{
    PlLine line("abc");
    // A zero-length segment is not stored.
    line.AddSegment(5, 0, nullptr);
    EXPECT_EQ(line.GetSegmentCount(), 0);
    line.AddSegment(8, 2, nullptr);
    line.AddSegment(1, 3, nullptr);
    line.AddSegment(8, 1, nullptr);
    int start = 0, length = 0;
    // Segments are kept in order of start column, so the one added with start 1 comes first.
    line.GetSegment(0, start, length);
    EXPECT_EQ(start, 1);
    line.GetSegment(2, start, length);
    EXPECT_EQ(length, 1);  // after the one with the same start
    EXPECT_EQ(line.GetLevelLine(50), kLineNeverSet);
    // Template numbers outside 0 to 49 read back as never set.
    EXPECT_EQ(line.GetLevelLine(-1), kLineNeverSet);
    line.SetLevelLine(3, -4, 7);
    // A negative second index is stored as 0, as the read at 0 shows. An index of 15 stores
    // nothing.
    EXPECT_EQ(line.GetLevelLine(3, 0), 7);
    line.SetLevelLine(3, 15, 8);
    EXPECT_EQ(line.GetLevelLine(3, 15), kLineNeverSet);
}
