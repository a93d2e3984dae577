/*
 * Tests that CXsdSchema loads XSD files from disk or over HTTP, lists root element candidates, and
 * builds a CElementTree whose items carry text and attribute datums along with audit notes. The
 * fixture writes each schema into a temporary directory and loads it. It then builds a tree for
 * the root path set in m_rootElementPath. render flattens the tree to indented lines, so one
 * string comparison checks names, mapping state, datatypes, suppression and static values, while
 * audits turns the collected notes into category, item name and text lines.
 */
#include "schema/ElementTree.h"
#include "schema/XsdSchema.h"

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Namespace declaration for the xs prefix, spliced into every schema that the helper below wraps.
const std::string kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

// Wraps a body in an xs:schema root; attributes are appended straight after kXs, so a caller must
// begin them with a space.
std::string schema(const std::string& body, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\"?>\n<xs:schema " + kXs + attributes + ">\n" + body + "\n</xs:schema>\n";
}

// One line per element: indentation, name, '*' when unmapped, then the datums:
// '#' text or '@name' attribute, ':datatype', '?' suppressed when empty, '=value'.
void render(const CElementTreeItem& item, int depth, std::string& out)
{
    const CElementNode& node = item.GetNode();
    out += std::string(depth * 2, ' ') + node.GetName();
    if (node.GetTriggerMode() == kTriggerUnmapped)
        out += "*";
    for (const auto& datum : node.GetDatums()) {
        // Because + binds tighter than ?:, a text datum writes only " #" while an attribute writes
        // " @" followed by its name.
        out += datum->IsText() ? " #" : " @" + datum->GetName();
        if (!datum->GetDatatype().empty())
            out += ":" + datum->GetDatatype();
        if (datum->GetSuppressIfEmpty())
            out += "?";
        // The static value comes last, so "price @unit:token?=EUR" reads: attribute unit, type
        // token, suppressed when empty, value EUR.
        if (!datum->GetStaticValue().empty())
            out += "=" + datum->GetStaticValue();
    }
    out += "\n";
    for (const auto& child : item.GetChildren())
        render(*child, depth + 1, out);
}

// Renders every root item at depth zero; an empty tree gives an empty string, which is what a root
// path matching nothing is expected to produce.
std::string render(const CElementTree& tree)
{
    std::string out;
    for (const auto& root : tree.GetRootItems())
        render(*root, 0, out);
    return out;
}

// Each note becomes its category number, then the item's name in brackets or "-" when it has no
// item, then its text appended directly, so any leading space belongs to the note itself.
std::string audits(const CAuditList& list)
{
    std::string out;
    for (const auto& a : list)
        out += std::to_string(a.GetCategory()) + " [" +
               (a.GetTreeItem() ? a.GetTreeItem()->GetNode().GetName() : std::string("-")) + "]" + a.GetText() +
               "\n";
    return out;
}

class XsdSchemaTest : public ::testing::Test {
protected:
    // Writes the text under the temp directory and loads that path, returning the schema's load
    // code, 0 on success.
    unsigned load(const std::string& text, const std::string& name = "s.xsd")
    {
        return xsd.Load(dir.write(name, text).string());
    }
    std::string build(const std::string& root)
    {
        // The tree outlives the build: the notes point at its items.
        tree.Clear();
        // The list is emptied and reattached before each build, so the notes checked afterwards
        // come from this build only.
        auditList.clear();
        tree.AttachAuditList(&auditList);
        // BuildElementTree reads the root path from this member, so it is set before each build; a
        // slash-separated path picks a nested element.
        xsd.m_rootElementPath = root;
        xsd.BuildElementTree(tree);
        return render(tree);
    }
    std::vector<std::string> candidates(bool topmost)
    {
        // Seeded with a stale entry so each test proves the call replaces the list rather than
        // appending to it.
        std::vector<std::string> list{"stale"};
        xsd.GetRootElementCandidates(list, topmost);
        return list;
    }

    testsupport::TempDir dir;
    // Shared by every load in one test, so a second Load on the same object must replace what the
    // first one found.
    CXsdSchema xsd;
    CElementTree tree;
    CAuditList auditList;
};

