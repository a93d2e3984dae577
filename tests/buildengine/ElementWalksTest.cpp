// The build engine's walks over the output tree: the analysis lists with
// repeated names numbered (and their links selecting the element they name),
// the schema log of a tree built from a DTD, and the templates the XML writer
// says can drive an element.

#include "ExtractionFixture.h"

#include "buildengine/ElementTemplateSource.h"
#include "buildengine/MappingAnalysis.h"
#include "buildengine/SchemaLogBuilder.h"
#include "core/WorkFiles.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/ElementBranches.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CDatum Datum(const char* name, int kind, int level = kFixedValueLevel, const char* field = "")
{
    CDatum datum(name, kind);
    datum.SetLevel(level);
    if (level >= 0)
        datum.SetFieldName(field);
    return datum;
}

std::vector<std::string> Texts(const std::vector<CAnalysisLink>& links)
{
    std::vector<std::string> texts;
    for (const auto& link : links)
        texts.push_back(link.target + " | " + link.text);
    return texts;
}

} // namespace

TEST(AnalysisWalk, RepeatedNamesAreNumberedAndTheirLinksSelectThatElement)
{
    CReportDB fields;
    std::unique_ptr<CTableField> qty = fieldtest::MakeReal("Qty", kFieldNumeric, 2, 0, 1, 4);
    ASSERT_TRUE(fields.AddField(qty, -1, 0, false));

    // root
    //   line  @a="" @a=""      (text <- Qty)
    //   line  unmapped, holding an element with a broken mapping
    //   line  unmapped
    //   total text <- Gone (a field that was deleted)
    CElementTree tree;
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    CElementNode first("line");
    first.AddDatum(Datum("line", kDatumText, 2, "Qty"));
    first.AddDatum(Datum("a", kDatumAttribute));
    first.AddDatum(Datum("a", kDatumAttribute));
    tree.InsertElement(first, root);
    CElementNode unmapped("line");
    unmapped.SetTrigger(kTriggerUnmapped, -1);
    CElementTreeItem* second = tree.InsertElement(unmapped, root);
    CElementNode hidden("hidden");
    hidden.AddDatum(Datum("hidden", kDatumText, 2, "Missing"));
    tree.InsertElement(hidden, second);
    CElementTreeItem* third = tree.InsertElement(unmapped, root);
    CElementNode total("total");
    total.AddDatum(Datum("total", kDatumText, 2, "Gone"));
    tree.InsertElement(total, root);

    CAnalysisLists lists;
    CollectAnalysis(*root, "root", &fields, lists);
    EXPECT_EQ(lists.unmapped, (std::vector<std::string>{"root/line(2)", "root/line(3)"}));
    EXPECT_EQ(Texts(lists.emptyFixedValues),
              (std::vector<std::string>{"root/line | root/line/a (attribute)", "root/line | root/line/a(2) (attribute)"}));
    // The unmapped branch is not looked into; a deleted field still counts as used.
    EXPECT_EQ(lists.badItems, (std::vector<std::string>{"root/total refers to unknown field \"Gone\""}));
    EXPECT_EQ(lists.usedFields, (std::vector<std::string>{"Qty", "Gone"}));

    // A link from the page reaches the repeated sibling it names.
    EXPECT_EQ(SelectPath(tree, lists.unmapped[0]), second);
    EXPECT_EQ(SelectPath(tree, lists.unmapped[1]), third);
}

namespace {

class DtdSchemaLogTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    PrivateWorkFolder m_work{m_dir.path().string()};
};

} // namespace

