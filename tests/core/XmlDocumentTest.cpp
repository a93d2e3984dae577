/*
 * Exercises CXMLDocumentBase through a fixture that parses text into a fresh document per test.
 * The tests cover typed child and attribute readers with their bounds and defaults, node searches,
 * building a document and saving it to disk, XSLT transforms, comparing schema complex types, and
 * how the parser treats entities. Building follows a fixed order: create the document, create
 * detached elements, append children to them, then hand the root to SaveDocument, which consumes
 * it. Expected values show the conversions: Windows-1252 strings in the API, UTF-8 on disk, and
 * CRLF line ends.
 */
#include "core/XmlDocument.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tarnwick;

namespace {

class XmlDocumentTest : public ::testing::Test {
protected:
    // Parses text into the fixture's document and returns its root element, or null when no root
    // is found; EXPECT rather than ASSERT is used because fatal assertions need a void function.
    xmlNode* load(const std::string& text)
    {
        EXPECT_TRUE(doc.LoadBytes(text));
        xmlNode* root = nullptr;
        doc.GetDocumentElement(&root);
        return root;
    }
    // A new document and temporary folder are made for each test, so the loads and saves of one
    // test never meet another's.
    CXMLDocumentBase doc;
    testsupport::TempDir dir;
};

} // namespace

TEST_F(XmlDocumentTest, TypedChildReaders)
{
    xmlNode* root = load("<p><a>12abc</a><b>-3</b><c> 7</c><t>TRUE</t><u>Y</u><v>0</v><big>99999999999</big></p>");
    struct IntCase {
        const char* name;
        int minimum;
        int maximum;
        int defaultValue;
        bool ok;
        int out;
    };
    // Each row is name, minimum, maximum, default, expected result, expected output. "12abc" reads
    // as 12 and " 7" as 7. -3 fails against 0..INT_MAX but passes when both bounds are INT_MAX.
    // 99999999999 yields INT_MAX. A failure writes the default, except when the default is
    // INT_MAX, where the output keeps 42.
    const IntCase ints[] = {
        {"missing", 0, INT_MAX, 5, false, 5},  {"a", 0, INT_MAX, 5, true, 12}, {"b", 0, INT_MAX, 5, false, 5},
        {"b", INT_MAX, INT_MAX, 5, true, -3},  {"c", 0, 10, 5, true, 7},      {"c", 8, 10, 5, false, 5},
        {"big", 0, INT_MAX, 5, true, INT_MAX}, {"b", 0, 10, INT_MAX, false, 42},
    };
    for (const auto& c : ints) {
        // Preset to 42 so a case whose reader leaves the output alone can be told from one that
        // writes the default.
        int out = 42;
        EXPECT_EQ(doc.GetChildInt(root, c.name, &out, c.minimum, c.maximum, c.defaultValue), c.ok) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }

    struct BoolCase {
        const char* name;
        int defaultValue;
        bool ok;
        int out;
    };
    // "TRUE" is not read as a boolean. A failure writes the default only when it is 0 or 1; a
    // default of 7 leaves 42 in place. "Y" reads as 1 and "0" as 0.
    const BoolCase bools[] = {
        {"t", 1, false, 1}, {"t", 7, false, 42}, {"u", 0, true, 1}, {"v", 1, true, 0}, {"missing", 0, false, 0},
    };
    for (const auto& c : bools) {
        int out = 42;
        EXPECT_EQ(doc.GetChildBool(root, c.name, &out, c.defaultValue), c.ok) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }

    std::string text = "kept";
    // "12abc" has five characters, so a maximum length of 3 fails and leaves the string untouched,
    // while 5 succeeds.
    EXPECT_FALSE(doc.GetChildText(root, "a", text, 0, 3));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(doc.GetChildText(root, "a", text, 0, 5));
    EXPECT_EQ(text, "12abc");
}

