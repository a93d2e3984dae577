// Branches of the output tree built from a DTD, an XDR or XSD schema and from
// the templates: the elements, their repetitions, the schema-log notes and
// where a branch has to stop.

#include "core/Messages.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateTree.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/ElementBranches.h"
#include "schema/ElementTree.h"
#include "schema/XdrSchema.h"
#include "schema/XsdSchema.h"

#include "support/TempDir.h"
#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// One line per element: indentation, name, '*' unmapped or '~N' repeating per
// template N, then its datums: '#' text or '@name', '<-N:field' when mapped.
void RenderBranch(const CElementTreeItem& item, int depth, std::string& out)
{
    const CElementNode& node = item.GetNode();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.GetName();
    // Any trigger mode other than these two adds no mark, so an element that occurs once per
    // parent shows its bare name, as "Total" does in the template tests.
    if (node.GetTriggerMode() == kTriggerUnmapped)
        out += "*";
    else if (node.GetTriggerMode() == kTriggerPerTemplate)
        out += "~" + std::to_string(node.GetTriggerLevel());
    for (const auto& datum : node.GetDatums()) {
        // The conditional operator binds more loosely than +, so the name is appended only on the
        // attribute side: a text datum renders as " #" and an attribute id as " @id".
        out += datum->IsText() ? " #" : " @" + datum->GetName();
        // Only datums that are not fixed carry a source, written as level and field, e.g. a Qty
        // field of template 4 renders "<-4:Qty".
        if (!datum->IsFixed())
            out += "<-" + std::to_string(datum->GetLevel()) + ":" + datum->GetFieldName();
    }
    out += "\n";
    // Each recursion adds two spaces of indentation, so a grandchild of a root line starts with
    // four spaces.
    for (const auto& child : item.GetChildren())
        RenderBranch(*child, depth + 1, out);
}

// Roots are rendered in tree order at depth 0, and an empty tree yields an empty string, which the
// unknown-root tests compare against.
std::string RenderTree(const CElementTree& tree)
{
    std::string out;
    for (const auto& root : tree.GetRootItems())
        RenderBranch(*root, 0, out);
    return out;
}

// "kind [element path]text" per note.
std::string RenderNotes(const CAuditList& list)
{
    std::string out;
    // The note text supplies its own leading space after the closing bracket, as the expected "2
    // [r/b] Unmapped" lines and the FormatResString check at the end show.
    for (const auto& note : list)
        out += std::to_string(note.GetCategory()) + " [" + CElementTree::GetItemPath(note.GetTreeItem()) + "]" +
               note.GetText() + "\n";
    return out;
}

std::unique_ptr<CDTD> ParseDtd(const std::string& text)
{
    // The model lives behind a unique_ptr and the parser receives its raw pointer. A failed parse
    // is a non-fatal expectation that reports the parser's message, and the model is returned
    // anyway.
    auto model = std::make_unique<CDTD>();
    CParser parser(model.get());
    EXPECT_TRUE(parser.ParseText(text, false)) << parser.GetErrorMessage();
    return model;
}

int CountItems(const CElementTree& tree)
{
    int count = 0;
    tree.ForEachItem([&count](CElementTreeItem&) { ++count; });
    return count;
}

// The model, tree and notes stay members across Build calls within one test. Notes are not cleared
// by Build, so tests that build twice call notes.clear() between builds.
class DtdBranchTest : public ::testing::Test {
protected:
    // Builds the tree from the DTD's element, notes attached.
    std::string Build(const std::string& dtd, const char* root)
    {
        // Each Build replaces the previous model. The tree is rebuilt from scratch: the test that
        // inserts an "old" item first gets back an empty rendering.
        model = ParseDtd(dtd);
        model->SetRootElementName(root);
        BuildTreeFromSchema(tree, *model, notes);
        return RenderTree(tree);
    }
    std::unique_ptr<CDTD> model;
    CElementTree tree;
    CAuditList notes;
};

} // namespace