// Types for the included file: Party uses xs:all and an attribute group, Line extends Item by
// complex content and holds a price with simple content and a fixed attribute, and Notes refers to
// a global element declared only in the including schema.
const char* const kTypes = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:simpleType name="Code"><xs:restriction base="xs:token"><xs:length value="3"/></xs:restriction></xs:simpleType>
  <xs:complexType name="Party">
    <xs:all>
      <xs:element name="name" type="xs:string"/>
      <xs:element name="city" type="xs:string" minOccurs="0"/>
    </xs:all>
    <xs:attributeGroup ref="Tracked"/>
  </xs:complexType>
  <xs:attributeGroup name="Tracked"><xs:attribute name="changed" type="xs:date"/></xs:attributeGroup>
  <xs:complexType name="Item">
    <xs:sequence><xs:element name="sku" type="xs:string"/></xs:sequence>
    <xs:attribute name="no" type="xs:positiveInteger" use="required"/>
  </xs:complexType>
  <xs:complexType name="Line">
    <xs:complexContent>
      <xs:extension base="Item">
        <xs:sequence>
          <xs:element name="qty" type="xs:int"/>
          <xs:element name="price">
            <xs:complexType>
              <xs:simpleContent>
                <xs:extension base="xs:decimal"><xs:attribute name="unit" type="Code" fixed="EUR"/></xs:extension>
              </xs:simpleContent>
            </xs:complexType>
          </xs:element>
        </xs:sequence>
        <xs:attribute name="status" type="xs:string"/>
      </xs:extension>
    </xs:complexContent>
  </xs:complexType>
  <xs:group name="Notes"><xs:sequence><xs:element ref="note" minOccurs="0" maxOccurs="unbounded"/></xs:sequence></xs:group>
</xs:schema>
)";

// The main schema body; it includes inc/types.xsd by a relative path, so that file must be written
// beside s.xsd before loading.
const char* const kOrder = R"(
  <xs:include schemaLocation="inc/types.xsd"/>
  <xs:element name="order">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="customer" type="Party"/>
        <xs:element name="lines">
          <xs:complexType>
            <xs:sequence><xs:element name="line" type="Line" maxOccurs="unbounded"/></xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:group ref="Notes"/>
        <xs:choice>
          <xs:element name="cash" type="xs:decimal"/>
          <xs:element name="card" type="xs:string"/>
          <xs:element name="cheque" type="xs:string"/>
        </xs:choice>
        <xs:element name="total" type="xs:int" minOccurs="0"/>
        <xs:any namespace="##other" minOccurs="0" maxOccurs="unbounded" processContents="skip"/>
      </xs:sequence>
      <xs:attribute name="id" type="xs:ID" use="required"/>
      <xs:attribute name="currency" type="Code" default="EUR"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="note" type="xs:string"/>)";

} // namespace

TEST_F(XsdSchemaTest, GroupsExtensionAndIncludesMakeTheTree)
{
    // Written before the load, since the include is resolved while the schema is loaded.
    dir.write("inc/types.xsd", kTypes);
    ASSERT_EQ(load(schema(kOrder)), 0u) << xsd.GetParseError();
    // With topmost set, only order is listed, though note is declared globally as well.
    EXPECT_EQ(candidates(true), (std::vector<std::string>{"order"}));
    // Without it, paths to nested elements with element children follow; leaves such as name, sku
    // or price are not listed.
    EXPECT_EQ(candidates(false),
              (std::vector<std::string>{"order", "order/customer", "order/lines", "order/lines/line"}));

    // Named simple types resolve to their base, so currency and unit show token; a default or
    // fixed value becomes the static value; optional parts carry "?"; Item's attribute and
    // children come before Line's; line is unmapped because it may repeat, and the ##other
    // wildcard adds no item.
    EXPECT_EQ(build("order"), "order @id:ID @currency:token?=EUR\n"
                              "  customer @changed:date?\n"
                              "    name #:string\n"
                              "    city #:string?\n"
                              "  lines\n"
                              "    line* @no:positiveInteger @status:string?\n"
                              "      sku #:string\n"
                              "      qty #:int\n"
                              "      price @unit:token?=EUR #:decimal\n"
                              "  note #:string?\n"
                              "  cash #:decimal\n"
                              "  card #:string\n"
                              "  cheque #:string\n"
                              "  total #:int?\n");
    // One note for the repeating line, one listing the three choice alternatives that were all
    // added, and one carrying an occurrence range on order.
    EXPECT_EQ(audits(auditList), "1 [line] Unmapped (minOccurs=1, maxOccurs=unbounded)\n"
                                 "3 [order] 3 elements of a 1 choice group were added: cash, card, cheque.\n"
                                 "5 [order] minOccurs=0, maxOccurs=unbounded\n");

    // A path makes its last element the root; nothing above it is built.
    EXPECT_EQ(build("order/lines"), "lines\n"
                                    "  line* @no:positiveInteger @status:string?\n"
                                    "    sku #:string\n"
                                    "    qty #:int\n"
                                    "    price @unit:token?=EUR #:decimal\n");
    // An empty path and a name that matches no element both build nothing.
    EXPECT_EQ(build(""), "");
    EXPECT_EQ(build("nothing"), "");
}

