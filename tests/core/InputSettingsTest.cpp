// The report input settings read from section "Settings".

#include "core/InputSettings.h"
#include "core/SettingsKeys.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

class InputSettingsTest : public testing::Test {
protected:
    // Removes every key the tests write, so the next test starts again from the defaults.
    void TearDown() override
    {
        for (const char* key : {keys::kForcePageBreakAtLine, keys::kForcePageBreakLookAhead,
                                keys::kLeadingCharacters, keys::kIgnoreFormFeeds, keys::kIgnoreLowAscii,
                                keys::kInputCharacterSet, keys::kCaseSensitiveTraps})
            settings::remove(keys::kSettings, key);
    }
};

TEST_F(InputSettingsTest, Defaults)
{
    // The 7 must be overwritten, showing that reading sets every field. The defaults are a page
    // break of 100 and 90 hole lines.
    CInputSettings s;
    s.pageBreakLine = 7;
    ReadInputSettings(s);
    EXPECT_EQ(s.pageBreakLine, 100);
    EXPECT_EQ(s.holePageLines, 90);
    EXPECT_EQ(s.leadingCharacters, 0);
    EXPECT_FALSE(s.ignoreFormFeeds);
    EXPECT_FALSE(s.ignoreLowAscii);
    EXPECT_TRUE(s.oemInput);
    EXPECT_TRUE(s.caseSensitiveTraps);
}

TEST_F(InputSettingsTest, LookAheadOutOfRangeCountsAsZero)
{
    struct Case {
        int pageBreak, lookAhead, hole;
    };
    // The hole lines are the page break less the look-ahead, so 100 less 90 gives 10. Look-aheads
    // of 95, 91 and -1 count as zero. A page break of 0 reads as 100, giving 90.
    for (const Case c : {Case{100, 95, 100}, Case{100, 90, 10}, Case{100, 91, 100}, Case{100, -1, 100},
                         Case{60, 0, 60}, Case{0, 10, 90}}) {
        settings::writeInt(keys::kSettings, keys::kForcePageBreakAtLine, c.pageBreak);
        settings::writeInt(keys::kSettings, keys::kForcePageBreakLookAhead, c.lookAhead);
        CInputSettings s;
        ReadInputSettings(s);
        EXPECT_EQ(s.holePageLines, c.hole) << c.pageBreak << " " << c.lookAhead;
    }
}

// The line key of the work database holds 256 lines per page.
TEST_F(InputSettingsTest, PageBreakLineIsAtMost256)
{
    // Larger values are held at 256, and the hole lines never pass the page break.
    for (const auto& [set, want] : {std::pair{256, 256}, std::pair{257, 256}, std::pair{100000, 256}, std::pair{12, 12}}) {
        settings::writeInt(keys::kSettings, keys::kForcePageBreakAtLine, set);
        settings::writeInt(keys::kSettings, keys::kForcePageBreakLookAhead, 10);
        CInputSettings s;
        ReadInputSettings(s);
        EXPECT_EQ(s.pageBreakLine, want) << set;
        EXPECT_LE(s.holePageLines, s.pageBreakLine) << set;
    }
    // ClampPageBreakLine raises 0 to 1 and caps large values.
    EXPECT_EQ(ClampPageBreakLine(0), 1);
    EXPECT_EQ(ClampPageBreakLine(1 << 30), kMaxPageBreakLine);
}

TEST_F(InputSettingsTest, CharacterSetAndSwitches)
{
    // ansi turns OEM input off, and Ascii in any case turns it back on. Leading characters are
    // capped at 1000. ReloadInputSettings refreshes the shared copy that GetInputSettings returns.
    settings::writeText(keys::kSettings, keys::kInputCharacterSet, "ansi");
    settings::writeInt(keys::kSettings, keys::kCaseSensitiveTraps, 0);
    settings::writeInt(keys::kSettings, keys::kIgnoreFormFeeds, 1);
    settings::writeInt(keys::kSettings, keys::kLeadingCharacters, 70000);
    ReloadInputSettings();
    const CInputSettings& s = GetInputSettings();
    EXPECT_FALSE(s.oemInput);
    EXPECT_FALSE(s.caseSensitiveTraps);
    EXPECT_TRUE(s.ignoreFormFeeds);
    EXPECT_EQ(s.leadingCharacters, 1000);
    settings::writeText(keys::kSettings, keys::kInputCharacterSet, "Ascii");
    ReloadInputSettings();
    EXPECT_TRUE(GetInputSettings().oemInput);
}

} // namespace
