// The per-template lists kept from the field table: variable-length rules,
// the fixed fields' line reach and the field table the report view shows.

#include "FieldTestSupport.h"

#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarnwick;
using fieldtest::FakeCalcField;
using fieldtest::MakeReal;

namespace {

std::unique_ptr<CRealField> MakeVariable(const char* name, int level, int line)
{
    auto field = MakeReal(name, kFieldCharacter, level, line, 4, 30, 254);
    field->SetVariableInfo(std::make_unique<CVariableInfo>());
    return field;
}

class TemplateFieldListsTest : public testing::Test {
protected:
    void TearDown() override
    {
        SetFieldTableInUseProvider(nullptr);
        SetHasVariableFields(false);
    }
    void Add(std::unique_ptr<CTableField> field) { ASSERT_TRUE(table.AddField(field, -1, 0, false)); }
    CVariableInfo* RulesOf(const char* name)
    {
        return static_cast<CRealField*>(table.FindField(name))->GetVariableInfo();
    }

    CLevelArray levels;
    CReportDB table;
};

} // namespace

TEST_F(TemplateFieldListsTest, WalkEntersEveryReportFieldOfTheTemplates)
{
    Add(MakeReal("Code", kFieldCharacter, 1, 0, 0, 6));
    Add(MakeReal("Amount", kFieldNumeric, 1, 2, 10, 8));
    Add(MakeVariable("Note", 1, 3));
    Add(MakeVariable("Remark", 2, 0));
    Add(MakeReal("Total", kFieldNumeric, 2, 1, 0, 8));
    Add(std::make_unique<FakeCalcField>("Calc", kFieldNumeric, 10, true));
    // Internal fields of no template are not entered.
    Add(MakeReal("S_YNC", kFieldCharacter, 51, 5, 0, 26));
    // What an earlier rebuild left behind is cleared first.
    levels[7].SetFixedFieldReach(9);

    EXPECT_TRUE(RebuildTemplateFieldLists(levels, &table));
    EXPECT_TRUE(HasVariableFields());
    EXPECT_EQ(levels[1].GetVariableFields(), std::vector<CVariableInfo*>{RulesOf("Note")});
    EXPECT_EQ(levels[2].GetVariableFields(), std::vector<CVariableInfo*>{RulesOf("Remark")});
    EXPECT_EQ(RulesOf("Note")->GetOwner(), table.FindField("Note"));
    EXPECT_EQ(RulesOf("Remark")->GetOwner(), table.FindField("Remark"));
    EXPECT_EQ(levels[1].GetFixedFieldReach(), 3); // lines 0 and 2; the variable field's line does not count
    EXPECT_EQ(levels[2].GetFixedFieldReach(), 2);
    EXPECT_EQ(levels[7].GetFixedFieldReach(), 0);
    for (int level = 3; level < kLevelCount; ++level)
        EXPECT_TRUE(levels[level].GetVariableFields().empty()) << level;

    // Without variable-length fields the flag and the lists go.
    ASSERT_TRUE(table.RemoveField("Note"));
    ASSERT_TRUE(table.RemoveField("Remark"));
    EXPECT_FALSE(RebuildTemplateFieldLists(levels, &table));
    EXPECT_FALSE(HasVariableFields());
    EXPECT_TRUE(levels[1].GetVariableFields().empty());
    EXPECT_FALSE(RebuildTemplateFieldLists(levels, nullptr));
    EXPECT_EQ(levels[1].GetFixedFieldReach(), 0);
}

TEST_F(TemplateFieldListsTest, ReachIsOneMoreThanTheHighestFixedLineInAnyOrder)
{
    struct Case {
        std::vector<int> lines;
        int reach;
    };
    const Case cases[] = {{{}, 0}, {{0}, 1}, {{1, 2}, 3}, {{2, 1}, 3}, {{0, 4, 2}, 5}, {{3, 3}, 4}};
    for (const Case& c : cases) {
        CReportDB fields;
        int n = 0;
        for (const int line : c.lines) {
            std::unique_ptr<CTableField> field =
                MakeReal("F" + std::to_string(n), kFieldCharacter, 4, line, 10 * n, 5);
            ++n;
            ASSERT_TRUE(fields.AddField(field, -1, 0, false));
        }
        RebuildTemplateFieldLists(levels, &fields);
        EXPECT_EQ(levels[4].GetFixedFieldReach(), c.reach) << testing::PrintToString(c.lines);
    }
    // Lines from elsewhere never lower the reach or index outside the records.
    RaiseFixedFieldReach(levels, 4, -3);
    RaiseFixedFieldReach(levels, 50, 2);
    RaiseFixedFieldReach(levels, -1, 2);
    EXPECT_EQ(levels[4].GetFixedFieldReach(), 4); // the last case's
    RaiseFixedFieldReach(levels, 4, 1);
    EXPECT_EQ(levels[4].GetFixedFieldReach(), 4);
}