TEST_F(XsdSchemaTest, NamespacePrefixes)
{
    const std::string body = R"(
  <xsd:element name="order"><xsd:complexType><xsd:sequence>
    <xsd:element name="a" type="xsd:string"/>
    <xsd:element name="b" type="t:Local" minOccurs="0" maxOccurs="3"/>
  </xsd:sequence></xsd:complexType></xsd:element>
  <xsd:complexType name="Local"><xsd:sequence><xsd:element name="c" type="xsd:string"/></xsd:sequence></xsd:complexType>)";
    // Declares the target namespace under two prefixes, t and xs2, with qualified element forms,
    // so every local element name takes a prefix.
    const std::string prefixed = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xs2=\"urn:t\" "
                                 "xmlns:t=\"urn:t\" targetNamespace=\"urn:t\" elementFormDefault=\"qualified\">" +
                                 body + "</xsd:schema>";
    ASSERT_EQ(load(prefixed), 0u) << xsd.GetParseError();
    // Only t is reported, though xs2 maps to the same URI and xsd is declared as well.
    EXPECT_EQ(xsd.GetPrefixes(), (std::vector<std::string>{"t"}));
    // Qualified names appear in the candidates; t:b is listed because its type Local holds element
    // c.
    EXPECT_EQ(candidates(false), (std::vector<std::string>{"t:order", "t:order/t:b"}));
    EXPECT_EQ(build("t:order"), "t:order\n  t:a #:string\n  t:b*\n    t:c #:string\n");
    // t:b may occur up to three times, so it is unmapped and its note shows that range under
    // category 2.
    EXPECT_EQ(audits(auditList), "2 [t:b] Unmapped (minOccurs=0, maxOccurs=3)\n");

    std::string target, ns;
    std::vector<std::string> prefixes, uris;
    // Reads the namespaces straight from the written file; the URI list holds urn:t once.
    EXPECT_EQ(ReadXsdSchemaNamespaces(dir.file("s.xsd").string(), target, prefixes, uris), 0u);
    EXPECT_EQ(target, "urn:t");
    EXPECT_EQ(uris, (std::vector<std::string>{"urn:t"}));

    // Makes urn:t the default namespace, drops xs2 and unprefixes the type reference; 8, 18 and 7
    // are the lengths of the replaced texts.
    std::string unprefixed = prefixed;
    unprefixed.replace(unprefixed.find("xmlns:t="), 8, "xmlns=");
    unprefixed.replace(unprefixed.find("xmlns:xs2=\"urn:t\" "), 18, "");
    const auto pos = unprefixed.find("t:Local");
    unprefixed.replace(pos, 7, "Local");
    // Loading into the same object must clear the earlier prefixes, so the names come back
    // unprefixed.
    ASSERT_EQ(load(unprefixed), 0u) << xsd.GetParseError();
    EXPECT_EQ(candidates(true), (std::vector<std::string>{"order"}));
    EXPECT_TRUE(xsd.GetPrefixes().empty());
}

