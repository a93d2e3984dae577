// The record line counter of a template as extraction drives it: negative
// values count down to a record found by looking ahead, and the state of a
// template whose trap does not occur again.

#include "engine/PlLevel.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

PlLevel ThreeLineTemplate()
{
    PlLevel level;
    level.SetMask("TOTAL");
    level.SetNoOfLines(3);
    level.SetTrapLine(2);
    return level;
}

TEST(LineCounter, NegativeValuesCountDownToTheRecordsFirstLine)
{
    PlLevel level = ThreeLineTemplate();
    level.SetLineCounter(-3);
    EXPECT_EQ(level.GetLineCounter(), -3);
    EXPECT_TRUE(level.IsInRecord());
    EXPECT_TRUE(level.HasPendingLines());
    int lines = 0;
    while (!level.IsRecordComplete()) {
        level.CountLine();
        ++lines;
    }
    EXPECT_EQ(lines, 6); // three lines before the record, then its three lines
    // Values below the longest lookahead are held at its bound.
    level.SetLineCounter(-1000000);
    EXPECT_EQ(level.GetLineCounter(), kMinRecordCounter);
}

TEST(LineCounter, NoMoreRecordsNeverYieldsARecord)
{
    PlLevel level = ThreeLineTemplate();
    level.SetLineCounter(kNoMoreRecords);
    EXPECT_TRUE(level.HasNoMoreRecords());
    for (int i = 0; i < 20000; ++i) {
        level.CountLine();
        ASSERT_TRUE(level.IsInRecord());
        ASSERT_FALSE(level.HasPendingLines());
        ASSERT_FALSE(level.IsRecordComplete());
    }
    EXPECT_EQ(level.GetLineCounter(), kNoMoreRecords);
    // A new run sets the counter again.
    level.SetLineCounter(kNoRecordYet);
    EXPECT_FALSE(level.IsInRecord());
    EXPECT_FALSE(level.HasNoMoreRecords());
}

TEST(LineCounter, MatchOffsetsBelongToTheTemplate)
{
    PlLevel level;
    level.SetMask("TOTAL");
    level.SetFloating(true);
    ASSERT_TRUE(level.MatchFloating("   TOTAL 5", &level.GetMatchOffsets()));
    EXPECT_EQ(level.GetMatchOffsets().GetAt(1), 4);
    PlLevel copy;
    copy = level; // the working copy of the trap bar takes no run-time state
    EXPECT_EQ(copy.GetMatchOffsets().GetAt(1), 0);
}

} // namespace
