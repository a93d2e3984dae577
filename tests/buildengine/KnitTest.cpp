// Knitting level tables in a real work file: tables made through the client
// with hand-made line keys, links checked with SQL on a separate connection.

#include "WorkDbFixture.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/Knitting.h"
#include "engine/LevelArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Records what knitting tells the job; asks to stop at a given cancel check.
class RecordingHost : public IBuildStepHost {
public:
    bool IsCancelRequested() const override
    {
        ++checks;
        return cancelAtCheck > 0 && checks >= cancelAtCheck;
    }
    void PostProgressText(std::string text) override { texts.push_back(std::move(text)); }
    void PostProgressRange(long long steps) override { ranges.push_back(steps); }
    void PostProgressPos(long long done) override { positions.push_back(done); }

    void Reset()
    {
        cancelAtCheck = 0;
        checks = 0;
        texts.clear();
        ranges.clear();
        positions.clear();
    }

    int cancelAtCheck = 0; // 0: never
    mutable int checks = 0;
    std::vector<std::string> texts;
    std::vector<long long> ranges;
    std::vector<long long> positions;
};

std::string Row(long long line, std::optional<long long> link)
{
    return std::to_string(line) + "|" + (link ? std::to_string(*link) : std::string("<null>"));
}

// The link of one row by its definition: the first line of the other table
// at or after the row's own, or the last one at or before it.
std::optional<long long> Expected(const std::vector<int>& other, int line, bool atOrAfter)
{
    std::vector<int> sorted = other;
    std::sort(sorted.begin(), sorted.end());
    if (atOrAfter) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), line);
        return it == sorted.end() ? std::nullopt : std::optional<long long>(*it);
    }
    auto it = std::upper_bound(sorted.begin(), sorted.end(), line);
    return it == sorted.begin() ? std::nullopt : std::optional<long long>(*(it - 1));
}

