// Trap masks: compiling, fixed and floating matching, anchors of floating fields.

#include "engine/PlLevel.h"
#include "engine/TrapMask.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

const std::string L = "\xC3";   // letter
const std::string D = "\xD1";   // digit
const std::string NB = "\xD8";  // non-blank
const std::string B = "\xDF";   // blank

CTrapMask Compile(const std::string& mask, bool caseSensitive = true)
{
    CTrapMask m;
    m.Compile(mask, caseSensitive);
    return m;
}

struct FixedCase {
    const char* name;
    std::string mask;
    std::string line;
    bool caseSensitive;
    bool match;
};

class FixedMatch : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedMatch, AsTheColumnRulesSay)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(Compile(c.mask, c.caseSensitive).MatchFixed(c.line), c.match) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedMatch,
    testing::Values(
        FixedCase{"literal in column 2", "  A", "xyA", true, true},
        FixedCase{"literal past the end", "  A", "xy", true, false},
        FixedCase{"literal differs", "  A", "xyB", true, false},
        FixedCase{"blank trap past the end", "A " + B, "A", true, true},
        FixedCase{"non-blank trap past the end", "A " + NB, "A", true, false},
        FixedCase{"bars: two blanks and a digit", "|||", "  7", true, true},
        FixedCase{"bars: three letters", "|||", "abc", true, false},
        FixedCase{"bars: one digit, rest past the end", "|||", "5", true, true},
        FixedCase{"bars: empty line", "|||", "", true, false},
        FixedCase{"bars: digit after non-digit", "||", "a1", true, true},
        FixedCase{"bar past end before any digit", "A|", "A", true, false},
        FixedCase{"lower case, case-sensitive", "TOTAL", "total", true, false},
        FixedCase{"lower case, not case-sensitive", "TOTAL", "total", false, true},
        FixedCase{"lower mask, not case-sensitive", "total", "TOTAL", false, true},
        FixedCase{"sharp s is the blank trap", B + "X", " X", false, true},
        FixedCase{"sharp s rejects a letter", B + "X", "aX", false, false},
        FixedCase{"OEM accented byte is a letter", L, "\x90", true, true},
        FixedCase{"1252 accented letter", L, "\xE9", true, true},
        FixedCase{"digit trap", D + D, "42", true, true},
        FixedCase{"digit trap rejects letter", D + D, "4x", true, false},
        FixedCase{"non-blank rejects tab", NB, "\t", true, false},
        FixedCase{"blank accepts no-break space", B, "\xA0", true, true},
        FixedCase{"empty mask matches all", "", "anything", true, true},
        FixedCase{"blank column 0 is not tested", " A", "\x01" "A", true, true},
        FixedCase{"longer line is fine", "AB", "ABCDEF", true, true},
        FixedCase{"upper-cased mask byte becomes a trap", "\xF1", "5", false, true},
        FixedCase{"same byte stays literal when case-sensitive", "\xF1", "5", true, false}),
    [](const testing::TestParamInfo<FixedCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(TrapMask, NeverCompiledMatchesNothing)
{
    CTrapMask m;
    EXPECT_FALSE(m.MatchFixed("x"));
    EXPECT_FALSE(m.MatchFloating("x", nullptr));
}

TEST(TrapMask, SkipTableVisitsOnlyNonBlankColumns)
{
    const CTrapMask m = Compile("  A B  C");
    EXPECT_EQ(m.Length(), 8);
    EXPECT_EQ(m.Skip(0), 2);
    EXPECT_EQ(m.Skip(2), 2);
    EXPECT_EQ(m.Skip(4), 3);
    EXPECT_EQ(m.Skip(7), 0);
    EXPECT_EQ(m.Skip(1), 0);
    const CTrapMask first = Compile("AB");
    EXPECT_EQ(first.Skip(0), 1);
    EXPECT_EQ(first.Skip(1), 0);
}

// Callers other than the template record may hand over a mask with trailing
// blanks or NULs; it must compile as if they were removed, never leaving the
// floating walk to start past the tables.
TEST(TrapMask, TrailingBlanksAndNulsCompileAway)
{
    for (const std::string& mask : {std::string("   "), std::string("\0\0", 2), std::string("AB  \0", 5)}) {
        const CTrapMask m = Compile(mask);
        const int expected = mask[0] == 'A' ? 2 : 0;
        EXPECT_EQ(m.Length(), expected);
        CMatchOffsetArray offsets;
        EXPECT_EQ(m.MatchFloating("xxAB", &offsets), true);
        EXPECT_TRUE(m.MatchFixed(expected ? "AB" : "zz"));
    }
}

TEST(TrapMask, OverlongMaskIsCutToTheTables)
{
    const CTrapMask m = Compile(std::string(1500, 'A'));
    EXPECT_EQ(m.Length(), kMaxMaskColumns);
    EXPECT_TRUE(m.MatchFixed(std::string(1000, 'A')));
    CMatchOffsetArray offsets;
    EXPECT_TRUE(m.MatchFloating(std::string(1000, 'A'), &offsets));
    // Blank traps only, against an empty line: every column writes an entry past the end.
    const CTrapMask blanks = Compile(std::string(1200, '\xDF'));
    EXPECT_TRUE(blanks.MatchFloating("", &offsets));
}

TEST(FloatingMatch, WordsInOrderWithPositions)
{
    const CTrapMask m = Compile(" AB  CD");
    CMatchOffsetArray offsets;
    ASSERT_TRUE(m.MatchFloating("xxABxyCDz", &offsets));
    EXPECT_EQ(offsets.GetAt(0), 0);
    EXPECT_EQ(offsets.GetAt(1), 2);
    EXPECT_EQ(offsets.GetAt(2), 3);
    EXPECT_EQ(offsets.GetAt(3), 6);
    EXPECT_EQ(offsets.GetAt(4), 7);
    EXPECT_EQ(offsets.GetAt(5), 0);
    EXPECT_FALSE(m.MatchFloating("xxCDxxAB", nullptr));
}

TEST(FloatingMatch, KnownBlindSpotAndRestart)
{
    // The line position never moves back: AAB is missed in AAAB.
    EXPECT_FALSE(Compile("AAB").MatchFloating("AAAB", nullptr));
    EXPECT_TRUE(Compile("AB").MatchFloating("AAB", nullptr));
    EXPECT_TRUE(Compile("ABC").MatchFloating("ABXABC", nullptr));
}

TEST(FloatingMatch, PastTheEndRules)
{
    EXPECT_TRUE(Compile("A " + B).MatchFloating("xA", nullptr));
    EXPECT_FALSE(Compile("A " + NB).MatchFloating("xA", nullptr));
    EXPECT_FALSE(Compile("AB").MatchFloating("xxA", nullptr));
    EXPECT_TRUE(Compile("").MatchFloating("", nullptr));
    // A "|" column passes wherever it is tried, so a lone one is judged at the first character.
    EXPECT_TRUE(Compile("|").MatchFloating("7x", nullptr));
    EXPECT_FALSE(Compile("|").MatchFloating("x7", nullptr));
}

TEST(FloatingMatch, ColumnZeroWordKeepsEntryZero)
{
    CMatchOffsetArray offsets;
    offsets.SetAt(0, 77);
    ASSERT_TRUE(Compile("AB").MatchFloating("xxAB", &offsets));
    EXPECT_EQ(offsets.GetAt(0), 0);
    EXPECT_EQ(offsets.GetAt(1), 3);
    EXPECT_EQ(offsets.GetAt(2), 0);
}

TEST(FloatAnchor, NearestMaskColumnAndEndAnchor)
{
    const CTrapMask m = Compile(" AB  CD");
    CMatchOffsetArray offsets;
    ASSERT_TRUE(m.MatchFloating("xxABxyCDz", &offsets));
    int anchor = -5, offset = -5, endAnchor = -5;
    // Field at column 2 (on "B"): anchor is entry 2, offset 0; the next mask column
    // matched three characters further, so it ends the field.
    m.GetFloatAnchor(offsets, 2, anchor, offset, endAnchor);
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(endAnchor, 3);
    // Field at column 1 (on "A"): "B" matched right after it, so the end is "C".
    m.GetFloatAnchor(offsets, 1, anchor, offset, endAnchor);
    EXPECT_EQ(anchor, 1);
    EXPECT_EQ(endAnchor, 3);
    // Field at column 4 (blank after "AB"): still anchored on "B", offset 2.
    m.GetFloatAnchor(offsets, 4, anchor, offset, endAnchor);
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(offset, 2);
    // Field behind the last column: no end limit.
    m.GetFloatAnchor(offsets, 9, anchor, offset, endAnchor);
    EXPECT_EQ(anchor, 4);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(endAnchor, 4);
    // Negative column: no anchor.
    m.GetFloatAnchor(offsets, -3, anchor, offset, endAnchor);
    EXPECT_EQ(anchor, -1);
    EXPECT_EQ(endAnchor, -1);
}

TEST(FloatingField, PlacedFromTheMatchedPositions)
{
    PlLevel level;
    level.SetFloating(true);
    level.SetMask("ID:  DATE", true);
    level.AddSampleLine("ID: 12345 DATE");
    int anchor = 0, offset = 0, endAnchor = 0;
    level.ComputeFloatAnchor(3, anchor, offset, endAnchor); // the field starts right after ":"
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(endAnchor, 3);
    int start = 0, length = 0;
    ASSERT_TRUE(level.PlaceFloatingField("   ID:9876  DATE", anchor, offset, endAnchor, 20, 4, start, length));
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, 6);
    EXPECT_FALSE(level.PlaceFloatingField("nothing here", anchor, offset, endAnchor, 20, 4, start, length));
    // An anchor from a bad profile reads entry 0; a start outside the line falls back.
    ASSERT_TRUE(level.PlaceFloatingField("ID: DATE", 5000, -50, 5000, 20, 4, start, length));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 20);
    PlLevel empty;
    empty.SetMask("", true);
    EXPECT_FALSE(empty.PlaceFloatingField("x", 0, 0, 0, 5, 0, start, length));
}

} // namespace