TEST_F(DtdBranchTest, OptionalAndRepeatedChildrenAreUnmappedWithTheirNotes)
{
    // The once-only child a gets no mark, while b?, c* and d+ all become unmapped. The required
    // attribute shows as @id on the root, and #PCDATA children carry a text datum.
    EXPECT_EQ(Build("<!ELEMENT r (a, b?, c*, d+)>\n"
                    "<!ELEMENT a (#PCDATA)> <!ELEMENT b (#PCDATA)>\n"
                    "<!ELEMENT c (#PCDATA)> <!ELEMENT d (#PCDATA)>\n"
                    "<!ATTLIST r id CDATA #REQUIRED>\n",
                    "r"),
              "r @id\n  a #\n  b* #\n  c* #\n  d* #\n");
    // a occurs once: no note. The log shows kind 2 as optional, kind 1 as required.
    EXPECT_EQ(RenderNotes(notes), "2 [r/b] Unmapped (Occurence=Zero Or One).\n"
                                  "2 [r/c] Unmapped (Occurence=Zero Or More).\n"
                                  "1 [r/d] Unmapped (Occurence=One Or More).\n");
    // The list was attached only while the tree was built.
    EXPECT_EQ(tree.GetAuditList(), nullptr);
}

TEST_F(DtdBranchTest, RecursionIsDroppedAtTheFirstRepeatedNameOnThePath)
{
    // sec inside sec, and list and sec inside item, are already on the path and are dropped. The
    // mixed-content item gets no '#' text datum, unlike the pure #PCDATA title.
    EXPECT_EQ(Build("<!ELEMENT doc (sec+)>\n"
                    "<!ELEMENT sec (title, sec*, list?)>\n"
                    "<!ELEMENT title (#PCDATA)>\n"
                    "<!ELEMENT list (item+)>\n"
                    "<!ELEMENT item (#PCDATA | list | sec)*>\n",
                    "doc"),
              "doc\n"
              "  sec*\n"
              "    title #\n"
              "    list*\n"
              "      item*\n");
    // Names dropped on the path leave no note; only the repetitions do, each
    // when its child's branch is done.
    EXPECT_EQ(RenderNotes(notes), "1 [doc/sec/list/item] Unmapped (Occurence=One Or More).\n"
                                  "2 [doc/sec/list] Unmapped (Occurence=Zero Or One).\n"
                                  "1 [doc/sec] Unmapped (Occurence=One Or More).\n");
}

TEST_F(DtdBranchTest, ChoiceMembersAreAllAddedWithOneNote)
{
    // The unrepeated choice adds every member without a mark. y is EMPTY, so it carries no text
    // datum, and the single note of kind 3 sits on the parent p.
    EXPECT_EQ(Build("<!ELEMENT p (x | y | z)>\n"
                    "<!ELEMENT x (#PCDATA)> <!ELEMENT y EMPTY> <!ELEMENT z (#PCDATA)>\n",
                    "p"),
              "p\n  x #\n  y\n  z #\n");
    EXPECT_EQ(RenderNotes(notes), "3 [p] 3 elements belonging to choice group(s) were added: x, y, z.\n");

    // A choice nested in a sequence counts its members; a child's repetition
    // is the mark on its own reference, not on its group's.
    notes.clear();
    // The group (b | c+) is starred, yet only c is marked, from its own '+'. The one-member group
    // (d) adds no choice note, so the count is 2.
    EXPECT_EQ(Build("<!ELEMENT q (a, (b | c+)*, (d))>\n"
                    "<!ELEMENT a EMPTY> <!ELEMENT b EMPTY> <!ELEMENT c EMPTY> <!ELEMENT d EMPTY>\n",
                    "q"),
              "q\n  a\n  b\n  c*\n  d\n");
    EXPECT_EQ(RenderNotes(notes), "1 [q/c] Unmapped (Occurence=One Or More).\n"
                                  "3 [q] 2 elements belonging to choice group(s) were added: b, c.\n");
    // One member alone gives no note.
    notes.clear();
    // The undeclared member is not added. That leaves one member, which is below the count that
    // produces a choice note.
    EXPECT_EQ(Build("<!ELEMENT s (a | undeclared)>\n<!ELEMENT a EMPTY>\n", "s"), "s\n  a\n");
    EXPECT_EQ(RenderNotes(notes), "");
}