class KnitTest : public WorkDbFixture {
protected:
    // A level table as extraction leaves it: a field, "_line", "_filter"
    // (alternately 1 and 0: knitting must not look at it) and the "_line" index.
    void MakeLevelTable(int level, const std::vector<int>& lines)
    {
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        db.Columns() = {{"TEXT", kColumnCharacter, 20, 0}, {"_line", kColumnLong, 4, 0}, {"_filter", kColumnLong, 4, 0}};
        const std::string table = "L" + std::to_string(level);
        ASSERT_TRUE(db.CreateOrReplaceTable(table, true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
        int i = 0;
        for (int line : lines) {
            db.RowBuffer().SetAllStatus(DbStatus::IsNull);
            ASSERT_TRUE(db.SetStringValue(0, "row " + std::to_string(line)));
            ASSERT_TRUE(db.SetLongValue(1, line));
            ASSERT_TRUE(db.SetLongValue(2, i++ % 2));
            ASSERT_TRUE(db.InsertRow());
            db.AddPendingRows(1);
            ASSERT_TRUE(db.CommitTransaction(false));
        }
        ASSERT_TRUE(db.EndInsert());
        ASSERT_TRUE(db.CreateIndex(table, "_line_ind", "_line", true));
    }

    void UseTemplate(int level, int parent = -1, int direction = -1, int relationship = -1)
    {
        m_levels[level].SetNoOfLines(1);
        m_levels[level].SetParent(parent);
        m_levels[level].SetDirection(direction);
        m_levels[level].SetRelationship(relationship);
    }

    bool Knit()
    {
        CKnitContext knit(m_levels, m_host);
        const bool ok = knit.Knit();
        m_cancelled = knit.WasCancelled();
        return ok;
    }

    // "line|link" of every row, in line order.
    std::vector<std::string> Links(int table, int linkLevel)
    {
        return Raw("SELECT \"_line\", \"_L" + std::to_string(linkLevel) + "line\" FROM \"L" + std::to_string(table)
                   + "\" ORDER BY \"_line\"");
    }

    std::vector<std::string> ExpectedLinks(const std::vector<int>& written, const std::vector<int>& other,
                                           bool atOrAfter)
    {
        std::vector<int> sorted = written;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> rows;
        for (int line : sorted)
            rows.push_back(Row(line, Expected(other, line, atOrAfter)));
        return rows;
    }

    bool HasColumn(int table, const std::string& column)
    {
        for (const std::string& row : Raw("SELECT name FROM pragma_table_info('L" + std::to_string(table) + "')"))
            if (row == column)
                return true;
        return false;
    }

    CLevelArray m_levels;
    RecordingHost m_host;
    bool m_cancelled = false;
};

// ---- The four join codes --------------------------------------------------------

struct CodeCase {
    const char* name;
    int direction;
    int relationship;
    std::vector<int> parentLines;
    std::vector<int> childLines;
    bool parentWritten; // many to one: the link goes into the parent table
    std::vector<std::string> expected;
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class KnitCodeTest : public KnitTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(KnitCodeTest, LinksEveryRowByTheLineOrder)
{
    const CodeCase& c = GetParam();
    UseTemplate(1);
    UseTemplate(2, 1, c.direction, c.relationship);
    MakeLevelTable(1, c.parentLines);
    MakeLevelTable(2, c.childLines);

    ASSERT_TRUE(Knit()) << Log();
    if (c.parentWritten) {
        EXPECT_EQ(Links(1, 2), c.expected);
        EXPECT_FALSE(HasColumn(2, "_L1line"));
    } else {
        EXPECT_EQ(Links(2, 1), c.expected);
        EXPECT_FALSE(HasColumn(1, "_L2line"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KnitCodeTest,
    ::testing::Values(
        // Child lines after the previous parent line, up to this parent's, belong to it.
        CodeCase{"PrevCurrOneToOne", 0, 0, {10, 20}, {5, 15, 18, 25}, false,
                 {"5|10", "15|20", "18|20", "25|<null>"}},
        CodeCase{"PrevCurrOneToMany", 0, 1, {10, 20}, {5, 15, 18, 25}, false,
                 {"5|10", "15|20", "18|20", "25|<null>"}},
        // Child lines from this parent's up to the next parent's belong to it.
        CodeCase{"CurrNextOneToOne", 1, 0, {10, 20}, {5, 15, 18, 25}, false,
                 {"5|<null>", "15|10", "18|10", "25|20"}},
        CodeCase{"CurrNextOneToMany", 1, 1, {10, 20}, {5, 15, 18, 25}, false,
                 {"5|<null>", "15|10", "18|10", "25|20"}},
        // A child on the parent's own line belongs to it either way.
        CodeCase{"PrevCurrSameLine", 0, 1, {10, 20}, {10, 20}, false, {"10|10", "20|20"}},
        CodeCase{"CurrNextSameLine", 1, 1, {10, 20}, {10, 20}, false, {"10|10", "20|20"}},
        // Many to one, child precedes: the last child line at or before the
        // parent's. Line key 0 (page 1, line 1) is a real link; a parent
        // before every child stays NULL.
        CodeCase{"MaxManyToOne", 0, 2, {0, 3, 10, 20}, {0, 5, 15, 18}, true, {"0|0", "3|0", "10|5", "20|18"}},
        CodeCase{"MaxNoChildBefore", 0, 2, {3, 10}, {5}, true, {"3|<null>", "10|5"}},
        // Many to one, child follows: the first child line at or after the parent's.
        CodeCase{"MinManyToOne", 1, 2, {0, 10, 20, 30}, {0, 15, 18, 25}, true,
                 {"0|0", "10|15", "20|25", "30|<null>"}},
        // Several parents may carry the same child.
        CodeCase{"MinSharedChild", 1, 2, {1, 2, 3}, {7}, true, {"1|7", "2|7", "3|7"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// ---- Larger tables in many batches ------------------------------------------------

TEST_F(KnitTest, ManyBatchesGiveTheSameLinksAsTheDefinition)
{
    // Seven rows per batch and per commit: batch ends fall everywhere, also
    // on the largest key a line can have.
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 7);
    std::mt19937 random(11);
    std::set<int> parentSet{INT_MAX - 1};
    std::set<int> childSet{0, INT_MAX};
    while (parentSet.size() < 150)
        parentSet.insert(static_cast<int>(random() % 5000));
    while (childSet.size() < 600)
        childSet.insert(static_cast<int>(random() % 5000));
    const std::vector<int> parents(parentSet.rbegin(), parentSet.rend()); // inserted out of order
    const std::vector<int> children(childSet.begin(), childSet.end());
    MakeLevelTable(1, parents);
    MakeLevelTable(2, children);
    MakeLevelTable(3, children);
    MakeLevelTable(4, children);
    MakeLevelTable(5, children);
    UseTemplate(1);
    UseTemplate(2, 1, 0, 1); // PREV_CURR
    UseTemplate(3, 1, 1, 1); // CURR_NEXT
    UseTemplate(4, 1, 0, 2); // MAX, into L1
    UseTemplate(5, 1, 1, 2); // MIN, into L1

    ASSERT_TRUE(Knit()) << Log();
    EXPECT_EQ(Links(2, 1), ExpectedLinks(children, parents, true));
    EXPECT_EQ(Links(3, 1), ExpectedLinks(children, parents, false));
    EXPECT_EQ(Links(1, 4), ExpectedLinks(parents, children, false));
    EXPECT_EQ(Links(1, 5), ExpectedLinks(parents, children, true));

    // Progress: one range of every written row (L1 once per many-to-one
    // pair), positions rising to it.
    ASSERT_EQ(m_host.ranges, (std::vector<long long>{600 + 600 + 150 + 150}));
    ASSERT_EQ(m_host.texts, (std::vector<std::string>{"Forming joins..."}));
    ASSERT_GE(m_host.positions.size(), 3u);
    EXPECT_EQ(m_host.positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(m_host.positions.begin(), m_host.positions.end()));
    EXPECT_EQ(m_host.positions.back(), 1500);
    EXPECT_LE(m_host.positions.size(), 25u);
    // The host was asked once per batch at least.
    EXPECT_GE(m_host.checks, 1500 / 7);
}

// ---- Which pairs are knitted --------------------------------------------------------

TEST_F(KnitTest, OnlyUsedChildrenOfUsedParentsAreKnitted)
{
    MakeLevelTable(1, {10, 20});
    MakeLevelTable(2, {15});
    MakeLevelTable(3, {16});
    MakeLevelTable(4, {25});
    MakeLevelTable(6, {30});
    UseTemplate(1);
    UseTemplate(2, 1, 0, 0);
    UseTemplate(3, 5, 0, 0);  // its parent 5 is not used
    UseTemplate(4, 2, 1, 1);  // grandchild: knitted to 2
    UseTemplate(6);           // no parent
    m_levels[5].SetNoOfLines(0);

    ASSERT_TRUE(Knit()) << Log();
    EXPECT_EQ(Links(2, 1), (std::vector<std::string>{"15|20"}));
    EXPECT_EQ(Links(4, 2), (std::vector<std::string>{"25|15"}));
    EXPECT_FALSE(HasColumn(3, "_L5line"));
    EXPECT_EQ(Raw("SELECT count(*) FROM pragma_table_info('L6')"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Raw("SELECT count(*) FROM pragma_table_info('L1')"), (std::vector<std::string>{"3"}));
}

TEST_F(KnitTest, AnEmptyParentTableLinksNothing)
{
    MakeLevelTable(1, {});
    MakeLevelTable(2, {5, 15});
    UseTemplate(1);
    UseTemplate(2, 1, 1, 0);
    ASSERT_TRUE(Knit()) << Log();
    EXPECT_EQ(Links(2, 1), (std::vector<std::string>{"5|<null>", "15|<null>"}));
}

TEST_F(KnitTest, AnEmptyWrittenTableAddsOnlyTheColumn)
{
    MakeLevelTable(1, {});
    MakeLevelTable(2, {5, 15});
    UseTemplate(1);
    UseTemplate(2, 1, 0, 2);
    ASSERT_TRUE(Knit()) << Log();
    EXPECT_TRUE(HasColumn(1, "_L2line"));
    EXPECT_TRUE(Links(1, 2).empty());
}

TEST_F(KnitTest, KnittingAgainRecomputesEveryLinkInTheSameColumn)
{
    MakeLevelTable(1, {10, 20});
    MakeLevelTable(2, {5, 15, 25});
    UseTemplate(1);
    UseTemplate(2, 1, 0, 1);
    ASSERT_TRUE(Knit()) << Log();
    const std::vector<std::string> first = Links(2, 1);
    EXPECT_EQ(first, (std::vector<std::string>{"5|10", "15|20", "25|<null>"}));

    // Values left by an earlier knit over other tables are not trusted:
    // every row gets the link of the tables as they are now.
    {
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.ExecuteSql("UPDATE \"L2\" SET \"_L1line\" = 777"));
    }
    ASSERT_TRUE(Knit()) << Log();
    EXPECT_EQ(Links(2, 1), first);
    EXPECT_EQ(Raw("SELECT count(*) FROM pragma_table_info('L2') WHERE name LIKE '_L1line'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(KnitTest, AnExistingColumnInAnotherCaseIsUsed)
{
    MakeLevelTable(1, {10});
    MakeLevelTable(2, {12});
    {
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.ExecuteSql("ALTER TABLE \"L2\" ADD \"_l1LINE\" integer"));
    }
    UseTemplate(1);
    UseTemplate(2, 1, 1, 0);
    ASSERT_TRUE(Knit()) << Log();
    EXPECT_EQ(Raw("SELECT \"_line\", \"_l1LINE\" FROM \"L2\""), (std::vector<std::string>{"12|10"}));
    EXPECT_EQ(Raw("SELECT count(*) FROM pragma_table_info('L2')"), (std::vector<std::string>{"4"}));
}

// ---- Failures -----------------------------------------------------------------------

TEST_F(KnitTest, AMissingTableFailsTheRun)
{
    MakeLevelTable(1, {10});
    UseTemplate(1);
    UseTemplate(2, 1, 0, 0); // used, but its table was never built
    EXPECT_FALSE(Knit());
    EXPECT_FALSE(m_cancelled);
    EXPECT_NE(Log().find("Can't get the total number of parent records for progress during knitting"),
              std::string::npos);
    EXPECT_FALSE(HasColumn(1, "_L2line"));
}

TEST_F(KnitTest, AnInvalidSettingFailsTheRunAndNamesTheLevel)
{
    MakeLevelTable(1, {10});
    MakeLevelTable(2, {12});
    UseTemplate(1);
    UseTemplate(2, 1, 0, -1);
    EXPECT_FALSE(Knit());
    EXPECT_NE(Log().find("Invalid relationship value  for level 2"), std::string::npos);
    EXPECT_FALSE(HasColumn(2, "_L1line"));
}

// ---- Cancelling -----------------------------------------------------------------------

TEST_F(KnitTest, CancellingKeepsFinishedPairsAndAnotherRunCompletesTheRest)
{
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 10);
    std::vector<int> parents;
    std::vector<int> children;
    for (int i = 0; i < 100; ++i)
        parents.push_back(i * 10);
    for (int i = 0; i < 500; ++i)
        children.push_back(i * 2 + 1);
    MakeLevelTable(1, parents);
    MakeLevelTable(2, children);
    MakeLevelTable(3, children);
    UseTemplate(1);
    UseTemplate(2, 1, 1, 1);
    UseTemplate(3, 1, 0, 1);

    // L2 takes 50 batches of 10 (and a last, empty check); stop in L3's fifth.
    m_host.cancelAtCheck = 51 + 5;
    EXPECT_FALSE(Knit());
    EXPECT_TRUE(m_cancelled);
    EXPECT_NE(Log().find("cancelled"), std::string::npos);

    // The finished pair is whole; the cancelled one holds only the batches
    // committed before the request, never a link that is wrong.
    const std::vector<std::string> l2 = ExpectedLinks(children, parents, false);
    const std::vector<std::string> l3 = ExpectedLinks(children, parents, true);
    EXPECT_EQ(Links(2, 1), l2);
    const std::vector<std::string> partial = Links(3, 1);
    ASSERT_EQ(partial.size(), l3.size());
    const auto linked = Raw("SELECT count(\"_L1line\") FROM \"L3\"");
    EXPECT_EQ(linked, (std::vector<std::string>{"40"}));
    for (size_t i = 0; i < partial.size(); ++i) {
        if (partial[i].find("<null>") == std::string::npos) {
            EXPECT_EQ(partial[i], l3[i]);
        }
    }

    // Knitting again (the engine keeps its knit-needed mark) makes it whole.
    m_host.Reset();
    ASSERT_TRUE(Knit()) << Log();
    EXPECT_FALSE(m_cancelled);
    EXPECT_EQ(Links(2, 1), l2);
    EXPECT_EQ(Links(3, 1), l3);
}

TEST_F(KnitTest, CancellingBeforeTheFirstBatchWritesNothing)
{
    MakeLevelTable(1, {10, 20});
    MakeLevelTable(2, {15});
    UseTemplate(1);
    UseTemplate(2, 1, 0, 0);
    m_host.cancelAtCheck = 1;
    EXPECT_FALSE(Knit());
    EXPECT_TRUE(m_cancelled);
    EXPECT_EQ(Links(2, 1), (std::vector<std::string>{"15|<null>"}));
}

} // namespace
