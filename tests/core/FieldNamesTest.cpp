/*
 * Checks the naming rules for tables and fields. It covers which texts are valid table names and
 * how MakeValidName turns any text into a valid field name. It also covers how MakeUniqueName
 * appends a three-digit number until the name is free of both a taken list and an optional
 * NameInUse callback, and which column names are reserved for the work table. Field names are
 * capped at 62 characters and names of other kinds at 64. When no free name is found, the calls
 * return false and leave the output string as it was.
 */
#include "core/FieldNames.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarnwick;

TEST(TableNames, Validity)
{
    struct Case { std::string text; bool valid; };
    // Names of up to 64 characters pass, and inner blanks, underscores and bytes above 127 are
    // allowed. A leading or trailing blank fails, as does any dot, exclamation mark, backquote,
    // bracket or tab.
    const Case cases[] = {
        {"Name", true}, {"", false}, {" Name", false}, {"Name ", false}, {"a.b", false}, {"a!b", false},
        {"a`b", false}, {"a[b", false}, {"a]b", false}, {"a\tb", false}, {std::string(64, 'x'), true},
        {std::string(65, 'x'), false}, {"a b_c", true}, {"_x", true}, {"caf\xE9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTableName(c.text), c.valid) << c.text;
    EXPECT_EQ(GetMaxNameLength(kFieldNameKind), 62);
    EXPECT_EQ(GetMaxNameLength(0), 64);
}

TEST(FieldNames, MakeValidName)
{
    struct Case { std::string in; std::string out; };
    // A run of invalid characters becomes one underscore, and leading underscores, blanks, tabs
    // and dots are dropped; a name left empty becomes FIELD001. The text is cut to 62 before
    // invalid characters are replaced. 61 n's plus " .x" is 64 characters, and cutting it to 62
    // leaves the 61 n's and a trailing blank, which is then removed. 58 n's plus " .x" fits, so
    // its dot becomes an underscore.
    const Case cases[] = {
        {"Total.Amount", "Total_Amount"},
        {"__x", "x"},
        {"_ \t y", "y"},
        {"", "FIELD001"},
        {"___", "FIELD001"},
        {"a..!b", "a_b"},
        {"a_.b", "a_b"},
        {"  padded  ", "padded"},
        {std::string(70, 'n'), std::string(62, 'n')},
        {std::string(58, 'n') + " .x", std::string(58, 'n') + " _x"},
        {std::string(61, 'n') + " .x", std::string(61, 'n')}, // cut before replacing
        {std::string(61, 'n') + "  x", std::string(61, 'n')},
        {".lead", "lead"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(MakeValidName(out, c.in, kFieldNameKind, nullptr)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(FieldNames, UniqueAgainstListAndFieldTable)
{
    const std::vector<std::string> taken{"field001", "Amount"};
    std::string out;
    // The list holds field001, and FIELD001 counts as taken because names are compared ignoring
    // case, so numbering moves on to 002. For the same reason Amount in the list forces amount001.
    ASSERT_TRUE(MakeValidName(out, "", kFieldNameKind, &taken));
    EXPECT_EQ(out, "FIELD002");
    ASSERT_TRUE(MakeUniqueName(out, "amount", 62, &taken));
    EXPECT_EQ(out, "amount001");
    std::set<std::string> fields{"amount001", "amount002"};
    // The callback adds a second source of taken names. amount001 is in the list's sense free, but
    // the callback reports it and amount002 as used, so counting reaches 003.
    NameInUse inUse = [&](std::string_view n) { return fields.count(std::string(n)) > 0; };
    ASSERT_TRUE(MakeUniqueName(out, "amount", 62, &taken, inUse));
    EXPECT_EQ(out, "amount003");
    ASSERT_TRUE(MakeUniqueName(out, "Free", 62, &taken, inUse));
    EXPECT_EQ(out, "Free");
    // The base is cut so that the number fits the maximum length.
    const std::vector<std::string> longTaken{std::string(10, 'L')};
    // With a maximum of 10, the three digits leave room for 7 base characters, giving seven L's
    // and 001.
    ASSERT_TRUE(MakeUniqueName(out, std::string(10, 'L'), 10, &longTaken));
    EXPECT_EQ(out, std::string(7, 'L') + "001");
}

TEST(FieldNames, FailsWhenEveryNumberIsTaken)
{
    // Every candidate starting with X is reported as in use, so no numbered name is ever free.
    // Both calls must fail and must not write out.
    NameInUse all = [](std::string_view n) { return n.substr(0, 1) == "X"; };
    std::string out = "before";
    EXPECT_FALSE(MakeUniqueName(out, "X", 62, nullptr, all));
    EXPECT_EQ(out, "before");
    EXPECT_FALSE(MakeValidName(out, "X", kFieldNameKind, nullptr, all));
    EXPECT_EQ(out, "before");
}

TEST(FieldNames, NamesOfTheWorkTablesOwnColumnsAreReserved)
{
    struct Case { std::string name; bool reserved; };
    // Reserved are _line and _filter in any case, _L plus digits plus line, _line_ plus digits,
    // anything starting with __tw_ in any case, and rowid in any case. Near misses such as _lines,
    // _line_ with no digits, _Lline or _tw_rowid stay allowed, and so does the empty string.
    const Case cases[] = {
        {"_line", true}, {"_LINE", true}, {"_Line", true}, {"_filter", true}, {"_FILTER", true},
        {"_L0line", true}, {"_L49line", true}, {"_l7LINE", true}, {"_line_0", true}, {"_LINE_12", true},
        {"__tw_rowid", true}, {"__TW_anything", true}, {"rowid", true}, {"RowID", true},
        {"line", false}, {"_lines", false}, {"_line_", false}, {"_line_x", false}, {"_Lline", false},
        {"_Lxline", false}, {"_L1lines", false}, {"filter", false}, {"_filters", false}, {"rowids", false},
        {"_tw_rowid", false}, {"oid", false}, {"S_YNC", false}, {"count", false}, {"_fABCDEF01", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReservedColumnName(c.name), c.reserved) << c.name;
}

TEST(FieldNames, MadeNamesAreNeverReserved)
{
    struct Case { std::string in; std::string out; };
    // Reserved input is changed until it is no longer reserved. rowid has nothing to strip, so it
    // gets a number. Stripping the leading underscores of _line and __tw_rowid already gives a
    // free name.
    const Case cases[] = {
        {"rowid", "rowid001"}, {"ROWID", "ROWID001"}, {"_line", "line"}, {"__tw_rowid", "tw_rowid"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(MakeValidName(out, c.in, kFieldNameKind, nullptr)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_FALSE(IsReservedColumnName(out)) << c.in;
    }
    // Names of other kinds follow the same rule.
    std::string out;
    // For kind 0 the leading underscore is kept, so _filter would still be reserved and is
    // numbered instead.
    ASSERT_TRUE(MakeValidName(out, "_filter", 0, nullptr));
    EXPECT_EQ(out, "_filter001");
}
