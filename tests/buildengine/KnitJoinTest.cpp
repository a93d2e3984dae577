// Join codes of child templates: the four codes by direction and
// relationship, and the settings outside the table that knitting refuses.

#include "buildengine/KnitJoin.h"
#include "core/FieldNames.h"
#include "core/SettingsKeys.h"
#include "engine/LevelArray.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tarnwick;

namespace {

// One row of the settings table: direction and relationship as set on the level, whether
// GetJoinCode accepts them, the code and many-to-one flag expected when it does, and text the
// debug log must contain when it doesn't. Rows that are rejected never read code or manyToOne.
struct JoinCase {
    int direction;
    int relationship;
    bool valid;
    int code;
    int manyToOne;
    const char* logged; // expected log text for an invalid setting
};

// Googletest prints a failing parameter with this, and the two settings alone are enough to tell
// the rows apart.
void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << "direction " << c.direction << ", relationship " << c.relationship;
}

class KnitJoinTest : public ::testing::TestWithParam<JoinCase> {
protected:
    // Points the debugging log setting at a file in this test's temporary directory so the
    // rejected rows can read what was logged; TearDown removes the setting again.
    void SetUp() override
    {
        m_logPath = m_dir.file("debug.log").string();
        settings::writePath(keys::kSettings, keys::kDebuggingLog, m_logPath);
    }
    void TearDown() override { settings::remove(keys::kSettings, keys::kDebuggingLog); }

    testsupport::TempDir m_dir;
    std::string m_logPath;
};

TEST_P(KnitJoinTest, CodeAndManyToOneFollowDirectionAndRelationship)
{
    const JoinCase& c = GetParam();
    CLevelArray levels;
    levels[7].SetNoOfLines(1);
    levels[7].SetDirection(c.direction);
    levels[7].SetRelationship(c.relationship);

    // Starts at -1 so a rejected setting can be shown to leave the output untouched.
    int code = -1;
    EXPECT_EQ(GetJoinCode(levels, 7, code), c.valid);
    if (c.valid) {
        EXPECT_EQ(code, c.code);
        int flag = -1;
        // Asked only for accepted settings: the flag is 1 just for relationship 2, which gives MAX
        // or MIN.
        ASSERT_TRUE(IsManyToOne(levels, 7, flag));
        EXPECT_EQ(flag, c.manyToOne);
    } else {
        EXPECT_EQ(code, -1);
        EXPECT_NE(testsupport::readFile(m_logPath).find(c.logged), std::string::npos)
            << testsupport::readFile(m_logPath);
    }
}

// Direction 0 gives PREV_CURR for relationships 0 and 1 and MAX for 2; direction 1 gives CURR_NEXT
// or MIN. A bad direction is reported even when the relationship is valid, as with 3 and 2.
INSTANTIATE_TEST_SUITE_P(
    AllSettings, KnitJoinTest,
    ::testing::Values(JoinCase{0, 0, true, kJoinPrevCurr, 0, ""}, JoinCase{0, 1, true, kJoinPrevCurr, 0, ""},
                      JoinCase{0, 2, true, kJoinMax, 1, ""}, JoinCase{1, 0, true, kJoinCurrNext, 0, ""},
                      JoinCase{1, 1, true, kJoinCurrNext, 0, ""}, JoinCase{1, 2, true, kJoinMin, 1, ""},
                      JoinCase{0, -1, false, 0, 0, "Invalid relationship value  for level 7"},
                      JoinCase{1, 5, false, 0, 0, "Invalid relationship value  for level 7"},
                      JoinCase{-1, 0, false, 0, 0, "Invalid direction value  for level 7"},
                      JoinCase{3, 2, false, 0, 0, "Invalid direction value  for level 7"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) {
        // Test names may hold only letters, digits and underscores, so a negative value is spelled
        // out: direction -1 with relationship 0 becomes directionminus1_relationship0.
        auto number = [](int value) { return value < 0 ? "minus" + std::to_string(-value) : std::to_string(value); };
        return "direction" + number(info.param.direction) + "_relationship" + number(info.param.relationship);
    });

TEST(KnitJoinNames, NamesOfTheCodesAndTheLinkColumn)
{
    EXPECT_EQ(GetJoinCodeName(kJoinMax), "MAX");
    EXPECT_EQ(GetJoinCodeName(kJoinMin), "MIN");
    EXPECT_EQ(GetJoinCodeName(kJoinPrevCurr), "PREV_CURR");
    EXPECT_EQ(GetJoinCodeName(kJoinCurrNext), "CURR_NEXT");
    // A number outside the four codes has an empty name.
    EXPECT_EQ(GetJoinCodeName(4), "");
    EXPECT_EQ(GetJoinCodeName(-1), "");
    EXPECT_EQ(FormatLinkColumnName(3), "_L3line");
    EXPECT_EQ(FormatLinkColumnName(49), "_L49line");
    // No field may take a link column's name.
    for (int level = 0; level < kLevelCount; ++level)
        EXPECT_TRUE(IsReservedColumnName(FormatLinkColumnName(level))) << level;
}

TEST(KnitJoinLevels, LevelsOutsideTheTemplatesAreRefused)
{
    CLevelArray levels;
    int code = -1;
    int flag = -1;
    // Levels -1 and 50 fail without writing either output.
    EXPECT_FALSE(GetJoinCode(levels, -1, code));
    EXPECT_FALSE(GetJoinCode(levels, 50, code));
    EXPECT_FALSE(IsManyToOne(levels, 50, flag));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(flag, -1);
}

TEST(KnitJoinLevels, AnInvalidRelationshipLeavesTheFlagUnset)
{
    CLevelArray levels;
    levels[4].SetDirection(0);
    levels[4].SetRelationship(9);
    // The value 42 shows that a failed call leaves the flag as it was; relationship 9 is refused
    // even though direction 0 is valid.
    int flag = 42;
    EXPECT_FALSE(IsManyToOne(levels, 4, flag));
    EXPECT_EQ(flag, 42);
}

} // namespace
