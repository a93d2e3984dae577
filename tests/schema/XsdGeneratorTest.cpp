// The XSD schema written for an output element tree, compared by content
// (element names, attributes and element children; layout ignored), the one
// XML declaration of the saved file, the progress display and failures.

#include "schema/XsdGenerator.h"

#include "support/TempDir.h"

#include "core/XmlDocument.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace tarnwick;

namespace {

// One line per element: depth, name, sorted attributes; whitespace and
// namespace declarations left out.
std::string Canonical(xmlNode* node, int depth = 0)
{
    // Canonical walks the whole sibling list that starts at node, not just one element, and calls
    // itself for each element's children one level deeper. The result is depth-first, each
    // element's line followed by its subtree. Element order is compared, while attribute order and
    // layout are not.
    std::string out;
    for (; node; node = node->next) {
        // Text, comment and other non-element nodes are skipped, so indentation and line breaks in
        // either schema never reach the comparison.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        // Keying a std::map by attribute name sorts the attributes, so name="x" type="y" and
        // type="y" name="x" give the same line.
        std::map<std::string, std::string> attributes;
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
            attributes[XmlAttrName(attribute)] = XmlAttrValue(attribute);
        // Two spaces per level: an element at depth 2 starts with four spaces, so the same element
        // under a different parent gives different text.
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + XmlNodeName(node);
        for (const auto& [name, value] : attributes)
            out += " " + name + "=" + value;
        out += "\n";
        out += Canonical(node->children, depth + 1);
    }
    return out;
}

// The expected schema goes through the same parse and Canonical as the generated one, so both
// sides are compared in one form. EXPECT_TRUE is used here because gtest's ASSERT macros cannot
// return from a function that returns a string; a failed parse is reported with its text.
std::string CanonicalText(const std::string& xsd)
{
    CXMLDocumentBase document;
    EXPECT_TRUE(document.LoadBytes(xsd)) << xsd;
    xmlNode* root = nullptr;
    EXPECT_TRUE(document.GetDocumentElement(&root));
    return Canonical(root);
}

// Canonical leaves out namespace declarations, so only the root's element name and the body's
// elements take part in the comparison.
std::string Schema(const std::string& body)
{
    return "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" + body + "</xsd:schema>";
}

// The union of a built-in type with the empty string, as a blank value needs it.
std::string OrEmpty(const std::string& type)
{
    // For example, OrEmpty("date") declares dateOrEmpty, which accepts any xsd:date or the string
    // of length 0.
    return "<xsd:simpleType name=\"" + type + "OrEmpty\"><xsd:union memberTypes=\"xsd:" + type +
           "\"><xsd:simpleType><xsd:restriction base=\"xsd:string\"><xsd:length value=\"0\"/>"
           "</xsd:restriction></xsd:simpleType></xsd:union></xsd:simpleType>";
}

// Each test builds its element tree with Add and its fields with AddField, then reads the
// canonical schema from Generated. The tree and fields persist across a test's loop iterations, so
// loops call m_tree.Clear() first.
class XsdGeneratorTest : public ::testing::Test {
protected:
    void AddField(const std::string& name, int type, int decimals = 0)
    {
        // Only the name, type and decimals vary between fields here; every other constructor
        // argument is the same for every field these tests add.
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(name, type, 10, decimals, true, 1, 0, 0, 10,
                                                                         nullptr, false, nullptr, false);
        ASSERT_TRUE(m_fields.AddField(field));
    }

    // Mapped gives a datum whose value comes from the named field; Fixed gives one with a static
    // value. The suppress flag decides, in the tests below, whether a value can be left out and
    // whether its type gets an OrEmpty union.
    static CDatum Mapped(const std::string& name, int kind, const std::string& field, bool suppress = false)
    {
        CDatum datum(name, kind);
        datum.SetLevel(1);
        datum.SetFieldName(field);
        datum.SetSuppressIfEmpty(suppress);
        return datum;
    }
    static CDatum Fixed(const std::string& name, int kind, const std::string& value, bool suppress = false)
    {
        CDatum datum(name, kind);
        datum.SetStaticValue(value);
        datum.SetSuppressIfEmpty(suppress);
        return datum;
    }