TEST_F(TemplateFieldListsTest, RemovedOrReplacedRulesLeaveTheirTemplatesList)
{
    Add(MakeVariable("Note", 3, 1));
    Add(MakeVariable("Memo", 3, 2));
    RebuildTemplateFieldLists(levels, &table);
    ASSERT_EQ(levels[3].GetVariableFields().size(), 2u);

    // A copy made for editing is on no list: dropping it changes nothing.
    {
        CDisplayField copy(*table.FindDisplayField("Note"), true);
        ASSERT_NE(static_cast<CRealField*>(copy.GetField())->GetVariableInfo(), RulesOf("Note"));
    }
    EXPECT_EQ(levels[3].GetVariableFields().size(), 2u);

    // Removing a field before the next rebuild leaves no pointer to its rules.
    CVariableInfo* memo = RulesOf("Memo");
    ASSERT_TRUE(table.RemoveField("Note"));
    EXPECT_EQ(levels[3].GetVariableFields(), std::vector<CVariableInfo*>{memo});

    // New rules for a field replace the old ones on the list only at the rebuild.
    auto* field = static_cast<CRealField*>(table.FindField("Memo"));
    field->SetVariableInfo(std::make_unique<CVariableInfo>());
    EXPECT_TRUE(levels[3].GetVariableFields().empty());
    RebuildTemplateFieldLists(levels, &table);
    EXPECT_EQ(levels[3].GetVariableFields(), std::vector<CVariableInfo*>{field->GetVariableInfo()});

    // Listed with another level array, the rules move over.
    CLevelArray other;
    RebuildTemplateFieldLists(other, &table);
    EXPECT_EQ(other[3].GetVariableFields().size(), 1u);
    EXPECT_TRUE(levels[3].GetVariableFields().empty());
}

TEST_F(TemplateFieldListsTest, RulesOutliveTheLevelArrayThatListedThem)
{
    auto levelsGone = std::make_unique<CLevelArray>();
    Add(MakeVariable("Note", 3, 1));
    RebuildTemplateFieldLists(*levelsGone, &table);
    levelsGone.reset();
    EXPECT_EQ(RulesOf("Note")->GetListedIn(), nullptr);
    EXPECT_TRUE(table.RemoveField("Note"));
}

TEST_F(TemplateFieldListsTest, ProcessWideRebuildUsesTheFieldTableInUse)
{
    CLevelArray& global = GetLevelArray();
    Add(MakeVariable("Note", 5, 1));
    Add(MakeReal("Code", kFieldCharacter, 5, 1, 0, 4));
    CReportDB working;
    std::unique_ptr<CTableField> code = MakeReal("Code", kFieldCharacter, 5, 3, 0, 4);
    ASSERT_TRUE(working.AddField(code, -1, 0, false));

    // No table installed: the lists are only cleared.
    EXPECT_FALSE(RebuildTemplateFieldLists());
    EXPECT_TRUE(global[5].GetVariableFields().empty());

    CReportDB* inUse = &table;
    SetFieldTableInUseProvider([&inUse] { return inUse; });
    EXPECT_TRUE(RebuildTemplateFieldLists());
    EXPECT_EQ(global[5].GetVariableFields(), std::vector<CVariableInfo*>{RulesOf("Note")});
    EXPECT_EQ(global[5].GetFixedFieldReach(), 2);

    // While a template is edited the view shows the working copy.
    inUse = &working;
    EXPECT_FALSE(RebuildTemplateFieldLists());
    EXPECT_TRUE(global[5].GetVariableFields().empty());
    EXPECT_EQ(global[5].GetFixedFieldReach(), 4);
    ResetTemplateFieldLists(global);
}
