// The template relation tests of the analysis, over level tables made in a
// real work file.

#include "WorkDbFixture.h"

#include "buildengine/KnitChecks.h"
#include "engine/CriteriaObject.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// These are the relationship and direction setting values the tests give the level array.
constexpr int kOneToOne = 0, kOneToMany = 1, kManyToOne = 2;
constexpr int kPrecedes = 0, kFollows = 1;

// Builds the level tables Ln in the work database, along with the level array and field table that
// CKnitChecks reads.
class KnitChecksTest : public WorkDbFixture {
protected:
    // Creates or replaces table L<level>, with one row for each given line number stored in _line.
    void MakeLevelTable(int level, const std::vector<int>& lines)
    {
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        // The columns follow the extracted tables: one text column, then _line and _filter.
        db.Columns() = {{"TEXT", kColumnCharacter, 20, 0}, {"_line", kColumnLong, 4, 0}, {"_filter", kColumnLong, 4, 0}};
        const std::string table = "L" + std::to_string(level);
        ASSERT_TRUE(db.CreateOrReplaceTable(table, true));
        ASSERT_TRUE(db.OpenTableForInsert());
        ASSERT_TRUE(db.BeginTransaction());
        for (int line : lines) {
            // Every column is reset to NULL before each row's values are set.
            db.RowBuffer().SetAllStatus(DbStatus::IsNull);
            ASSERT_TRUE(db.SetStringValue(0, "row"));
            ASSERT_TRUE(db.SetLongValue(1, line));
            // Every row has _filter 0, yet the counts still include all of them.
            ASSERT_TRUE(db.SetLongValue(2, 0)); // filtered out: counts all the same
            ASSERT_TRUE(db.InsertRow());
            db.AddPendingRows(1);
        }
        ASSERT_TRUE(db.EndInsert());
    }

    // A parent of -1 (the default) leaves the template without a parent, so no relation checks
    // apply to it.
    void UseTemplate(int level, const std::string& name, int parent = -1, int direction = -1, int relationship = -1)
    {
        m_levels[level].SetName(name);
        m_levels[level].SetNoOfLines(1);
        m_levels[level].SetParent(parent);
        m_levels[level].SetDirection(direction);
        m_levels[level].SetRelationship(relationship);
    }

    // Runs one check through a member pointer on a new CKnitChecks over the fixture's levels and
    // fields, checks its return value, and returns the warnings it collected.
    std::vector<std::string> Run(bool (CKnitChecks::*check)(std::vector<std::string>&), bool expected = true)
    {
        CKnitChecks checks(m_levels, &m_fields);
        std::vector<std::string> warnings;
        EXPECT_EQ((checks.*check)(warnings), expected);
        return warnings;
    }

    // Entry n of the level array is the template whose rows live in table Ln.
    CLevelArray m_levels;
    CReportDB m_fields;
};

TEST(FormatTemplateRelationText, ReplacesTheFirstMarkersOnly)
{
    EXPECT_EQ(FormatTemplateRelationText("Many <child>(s) for each <parent>", "Item", "Order"),
              "Many Item(s) for each Order");
    // Only the first <child> and the first <parent> are replaced.
    EXPECT_EQ(FormatTemplateRelationText("<child> <child> <parent> <parent>", "C", "P"), "C <child> P <parent>");
    // A null child name leaves its marker in place.
    EXPECT_EQ(FormatTemplateRelationText("<child> of <parent>", nullptr, "P"), "<child> of P");
    // The child's name is in the text before the parent marker is looked for.
    EXPECT_EQ(FormatTemplateRelationText("<child> of <parent>", "<parent>", "P"), "P of <parent>");
}

