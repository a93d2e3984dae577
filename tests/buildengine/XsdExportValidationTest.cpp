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