TEST_F(XsdSchemaTest, RecursionChoicesAndWildcards)
{
    ASSERT_EQ(load(schema(R"(
  <xs:element name="part">
    <xs:complexType><xs:sequence>
      <xs:element ref="part" minOccurs="0" maxOccurs="unbounded"/>
      <xs:element name="n" type="xs:string"/>
      <xs:choice>
        <xs:element name="a" type="xs:string"/>
        <xs:sequence><xs:element name="b" type="xs:string"/></xs:sequence>
      </xs:choice>
      <xs:choice maxOccurs="unbounded">
        <xs:element name="c" type="xs:string"/>
        <xs:any namespace="##other"/>
      </xs:choice>
    </xs:sequence></xs:complexType>
  </xs:element>)")),
              0u)
        << xsd.GetParseError();
    // The recursive element is listed once, not once per level.
    EXPECT_EQ(candidates(false), (std::vector<std::string>{"part"}));
    // The recursive ref to part is not expanded again, both branches of the first choice are
    // added, and the wildcard in the unbounded choice yields no item.
    EXPECT_EQ(build("part"), "part\n  n #:string\n  a #:string\n  b #:string\n  c #:string\n");
    // Category 0 records the cut recursion, the category 3 notes report choices added whole with
    // the wildcard shown as 'ANY', and category 4 carries an occurrence range on part.
    EXPECT_EQ(audits(auditList),
              "0 [part]The path already has part.\n"
              "3 [part]All possible child elements have been added. For proper implementation, read the schema "
              "documentation.\n"
              "3 [part] 2 elements of an unbounded choice group were added: c, 'ANY'.\n"
              "4 [part] minOccurs=1, maxOccurs=1\n");
}

TEST_F(XsdSchemaTest, LoadMessages)
{
    struct Case {
        std::string text;
        unsigned id;
    };
    // Each text is loaded in turn into the same object: unparsable text, a root that is not a
    // schema, a schema with no global element, an undefined type and a missing include each give
    // their code, and a one-element schema gives 0.
    const Case cases[] = {
        {"not xml at all", kXsdCannotParse},
        {"<doc/>", kXsdNoSchema},
        {"<schema/>", kXsdCannotParse}, // a "schema" outside the XML Schema namespace
        {schema("<xs:complexType name='T'/>"), kXsdNoElements},
        {schema("<xs:element name='a' type='Undefined'/>"), kXsdCannotParse},
        {schema("<xs:include schemaLocation='missing.xsd'/><xs:element name='a'/>"), kXsdCannotParse},
        {schema("<xs:element name='a'/>"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.text), c.id) << c.text;
    // A path to a file that does not exist gives kXsdCannotParse as well.
    EXPECT_EQ(xsd.Load(dir.file("missing.xsd").string()), kXsdCannotParse);
}

TEST_F(XsdSchemaTest, RemoteSchemasReachOnlyRemoteResources)
{
    // A local file that the remote leak.xsd tries to include through a file URL.
    const std::string local = dir.write("local.xsd", schema("<xs:element name='secret'/>")).string();
    testsupport::LocalHttpServer server({
        {"/s/main.xsd", {"200 OK", schema("<xs:include schemaLocation='sub.xsd'/><xs:element name='m' type='T'/>")}},
        {"/s/sub.xsd",
         {"200 OK", schema("<xs:complexType name='T'><xs:sequence><xs:element name='x' type='xs:string'/>"
                           "</xs:sequence></xs:complexType>")}},
        {"/s/leak.xsd", {"200 OK", schema("<xs:include schemaLocation='file://" + local +
                                          "'/><xs:element name='m' type='xs:string'/>")}},
    });
    // main.xsd includes sub.xsd by a relative location resolved against the server URL, so type T
    // is found.
    ASSERT_EQ(xsd.Load(server.url("/s/main.xsd")), 0u) << xsd.GetParseError();
    EXPECT_EQ(build("m"), "m\n  x #:string\n");

    // Loading fails when a schema fetched over HTTP includes a file URL, so the local element is
    // never read.
    EXPECT_EQ(xsd.Load(server.url("/s/leak.xsd")), kXsdCannotParse);
}

TEST_F(XsdSchemaTest, FanningOutSchemasStopAtTheirBounds)
{
    // Six children at each of seventeen levels would be more paths and nodes than
    // any tree can show: both walks stop at their bounds.
    std::string body = "<xs:element name='root' type='T0'/>";
    // T0 to T16 each hold six elements of the next type and T17 ends in a leaf, so full expansion
    // would need 6^17, about 1.7e13, paths.
    for (int level = 0; level < 17; ++level) {
        body += "<xs:complexType name='T" + std::to_string(level) + "'><xs:sequence>";
        for (int k = 0; k < 6; ++k)
            body += "<xs:element name='e" + std::to_string(level) + "_" + std::to_string(k) + "' type='T" +
                    std::to_string(level + 1) + "'/>";
        body += "</xs:sequence></xs:complexType>";
    }
    body += "<xs:complexType name='T17'><xs:sequence><xs:element name='leaf' type='xs:string'/></xs:sequence>"
            "</xs:complexType>";
    ASSERT_EQ(load(schema(body)), 0u) << xsd.GetParseError();
    const auto all = candidates(false);
    // The candidate walk stops at exactly 20000 paths, with root first.
    EXPECT_EQ(all.size(), 20000u);
    EXPECT_EQ(all.front(), "root");
    build("root");
    std::size_t items = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++items; });
    // The build stops at 50000 items, counted over the whole tree.
    EXPECT_EQ(items, 50000u);
}

