// Keeping references to fields consistent when a field changes: the field
// change with its consequences, postal widths, template renumbering and the
// per-template lists that field edits feed.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldChangeHost.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

namespace {

class CountingHost : public IFieldChangeHost {
public:
    // Each counter or slot records only the latest call, and tree stays at -1, -1 until a template
    // is renumbered.
    void SetProfileModified() override { ++modified; }
    void NotifyFieldRename(const std::string& oldName, const std::string& newName) override
    {
        lastRename = oldName + ">" + newName;
    }
    void RenumberTemplateInElementTree(int oldLevel, int newLevel) override { tree = {oldLevel, newLevel}; }
    int modified = 0;
    std::string lastRename;
    std::pair<int, int> tree{-1, -1};
};

CDisplayField MakeReal(const std::string& name, int level, int line, int start, int width)
{
    // Builds a character field whose length equals its width, placed by template level, line and
    // start offset.
    return CDisplayField(std::make_unique<CRealField>(name, kFieldCharacter, width, 0, true, level, line, start, width,
                                                      nullptr, false, nullptr, false));
}

class FieldUpkeepTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Messages raised by the tests go to a recording service, and TearDown puts the earlier
        // service back.
        previous = SetMessageService(std::make_shared<RecordingMessageService>());
        // The process-wide list goes back as it was, its next id included,
        // for the tests of this program that run later.
        savedBlocks = GetAddressBlockList();
        GetAddressBlockList().DeleteAll();
    }
    void TearDown() override
    {
        GetAddressBlockList() = savedBlocks;
        SetMessageService(previous);
    }
    CLevelArray levels;
    CReportDB app;
    CountingHost host;
    std::shared_ptr<IMessageService> previous;
    CAddressBlockList savedBlocks;
};

} // namespace

TEST_F(FieldUpkeepTest, DisplayFieldsDifferOnEveryDescribingValue)
{
    CDisplayField a = MakeReal("Amount", 1, 0, 5, 6);
    // Two nulls count as equal and a single null counts as a difference.
    EXPECT_EQ(DisplayFieldsDiffer(nullptr, nullptr), 0);
    EXPECT_EQ(DisplayFieldsDiffer(&a, nullptr), 1);
    CDisplayField same(a, true);
    EXPECT_EQ(DisplayFieldsDiffer(&a, &same), 0);
    const struct {
        const char* what;
        void (*change)(CDisplayField&);
    } changes[] = {
        {"name case", [](CDisplayField& d) { d.GetField()->SetName("AMOUNT"); }},
        {"width", [](CDisplayField& d) { d.SetWidth(7); }},
        {"start", [](CDisplayField& d) { d.SetOffset(4); }},
        {"template", [](CDisplayField& d) { d.SetLevel(2); }},
        {"column", [](CDisplayField& d) { d.SetColumn(9); }},
        {"hidden", [](CDisplayField& d) { d.SetHidden(true); }},
        {"floating", [](CDisplayField& d) { d.SetFloat(true, 1, 0, 0); }},
        {"type", [](CDisplayField& d) { d.GetField()->SetType(kFieldNumeric); }},
        {"ditto", [](CDisplayField& d) { d.SetDitto(true); }},
    };
    // Each change is made on a fresh copy, so every check differs from the original in exactly one
    // value. The name case entry shows the comparison treats "AMOUNT" and "Amount" as different.
    for (const auto& c : changes) {
        CDisplayField b(a, true);
        c.change(b);
        EXPECT_EQ(DisplayFieldsDiffer(&a, &b), 1) << c.what;
    }
}

TEST_F(FieldUpkeepTest, FieldChangeAddsReplacesRemovesAndFollowsRenames)
{
    CDisplayField amount = MakeReal("Amount", 1, 0, 5, 6);
    // A null old field with a new one adds it; a null new one, as at the end, removes the old.
    EXPECT_TRUE(ApplyFieldChange(app, levels, nullptr, &amount, &host));
    ASSERT_NE(app.FindField("Amount"), nullptr);
    CDisplayField* stored = app.FindDisplayField("Amount");
    CDisplayField same(*stored, true);
    // An equal description is reported as no change.
    EXPECT_FALSE(ApplyFieldChange(app, levels, stored, &same, &host)) << "equal descriptions change nothing";

    levels[2].GetCriteria().SetExpression("[Amount] > 5");
    auto block = std::make_unique<CAddressBlock>();
    block->SetInputFieldNames({"Amount"});
    CAddressBlock* added = GetAddressBlockList().Add(std::move(block));
    CDisplayField renamed(*stored, true);
    renamed.GetField()->SetName("Total");
    EXPECT_TRUE(ApplyFieldChange(app, levels, stored, &renamed, &host));
    EXPECT_NE(app.FindField("Total"), nullptr);
    EXPECT_EQ(host.lastRename, "Amount>Total");
    EXPECT_EQ(added->GetInputFieldName(0), "Total");
    // Only the presence of the new name is checked, so the exact form the rewritten filter takes
    // is not fixed by this test.
    EXPECT_NE(levels[2].GetCriteria().GetExpression().find("Total"), std::string::npos)
        << levels[2].GetCriteria().GetExpression();

    EXPECT_TRUE(ApplyFieldChange(app, levels, app.FindDisplayField("Total"), nullptr, &host));
    EXPECT_EQ(app.GetFieldCount(), 0);
    // At least three, for the add, the rename and the removal; more notifications still pass.
    EXPECT_GE(host.modified, 3);
}

