// The process-wide objects exist once each and hold their start values.

#include "core/ReportServices.h"
#include "core/ShellServices.h"
#include "engine/AddressBlockList.h"
#include "engine/EvaluationContext.h"
#include "engine/LevelArray.h"
#include "engine/ProcessObjects.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(ProcessObjects, HoldTheirStartValues)
{
    // Called first so that every getter below reads objects that have been created.
    CreateProcessObjects();
    EXPECT_TRUE(GetFindHistory().entries.empty());
    EXPECT_FALSE(GetFindHistory().changed);
    const COV_FIND_STATE& find = GetFindState();
    EXPECT_EQ(find.findDialog, nullptr);
    EXPECT_TRUE(find.findText.empty());
    EXPECT_TRUE(find.replaceText.empty());
    EXPECT_FALSE(find.matchCase);
    EXPECT_TRUE(find.searchDown);
    // Each level from 0 up to kLevelCount - 1 must start unused.
    for (int level = 0; level < kLevelCount; ++level)
        EXPECT_FALSE(GetLevelArray()[level].IsUsed());
    const CGInputDoc& print = GetInputDoc();
    EXPECT_EQ(print.scale, 1.0);
    EXPECT_TRUE(print.nullValueText.empty());
    EXPECT_FALSE(print.suppressZeroes);
    EXPECT_EQ(print.value3, 3);
    EXPECT_TRUE(GetWorkDbConnectionString().empty());
    EXPECT_TRUE(GetOutputSearchHistory().entries.empty());
    EXPECT_TRUE(GetViewSelectionBox().empty);
    // The two rule strings are each 1032 characters long, one all dashes and one all blanks.
    EXPECT_EQ(GetRuleDashes(), std::string(1032, '-'));
    EXPECT_EQ(GetRuleBlanks(), std::string(1032, ' '));
    EXPECT_TRUE(GetEmptyText().empty());
    EXPECT_EQ(GetAddressBlockList().GetCount(), 0);
    EXPECT_EQ(GetAddressBlockList().GetNextId(), 1);
    // Only a positive stamped time is required, not a particular value.
    EXPECT_GT(GetStampedTime(), 0);
}

TEST(ProcessObjects, ExistOnceEach)
{
    CreateProcessObjects();
    // The address is kept so the second call can be shown to leave the same object in place.
    CStringHistory* history = &GetFindHistory();
    // An entry is added so that a second call that built a fresh, empty history would fail the
    // size check below.
    GetFindHistory().entries.push_back("INVOICE");
    GetFindHistory().changed = true;
    CreateProcessObjects();   // a second call makes nothing anew
    EXPECT_EQ(&GetFindHistory(), history);
    EXPECT_EQ(GetFindHistory().entries.size(), 1u);
    // The two histories have the same shape but must still be separate objects.
    EXPECT_NE(&GetFindHistory(), &GetOutputSearchHistory());
    EXPECT_EQ(&GetLevelArray(), &GetLevelArray());
    EXPECT_EQ(&GetAddressBlockList(), &GetAddressBlockList());
}