TEST_F(KnitChecksTest, RecordCountsAgainstTheRelationship)
{
    struct Case {
        int relationship;
        int parentRows;
        int childRows;
        std::string warningStart; // empty: no warning
    } cases[] = {
        {kOneToOne, 3, 3, ""},
        {kOneToOne, 2, 3, "Template Item has more records than its parent template Order which may not be consistent "
                          "with its relationship setting of one Item for each Order."},
        {kOneToOne, 3, 2, ""},
        {kOneToMany, 3, 3, ""},
        {kOneToMany, 3, 2, "Template Item has fewer records than its parent template Order which may not be "
                           "consistent with its relationship setting of many Item(s) for each Order."},
        {kManyToOne, 2, 3, "Template Item has more records than its parent template Order which may not be consistent "
                           "with its relationship setting of one Item for many Order(s)."},
        {kManyToOne, 3, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<int> parentLines, childLines;
        for (int i = 0; i < c.parentRows; ++i)
            parentLines.push_back(10 * i);
        for (int i = 0; i < c.childRows; ++i)
            childLines.push_back(10 * i + 1);
        // Each case replaces both tables, so no rows are carried over from the case before.
        MakeLevelTable(1, parentLines);
        MakeLevelTable(2, childLines);
        UseTemplate(1, "Order");
        UseTemplate(2, "Item", 1, kFollows, c.relationship);
        const auto warnings = Run(&CKnitChecks::CheckRecordCounts);
        if (c.warningStart.empty())
            EXPECT_TRUE(warnings.empty()) << c.relationship << " " << c.parentRows << "/" << c.childRows;
        else
            EXPECT_EQ(warnings, std::vector<std::string>{c.warningStart});
    }
}

TEST_F(KnitChecksTest, RecordCountsAreNotComparedWhileAFilterIsInEffect)
{
    MakeLevelTable(1, {0, 10, 20});
    MakeLevelTable(2, {1, 11, 21, 31});
    UseTemplate(1, "Order");
    UseTemplate(2, "Item", 1, kFollows, kOneToOne);
    // One-to-one with 3 parents and 4 children gives one "more records" warning.
    EXPECT_EQ(Run(&CKnitChecks::CheckRecordCounts).size(), 1u);

    // A filter switched on but not valid in the field table: still compared.
    m_levels[1].SetFilterOn(true);
    m_levels[1].GetCriteria().SetName("0000ABCD");
    m_levels[1].GetCriteria().SetExpression("1 = 1");
    EXPECT_EQ(Run(&CKnitChecks::CheckRecordCounts).size(), 1u);

    // Once the filter field is added and validated, the filter is in effect and the counts are no
    // longer compared.
    ASSERT_TRUE(m_fields.AddFilterField(m_levels[1].GetCriteria()));
    ASSERT_TRUE(m_levels[1].GetCriteria().Validate(&m_fields));
    EXPECT_TRUE(Run(&CKnitChecks::CheckRecordCounts).empty());
}

TEST_F(KnitChecksTest, AMissingTableFailsTheCountKeepingEarlierWarnings)
{
    MakeLevelTable(1, {0});
    MakeLevelTable(2, {1, 2});
    UseTemplate(1, "Order");
    UseTemplate(2, "Item", 1, kFollows, kOneToOne);
    UseTemplate(3, "Note", 1, kFollows, kOneToOne); // no table L3
    // The missing L3 makes the check return false, but the warning already found for Item is kept.
    const auto warnings = Run(&CKnitChecks::CheckRecordCounts, false);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Template Item has more records"), std::string::npos);
}

TEST_F(KnitChecksTest, FirstOccurrencesAgainstTheDirection)
{
    // Pairs in order: (1,2), (1,3), (2,4).
    MakeLevelTable(1, {100, 300});
    // Header precedes Order and first appears at 50, before Order's 100, so there is no warning;
    // Line and Note below each break their direction.
    MakeLevelTable(2, {50, 310});  // precedes, first before the parent: fine
    MakeLevelTable(3, {90});       // follows, but first before the parent
    MakeLevelTable(4, {400});      // precedes its parent 2, but first after it
    UseTemplate(1, "Order");
    UseTemplate(2, "Header", 1, kPrecedes, kOneToOne);
    UseTemplate(3, "Line", 1, kFollows, kOneToMany);
    UseTemplate(4, "Note", 2, kPrecedes, kOneToOne);
    const auto warnings = Run(&CKnitChecks::CheckFirstOccurrences);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "The first occurrence of template Line comes before the first occurrence of template Order. This is "
                  "incompatible with template Line's direction setting of Line follows Order in input.",
                  "The first occurrence of template Note comes after the first occurrence of template Header. This is "
                  "incompatible with template Note's direction setting of Note precedes Header in input."}));
}

TEST_F(KnitChecksTest, AnEmptyChildTableStopsTheFirstOccurrenceTest)
{
    MakeLevelTable(1, {100});
    MakeLevelTable(2, {90});
    MakeLevelTable(3, {});
    MakeLevelTable(4, {95});
    UseTemplate(1, "Order");
    UseTemplate(2, "A", 1, kFollows, kOneToOne); // warns
    UseTemplate(3, "B", 1, kFollows, kOneToOne); // empty: the test ends here
    UseTemplate(4, "C", 1, kFollows, kOneToOne); // would warn, never reached
    // The empty L3 makes the check return false and stop, so C, at 95 before Order's 100, is never
    // tested.
    const auto warnings = Run(&CKnitChecks::CheckFirstOccurrences, false);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("template A comes before"), std::string::npos);
}

TEST_F(KnitChecksTest, RelationSettingsNeedNoTables)
{
    UseTemplate(1, "Order");
    UseTemplate(2, "Item", 1, kPrecedes, kOneToMany);   // inconsistent
    UseTemplate(3, "Total", 1, kFollows, kManyToOne);   // inconsistent
    UseTemplate(4, "Line", 1, kFollows, kOneToMany);    // fine
    UseTemplate(5, "Head", 1, kPrecedes, kManyToOne);   // fine
    UseTemplate(6, "Loose", -1, kPrecedes, kOneToMany); // no parent: no pair
    // Only the settings are compared: precedes with one-to-many and follows with many-to-one warn,
    // the reverse pairings pass, and a template without a parent is skipped.
    const auto warnings = Run(&CKnitChecks::CheckRelationSettings);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "The template, Item, has a relationship setting of \"Many Item(s) for each Order\" yet its "
                            "direction setting is \"Item precedes Order in input\".",
                            "The template, Total, has a relationship setting of \"One Total for many Order(s)\" yet "
                            "its direction setting is \"Total follows Order in input\"."}));
}

} // namespace