TEST_F(DtdBranchTest, MixedContentChildrenKeepOncePerParent)
{
    // Although the mixed group is starred, a is added once per parent with no unmapped mark and no
    // note.
    EXPECT_EQ(Build("<!ELEMENT m (#PCDATA | a)*>\n<!ELEMENT a (#PCDATA)>\n", "m"), "m\n  a #\n");
    EXPECT_EQ(RenderNotes(notes), "");
}

TEST_F(DtdBranchTest, AnUnknownOrEmptyRootBuildsNothing)
{
    // An item already in the tree does not survive either build. An unknown root or an empty root
    // name leaves the tree empty and writes no notes.
    tree.InsertElement(CElementNode("old"), nullptr);
    EXPECT_EQ(Build("<!ELEMENT a (#PCDATA)>\n", "missing"), "");
    tree.InsertElement(CElementNode("old"), nullptr);
    EXPECT_EQ(Build("<!ELEMENT a (#PCDATA)>\n", ""), "");
    EXPECT_TRUE(notes.empty());
    // Called without a parent, BuildDtdBranch returns nullptr for a name the model does not
    // declare.
    EXPECT_EQ(BuildDtdBranch(tree, *model, "missing"), nullptr);
}

TEST_F(DtdBranchTest, ContentDepthStopsAtSixteen)
{
    // This builds a chain e0 -> e1 -> ... -> e20 of 21 nested declarations, deeper than the bound.
    std::string dtd;
    for (int i = 0; i < 20; ++i)
        dtd += "<!ELEMENT e" + std::to_string(i) + " (e" + std::to_string(i + 1) + ")>\n";
    dtd += "<!ELEMENT e20 (#PCDATA)>\n";
    Build(dtd, "e0");
    int depth = 0;
    // The loop follows the first child until it reaches a leaf and counts edges. kMaxDtdDepth
    // edges means kMaxDtdDepth + 1 items, all in one chain.
    for (const CElementTreeItem* item = tree.GetRootItem(); item->GetChildCount() > 0; item = item->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, kMaxDtdDepth);
    EXPECT_EQ(CountItems(tree), kMaxDtdDepth + 1);
}

TEST_F(DtdBranchTest, ABranchUnderADeepItemStopsWhereTheTreeEnds)
{
    model = ParseDtd("<!ELEMENT top (mid, side)>\n<!ELEMENT mid (low)>\n<!ELEMENT low (leaf)>\n"
                     "<!ELEMENT leaf (#PCDATA)>\n<!ELEMENT side EMPTY>\n");
    // This builds a chain of kMaxElementDepth - 2 items named n, and parent ends up as the deepest
    // one. top then takes the next level and mid and side the last, so low and leaf are refused.
    CElementTreeItem* parent = nullptr;
    for (int depth = 0; depth < kMaxElementDepth - 2; ++depth)
        parent = tree.InsertElement(CElementNode("n"), parent);
    ASSERT_NE(parent, nullptr);

    // Two levels are left: top and its children fit, nothing below them does,
    // and nothing refused lands anywhere else.
    CElementTreeItem* top = BuildDtdBranch(tree, *model, "top", parent);
    ASSERT_NE(top, nullptr);
    std::string branch;
    RenderBranch(*top, 0, branch);
    EXPECT_EQ(branch, "top\n  mid\n  side\n");
    // Refused elements become neither extra roots nor further children of parent.
    EXPECT_EQ(tree.GetRootItems().size(), 1u);
    EXPECT_EQ(parent->GetChildCount(), 1);

    // No room at all: nothing is built.
    CElementTreeItem* deepest = top->GetChild(0);
    // deepest is mid, which sits at the last level. Building under it returns nullptr and adds no
    // child.
    EXPECT_EQ(BuildDtdBranch(tree, *model, "top", deepest), nullptr);
    EXPECT_EQ(deepest->GetChildCount(), 0);
}