TEST_F(DtdSchemaLogTest, OptionalRepeatedAndChoiceChildrenAreListedUnderTheirHeadings)
{
    CDTD model;
    CParser parser(&model);
    ASSERT_TRUE(parser.ParseText("<!ELEMENT r (a, b?, c*, d+, (x | y))>\n"
                                 "<!ELEMENT a EMPTY> <!ELEMENT b EMPTY> <!ELEMENT c EMPTY> <!ELEMENT d EMPTY>\n"
                                 "<!ELEMENT x EMPTY> <!ELEMENT y EMPTY>\n",
                                 false));
    model.SetRootElementName("r");
    CElementTree tree;
    CAuditList notes;
    tree.AttachAuditList(&notes);
    ASSERT_NE(BuildTreeFromSchema(tree, model, notes), nullptr);
    ASSERT_EQ(tree.GetAuditList(), &notes); // still there for the log

    std::string path;
    ASSERT_TRUE(WriteSchemaLog(tree, path));
    const std::string text = testsupport::readFile(path);
    auto link = [](const char* element, const char* note) {
        return std::string("<p>Element: <a href=\"javascript:NotifyHost(175,&quot;") + element + "&quot;)\">" +
               element + "</a>\r\n" + note + "</p>";
    };
    const auto choice = text.find("Choice groups with extra elements to be removed");
    const auto required = text.find("Required elements that have to be mapped");
    const auto optional = text.find("Optional elements that can be mapped or removed");
    ASSERT_NE(choice, std::string::npos);
    ASSERT_LT(choice, required);
    ASSERT_LT(required, optional);
    const auto choiceNote = text.find(link("r", " 2 elements belonging to choice group(s) were added: x, y."));
    const auto dNote = text.find(link("r/d", " Unmapped (Occurence=One Or More)."));
    const auto bNote = text.find(link("r/b", " Unmapped (Occurence=Zero Or One)."));
    const auto cNote = text.find(link("r/c", " Unmapped (Occurence=Zero Or More)."));
    EXPECT_TRUE(choice < choiceNote && choiceNote < required) << text;
    EXPECT_TRUE(required < dNote && dNote < optional) << text;
    EXPECT_TRUE(optional < bNote && bNote < cNote && cNote != std::string::npos) << text;
    EXPECT_EQ(text.find("r/a"), std::string::npos);
}

namespace {

// Invoice (1) with Line (2, one to many) and Total (3, one to one);
// Other (4) with OtherLine (5, one to many).
//
// invoices
//   invoice   each Invoice, @no <- Invoice
//     line    each Line, text <- Line
//     total   text <- Total
//     plain
//       deep
//     stray   each OtherLine
//   other     each Other
//     oline   each OtherLine
//   skipped   unmapped
//     inner   each Line
class TemplatesForNodeTest : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        DefineTemplate(1, -1, 0);
        DefineTemplate(2, 1, 1);
        DefineTemplate(3, 1, 0);
        DefineTemplate(4, -1, 0);
        DefineTemplate(5, 4, 1);
        GetLevelArray().ResetRelationCache();