    // Add returns the inserted item so it can serve as the parent of later children; each test's
    // root is added without a parent.
    CElementTreeItem* Add(const CElementNode& node, CElementTreeItem* parent = nullptr)
    {
        return m_tree.InsertElement(node, parent);
    }

    // The generated schema, canonical.
    std::string Generated()
    {
        // A new generator is made on every call, so after m_tree.Clear() each loop case is
        // generated from its own tree only.
        CXsdGenerator generator(m_tree, &m_fields);
        CXMLDocumentBase document;
        EXPECT_TRUE(generator.Build(document));
        xmlNode* root = nullptr;
        EXPECT_TRUE(document.GetDocumentElement(&root));
        return Canonical(root);
    }

    CElementTree m_tree;
    CReportDB m_fields;
    testsupport::TempDir m_dir;
};

// An element with no data and no children gets no type of its own, only xsd:anyType.
TEST_F(XsdGeneratorTest, ARootAloneIsOfAnyType)
{
    Add(CElementNode("report"));
    EXPECT_EQ(Generated(), CanonicalText(Schema("<xsd:element name=\"report\" type=\"xsd:anyType\"/>")));
}

// The per-template trigger on order is expected as minOccurs 0 and maxOccurs unbounded. The
// numeric field OrderId with 0 decimals becomes integerOrEmpty, and the date field becomes
// dateOrEmpty. The empty, suppressible fixed note is expected as minOccurs 0 with a plain
// xsd:string. Canonical keeps element order, so the two unions must come date first, then integer.
TEST_F(XsdGeneratorTest, OrdersWithTheirRepeatingOrderDateAndSuppressibleNote)
{
    AddField("OrderId", kFieldNumeric);
    AddField("OrderDate", kFieldDate);
    CElementTreeItem* orders = Add(CElementNode("orders"));
    CElementNode order("order");
    order.SetTrigger(kTriggerPerTemplate, 1);
    order.AddDatum(Mapped("id", kDatumAttribute, "OrderId"));
    CElementTreeItem* orderItem = Add(order, orders);
    CElementNode date("date");
    date.AddDatum(Mapped("date", kDatumText, "OrderDate"));
    Add(date, orderItem);
    CElementNode note("note");
    note.AddDatum(Fixed("note", kDatumText, "", true));
    Add(note, orderItem);

    EXPECT_EQ(Generated(),
              CanonicalText(Schema(
                  "<xsd:element name=\"orders\" type=\"ordersType\"/>"
                  "<xsd:complexType name=\"ordersType\"><xsd:sequence>"
                  "<xsd:element name=\"order\" minOccurs=\"0\" maxOccurs=\"unbounded\" type=\"orderType\"/>"
                  "</xsd:sequence></xsd:complexType>"
                  "<xsd:complexType name=\"orderType\"><xsd:sequence>"
                  "<xsd:element name=\"date\" type=\"dateOrEmpty\"/>"
                  "<xsd:element name=\"note\" minOccurs=\"0\" type=\"xsd:string\"/>"
                  "</xsd:sequence><xsd:attribute name=\"id\" type=\"integerOrEmpty\"/></xsd:complexType>" +
                  OrEmpty("date") + OrEmpty("integer"))));
}

// Type names come from the element name plus "Type". When b's item matches a's, b reuses aType and
// itemType. When the attribute differs, b gets bType, and the clashing item type is numbered
// itemType2.
TEST_F(XsdGeneratorTest, AlikeComplexTypesAreSharedAndOthersNumbered)
{
    struct Case {
        const char* name;
        const char* secondAttribute; // the second item's attribute
        const char* expected;
    };
    const Case cases[] = {
        {"same contents", "code",
         "<xsd:element name=\"root\" type=\"rootType\"/>"
         "<xsd:complexType name=\"rootType\"><xsd:sequence>"
         "<xsd:element name=\"a\" type=\"aType\"/><xsd:element name=\"b\" type=\"aType\"/>"
         "</xsd:sequence></xsd:complexType>"
         "<xsd:complexType name=\"aType\"><xsd:sequence><xsd:element name=\"item\" type=\"itemType\"/>"
         "</xsd:sequence></xsd:complexType>"
         "<xsd:complexType name=\"itemType\"><xsd:simpleContent><xsd:extension base=\"xsd:string\">"
         "<xsd:attribute name=\"code\" type=\"xsd:string\"/></xsd:extension></xsd:simpleContent></xsd:complexType>"},
        {"different contents", "kind",
         "<xsd:element name=\"root\" type=\"rootType\"/>"
         "<xsd:complexType name=\"rootType\"><xsd:sequence>"
         "<xsd:element name=\"a\" type=\"aType\"/><xsd:element name=\"b\" type=\"bType\"/>"
         "</xsd:sequence></xsd:complexType>"
         "<xsd:complexType name=\"aType\"><xsd:sequence><xsd:element name=\"item\" type=\"itemType\"/>"
         "</xsd:sequence></xsd:complexType>"
         "<xsd:complexType name=\"itemType\"><xsd:simpleContent><xsd:extension base=\"xsd:string\">"
         "<xsd:attribute name=\"code\" type=\"xsd:string\"/></xsd:extension></xsd:simpleContent></xsd:complexType>"
         "<xsd:complexType name=\"bType\"><xsd:sequence><xsd:element name=\"item\" type=\"itemType2\"/>"
         "</xsd:sequence></xsd:complexType>"
         "<xsd:complexType name=\"itemType2\"><xsd:simpleContent><xsd:extension base=\"xsd:string\">"
         "<xsd:attribute name=\"kind\" type=\"xsd:string\"/></xsd:extension></xsd:simpleContent></xsd:complexType>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without Clear, the second case would add a second root to the first case's tree.
        m_tree.Clear();
        CElementTreeItem* root = Add(CElementNode("root"));
        CElementTreeItem* a = Add(CElementNode("a"), root);
        CElementTreeItem* b = Add(CElementNode("b"), root);
        CElementNode first("item");
        first.AddDatum(Fixed("code", kDatumAttribute, "x"));
        Add(first, a);
        CElementNode second("item");
        second.AddDatum(Fixed(c.secondAttribute, kDatumAttribute, "y"));
        Add(second, b);
        EXPECT_EQ(Generated(), CanonicalText(Schema(c.expected)));
    }
}

// A colon in an element or attribute name becomes an underscore, in the declared names and in the
// derived type name a_bType alike.
TEST_F(XsdGeneratorTest, PrefixedNamesAreWrittenWithAnUnderscore)
{
    CElementNode root("a:b");
    root.AddDatum(Fixed("x:y", kDatumAttribute, "1"));
    Add(root);
    EXPECT_EQ(Generated(),
              CanonicalText(Schema("<xsd:element name=\"a_b\" type=\"a_bType\"/>"
                                   "<xsd:complexType name=\"a_bType\"><xsd:simpleContent>"
                                   "<xsd:extension base=\"xsd:string\"><xsd:attribute name=\"x_y\" type=\"xsd:string\"/>"
                                   "</xsd:extension></xsd:simpleContent></xsd:complexType>")));
}

// Amount is numeric with 2 decimals and is expected as double, while the 0-decimal OrderId earlier
// became integer. A root holding only text is expected as simpleContent extending doubleOrEmpty.
TEST_F(XsdGeneratorTest, ARootWithOnlyTextGetsSimpleContentAndLeavesTakeTheirTypes)
{
    AddField("Amount", kFieldNumeric, 2);
    AddField("Name", kFieldCharacter);
    CElementNode root("total");
    root.AddDatum(Mapped("total", kDatumText, "Amount"));
    Add(root);
    EXPECT_EQ(Generated(), CanonicalText(Schema("<xsd:element name=\"total\" type=\"totalType\"/>"
                                                "<xsd:complexType name=\"totalType\"><xsd:simpleContent>"
                                                "<xsd:extension base=\"doubleOrEmpty\"/>"
                                                "</xsd:simpleContent></xsd:complexType>" +
                                                OrEmpty("double"))));

    // The datatype wins over the field's type; a name that is no built-in type does not.
    struct Case {
        const char* datatype;
        const char* field;
        const char* expected;
    };
    const Case cases[] = {
        {"decimal", "Amount", "xsd:decimal"}, {"money", "Amount", "xsd:double"}, {"", "Name", "xsd:string"},
        {"", "Unknown", "xsd:string"},        {"gYear", "", "xsd:gYear"},
    };
    // GetXsdTypeName returns the built-in type with no OrEmpty union; the union is added when the
    // tree is generated. Here "money" is no built-in type, so Amount's xsd:double is used. With no
    // datatype, a character field or an unknown field gives xsd:string.
    CXsdGenerator generator(m_tree, &m_fields);
    for (const Case& c : cases) {
        CDatum datum = Mapped("x", kDatumText, c.field);
        datum.SetDatatype(c.datatype);
        EXPECT_EQ(generator.GetXsdTypeName(&datum), c.expected) << c.datatype << " " << c.field;
    }
    // With no datum at all, the result is still xsd:string.
    EXPECT_EQ(generator.GetXsdTypeName(nullptr), "xsd:string");
}

// A value the writer can leave blank is declared with its type's union with
// the empty string; one it never writes blank keeps the built-in type, and a
// type that takes the empty string needs no union. Each union is written once.
TEST_F(XsdGeneratorTest, ValuesThatCanBeWrittenBlankAlsoTakeTheEmptyString)
{
    // Count has no decimals, so it maps to integer, Day to date and Name to string.
    AddField("Count", kFieldNumeric);
    AddField("Day", kFieldDate);
    AddField("Name", kFieldCharacter);
    struct Case {
        const char* what;
        CDatum datum;
        bool withAttribute; // a fixed attribute beside it keeps the element's tags
        const char* type;
    };
    auto typed = [](CDatum datum, const char* datatype) {
        datum.SetDatatype(datatype);
        return datum;
    };
    const Case cases[] = {
        {"mapped number", Mapped("v", kDatumText, "Count"), false, "integerOrEmpty"},
        {"mapped date", Mapped("v", kDatumText, "Day"), false, "dateOrEmpty"},
        {"mapped number attribute", Mapped("v", kDatumAttribute, "Count"), false, "integerOrEmpty"},
        {"suppressed number attribute: left out, never blank", Mapped("v", kDatumAttribute, "Count", true), false,
         "xsd:integer"},
        {"suppressed number text alone: the element goes", Mapped("v", kDatumText, "Count", true), false,
         "xsd:integer"},
        {"suppressed number text beside an attribute: the tags stay", Mapped("v", kDatumText, "Count", true), true,
         "integerOrEmpty"},
        {"empty fixed text typed boolean", typed(Fixed("v", kDatumText, ""), "boolean"), false, "booleanOrEmpty"},
        {"fixed number", typed(Fixed("v", kDatumText, "12"), "int"), false, "xsd:int"},
        {"mapped text", Mapped("v", kDatumText, "Name"), false, "xsd:string"},
        {"mapped number typed token", typed(Mapped("v", kDatumText, "Count"), "token"), false, "xsd:token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_tree.Clear();
        CElementTreeItem* root = Add(CElementNode("root"));
        CElementNode leaf("leaf");
        leaf.AddDatum(c.datum);
        if (c.withAttribute)
            leaf.AddDatum(Fixed("a", kDatumAttribute, "x"));
        Add(leaf, root);
        // The same leaf also goes under a second parent, so its value type is needed twice; the
        // count below checks that the union is still declared only once.
        Add(leaf, Add(CElementNode("again"), root)); // the same type again: one union
        const std::string schema = Generated();
        // The type is looked for where the schema writes it: on the attribute, as the
        // simpleContent base when a fixed attribute keeps the element's tags, or else on the leaf
        // element. For example, "mapped number attribute" looks for "xsd:attribute name=v
        // type=integerOrEmpty".
        const std::string declared = c.datum.IsAttribute() ? "xsd:attribute name=v type=" + std::string(c.type)
                                     : c.withAttribute   ? "xsd:extension base=" + std::string(c.type)
                                                         : "name=leaf type=" + std::string(c.type);
        // The trailing newline makes the type match whole: for "fixed number", "type=xsd:int"
        // would also be found inside "type=xsd:integer" without it.
        EXPECT_NE(schema.find(declared + "\n"), std::string::npos) << schema;
        const std::string type = c.type;
        // A built-in type expects no named simpleType, and an OrEmpty type expects exactly one.
        const size_t unions = type.find("OrEmpty") == std::string::npos ? 0u : 1u;
        size_t count = 0;
        // Only named simpleTypes are counted: the union's inner anonymous simpleType has no
        // attributes, so its canonical line is just "xsd:simpleType" and does not match.
        for (size_t at = schema.find("xsd:simpleType name="); at != std::string::npos;
             at = schema.find("xsd:simpleType name=", at + 1))
            ++count;
        EXPECT_EQ(count, unions) << schema;
    }
}

// The three-element tree is expected to give a range of 3, positions 2 and 3, and a single "end".
// The lambdas record every call in order, so an extra or missing call fails the comparison.
TEST_F(XsdGeneratorTest, SavedFileHasOneDeclarationAndProgressEndsOnce)
{
    CElementTreeItem* root = Add(CElementNode("root"));
    Add(CElementNode("a"), root);
    Add(CElementNode("b"), root);
    std::vector<std::string> calls;
    CXsdProgress progress;
    progress.begin = [&](int range, const std::string& text) {
        calls.push_back("begin " + std::to_string(range) + " " + text);
    };
    progress.position = [&](int position) { calls.push_back("pos " + std::to_string(position)); };
    progress.end = [&] { calls.push_back("end"); };

    const std::string path = m_dir.file("out.xsd").string();
    ASSERT_TRUE(GenerateSchema(m_tree, &m_fields, path, progress));
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 3 Generating schema", "pos 2", "pos 3", "end"}));
    const std::string text = testsupport::readFile(path);
    // rfind with start 0 checks that the text starts with the declaration, followed by CRLF and
    // then the schema root.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xsd:schema", 0), 0u) << text;
    // Searching from offset 1 finds any second declaration after the first.
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << text;
    // When the first and last occurrences of the namespace declaration are at the same position,
    // it is written at most once.
    EXPECT_EQ(text.find("xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""),
              text.rfind("xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"")) << text;

    // A failed save writes nothing, leaves the old file and ends the progress too.
    calls.clear();
    // The target folder does not exist, so the save fails; the recorded calls must still end with
    // "end", and the folder is not created.
    EXPECT_FALSE(GenerateSchema(m_tree, &m_fields, m_dir.file("no/such/folder/out.xsd").string(), progress));
    EXPECT_EQ(calls.back(), "end");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("no/such/folder")));

    // An empty tree gives no schema.
    m_tree.Clear();
    // After Clear the tree is empty: generation fails and no file is created.
    EXPECT_FALSE(GenerateSchema(m_tree, &m_fields, m_dir.file("empty.xsd").string()));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("empty.xsd")));
}

// Two children named line, with total between them, are expected as a repeating xsd:choice. They
// get one line declaration typed xsd:string, even when the second's text maps to a date. When only
// one has an attribute, the shared declaration is typed anyContentType, while lineType is still
// written.
TEST_F(XsdGeneratorTest, SameNamedChildrenShareOneDeclarationInARepeatingChoice)
{
    AddField("When", kFieldDate);
    const std::string choiceHead = "<xsd:element name=\"root\" type=\"rootType\"/>"
                                   "<xsd:complexType name=\"rootType\">"
                                   "<xsd:choice minOccurs=\"0\" maxOccurs=\"unbounded\">";
    struct Case {
        const char* name;
        bool secondIsComplex;     // the second one has an attribute
        bool secondMapsToDate;    // the second one's text is a date
        const char* expected;     // after the choice's head
    };
    const Case cases[] = {
        {"alike", false, false,
         "<xsd:element name=\"line\" type=\"xsd:string\"/><xsd:element name=\"total\" type=\"xsd:string\"/>"
         "</xsd:choice></xsd:complexType>"},
        {"texts of other types", false, true,
         "<xsd:element name=\"line\" type=\"xsd:string\"/><xsd:element name=\"total\" type=\"xsd:string\"/>"
         "</xsd:choice></xsd:complexType>"},
        {"other contents", true, false,
         "<xsd:element name=\"line\" type=\"anyContentType\"/><xsd:element name=\"total\" type=\"xsd:string\"/>"
         "</xsd:choice></xsd:complexType>"
         "<xsd:complexType name=\"lineType\"><xsd:simpleContent><xsd:extension base=\"xsd:string\">"
         "<xsd:attribute name=\"n\" type=\"xsd:string\"/></xsd:extension></xsd:simpleContent></xsd:complexType>"
         "<xsd:complexType name=\"anyContentType\" mixed=\"true\"><xsd:sequence>"
         "<xsd:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xsd:sequence>"
         "<xsd:anyAttribute processContents=\"skip\"/></xsd:complexType>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_tree.Clear();
        CElementTreeItem* root = Add(CElementNode("root"));
        CElementNode first("line");
        first.AddDatum(Fixed("line", kDatumText, "a"));
        Add(first, root);
        CElementNode total("total");
        total.AddDatum(Fixed("total", kDatumText, "t"));
        total.SetTrigger(kTriggerPerTemplate, 1); // no bounds of its own inside the choice
        Add(total, root);
        CElementNode second("line");
        // Only the second line's datum changes between cases; the first line and total stay the
        // same.
        second.AddDatum(c.secondMapsToDate ? Mapped("line", kDatumText, "When") : Fixed("line", kDatumText, "b"));
        if (c.secondIsComplex)
            second.AddDatum(Fixed("n", kDatumAttribute, "2"));
        Add(second, root);
        EXPECT_EQ(Generated(), CanonicalText(Schema(choiceHead + c.expected)));
    }
}

// p:x and p_x are both written as p_x, so they are expected as one declaration of type
// anyContentType inside a repeating choice. The attributes a:b and a_b meet as one a_b in p_xType.
TEST_F(XsdGeneratorTest, NamesThatMeetOnlyWhenWrittenAreDeclaredOnce)
{
    CElementTreeItem* root = Add(CElementNode("root"));
    CElementNode prefixed("p:x");
    prefixed.AddDatum(Fixed("p:x", kDatumText, "1"));
    prefixed.AddDatum(Fixed("a:b", kDatumAttribute, "1"));
    prefixed.AddDatum(Fixed("a_b", kDatumAttribute, "2"));
    Add(prefixed, root);
    CElementNode plain("p_x");
    plain.AddDatum(Fixed("p_x", kDatumText, "2"));
    Add(plain, root);
    EXPECT_EQ(Generated(),
              CanonicalText(Schema("<xsd:element name=\"root\" type=\"rootType\"/>"
                                   "<xsd:complexType name=\"rootType\">"
                                   "<xsd:choice minOccurs=\"0\" maxOccurs=\"unbounded\">"
                                   "<xsd:element name=\"p_x\" type=\"anyContentType\"/>"
                                   "</xsd:choice></xsd:complexType>"
                                   "<xsd:complexType name=\"p_xType\"><xsd:simpleContent>"
                                   "<xsd:extension base=\"xsd:string\">"
                                   "<xsd:attribute name=\"a_b\" type=\"xsd:string\"/>"
                                   "</xsd:extension></xsd:simpleContent></xsd:complexType>"
                                   "<xsd:complexType name=\"anyContentType\" mixed=\"true\"><xsd:sequence>"
                                   "<xsd:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                                   "</xsd:sequence><xsd:anyAttribute processContents=\"skip\"/>"
                                   "</xsd:complexType>")));
}

} // namespace