TEST_F(DtdBranchTest, DeclarationsReferringToEachOtherStopAtTheBound)
{
    // Every element may hold every other: the branch would have billions of
    // elements; it stops at the bound instead.
    std::string all;
    // This joins names into "e0 | e1 | ... | e23". Every declaration then gets that starred
    // choice, so every element may contain all 24 elements.
    for (int i = 0; i < 24; ++i)
        all += (i ? " | e" : "e") + std::to_string(i);
    std::string dtd;
    for (int i = 0; i < 24; ++i)
        dtd += "<!ELEMENT e" + std::to_string(i) + " (" + all + ")*>\n";
    Build(dtd, "e0");
    const int items = CountItems(tree);
    EXPECT_GT(items, 1000);
    EXPECT_LE(items, static_cast<int>(kMaxDtdBranchItems));
    // The count check allows up to two notes for each item the bound permits.
    EXPECT_LE(notes.size(), 2 * kMaxDtdBranchItems);
}

TEST(XdrBranch, ElementTypesBuildTheTreeAsADtdDoes)
{
    // The XDR text is read under the name "s.xdr" into a CDTD model. The same renderer and note
    // format then apply, with required repeat, optional and choice notes of kinds 1, 2 and 3.
    const std::string text = Xdr(kXdrOrders);
    CDTD model;
    CXdrSchema reader(&model);
    ASSERT_TRUE(reader.ReadText(text, "s.xdr"));
    model.SetRootElementName("order");
    CElementTree tree;
    CAuditList notes;
    BuildTreeFromSchema(tree, model, notes);
    EXPECT_EQ(RenderTree(tree), "order @no\n  customer #\n  line*\n  note* #\n  pay\n    cash\n    card #\n");
    EXPECT_EQ(RenderNotes(notes), "1 [order/line] Unmapped (Occurence=One Or More).\n"
                                  "2 [order/note] Unmapped (Occurence=Zero Or One).\n"
                                  "3 [order/pay] 2 elements belonging to choice group(s) were added: cash, card.\n");
}

namespace {

// invoice refers to the global party by ref and holds the local element lines. line has maxOccurs
// unbounded, yet the expected XSD rendering below shows it as a plain "line #".
const char* const kInvoiceXsd = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="invoice">
    <xs:complexType><xs:sequence>
      <xs:element ref="party"/>
      <xs:element name="lines">
        <xs:complexType><xs:sequence>
          <xs:element name="line" type="xs:string" maxOccurs="unbounded"/>
        </xs:sequence></xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
  <xs:element name="party">
    <xs:complexType><xs:sequence><xs:element name="name" type="xs:string"/></xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
)";

} // namespace