TEST_F(XsdSchemaTest, ABranchBuiltNearTheDepthLimitStopsThere)
{
    // root > a > b > c > d > e, each holding the next; e holds text and has an
    // attribute-free sibling leaf, so both kinds of node meet the limit.
    ASSERT_EQ(load(schema(R"(
  <xs:element name='root'><xs:complexType><xs:sequence>
    <xs:element name='a'><xs:complexType><xs:sequence>
      <xs:element name='b'><xs:complexType><xs:sequence>
        <xs:element name='c'><xs:complexType><xs:sequence>
          <xs:element name='d'><xs:complexType><xs:sequence>
            <xs:element name='e' type='xs:string'/><xs:element name='leaf' type='xs:int'/>
          </xs:sequence></xs:complexType></xs:element>
        </xs:sequence></xs:complexType></xs:element>
      </xs:sequence></xs:complexType></xs:element>
    </xs:sequence></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>)")),
              0u)
        << xsd.GetParseError();
    struct Case {
        const char* path;
        int parentDepth; // of the item the branch is built under
        std::vector<std::string> built; // the names below that item, top down
    };
    // With parentDepth kMaxElementDepth-4, root lands at -3, a at -2 and b at -1; c would reach
    // the limit itself, so the branch ends at b.
    const Case cases[] = {
        {"root", kMaxElementDepth - 4, {"root", "a", "b"}},
        {"root/a/b", kMaxElementDepth - 3, {"b", "c"}},
        {"root/a/b/c", kMaxElementDepth - 3, {"c", "d"}}, // d's text leaves do not fit
        {"root", kMaxElementDepth - 1, {}},     // not even the branch's top fits
        {"root/a/c", kMaxElementDepth - 1, {}}, // a path that leads nowhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" under depth ") + std::to_string(c.parentDepth));
        CElementTree deep;
        CElementTreeItem* parent = nullptr;
        // One item per depth from 0 to parentDepth, the last of which becomes the parent.
        for (int depth = 0; depth <= c.parentDepth; ++depth)
            parent = deep.InsertElement(CElementNode("n" + std::to_string(depth)), parent);
        ASSERT_NE(parent, nullptr);
        xsd.m_rootElementPath = c.path;
        // Passing a parent makes the build hang the branch under that item rather than at the top
        // level.
        xsd.BuildElementTree(deep, parent);

        // Nothing is left at the top level, and the branch goes down as far as it fits.
        ASSERT_EQ(deep.GetRootItems().size(), 1u) << render(deep);
        std::vector<std::string> below;
        // Follows the first child down from the parent, checking that every built item stays below
        // the depth limit.
        for (const CElementTreeItem* item = parent; item->GetChildCount() > 0;) {
            item = item->GetChild(0);
            below.push_back(item->GetNode().GetName());
            EXPECT_LT(item->GetDepth(), kMaxElementDepth);
        }
        EXPECT_EQ(below, c.built);
    }
}
