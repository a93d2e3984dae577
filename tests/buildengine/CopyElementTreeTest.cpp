// The build engine copies the output element tree into the tree the XML
// writer walks: an XML job takes its own copy when it starts, so a mapping
// read from a profile exports with nothing built by hand, and editing the
// live tree while the job runs changes nothing it writes.

#include "XmlExportFixture.h"
#include "ProgressRecorder.h"

#include "buildengine/XmlExport.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Invoices and their items, the fields cut from them, and an output tree of
// Invoices > Invoice (each invoice) > Customer, Item (each item).
const char kInvoiceProfile[] = R"(<profile>
 <version>1.00</version>
 <template>
  <number>1</number>
  <mask>INVOICE</mask>
  <no_of_lines>1</no_of_lines>
  <sample>
   <line>INVOICE 1001 ACME</line>
  </sample>
  <trap_line>0</trap_line>
  <name>Invoice</name>
  <parent></parent>
 </template>
 <template>
  <number>2</number>
  <mask>  ITEM</mask>
  <no_of_lines>1</no_of_lines>
  <sample>
   <line>  ITEM Widget       3</line>
  </sample>
  <trap_line>0</trap_line>
  <name>Item</name>
  <parent>1</parent>
  <direction>down</direction>
  <relationship>1/*</relationship>
 </template>
 <table_field>
  <name>InvNo</name>
  <size>4</size>
  <class>1</class>
  <type>N</type>
  <display_length>6</display_length>
  <input>
   <length>4</length>
   <level>1</level>
   <line>0</line>
   <offset>8</offset>
  </input>
  <ditto>N</ditto>
  <format_type>0</format_type>
 </table_field>
 <table_field>
  <name>Customer</name>
  <size>10</size>
  <class>1</class>
  <type>C</type>
  <display_length>12</display_length>
  <input>
   <length>10</length>
   <level>1</level>
   <line>0</line>
   <offset>13</offset>
  </input>
  <ditto>N</ditto>
  <format_type>0</format_type>
 </table_field>
 <table_field>
  <name>Item</name>
  <size>10</size>
  <class>1</class>
  <type>C</type>
  <display_length>12</display_length>
  <input>
   <length>10</length>
   <level>2</level>
   <line>0</line>
   <offset>7</offset>
  </input>
  <ditto>N</ditto>
  <format_type>0</format_type>
 </table_field>
 <table_field>
  <name>Qty</name>
  <size>3</size>
  <class>1</class>
  <type>N</type>
  <display_length>5</display_length>
  <input>
   <length>3</length>
   <level>2</level>
   <line>0</line>
   <offset>18</offset>
  </input>
  <ditto>N</ditto>
  <format_type>0</format_type>
 </table_field>
 <element_tree>
  <element_node>
   <name>Invoices</name>
   <datum>
    <name>source</name>
    <type>a</type>
    <static_value>report</static_value>
   </datum>
   <element_node>
    <name>Invoice</name>
    <trigger>
     <type>1</type>
     <level>1</level>
    </trigger>
    <datum>
     <name>number</name>
     <type>a</type>
     <level>1</level>
     <field_name>InvNo</field_name>
    </datum>
    <element_node>
     <name>Customer</name>
     <datum>
      <name>Customer</name>
      <type>e</type>
      <level>1</level>
      <field_name>Customer</field_name>
     </datum>
    </element_node>
    <element_node>
     <name>Item</name>
     <trigger>
      <type>1</type>
      <level>2</level>
     </trigger>
     <datum>
      <name>qty</name>
      <type>a</type>
      <level>2</level>
      <field_name>Qty</field_name>
     </datum>
     <datum>
      <name>Item</name>
      <type>e</type>
      <level>2</level>
      <field_name>Item</field_name>
     </datum>
    </element_node>
   </element_node>
  </element_node>
 </element_tree>
</profile>
)";

// The exact bytes the export should write for the report in Report(). For example, InvNo reads
// four characters at offset 8 of "INVOICE 1001 ACME", giving 1001, and Customer reads from offset
// 13, giving ACME; Qty reads three characters at offset 18 of "  ITEM Widget       3", two spaces
// then 3.
const std::string kExported = Crlf({
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
    "<!-- Created by Tarnwick -->",
    "<Invoices source=\"report\">",
    "  <Invoice number=\"1001\">",
    "    <Customer>ACME</Customer>",
    "    <Item qty=\"3\">Widget</Item>",
    "    <Item qty=\"1\">Gadget</Item>",
    "  </Invoice>",
    "  <Invoice number=\"1002\">",
    "    <Customer>Beta</Customer>",
    "    <Item qty=\"2\">Sprocket</Item>",
    "  </Invoice>",
    "</Invoices>",
});

// The element names of a virtual tree, depth first, each indented by its depth.
void Outline(const CVirtualTreeNode* node, int depth, std::vector<std::string>& out)
{
    // A null node ends the walk, so an empty tree yields an empty outline.
    if (!node)
        return;
    // Two spaces per level of depth, so "    A1" sits two levels down.
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node->GetElement()->GetName());
    // A node without children has no child list at all; siblings are followed through
    // GetNextSibling.
    if (node->GetChildren())
        for (const CVirtualTreeNode* child = node->GetChildren()->GetHead(); child; child = child->GetNextSibling())
            Outline(child, depth + 1, out);
}

// The walk starts at the root at depth 0.
std::vector<std::string> Outline(const CVirtualTree& tree)
{
    std::vector<std::string> out;
    Outline(tree.GetRoot(), 0, out);
    return out;
}

class CopyElementTreeTest : public XmlExportFixture {
protected:
    void SetUp() override
    {
        // The field table in use is the fixture's table, and job progress goes to the recorder,
        // whose records FinishJob reads.
        XmlExportFixture::SetUp();
        SetFieldTableInUseProvider([this] { return &table; });
        engine->SetMainFrame(&frame);
    }
    void TearDown() override
    {
        // The provider points at this fixture's table, so it is cleared before the base teardown.
        SetFieldTableInUseProvider(nullptr);
        XmlExportFixture::TearDown();
    }

    bool LoadProfile(const std::string& text)
    {
        // The profile's fields and element tree load into the fixture's table and live tree.
        ProfileTargets targets;
        targets.fields = &table;
        targets.elementTree = &elements;
        CProfile profile(targets);
        // A text that cannot be opened returns false without an extra failure; a failed load also
        // reports the profile's error message.
        if (profile.OpenText(text, "profile") != kProfileOpenOk)
            return false;
        const bool loaded = profile.Load();
        EXPECT_TRUE(loaded) << profile.GetErrorMessage();
        return loaded;
    }

    void Report()
    {
        UseReport({{
            "INVOICE 1001 ACME",
            "  ITEM Widget       3",
            "  ITEM Gadget       1",
            "INVOICE 1002 Beta",
            "  ITEM Sprocket     2",
        }});
    }

    // The context the shell fills: options only, no tree.
    CXMLContext ShellContext()
    {
        CXMLContext context;
        // With folder out and base name "orders", the export goes to out + "/orders.XML".
        context.SetFolder(out);
        context.SetBaseName("orders");
        return context;
    }

    // Runs the engine's current job to its end as the main frame does.
    int FinishJob()
    {
        // -1 marks that no job was started.
        if (!engine->GetCurrentJob())
            return -1;
        // Waiting first lets the job finish before queued progress is delivered to the recorder;
        // the last record then decides the result.
        EXPECT_TRUE(engine->GetCurrentJob()->Wait());
        QCoreApplication::processEvents();
        // No progress at all, or a last code other than BUILD_DONE, counts as a failure.
        const bool failed = frame.records.empty() || frame.records.back().code != BUILD_DONE;
        // The engine is told the outcome, as the main frame would tell it.
        engine->CompleteJob(!failed);
        return failed ? BUILD_FAILED : BUILD_DONE;
    }

    // Root > A (> A1, A2 > A2x), B; then a second top-level item.
    void NestedTree()
    {
        CElementTreeItem* root = elements.InsertElement(CElementNode("Root"), nullptr);
        CElementTreeItem* a = elements.InsertElement(CElementNode("A"), root);
        elements.InsertElement(CElementNode("A1"), a);
        CElementTreeItem* a2 = elements.InsertElement(CElementNode("A2"), a);
        elements.InsertElement(CElementNode("A2x"), a2);
        elements.InsertElement(CElementNode("B"), root);
        // A second top-level item, which the copy leaves out.
        elements.InsertElement(CElementNode("Second"), nullptr);
    }

    ProgressRecorder frame;
};

TEST_F(CopyElementTreeTest, AProfilesMappingExportsWithoutATreeBuiltByHand)
{
    Report();
    ASSERT_TRUE(LoadProfile(kInvoiceProfile));
    // The tables are marked out of date and the export still completes.
    table.SetTablesOutOfDate(true);
    CXMLContext context = ShellContext();
    ASSERT_TRUE(engine->StartBuildXML(&context, false));
    EXPECT_EQ(FinishJob(), BUILD_DONE) << Log();
    EXPECT_EQ(ReadBytes(out + "/orders.XML"), kExported);
    EXPECT_EQ(engine->GetErrorMessageId(), 0);
    EXPECT_EQ(context.GetTree(), nullptr); // the shell's context is left as it was
    const std::string log = Log();
    // The log must show the copy's start before its end.
    EXPECT_LT(log.find("Before virtual tree copy"), log.find("After virtual tree copy"));
}

// The job writes what the tree held when it started, whatever happens to the
// live tree afterwards.
TEST_F(CopyElementTreeTest, TheJobWritesItsOwnCopy)
{
    Report();
    ASSERT_TRUE(LoadProfile(kInvoiceProfile));
    table.SetTablesOutOfDate(true);
    CXMLContext context = ShellContext();
    ASSERT_TRUE(engine->StartBuildXML(&context, false));
    // The live tree is renamed and loses its first child after the job has started; the file still
    // matches kExported.
    elements.GetRootItem()->GetNode().SetName("Changed");
    elements.DeleteItem(elements.GetRootItem()->GetChild(0));
    EXPECT_EQ(FinishJob(), BUILD_DONE) << Log();
    EXPECT_EQ(ReadBytes(out + "/orders.XML"), kExported);
}

TEST_F(CopyElementTreeTest, ThereIsNoJobWithoutATreeToCopy)
{
    Report();
    ASSERT_TRUE(LoadProfile(kInvoiceProfile));
    CXMLContext context = ShellContext();
    // With the live tree cleared there is nothing to copy, so no job starts.
    elements.Clear();
    EXPECT_FALSE(engine->StartBuildXML(&context, false));
    // With no element tree set, the call fails too, whatever its second argument.
    engine->SetElementTree(nullptr);
    EXPECT_FALSE(engine->StartBuildXML(&context, true));
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_TRUE(OutputFiles().empty());
}

// A failed write is the job's failure, with the write's message for the frame.
TEST_F(CopyElementTreeTest, AJobWhoseFileCannotBeMadeFailsWithItsMessage)
{
    Report();
    ASSERT_TRUE(LoadProfile(kInvoiceProfile));
    table.SetTablesOutOfDate(true);
    // A folder stands where the file should go, so even with overwrite answered yes the file
    // cannot be made.
    std::filesystem::create_directories(out + "/orders.XML"); // a folder where the file goes
    shell->answer = kOverwriteYes;
    CXMLContext context = ShellContext();
    ASSERT_TRUE(engine->StartBuildXML(&context, false));
    EXPECT_EQ(FinishJob(), BUILD_FAILED);
    EXPECT_EQ(engine->GetErrorMessageId(), 1424);
    // The failed job leaves the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(out + "/orders.XML"));
}

TEST_F(CopyElementTreeTest, AnOwningCopyHasItsOwnNodesInTheTreesShape)
{
    NestedTree();
    // An owning tree seeded with an "Old" node, to show that copying replaces earlier content.
    CVirtualTree tree(true);
    CVirtualTreeNode* stale = nullptr;
    CElementNode old("Old");
    ASSERT_TRUE(tree.AddNode(&old, nullptr, stale));
    ASSERT_TRUE(engine->CopyElementTree(&tree));
    // The earlier content is gone; only the first top-level item is copied.
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"Root", "  A", "    A1", "    A2", "      A2x", "  B"}));
    CElementNode& live = elements.GetRootItem()->GetNode();
    // The copy holds its own node, not the live one, and the live node is not linked to the copy.
    EXPECT_NE(tree.GetRoot()->GetElement(), &live);
    EXPECT_TRUE(tree.GetRoot()->OwnsElement());
    EXPECT_EQ(live.GetVirtualNode(), nullptr);
    // The copied node points back to its own place in the copy.
    EXPECT_EQ(tree.GetRoot()->GetElement()->GetVirtualNode(), tree.GetRoot());
    // Parents are linked both ways.
    CVirtualTreeNode* a2 = tree.GetRoot()->GetChildren()->GetHead()->GetChildren()->GetTail();
    // The path is built by walking parent links up from A2x to Root.
    EXPECT_EQ(BuildElementPath(a2->GetChildren()->GetHead()), "Root/A/A2/A2x");
}

TEST_F(CopyElementTreeTest, ASharedCopyRefersToTheLiveNodesUntilCleared)
{
    NestedTree();
    std::vector<CElementNode*> live;
    elements.ForEachItem([&](CElementTreeItem& item) { live.push_back(&item.GetNode()); });
    {
        // A non-owning copy refers to the live nodes, and each copied live node points at its
        // place in the copy while the copy exists.
        CVirtualTree tree(false);
        ASSERT_TRUE(CopyElementTree(elements, tree));
        EXPECT_EQ(tree.GetRoot()->GetElement(), live.front());
        EXPECT_EQ(live.front()->GetVirtualNode(), tree.GetRoot());
        EXPECT_EQ(live.back()->GetVirtualNode(), nullptr); // the second top-level item is not copied
    }
    // Once the copy is gone, no live node points at it.
    for (CElementNode* node : live)
        EXPECT_EQ(node->GetVirtualNode(), nullptr) << node->GetName();
    // The copy changed nothing in the live tree: Root still has A and B.
    EXPECT_EQ(elements.GetRootItem()->GetChildCount(), 2);

    // Nothing to copy: the tree is left empty.
    CElementTree empty;
    CVirtualTree tree(true);
    CElementNode old("Old");
    CVirtualTreeNode* stale = nullptr;
    ASSERT_TRUE(tree.AddNode(&old, nullptr, stale));
    // An empty source returns false and still clears the tree, so the "Old" node is gone.
    EXPECT_FALSE(CopyElementTree(empty, tree));
    EXPECT_EQ(tree.GetRoot(), nullptr);
}

} // namespace