TEST(XsdBranch, TheChosenRootOfTopmostOrAllBecomesTheTree)
{
    testsupport::TempDir dir;
    CXsdSchema schema;
    // Load returns 0 on success. The schema file is first written into the temporary directory.
    ASSERT_EQ(schema.Load(dir.write("invoice.xsd", kInvoiceXsd).string()), 0u) << schema.GetParseError();

    std::vector<std::string> topmost;
    // With true only global elements are candidates. With false, local elements also appear as
    // slash paths such as "invoice/lines". The list is sorted so the check does not depend on
    // order.
    ASSERT_TRUE(schema.GetRootElementCandidates(topmost, true));
    std::sort(topmost.begin(), topmost.end());
    EXPECT_EQ(topmost, (std::vector<std::string>{"invoice", "party"}));
    std::vector<std::string> all;
    ASSERT_TRUE(schema.GetRootElementCandidates(all, false));
    ASSERT_NE(std::find(all.begin(), all.end(), "invoice/lines"), all.end());

    // Topmost: a global element.
    CElementTree tree;
    CAuditList notes;
    tree.InsertElement(CElementNode("old"), nullptr);
    // The public m_rootElementPath chooses the root, and the "old" item inserted before the build
    // is replaced by it.
    schema.m_rootElementPath = "invoice";
    CElementTreeItem* root = BuildTreeFromSchema(tree, schema, notes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, tree.GetRootItem());
    EXPECT_EQ(RenderTree(tree), "invoice\n  party\n    name #\n  lines\n    line #\n");
    EXPECT_EQ(tree.GetAuditList(), nullptr);

    // All: a path whose last element becomes the root.
    schema.m_rootElementPath = "invoice/lines";
    ASSERT_NE(BuildTreeFromSchema(tree, schema, notes), nullptr);
    EXPECT_EQ(RenderTree(tree), "lines\n  line #\n");

    // A branch under an item of another tree.
    CElementTree other;
    CElementTreeItem* holder = other.InsertElement(CElementNode("holder"), nullptr);
    // BuildXsdBranch stores the given path in m_rootElementPath, as the check below shows. An
    // unknown path, or a parent item from a different tree, returns nullptr and adds nothing to
    // other.
    CElementTreeItem* party = BuildXsdBranch(other, schema, "party", holder);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(CElementTree::GetItemPath(party), "holder/party");
    EXPECT_EQ(schema.m_rootElementPath, "party");
    EXPECT_EQ(BuildXsdBranch(other, schema, "invoice/none", holder), nullptr);
    EXPECT_EQ(BuildXsdBranch(other, schema, "party", tree.GetRootItem()), nullptr); // not an item of this tree
    EXPECT_EQ(RenderTree(other), "holder\n  party\n    name #\n");
}

// ---- Templates ----------------------------------------------------------------------------

