// The joined queries of the XML row sets and the checks that group templates
// into template sets, over tables extracted from a real report.

#include "ExtractionFixture.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlRowset.h"
#include "engine/ParseContext.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <gtest/gtest.h>

namespace {

CDatum Mapped(const std::string& name, int kind, int level, const std::string& field)
{
    // A datum mapped to one field of one template level.
    CDatum datum(name, kind);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    return datum;
}

} // namespace

// Extracts the tables from a small report, builds a virtual element tree over them, and reads back
// the SQL each row set would run.
class XmlRowsetTest : public ExtractionFixture {
protected:
    // Invoices 1001-1003; items follow their invoice (one to many); a note
    // follows invoice 1001 only (one to one). A one-to-one template joins
    // every set, so the tests that look at one join leave the other out.
    void Report(bool items = true, bool notes = true)
    {
        // Three invoices, four items and one note. The note sits only under invoice 1001.
        UseReport({{
            "INVOICE 1001 ACME",
            "  NOTE urgent",
            "  ITEM Widget       3",
            "  ITEM Gadget       1",
            "INVOICE 1002 Beta",
            "  ITEM Sprocket     2",
            "INVOICE 1003 Gamma",
            "  ITEM Flange      10",
        }});
        Define(1, "INVOICE", 1).SetName("Invoice");
        // Item is a one-to-many child (relationship 1) and Note a one-to-one child (relationship
        // 0) of Invoice. Either can be left out with the flags.
        for (auto [level, mask, relationship] : {std::tuple{2, "  ITEM", 1}, std::tuple{3, "  NOTE", 0}}) {
            if ((level == 2 && !items) || (level == 3 && !notes))
                continue;
            PlLevel& child = Define(level, mask, 1);
            child.SetParent(1);
            child.SetDirection(1);
            child.SetRelationship(relationship);
        }
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Customer", kFieldCharacter, 1, 0, 13, 10);
        if (items) {
            AddField("Item", kFieldCharacter, 2, 0, 7, 10);
            AddField("Qty", kFieldNumeric, 2, 0, 18, 3);
        }
        if (notes)
            AddField("Note", kFieldCharacter, 3, 0, 7, 10);
    }

    // node receives the tree node that was added, and the element it now holds is returned, or
    // null if none was added.
    CElementNode* Add(const std::string& name, CVirtualTreeNode* parent, CVirtualTreeNode*& node, int trigger = 0,
                      int level = -1, std::vector<CDatum> datums = {}, std::vector<std::string> keys = {})
    {
        CElementNode element(name);
        element.SetTrigger(trigger, level, keys);
        for (const CDatum& datum : datums)
            element.AddDatum(datum);
        EXPECT_TRUE(tree.AddNode(&element, parent, node));
        return node ? node->GetElement() : nullptr;
    }

    bool Knit()
    {
        // The tables are marked out of date first, so the populate step runs on them. Knitting
        // happens only if populating succeeded.
        table.SetTablesOutOfDate(true);
        return engine->PopulateLevelTables(-1) && engine->KnitLevelTablesTogether();
    }

    // The queries of the row sets after a build's preparation.
    std::vector<std::string> Queries(CXmlProblemLists* problems = nullptr, int* errorId = nullptr)
    {
        // Prepare, CreateRowsets and OpenRowsetsAndMerge must run in that order, and the chain
        // stops at the first failure. The problem lists and the error id are handed back even when
        // it fails.
        CXMLContext context;
        CXmlProblemLists lists;
        CXMLOutput output(context, tree, &table, nullptr, true);
        std::vector<std::string> queries;
        const bool ok = output.Prepare(lists) && output.CreateRowsets() && output.OpenRowsetsAndMerge();
        if (errorId)
            *errorId = output.GetErrorId();
        if (problems)
            *problems = lists;
        if (!ok)
            return {"<failed " + std::to_string(output.GetErrorId()) + ">"};
        for (int i = 0; i < output.GetRowsetCount(); ++i)
            queries.push_back(output.GetRowset(i)->GetQuery());
        return queries;
    }

