/*
 * Checks the text helpers against fixed inputs: trimming, padding to a width, joining CR LF
 * breaks, spotting control characters, bracketing field names, classing name characters, collated
 * comparison, and searching and splitting lists. The trim, pad and join helpers change their
 * string argument in place, so several checks reuse one string.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarnwick;

TEST(TextTrim, BlanksAndWhitespace)
{
    std::string s = "  a b \t ";
    // The blank trims remove only spaces, so the tab stops the trailing trim; the whitespace trims
    // also remove CR, LF, tab, VT and FF.
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "  a b \t");
    TrimLeadingBlanks(s);
    EXPECT_EQ(s, "a b \t");
    s = "\r\n\t a \v\f";
    TrimTrailingWhitespace(s);
    TrimLeadingWhitespace(s);
    EXPECT_EQ(s, "a");
    s = "   ";
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "");
    s = "   ";
    TrimLeadingBlanks(s);
    EXPECT_EQ(s, "");
}

TEST(TextPad, PadsAndCuts)
{
    std::string s = "ab";
    PadWithBlanks(s, 5);
    EXPECT_EQ(s, "ab   ");
    // A width below the length cuts the string, and a negative width or count yields an empty
    // string.
    PadWithBlanks(s, 1);
    EXPECT_EQ(s, "a");
    PadWithBlanks(s, -3);
    EXPECT_EQ(s, "");
    EXPECT_EQ(FillChars('-', 3), "---");
    EXPECT_EQ(FillChars('-', -1), "");
}

TEST(TextJoinLines, CrLfBecomesOneBlank)
{
    struct Case { std::string in, out; };
    // Only the pair CR LF becomes one blank, and a pair at the very end is dropped. A lone CR or
    // LF stays, and two pairs in a row give two blanks.
    const Case cases[] = {
        {"one\r\ntwo\r\nthree\r\n", "one two three"},
        {"no breaks", "no breaks"},
        {"a\nb\r\n", "a\nb"},
        {"a\rb\r\nc", "a\rb c"},
        {"\r\n", ""},
        {"x\r\n\r\ny", "x  y"},
    };
    // Each case is a copy, so JoinLines changes the copy and not the table.
    for (auto c : cases) {
        JoinLines(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(TextControl, ControlCharacters)
{
    // 31 is the highest control code; the blank, 127 and bytes above 127 do not count.
    EXPECT_TRUE(IsControlChar(31));
    EXPECT_FALSE(IsControlChar(32));
    EXPECT_FALSE(IsControlChar(127));
    EXPECT_TRUE(HasControlChar("a\tb"));
    EXPECT_FALSE(HasControlChar("plain \xE9"));
}

TEST(TextBrackets, FieldNamesInFormulas)
{
    EXPECT_TRUE(IsBracketed("[a]"));
    EXPECT_TRUE(IsBracketed("[]"));
    EXPECT_FALSE(IsBracketed("["));
    EXPECT_FALSE(IsBracketed(""));
    EXPECT_EQ(BracketFieldName("[Total Sales]"), "[Total Sales]");
    EXPECT_EQ(BracketFieldName("Total Sales"), "[Total Sales]");
    EXPECT_EQ(BracketFieldName(""), "[]");
}

TEST(TextNameChars, UpperNameChars)
{
    for (int c : std::initializer_list<int>{'A', 'Z', '0', '9', '_', 0xC4, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC})
        EXPECT_TRUE(IsUpperNameChar(static_cast<unsigned char>(c))) << c;
    for (int c : std::initializer_list<int>{'a', ' ', '-', 0xC8, 0xE4})
        EXPECT_FALSE(IsUpperNameChar(static_cast<unsigned char>(c))) << c;
}

TEST(TextCollation, Comparisons)
{
    // True compares without case; false puts a lower-case letter just before its capital, yet "a"
    // still sorts before "B".
    EXPECT_EQ(CompareCollated("abc", "ABC", true), 0);
    EXPECT_EQ(CompareCollated("abc", "ABC", false), -1);
    EXPECT_EQ(CompareCollated("ab", "abc", false), -1);
    EXPECT_EQ(CompareCollated("abc", "ab", true), 1);
    EXPECT_EQ(CompareCollated("9", "a", true), -1);   // digits before letters
    EXPECT_EQ(CompareCollated("!", "0", true), -1);   // punctuation before digits
    EXPECT_EQ(CompareCollated("\xE9", "E", true), 1); // accented letters after their base
    EXPECT_EQ(CompareCollated("\xE9", "F", true), -1);
    EXPECT_EQ(CompareCollated("\xC9t\xE9", "\xE9T\xC9", true), 0);
    EXPECT_EQ(CompareCollated("a", "B", false), -1);
    EXPECT_EQ(CompareCollated("B", "b", false), 1);
}

TEST(TextCollation, NullCountsAsEmpty)
{
    // A null pointer compares like an empty string.
    EXPECT_EQ(CompareCollated(nullptr, nullptr, true), 0);
    EXPECT_EQ(CompareCollated("a", nullptr, true), 1);
    EXPECT_EQ(CompareCollated(nullptr, "a", true), -1);
    EXPECT_EQ(CompareCollated("", nullptr, true), 0);
}

TEST(TextCollation, CaseSensitiveTableIsAPermutation)
{
    // Each of the 256 bytes gets a distinct weight from 0 to 255.
    const auto& table = GetCollationTable(false);
    std::array<int, 256> seen{};
    for (auto w : table)
        ++seen[w];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    // Lower case just before its capital.
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(table[static_cast<unsigned char>(c)] + 1, table[static_cast<unsigned char>(c - 32)]) << c;
}

TEST(TextLists, ContainsAndSplit)
{
    const std::vector<std::string> list{"Alpha", "b\xC9ta"};
    // A match ignores case, including the byte pair 0xC9/0xE9, and must cover the whole entry; a
    // null list matches nothing.
    EXPECT_TRUE(StringListContains(&list, "ALPHA"));
    EXPECT_TRUE(StringListContains(&list, "B\xE9TA"));
    EXPECT_FALSE(StringListContains(&list, "Alph"));
    EXPECT_FALSE(StringListContains(nullptr, "Alpha"));
    // Items are trimmed and empty ones dropped, so ",," and a trailing comma add nothing.
    EXPECT_EQ(SplitList(" a , b,,c ,", ','), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitList("", ','), std::vector<std::string>{});
    EXPECT_EQ(SplitList("D,DT,T", ','), (std::vector<std::string>{"D", "DT", "T"}));
}