namespace {

// A template tree whose "(Root)" item holds the templates without a parent.
class TemplateTreeModel : public ITemplateTree {
public:
    // Handles count positions in m_nodes from 1, so handle n is m_nodes[n - 1]. Handle 1 is the
    // "(Root)" node, with data -1 and no parent.
    TemplateTreeModel() { m_nodes.push_back({-1, kNoTreeItem, {}}); }
    TreeItem Add(int level, int parentLevel = -1)
    {
        // A template without a parent goes under handle 1, and any other is found by level from
        // the root, so a parent must be added first. For example, Add(1) returns 2 under the root,
        // then Add(4, 1) returns 3 under it.
        const TreeItem parent = parentLevel < 0 ? 1 : FindItemByData(1, parentLevel);
        m_nodes.push_back({level, parent, {}});
        m_nodes[parent - 1].children.push_back(m_nodes.size());
        return m_nodes.size();
    }
    TreeItem GetRootItem() const override { return 1; }
    TreeItem GetParentItem(TreeItem item) const override { return m_nodes[item - 1].parent; }
    TreeItem GetChildItem(TreeItem item) const override
    {
        const auto& children = m_nodes[item - 1].children;
        return children.empty() ? kNoTreeItem : children.front();
    }
    TreeItem GetNextSiblingItem(TreeItem item) const override
    {
        const TreeItem parent = m_nodes[item - 1].parent;
        // Only the root has no parent, and it therefore has no siblings.
        if (!parent)
            return kNoTreeItem;
        const auto& siblings = m_nodes[parent - 1].children;
        const auto at = std::find(siblings.begin(), siblings.end(), item);
        // The last child in insertion order ends the sibling walk with kNoTreeItem.
        return at + 1 == siblings.end() ? kNoTreeItem : *(at + 1);
    }
    int GetItemData(TreeItem item) const override { return m_nodes[item - 1].level; }
    // This is a depth-first search that checks start itself before its children, so searching from
    // 1 for -1 finds the root.
    TreeItem FindItemByData(TreeItem start, int level) const override
    {
        if (GetItemData(start) == level)
            return start;
        for (TreeItem child : m_nodes[start - 1].children)
            if (const TreeItem found = FindItemByData(child, level))
                return found;
        return kNoTreeItem;
    }
    // Copying, moving and deleting templates do nothing in this model, so an import sees the
    // template tree unchanged.
    TreeItem CopyBranch(TreeItem, TreeItem) override { return kNoTreeItem; }
    TreeItem MoveTemplate(TreeItem item, TreeItem) override { return item; }
    void DeleteItem(TreeItem) override {}

private:
    struct Node {
        int level;
        TreeItem parent;
        std::vector<TreeItem> children;
    };
    std::vector<Node> m_nodes;
};

class TemplateImportTest : public ::testing::Test {
protected:
    // This records the template in the level array and registers it in the template tree.
    // Relationship 1 marks one-to-many and 0 one-to-one, per the comments in the first template
    // test. A failed SetParent is accepted only for a template without a parent.
    void Define(int level, const char* name, int parent = -1, int relationship = 0)
    {
        PlLevel& record = levels[level];
        record.SetName(name);
        record.SetNoOfLines(1);
        ASSERT_TRUE(record.SetParent(parent) || parent < 0);
        record.SetRelationship(relationship);
        templateTree.Add(level, parent);
    }
    void AddField(const char* name, int level, int column, bool hidden = false)
    {
        std::unique_ptr<CTableField> field =
            std::make_unique<CRealField>(name, 10, 8, 0, true, level, 1, 1, 8, nullptr, false, nullptr, false);
        // column is the display position, which orders fields independently of the order they are
        // added. hidden is passed through to CReportDB.
        ASSERT_TRUE(fields.AddField(field, column, 10, hidden));
    }
    std::string Import(int level, CElementTreeItem* parent, bool recursive)
    {
        // Level -1 imports every template without a parent. counts records how many elements each
        // template drives, and persists across imports within a test.
        ImportTemplateElements(tree, level, parent, recursive, counts, {&levels, &fields, &templateTree});
        return RenderTree(tree);
    }

    CLevelArray levels;
    CReportDB fields;
    TemplateTreeModel templateTree;
    CElementTree tree;
    // Value-initialised counts start at zero for every template.
    TemplateCounts counts{};
};

} // namespace

TEST_F(TemplateImportTest, OneTemplateWithoutParentBecomesTheRepeatingRoot)
{
    Define(1, "Invoice");
    Define(4, "Line", 1, 1);  // one to many: repeats
    Define(2, "Total", 1, 0); // one to one: once per parent
    Define(3, "Note", 4, 1);
    // Qty is added before Product but takes column 3 against Product's 2, so Product renders
    // first.
    AddField("Qty", 4, 3);
    AddField("Number", 1, 1);
    AddField("Product", 4, 2);
    AddField("Secret", 4, 4, true);

    // Child templates come in the template tree's order (Line before Total),
    // fields in display order; the hidden field gets no element.
    EXPECT_EQ(Import(-1, nullptr, true), "Invoice~1\n"
                                         "  Number #<-1:Number\n"
                                         "  Line~4\n"
                                         "    Product #<-4:Product\n"
                                         "    Qty #<-4:Qty\n"
                                         "    Note~3\n"
                                         "  Total\n");
    // Each template rendered with '~' counts one element. Total, once per parent, counts none.
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[4], 1);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[2], 0);
}

TEST_F(TemplateImportTest, SeveralTemplatesWithoutParentGoUnderNewElement)
{
    Define(5, "Header");
    Define(0, "Page");
    Define(2, "Detail", 5, 1);
    counts[2] = 1; // already drives an element
    // Header precedes Page in template tree order even though Page has the lower level. Detail
    // stays plain because its preset count shows it already drives an element.
    EXPECT_EQ(Import(-1, nullptr, true), "NewElement\n  Header~5\n    Detail\n  Page~0\n");

    // Under a selected parent every template without parent lands there.
    tree.Clear();
    counts = {};
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    // With counts reset to zero, Detail now repeats as ~2.
    EXPECT_EQ(Import(-1, root, true), "root\n  Header~5\n    Detail~2\n  Page~0\n");
}