TEST_F(XmlDocumentTest, FindingNodesAndAttributes)
{
    xmlNode* root = load("<x:a xmlns:x='urn:x' k='1'><b><a>inner</a></b><c n='-2' e=''>l1\nl2</c></x:a>");
    xmlNode* found = nullptr;
    // The node itself first, then descendants in document order; names with their prefix.
    ASSERT_TRUE(doc.FindNode(root, "x:a", &found));
    EXPECT_EQ(found, root);
    // The root is named "x:a", so a bare "a" skips it and matches only the nested element whose
    // parent is b.
    ASSERT_TRUE(doc.FindNode(root, "a", &found));
    EXPECT_EQ(XmlNodeName(found->parent), "b");
    EXPECT_FALSE(doc.FindNode(root, "zz", &found));
    EXPECT_FALSE(doc.FindNode(nullptr, "a", &found));
    // FindChild looks at direct children only, so the nested a is not found from the root.
    EXPECT_FALSE(doc.FindChild(root, "a", &found));
    ASSERT_TRUE(doc.FindChild(root, "c", &found));

    std::string text;
    doc.GetNodeText(found, text);
    // A lone LF in the node's text comes back as CRLF.
    EXPECT_EQ(text, "l1\r\nl2");
    std::string value = "x";
    // A missing attribute still counts as success and clears the value.
    EXPECT_TRUE(doc.GetAttribute(found, "absent", value));
    EXPECT_EQ(value, "");
    int n = 0;
    EXPECT_FALSE(doc.GetAttributeInt(found, "absent", &n, 0, INT_MAX, 9));
    EXPECT_EQ(n, 9);
    // An empty value fails to parse even with the INT_MAX pair of bounds and leaves the default 8.
    EXPECT_FALSE(doc.GetAttributeInt(found, "e", &n, INT_MAX, INT_MAX, 8));
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(doc.GetAttributeInt(found, "n", &n, INT_MAX, INT_MAX, 8));
    EXPECT_EQ(n, -2);
    EXPECT_FALSE(doc.GetAttribute(found->children, "n", value)); // a text node
    EXPECT_FALSE(doc.GetAttribute(nullptr, "n", value));

    // An entry with a null target is allowed: matching its name returns true without writing
    // anything. Name matching is case-sensitive, and a null name matches nothing.
    CXMLDocumentBase::NameTarget table[] = {{"one", nullptr}, {"two", &value}};
    EXPECT_TRUE(CXMLDocumentBase::AssignByName("one", "v", table, 2));
    EXPECT_TRUE(CXMLDocumentBase::AssignByName("two", "v2", table, 2));
    EXPECT_EQ(value, "v2");
    EXPECT_FALSE(CXMLDocumentBase::AssignByName("Two", "v3", table, 2));
    EXPECT_FALSE(CXMLDocumentBase::AssignByName(nullptr, "v3", table, 2));
}