        invoices = tree.InsertElement(CElementNode("invoices"), nullptr);
        CElementNode invoiceNode("invoice");
        invoiceNode.SetTrigger(kTriggerPerTemplate, 1);
        invoiceNode.AddDatum(Datum("no", kDatumAttribute, 1, "No"));
        invoice = tree.InsertElement(invoiceNode, invoices);
        CElementNode lineNode("line");
        lineNode.SetTrigger(kTriggerPerTemplate, 2);
        lineNode.AddDatum(Datum("line", kDatumText, 2, "Product"));
        line = tree.InsertElement(lineNode, invoice);
        CElementNode totalNode("total");
        totalNode.AddDatum(Datum("total", kDatumText, 3, "Amount"));
        total = tree.InsertElement(totalNode, invoice);
        plain = tree.InsertElement(CElementNode("plain"), invoice);
        deep = tree.InsertElement(CElementNode("deep"), plain);
        stray = tree.InsertElement(Repeating("stray", 5), invoice);
        other = tree.InsertElement(Repeating("other", 4), invoices);
        oline = tree.InsertElement(Repeating("oline", 5), other);
        CElementNode skippedNode("skipped");
        skippedNode.SetTrigger(kTriggerUnmapped, -1);
        inner = tree.InsertElement(Repeating("inner", 2), tree.InsertElement(skippedNode, invoices));
        engine->SetElementTree(&tree);
    }
    void TearDown() override
    {
        engine->SetElementTree(nullptr);
        ExtractionFixture::TearDown();
    }
    void DefineTemplate(int level, int parent, int relationship)
    {
        PlLevel& record = Define(level, "T" + std::to_string(level), 1);
        record.SetName("T" + std::to_string(level));
        record.SetParent(parent);
        record.SetRelationship(relationship);
    }
    static CElementNode Repeating(const char* name, int level)
    {
        CElementNode node(name);
        node.SetTrigger(kTriggerPerTemplate, level);
        return node;
    }
    std::vector<int> Ask(const CElementTreeItem* item, bool expected = true)
    {
        std::vector<int> out{99};
        EXPECT_EQ(GetTemplatesForItem(*engine, item, out), expected) << CElementTree::GetItemPath(item);
        return out;
    }

    CElementTree tree;
    CElementTreeItem* invoices = nullptr;
    CElementTreeItem* invoice = nullptr;
    CElementTreeItem* line = nullptr;
    CElementTreeItem* total = nullptr;
    CElementTreeItem* plain = nullptr;
    CElementTreeItem* deep = nullptr;
    CElementTreeItem* stray = nullptr;
    CElementTreeItem* other = nullptr;
    CElementTreeItem* oline = nullptr;
    CElementTreeItem* inner = nullptr;
};

} // namespace

TEST_F(TemplatesForNodeTest, TheSetsOnTheWayToTheElementAnswer)
{
    using Levels = std::vector<int>;
    // Nothing on the way: every used template.
    EXPECT_EQ(Ask(invoices), (Levels{1, 2, 3, 4, 5}));
    // A trigger or datums of its own: the sets that hold the way's templates.
    EXPECT_EQ(Ask(invoice), (Levels{1, 2, 3}));
    EXPECT_EQ(Ask(line), (Levels{1, 2, 3}));
    EXPECT_EQ(Ask(total), (Levels{1, 2, 3}));
    EXPECT_EQ(Ask(other), (Levels{4, 5}));
    EXPECT_EQ(Ask(oline), (Levels{4, 5}));
    // Neither: the nearest ancestor with both a trigger and datums.
    EXPECT_EQ(Ask(plain), (Levels{1, 2, 3}));
    EXPECT_EQ(Ask(deep), (Levels{1, 2, 3}));
    // A way no set holds, and an unmapped branch, give no answer.
    EXPECT_EQ(Ask(stray, false), Levels{});
    EXPECT_EQ(Ask(inner, false), Levels{});
    EXPECT_EQ(Ask(nullptr, false), Levels{});
    // The live tree is left as it was: no node keeps a link to a copy.
    tree.ForEachItem([](CElementTreeItem& item) { EXPECT_EQ(item.GetNode().GetVirtualNode(), nullptr); });
}

TEST_F(TemplatesForNodeTest, OnlyTheFirstRootsBranchAndATreeWithTemplatesAnswer)
{
    CElementTreeItem* second = tree.InsertElement(Repeating("second", 1), nullptr);
    EXPECT_EQ(Ask(second, false), std::vector<int>{});
    CElementTree otherTree;
    CElementTreeItem* foreign = otherTree.InsertElement(Repeating("foreign", 1), nullptr);
    EXPECT_EQ(Ask(foreign, false), std::vector<int>{});

    CXmlOutputTemplateSource source(otherTree);
    EXPECT_TRUE(source.HasRootItem());
    std::vector<int> out;
    EXPECT_TRUE(source.ListTemplatesForItem(foreign, out));
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));

    // No template in use: the engine does not ask.
    GetLevelArray().ClearAll();
    EXPECT_EQ(Ask(invoice, false), std::vector<int>{});
}