TEST_F(FieldUpkeepTest, ARefusedChangeRenamesNoReference)
{
    // 3990 of the record's 4000 bytes are taken: a rename that also widens
    // the field by 20 bytes is refused by the table.
    CDisplayField amount = MakeReal("Amount", 1, 0, 5, 10);
    ASSERT_TRUE(ApplyFieldChange(app, levels, nullptr, &amount, &host));
    for (int line = 0; line < 20; ++line) {
        // Amount takes 10 bytes, nineteen fillers take 200 each and the last 180: 10 + 3800 + 180
        // = 3990. Widening Amount from 10 to 30 would bring that to 4010. The fillers go straight
        // into the table, so no upkeep runs for them.
        CDisplayField filler = MakeReal("F" + std::to_string(line), 2, line, 0, line < 19 ? 200 : 180);
        ASSERT_TRUE(app.ApplyFieldChange(nullptr, &filler, false));
    }
    levels[2].GetCriteria().SetExpression("[Amount] > 5");
    auto block = std::make_unique<CAddressBlock>();
    block->SetInputFieldNames({"Amount"});
    CAddressBlock* added = GetAddressBlockList().Add(std::move(block));
    std::vector<std::string> treeRenames;
    // The element tree renamer is swapped for one that records its calls, so the test can check
    // that a refused change reaches the tree with no rename.
    const ElementTreeRenamer previousRenamer = SetElementTreeRenamer(
        [&](std::string_view from, std::string_view to) { treeRenames.push_back(std::string(from) + ">" + std::string(to)); });
    host.lastRename.clear();

    CDisplayField* stored = app.FindDisplayField("Amount");
    CDisplayField wider(*stored, true);
    wider.GetField()->SetName("Total");
    wider.SetWidth(30);
    wider.GetField()->SetLength(30);
    EXPECT_FALSE(ApplyFieldChange(app, levels, stored, &wider, &host));
    // Put back at once, so later tests in the program get the previous renamer.
    SetElementTreeRenamer(previousRenamer);

    // The refused change must leave everything as it was: the table, the element tree, the host,
    // the address block and the filter text.
    EXPECT_NE(app.FindField("Amount"), nullptr);
    EXPECT_EQ(app.FindField("Total"), nullptr);
    EXPECT_TRUE(treeRenames.empty());
    EXPECT_EQ(host.lastRename, "");
    EXPECT_EQ(added->GetInputFieldName(0), "Amount");
    EXPECT_EQ(levels[2].GetCriteria().GetExpression(), "[Amount] > 5");
}

TEST_F(FieldUpkeepTest, FixedFieldReachIsOneMoreThanTheHighestFixedLine)
{
    const struct {
        std::vector<int> lines;
        int reach;
    } cases[] = {{{0, 2}, 3}, {{2, 0}, 3}, {{0}, 1}, {{1, 1, 0}, 2}};
    for (const auto& c : cases) {
        // Each case gets its own table, while levels is shared across the cases and rebuilt each
        // time.
        CReportDB table;
        int start = 0;
        for (const int line : c.lines) {
            // Starts step by 3 and fields are 2 wide, so fields on the same line never overlap,
            // and the names built from the start stay distinct.
            CDisplayField field = MakeReal("F" + std::to_string(start), 4, line, start, 2);
            ASSERT_TRUE(ApplyFieldChange(table, levels, nullptr, &field, nullptr));
            start += 3;
        }
        RebuildTemplateFieldLists(levels, &table);
        EXPECT_EQ(levels[4].GetFixedFieldReach(), c.reach) << c.lines.size();
    }
}

TEST_F(FieldUpkeepTest, PostalWidthsFollowAndTemplatesRenumber)
{
    for (int line = 0; line < 3; ++line) {
        CDisplayField field = MakeReal("Z" + std::to_string(line), 6, line, 10, 5);
        ASSERT_TRUE(app.ApplyFieldChange(nullptr, &field, false));
    }
    CDisplayField wider(*app.FindDisplayField("Z1"), true);
    wider.SetWidth(8);
    // wider is a copy that is never stored, yet its new width of 8 reaches the other two fields of
    // the template.
    AlignPostalFieldWidths(app, wider);
    EXPECT_EQ(app.FindDisplayField("Z0")->GetWidth(), 8);
    EXPECT_EQ(app.FindDisplayField("Z2")->GetWidth(), 8);

    levels[7].SetParent(0);
    // Level 7's parent moves from 0 to 5, and the host is told of the same pair for the element
    // tree.
    RenumberTemplate(levels, 0, 5, &host);
    EXPECT_EQ(levels[7].GetParent(), 5);
    EXPECT_EQ(host.tree, std::make_pair(0, 5));

    // All three fields are on template 6, so the table ends up empty.
    RemoveTemplateFields(app, 6);
    EXPECT_EQ(app.GetFieldCount(), 0);
    auto block = std::make_unique<CAddressBlock>();
    block->SetLevel(6);
    GetAddressBlockList().Add(std::move(block));
    // The list was emptied in SetUp, so a count of zero shows the block on template 6 was removed.
    RemoveTemplateAddressBlocks(6);
    EXPECT_EQ(GetAddressBlockList().GetCount(), 0);
}