TEST_F(XmlDocumentTest, BuildsAndSavesWithOneNamespaceDeclaration)
{
    ASSERT_TRUE(doc.CreateDocument());
    doc.SetNamespace("xsd:", "http://www.w3.org/2001/XMLSchema");
    XmlNodeOwner schema = doc.CreateElement("xsd:schema");
    xmlNode* element = nullptr;
    // Children are added before the schema element becomes the document's root.
    XmlNodeOwner first = doc.CreateElement("xsd:element");
    // The detached child is moved in, and the returned pointer is the node now in the tree;
    // attributes are set on that pointer.
    xmlNode* placed = doc.AppendChildTo(schema.get(), std::move(first));
    ASSERT_TRUE(placed);
    // "caf\xE9" is given in Windows-1252 and is expected in the file as UTF-8 C3 A9.
    doc.SetAttribute("name", "caf\xE9", placed);
    doc.SetAttributeInt("count", 3, placed);
    ASSERT_TRUE(doc.AddChildText("note", "a < b & c", schema.get(), &element));
    ASSERT_TRUE(doc.AddChildBool("flag", true, schema.get()));
    ASSERT_TRUE(doc.AddChildInt("pos", 4, schema.get()));
    ASSERT_TRUE(doc.InsertProcessingInstruction("xml-stylesheet", "href='s.xsl'"));

    const std::string path = dir.file("out.xsd").string();
    // Saving consumes the owner even though it succeeds. The expected file has the prefix declared
    // once on the root, escaped text, two-space indentation and CRLF line ends.
    ASSERT_TRUE(doc.SaveDocument(path, schema));
    EXPECT_FALSE(schema);
    const std::string text = testsupport::readFile(path);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<?xml-stylesheet href='s.xsl'?>\r\n"
                    "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
                    "  <xsd:element name=\"caf\xC3\xA9\" count=\"3\"/>\r\n"
                    "  <note>a &lt; b &amp; c</note>\r\n"
                    "  <flag>true</flag>\r\n"
                    "  <pos>4</pos>\r\n"
                    "</xsd:schema>\r\n");

    // A document that has a root ignores the given node but still releases it.
    XmlNodeOwner other = doc.CreateElement("other");
    // The document already has a root, so "other" is released unused and the file is byte-for-byte
    // the same.
    ASSERT_TRUE(doc.SaveDocument(path, other));
    EXPECT_FALSE(other);
    EXPECT_EQ(testsupport::readFile(path), text);

    // Read back: names and text return in Windows-1252.
    CXMLDocumentBase back;
    xmlNode* node = nullptr;
    // LoadFile fills node, but the root is then fetched again through GetDocumentElement before
    // searching.
    ASSERT_TRUE(back.LoadFile(path, &node));
    std::string name;
    ASSERT_TRUE(back.GetDocumentElement(&node));
    ASSERT_TRUE(back.FindNode(node, "xsd:element", &node));
    back.GetAttribute(node, "name", name);
    EXPECT_EQ(name, "caf\xE9");
}

TEST_F(XmlDocumentTest, FailedSaveKeepsTheOldFile)
{
    const auto path = dir.write("keep.xml", "old");
    ASSERT_TRUE(doc.CreateDocument());
    XmlNodeOwner root = doc.CreateElement("r");
    // The target folder does not exist. The save fails, still releases the root, and leaves the
    // file written earlier in the same folder unchanged.
    EXPECT_FALSE(doc.SaveDocument(dir.file("no/such/folder/x.xml").string(), root));
    EXPECT_FALSE(root);
    EXPECT_EQ(testsupport::readFile(path), "old");
    EXPECT_FALSE(doc.Load(dir.file("missing.xml").string()));
    EXPECT_FALSE(doc.LoadBytes("<unclosed>"));
}

TEST_F(XmlDocumentTest, Transform)
{
    xmlNode* root = load("<list><i>b</i><i>a</i></list>");
    ASSERT_TRUE(root);
    const auto sheet = dir.write("s.xsl", R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/"><xsl:for-each select="list/i"><xsl:sort/><xsl:value-of select="."/></xsl:for-each></xsl:template>
</xsl:stylesheet>)");
    const std::string out = dir.file("out.txt").string();
    // The stylesheet sorts the two i elements, so "b","a" comes out as "ab" in text output.
    ASSERT_TRUE(doc.TransformToFile(out, sheet.string()));
    EXPECT_EQ(testsupport::readFile(out), "ab");

    // A stylesheet may not write files of its own.
    const auto writer = dir.write("w.xsl", R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:template match="/"><exsl:document href=")" + dir.file("side.txt").string() +
                                          R"(" method="text">x</exsl:document></xsl:template>
</xsl:stylesheet>)");
    // A sheet using the EXSLT document extension makes the transform fail, and no side file
    // appears.
    EXPECT_FALSE(doc.TransformToFile(dir.file("o2.txt").string(), writer.string()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("side.txt")));

    EXPECT_FALSE(doc.TransformToFile(out, dir.file("missing.xsl").string()));
    const auto bad = dir.write("bad.xsl", "<notxsl/>");
    EXPECT_FALSE(doc.TransformToFile(out, bad.string()));
}

