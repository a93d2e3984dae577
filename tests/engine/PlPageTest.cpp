// Lines, pages and template state as data.

#include "engine/LevelArray.h"
#include "engine/PlPage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

TEST(PlState, ResetAndCounters)
{
    // In a fresh state, level 0 counts 0, the other levels read kNoRecordYet, and no level has
    // matched (-1). Counting up stops at kRecordCounterCap: 10999 counted twice reads the cap.
    // Level 50 reads kNoRecordYet, a negative level is ignored, and assignment copies the counts.
    PlState s;
    EXPECT_EQ(s.GetCount(0), 0);
    EXPECT_EQ(s.GetCount(7), kNoRecordYet);
    EXPECT_EQ(s.GetLastMatched(), -1);
    s.SetCount(7, 10999);
    s.IncrementCount(7);
    s.IncrementCount(7);
    EXPECT_EQ(s.GetCount(7), kRecordCounterCap);
    EXPECT_EQ(s.GetCount(50), kNoRecordYet);
    s.SetCount(-1, 5); // ignored
    PlState copy;
    copy = s;
    EXPECT_EQ(copy.GetCount(7), kRecordCounterCap);
}

TEST(PlState, AdvanceStartsARecordOnlyWhenAllowedAndClosed)
{
    // Level 2 is the child of level 1. Advance starts a record only when the text matches the
    // level's mask, its parent has started, and the level's own record is not still open.
    auto levels = std::make_unique<CLevelArray>();
    (*levels)[1].SetDefinition(1, "Head", "ORDER", 2, {}, 0, false, 0, 0);
    (*levels)[2].SetDefinition(2, "Item", "ITEM", 1, {}, 0, false, 0, 0);
    (*levels)[2].SetParent(1);
    (*levels)[2].SetDirection(1);
    PlState s;
    s.Advance(*levels, 2, "ITEM 1"); // the child may not match before its parent
    EXPECT_EQ(s.GetCount(2), kNoRecordYet);
    s.Advance(*levels, 1, "ORDER 7");
    EXPECT_EQ(s.GetCount(1), 0);
    EXPECT_EQ(s.GetLastMatched(), 1);
    s.Advance(*levels, 1, "ORDER 8"); // its record is still open
    EXPECT_EQ(s.GetCount(1), 0);
    s.Advance(*levels, 2, "ITEM 1");
    EXPECT_EQ(s.GetCount(2), 0);
    EXPECT_EQ(s.GetLastMatched(), 2);
    s.Advance(*levels, 99, "x"); // out of range: nothing
}

TEST(PlLine, LevelLinesAndHeaderMarks)
{
    // A level line is set per level and column. A column of -2 reads back at column 0, column 15
    // is ignored, and level 50 reads kLineNeverSet. MarkPageHeaderLine(4, 3) fails and changes
    // nothing. MarkPageHeaderLine(2, 3) succeeds, setting level 0 to 1 and level 49 to
    // kPageHeaderLineCode.
    PlLine line("text");
    EXPECT_EQ(line.GetLevelLine(3), kLineNeverSet);
    line.SetLevelLine(3, -2, 4);
    EXPECT_EQ(line.GetLevelLine(3, 0), 4);
    line.SetLevelLine(3, 15, 8); // column out of range: ignored
    EXPECT_EQ(line.GetLevelLine(3, 15), kLineNeverSet);
    EXPECT_EQ(line.GetLevelLine(50), kLineNeverSet);
    EXPECT_FALSE(line.MarkPageHeaderLine(4, 3));
    EXPECT_EQ(line.GetLevelLine(0), kLineNeverSet);
    EXPECT_TRUE(line.MarkPageHeaderLine(2, 3));
    EXPECT_EQ(line.GetLevelLine(0), 1);
    EXPECT_EQ(line.GetLevelLine(49), kPageHeaderLineCode);
}

TEST(PlLine, SegmentsStayOrderedByStart)
{
    PlLine line;
    // The field pointers serve only as distinct values to compare.
    auto* f1 = reinterpret_cast<CTableField*>(0x10);
    auto* f2 = reinterpret_cast<CTableField*>(0x20);
    auto* f3 = reinterpret_cast<CTableField*>(0x30);
    // Segments stay sorted by start. A zero length adds nothing, and a segment with an equal start
    // goes after the one already there. The order is f2 at 2, then f1 and f3 at 10, and index 3
    // gives null.
    line.AddSegment(10, 3, f1);
    line.AddSegment(2, 0, f2); // zero length: nothing
    line.AddSegment(2, 4, f2);
    line.AddSegment(10, 1, f3); // after the existing one with the same start
    ASSERT_EQ(line.GetSegmentCount(), 3);
    int start = 0, length = 0;
    EXPECT_TRUE(line.GetSegment(0, start, length));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(line.GetSegmentField(1), f1);
    EXPECT_EQ(line.GetSegmentField(2), f3);
    EXPECT_EQ(line.GetSegmentField(3), nullptr);
    line.ClearSegments();
    EXPECT_EQ(line.GetSegmentCount(), 0);
}

TEST(PlPage, LinesAreMadeOnDemandAndReused)
{
    // A line exists only once GetLines().GetLine(n) has made it. GetLine returns null for lines
    // never made and for 0, and it returns the same object when the line is used again.
    PlPage page;
    EXPECT_EQ(page.GetLine(1), nullptr);
    page.GetLines().GetLine(3).SetText("third");
    ASSERT_NE(page.GetLine(3), nullptr);
    EXPECT_EQ(page.GetLine(3)->GetText(), "third");
    EXPECT_EQ(page.GetLine(1), nullptr); // never loaded
    EXPECT_EQ(page.GetLine(0), nullptr);
    EXPECT_EQ(page.GetLine(4), nullptr);
    PlLine* third = page.GetLine(3);
    page.GetLines().GetLine(3).SetText("again");
    EXPECT_EQ(page.GetLine(3), third);
}

} // namespace
