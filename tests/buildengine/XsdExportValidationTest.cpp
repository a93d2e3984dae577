// The schema generated from an output tree validates the program's own
// export of that tree: repeating, suppressed and unmapped elements, siblings
// of the same name (alike or not), and the children an element with
// suppressed tags leaves in its parent.

#include "XmlExportFixture.h"

#include "schema/XsdGenerator.h"

using namespace tarnwick;

namespace {

class XsdExportValidationTest : public XmlExportFixture {
protected:
    static CDatum FixedText(const std::string& name, const std::string& value)
    {
        CDatum datum(name, kDatumText);
        datum.SetStaticValue(value);
        return datum;
    }

    CElementTreeItem* Add(const std::string& name, CElementTreeItem* parent, std::initializer_list<CDatum> datums,
                          int trigger = kTriggerOnce, int level = -1)
    {
        CElementNode node(name);
        for (const CDatum& datum : datums)
            node.AddDatum(datum);
        node.SetTrigger(trigger, level);
        CElementTreeItem* item = elements.InsertElement(node, parent);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Generates the schema, exports with validation against it, and returns the file's text.
    std::string ExportValidated()
    {
        const std::string xsd = dir.file("orders.xsd").string();
        EXPECT_TRUE(GenerateSchema(elements, &table, xsd));
        auto tree = std::make_shared<CVirtualTree>(true);
        EXPECT_TRUE(CopyElementTree(elements, *tree));
        CXMLContext context = Context(tree);
        context.SetSchema(xsd, true);
        const bool exported = Export(context);
        std::string boxes;
        for (const auto& box : messages->boxes())
            boxes += box.text + "\n";
        EXPECT_TRUE(exported) << boxes << ReadBytes(xsd);
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"}) << boxes << ReadBytes(xsd);
        return ReadBytes(out + "/orders.XML");
    }
};

TEST_F(XsdExportValidationTest, RepeatedSuppressedUnmappedAndSameNamedElementsValidate)
{
    InvoiceReport();
    AddField("Remark", kFieldCharacter, 1, 0, 40, 5); // beyond the line's end: always empty

    CElementTreeItem* root = Add("Invoices", nullptr, {FixedAttrDatum("source", "report")});
    CElementTreeItem* invoice = Add("Invoice", root, {AttrDatum("number", 1, "InvNo")}, kTriggerPerTemplate, 1);
    Add("Customer", invoice, {TextDatum("Customer", 1, "Customer")});
    Add("Tag", invoice, {FixedText("Tag", "t")}, kTriggerUnmapped);                // an unmapped leaf is written
    CElementTreeItem* note = Add("Note", invoice, {}, kTriggerUnmapped);           // unmapped with children: left out
    Add("Sub", note, {FixedText("Sub", "s")});
    Add("Extra", invoice, {TextDatum("Extra", 1, "Remark", true)});                 // suppressed
    Add("Item", invoice, {AttrDatum("qty", 2, "Qty"), TextDatum("Item", 2, "Item")}, kTriggerPerTemplate, 2);
    // The same name again, after the items, with another content.
    Add("Customer", invoice, {FixedAttrDatum("kind", "second"), FixedText("Customer", "again")});
    Add("Summary", root, {FixedText("Summary", "one")});
    Add("Summary", root, {FixedText("Summary", "two")});

    const std::string text = ExportValidated();
    EXPECT_NE(text.find("<Customer kind=\"second\">again</Customer>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Tag>t</Tag>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Note"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Extra"), std::string::npos) << text;
    EXPECT_NE(text.find("<Summary>two</Summary>"), std::string::npos) << text;
}

TEST_F(XsdExportValidationTest, ChildrenOfAnElementWithSuppressedTagsValidateInItsParent)
{
    InvoiceReport();
    AddField("Remark", kFieldCharacter, 1, 0, 40, 5);

    CElementTreeItem* root = Add("Invoices", nullptr, {});
    CElementTreeItem* invoice = Add("Invoice", root, {AttrDatum("number", 1, "InvNo")}, kTriggerPerTemplate, 1);
    // Its text is empty and suppressed: its tags go, its children stay.
    CElementTreeItem* wrap = Add("Wrap", invoice, {TextDatum("Wrap", 1, "Remark", true)});
    Add("Customer", wrap, {TextDatum("Customer", 1, "Customer")});
    Add("Item", wrap, {TextDatum("Item", 2, "Item")}, kTriggerPerTemplate, 2);

    const std::string text = ExportValidated();
    EXPECT_EQ(text.find("<Wrap"), std::string::npos) << text;
    EXPECT_NE(text.find("<Customer>Gamma</Customer>"), std::string::npos) << text;
}

} // namespace

// The mappings of the export tests, over one report that feeds them all:
// each schema generated from its tree takes every file its export writes
// (blank numbers, suppressed and unmapped elements, a repeating root's
// series, distinct values, line ends inside values).
TEST_F(XsdExportValidationTest, TheExportTestsMappingsValidateAgainstTheirSchemas)
{
    UseReport({{
        "INVOICE 1001 ACME & Sons",
        "  ITEM Widget       3    12.50",
        "  PAY 100",
        "  ITEM G<dget       1     7.25",
        "INVOICE 1002 Beta \xE9t\xE9",
        "  PAY 50",
        "  ITEM Sprocket     2     3.00",
        "INVOICE 1003 Gamma",
        "  ITEM Flange      10     1.10",
    }});
    InvoiceTemplates();
    AddField("Missing", kFieldNumeric, 1, 0, 40, 5); // past the end of every invoice line

    struct Case {
        const char* what;
        std::function<void()> tree;
        size_t files;
        std::vector<unsigned> messages = {}; // the export's notes, none of them about validation
    };
    const std::vector<Case> cases = {
        {"invoices", [this] { InvoiceElements(elements); }, 1},
        {"a repeating root: a series", [this] { InvoiceElements(elements, true); }, 3},
        {"distinct values",
         [this] {
             CElementTreeItem* root = Add("Products", nullptr, {});
             CElementNode product("Product");
             product.SetTrigger(kTriggerPerKeyValue, 2, {"Item"});
             product.AddDatum(AttrDatum("name", 2, "Item"));
             CElementTreeItem* productItem = elements.InsertElement(product, root);
             Add("Sale", productItem, {AttrDatum("qty", 2, "Qty"), AttrDatum("invoice", 1, "InvNo")},
                 kTriggerPerTemplate, 2);
         },
         1},
        {"a root with a suppressed blank text",
         [this] {
             InvoiceElements(elements);
             CElementNode root = elements.GetRootItem()->GetNode();
             root.RemoveAllDatums();
             CDatum text = FixedText("Invoices", "");
             text.SetSuppressIfEmpty(true);
             root.AddDatum(text);
             elements.AssignNode(elements.GetRootItem(), root);
         },
         1},
        {"a root that is a leaf with a blank number",
         [this] { Add("Total", nullptr, {TextDatum("Total", 1, "Missing", true), FixedAttrDatum("n", "1")}); }, 1,
         {1444u}},
        {"line ends inside values",
         [this] {
             InvoiceElements(elements);
             Add("Note", elements.GetRootItem(), {FixedAttrDatum("a", "x\ny\r\nz"), FixedText("Note", "one\ntwo\r\n")});
         },
         1},
        {"sibling repetitions from two sets",
         [this] {
             // Payments: a second set of children, used by this mapping only (last: an
             // unused one-to-many template would make a set without elements).
             PlLevel& pay = Define(3, "  PAY", 1);
             pay.SetParent(1);
             pay.SetDirection(1);
             pay.SetRelationship(1);
             AddField("Paid", kFieldNumeric, 3, 0, 6, 4);
             CElementTreeItem* root = Add("Invoices", nullptr, {});
             CElementTreeItem* invoice = Add("Invoice", root,
                                             {AttrDatum("number", 1, "InvNo"), AttrDatum("customer", 1, "Customer", true)},
                                             kTriggerPerTemplate, 1);
             Add("Customer", invoice, {TextDatum("Customer", 1, "Customer", true)});
             Add("Item", invoice, {TextDatum("Item", 2, "Item")}, kTriggerPerTemplate, 2);
             Add("Payment", invoice, {TextDatum("Paid", 3, "Paid")}, kTriggerPerTemplate, 3);
             Add("Unmapped", invoice, {}, kTriggerUnmapped);
             CElementTreeItem* hidden = Add("Hidden", root, {}, kTriggerUnmapped);
             Add("Customer", hidden, {TextDatum("Customer", 1, "Customer", true)});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elements.Clear();
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        c.tree();
        const std::string xsd = dir.file("orders.xsd").string();
        ASSERT_TRUE(GenerateSchema(elements, &table, xsd));
        auto tree = std::make_shared<CVirtualTree>(true);
        ASSERT_TRUE(CopyElementTree(elements, *tree));
        CXMLContext context = Context(tree);
        context.SetSchema(xsd, true);
        std::string boxes;
        const bool exported = Export(context);
        for (const auto& box : messages->boxes())
            boxes += box.text + "\n";
        EXPECT_TRUE(exported) << boxes << Log() << ReadBytes(xsd);
        EXPECT_EQ(MessageIds(), c.messages) << boxes << ReadBytes(xsd);
        EXPECT_EQ(OutputFiles().size(), c.files) << boxes << ReadBytes(xsd);
    }
}