TEST_F(XmlDocumentTest, ComplexTypesEqual)
{
    xmlNode* root = load(R"(<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">
<xsd:complexType name="A"><xsd:sequence><xsd:element name="x" type="xsd:string"/><xsd:element name="y" minOccurs="0"/></xsd:sequence><xsd:attribute name="k" type="xsd:int"/></xsd:complexType>
<xsd:complexType name="B"><xsd:sequence><xsd:element name="x" type="xsd:string"/><xsd:element name="y" minOccurs="0"/></xsd:sequence><xsd:attribute name="k" type="xsd:int"/></xsd:complexType>
<xsd:complexType name="C"><xsd:sequence><xsd:element name="y" minOccurs="0"/><xsd:element name="x" type="xsd:string"/></xsd:sequence><xsd:attribute name="k" type="xsd:int"/></xsd:complexType>
<xsd:complexType name="D"><xsd:sequence><xsd:element name="x" type="xsd:string"/><xsd:element name="y" minOccurs="0"/></xsd:sequence></xsd:complexType>
<xsd:complexType name="E"><xsd:simpleContent><xsd:extension base="xsd:int"><xsd:attribute name="u" type="xsd:string"/></xsd:extension></xsd:simpleContent></xsd:complexType>
<xsd:complexType name="F"><xsd:simpleContent><xsd:extension base="xsd:int"><xsd:attribute name="u" type="xsd:string"/></xsd:extension></xsd:simpleContent></xsd:complexType>
<xsd:complexType name="G"><xsd:simpleContent><xsd:extension base="xsd:long"><xsd:attribute name="u" type="xsd:string"/></xsd:extension></xsd:simpleContent></xsd:complexType>
</xsd:schema>)");
    std::map<std::string, xmlNode*> types;
    // Only element children are mapped, skipping the whitespace text between types. Each is keyed
    // by its name attribute.
    for (xmlNode* c = root->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            types[XmlAttrValue(xmlHasProp(c, reinterpret_cast<const xmlChar*>("name")))] = c;
    EXPECT_TRUE(doc.ComplexTypesEqual(types["A"], types["B"]));
    // The comparison is order-sensitive and counts attributes. It also separates sequence content
    // from simple content and compares the extension base type: int against long differs.
    EXPECT_FALSE(doc.ComplexTypesEqual(types["A"], types["C"])); // same elements, other order
    EXPECT_FALSE(doc.ComplexTypesEqual(types["A"], types["D"])); // an attribute more
    EXPECT_FALSE(doc.ComplexTypesEqual(types["A"], types["E"])); // a sequence on one side only
    EXPECT_FALSE(doc.ComplexTypesEqual(types["E"], types["A"]));
    EXPECT_TRUE(doc.ComplexTypesEqual(types["E"], types["F"]));
    EXPECT_FALSE(doc.ComplexTypesEqual(types["E"], types["G"]));
}

TEST_F(XmlDocumentTest, ParsingSubstitutesNoEntitiesAndReadsNothingElse)
{
    const auto secret = dir.write("secret.txt", "SECRET");
    xmlNode* root = load("<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret.string() + "'>]><r>&x;</r>");
    ASSERT_TRUE(root);
    xmlChar* content = xmlNodeGetContent(root);
    // The external entity is not substituted, so the file's text never reaches the root's content.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(content)).find("SECRET"), std::string::npos);
    xmlFree(content);
    // The internal entity bomb is refused by libxml2's own bounds, not expanded.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
    // Each of a1..a11 references the level below ten times, so a11 would expand to 50 × 10^11
    // characters. Parsing must fail with a message rather than expand it.
    for (int i = 1; i < 12; ++i)
        bomb += "<!ENTITY a" + std::to_string(i) + " '" + std::string() + "&a" + std::to_string(i - 1) + ";&a" +
                std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" +
                std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" +
                std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";'>";
    bomb += "]><r a='&a11;'>&a11;</r>";
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(bomb, "bomb.xml", &error));
    EXPECT_FALSE(error.empty());
}