    CVirtualTree tree{true};
};

TEST_F(XmlRowsetTest, SingleRootTemplateSelectsOneRowAlone)
{
    Report(false, false);
    ASSERT_TRUE(Knit());
    CVirtualTreeNode* root = nullptr;
    Add("Invoice", nullptr, root, kTriggerOnce, -1, {Mapped("n", kDatumAttribute, 1, "InvNo")});
    // A root repeated once reads just one row, hence LIMIT 1.
    EXPECT_EQ(Queries(), std::vector<std::string>{"SELECT \"L1\".\"InvNo\" FROM \"L1\" LIMIT 1"});
}

TEST_F(XmlRowsetTest, FilteredChildIsReadThroughItsViewAndTheRootFilterBecomesWhere)
{
    Report(true, false);
    SetFilter(1, "F1", "InvNo > 1001");
    SetFilter(2, "F2", "Qty > 1");
    ASSERT_TRUE(Knit());
    ASSERT_TRUE(engine->EvaluateTemplateFilter(1));
    ASSERT_TRUE(engine->EvaluateTemplateFilter(2));
    CVirtualTreeNode* invoice = nullptr;
    CVirtualTreeNode* item = nullptr;
    Add("Invoice", nullptr, invoice, kTriggerPerTemplate, 1, {Mapped("c", kDatumAttribute, 1, "Customer")});
    Add("Item", invoice, item, kTriggerPerTemplate, 2,
        {Mapped("q", kDatumAttribute, 2, "Qty"), Mapped("again", kDatumAttribute, 2, "Qty")});
    // Item is read through its filtered view, while Invoice's filter becomes a WHERE on _filter.
    // Qty, mapped twice, is selected once. The _line columns are added for the ORDER BY.
    EXPECT_EQ(Queries(),
              std::vector<std::string>{
                  "SELECT \"L1\".\"Customer\",\"L2VIEW\".\"Qty\",\"L1\".\"_line\",\"L2VIEW\".\"_line\" FROM \"L1\" "
                  "INNER JOIN \"L2VIEW\" ON \"L1\".\"_line\" = \"L2VIEW\".\"_L1line\" WHERE \"L1\".\"_filter\">0 "
                  "ORDER BY \"L1\".\"_line\", \"L2VIEW\".\"_line\""});
    // The view drops only Gadget (quantity 1). It keeps Widget's 3 even though invoice 1001 fails
    // the root filter, which the WHERE applies instead.
    EXPECT_EQ(Sql("SELECT Qty FROM L2VIEW ORDER BY _line"), (std::vector<std::string>{"3.0", "2.0", "10.0"}));
}

TEST_F(XmlRowsetTest, OneToOneChildWithFewerRowsJoinsLeft)
{
    Report(false, true);
    ASSERT_TRUE(Knit());
    CVirtualTreeNode* invoice = nullptr;
    CVirtualTreeNode* note = nullptr;
    Add("Invoice", nullptr, invoice, kTriggerPerTemplate, 1, {Mapped("n", kDatumAttribute, 1, "InvNo")});
    Add("Note", invoice, note, kTriggerOnce, -1, {Mapped("Note", kDatumText, 3, "Note")});
    const auto queries = Queries();
    ASSERT_EQ(queries.size(), 1u);
    // One note against three invoices: a LEFT JOIN keeps the two invoices that have no note.
    EXPECT_NE(queries[0].find("FROM \"L1\" LEFT JOIN \"L3\" ON \"L1\".\"_line\" = \"L3\".\"_L1line\""),
              std::string::npos)
        << queries[0];
}