TEST_F(TemplateImportTest, OneTemplateRepeatsOnlyAtTheTopOfAnEmptyTree)
{
    Define(1, "Invoice");
    Define(3, "Line", 1, 1);
    AddField("Qty", 3, 1);

    // Under a selected element: once per parent, and no child templates.
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    // The non-recursive import of level 3 brings in Line with its own field only, and the count
    // stays 0.
    EXPECT_EQ(Import(3, root, false), "root\n  Line\n    Qty #<-3:Qty\n");
    EXPECT_EQ(counts[3], 0);

    // Into an empty tree: per occurrence, unless the template drives one already.
    tree.Clear();
    EXPECT_EQ(Import(3, nullptr, false), "Line~3\n  Qty #<-3:Qty\n");
    EXPECT_EQ(counts[3], 1);
    tree.Clear();
    // The tree was cleared but counts still hold 1 from the previous import, so Line is added once
    // per parent.
    EXPECT_EQ(Import(3, nullptr, false), "Line\n  Qty #<-3:Qty\n");
}

TEST_F(TemplateImportTest, CountsBeyondSixteenBitsStillMeanTheTemplateRepeats)
{
    Define(3, "Line");
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    CElementNode repeating("line");
    repeating.SetTrigger(kTriggerPerTemplate, 3);
    for (int i = 0; i < 65536; ++i)
        ASSERT_NE(tree.InsertElement(repeating, root), nullptr);

    // Counting walks the 65536 repeating line items under root, each tagged with template 3.
    CountTemplateUsage(root, counts, true, false);
    EXPECT_EQ(counts[3], 65536);
    // A 16-bit counter would read 0 here and make a second repetition.
    tree.DeleteItem(root);
    // Deleting root empties the tree while counts keeps 65536, so Line is imported without
    // repetition.
    EXPECT_EQ(Import(3, nullptr, false), "Line\n");
}

TEST_F(TemplateImportTest, AnImportUnderADeepItemStopsWhereTheTreeEnds)
{
    Define(1, "Invoice");
    Define(3, "Line", 1, 1);
    AddField("Number", 1, 1);
    AddField("Qty", 3, 2);
    CElementTreeItem* parent = nullptr;
    for (int depth = 0; depth < kMaxElementDepth - 2; ++depth)
        parent = tree.InsertElement(CElementNode("n"), parent);

    // Invoice lands at the penultimate level, and Number and Line at the last. Qty, one level
    // further, is refused.
    Import(-1, parent, true);
    ASSERT_EQ(parent->GetChildCount(), 1);
    std::string branch;
    RenderBranch(*parent->GetChild(0), 0, branch);
    EXPECT_EQ(branch, "Invoice~1\n  Number #<-1:Number\n  Line~3\n");
    EXPECT_EQ(tree.GetRootItems().size(), 1u);
    EXPECT_EQ(counts[3], 1); // the Line element repeats; its field did not fit
}

TEST(ElementBranchTexts, EveryTextTheBranchesAndWalksLoadExists)
{
    // Each of these resource ids must load a non-empty string.
    for (unsigned id : {199u, 201u, 202u, 203u, 204u, 209u, 219u, 251u, 461u})
        EXPECT_FALSE(LoadResString(id).empty()) << id;
    EXPECT_EQ(LoadResString(kTextNewElement), "NewElement");
    // The formatted text begins with a space, the one that follows the closing bracket in the
    // rendered notes.
    EXPECT_EQ(FormatResString(kTextChoiceMembers, 2, "a, b"), " 2 elements belonging to choice group(s) were added: a, b.");
}