TEST_F(XmlRowsetTest, CalculatedDatumSelectsTheFieldsItReadsAndSharedKeysAreOrderedOnce)
{
    Report(true, false);
    auto formula = std::make_unique<CFormulaField>("Label", kFieldCharacter, 20, 0, true);
    CFormulaField* raw = formula.get();
    // Ownership moves to the table through AddField. raw stays usable for compiling the formula
    // and setting its level.
    std::unique_ptr<CTableField> owned = std::move(formula);
    ASSERT_TRUE(table.AddField(owned));
    CParseContext parse(&table);
    ASSERT_TRUE(raw->Compile("Item + \"!\"", &parse));
    raw->SetLevel(2);
    ASSERT_TRUE(Knit());
    CVirtualTreeNode* root = nullptr;
    CVirtualTreeNode* group = nullptr;
    CVirtualTreeNode* inner = nullptr;
    Add("Root", nullptr, root);
    Add("Group", root, group, kTriggerPerKeyValue, 2, {Mapped("l", kDatumAttribute, 2, "Label")}, {"Item"});
    Add("Inner", group, inner, kTriggerPerKeyValue, 2, {}, {"Item", "Qty"});
    // The query selects Item and Qty rather than the Label formula, which is made from Item. Item,
    // a key of both Group and Inner, is ordered once, and each key is compared without case.
    EXPECT_EQ(Queries(),
              std::vector<std::string>{
                  "SELECT \"L2\".\"Item\",\"L2\".\"Qty\" FROM \"L1\" INNER JOIN \"L2\" ON \"L1\".\"_line\" = "
                  "\"L2\".\"_L1line\" ORDER BY \"L2\".\"Item\" COLLATE WIN1252_NOCASE, \"L2\".\"Qty\" COLLATE "
                  "WIN1252_NOCASE"});
}

TEST_F(XmlRowsetTest, MappingProblemsAreListedForTheUser)
{
    Report();
    // Template 4 matches nothing: its table has no rows.
    PlLevel& empty = Define(4, "  NOTHING", 1);
    // A one-to-one child of Invoice whose table stays empty.
    empty.SetParent(1);
    empty.SetDirection(1);
    empty.SetRelationship(0);
    AddField("Nothing", kFieldCharacter, 4, 0, 10, 5);
    ASSERT_TRUE(Knit());
    CVirtualTreeNode* root = nullptr;
    CVirtualTreeNode* a = nullptr;
    CVirtualTreeNode* b = nullptr;
    CVirtualTreeNode* leaf = nullptr;
    Add("Root", nullptr, root);
    Add("A", root, a, kTriggerPerTemplate, 1);
    Add("Empty", a, leaf, kTriggerOnce, -1, {Mapped("x", kDatumAttribute, 4, "Nothing")});
    Add("B", root, b, kTriggerPerTemplate, 1);
    CXmlProblemLists problems;
    int errorId = 0;
    const auto queries = Queries(&problems, &errorId);
    // A and B both repeat on each Invoice record, which is reported as one shared occurrence.
    EXPECT_EQ(problems.sharedOccurrences, std::vector<std::string>{"Invoice.Root/A, Root/B"});
    EXPECT_EQ(problems.zeroRecordTemplates, std::vector<std::string>{GetLevelArray()[4].GetName()});
    EXPECT_FALSE(problems.noRepetition);
    // The datum of the empty template became an empty fixed value.
    EXPECT_TRUE(leaf->GetElement()->GetDatum(0)->IsFixed());
}

TEST_F(XmlRowsetTest, TreeWithoutRepetitionsIsFlagged)
{
    Report();
    ASSERT_TRUE(Knit());
    CVirtualTreeNode* root = nullptr;
    Add("Root", nullptr, root, kTriggerOnce, -1, {Mapped("n", kDatumAttribute, 1, "InvNo")});
    CXmlProblemLists problems;
    Queries(&problems);
    // One root element repeated once and mapping only InvNo is flagged as having no repetition.
    EXPECT_TRUE(problems.noRepetition);
}
