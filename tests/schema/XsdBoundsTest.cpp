// Small hostile schemas that would make the XSD reader's walks or its object
// model grow without end: each one loads, or fails with the load message,
// within a bounded time and memory, and what it lists and builds stays bounded.

#include "schema/ElementTree.h"
#include "schema/XsdSchema.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tarnwick;
using testsupport::doublingAttributeGroups;
using testsupport::doublingGroups;
using testsupport::expectBounded;
using testsupport::extensionChain;
using testsupport::n;
using testsupport::unusedDoubling;
using testsupport::wideSubstitution;
using testsupport::xsd;

namespace {

// One element name repeated ten times at every level, levels deep.
std::string repeatedNames(int levels)
{
    // T0 is the root's type. Each level's type holds ten children that all share the name 'e' and
    // the type of the next level, so a walk that followed every occurrence would meet 10^levels
    // paths; 12 levels gives 10^12.
    std::string body = "<xs:element name='root' type='T0'/>";
    for (int level = 0; level < levels; ++level) {
        body += "<xs:complexType name='T" + n(level) + "'><xs:sequence>";
        for (int k = 0; k < 10; ++k)
            body += "<xs:element name='e' type='T" + n(level + 1) + "'/>";
        body += "</xs:sequence></xs:complexType>";
    }
    // The last type ends the chain with a single string leaf, so the deepest path is root followed
    // by one 'e' for each level.
    body += "<xs:complexType name='T" + n(levels) +
            "'><xs:sequence><xs:element name='leaf' type='xs:string'/></xs:sequence></xs:complexType>";
    return xsd(body);
}

// Six children at every level and 200 attributes on each: many nodes, each
// carrying many datums.
std::string wideAttributes()
{
    // A single group of 200 attributes, which every complex type below refers to.
    std::string body = "<xs:element name='root' type='T0'/><xs:attributeGroup name='Many'>";
    for (int k = 0; k < 200; ++k)
        body += "<xs:attribute name='attribute" + n(k) + "' type='xs:string'/>";
    body += "</xs:attributeGroup>";
    // There are 16 levels of six distinctly named children, so a full expansion would hold 6^16
    // element paths, each carrying the 200 attributes.
    for (int level = 0; level < 16; ++level) {
        body += "<xs:complexType name='T" + n(level) + "'><xs:sequence>";
        for (int k = 0; k < 6; ++k)
            body += "<xs:element name='e" + n(level) + "_" + n(k) + "' type='T" + n(level + 1) + "'/>";
        body += "</xs:sequence><xs:attributeGroup ref='Many'/></xs:complexType>";
    }
    // T16 has attributes only, which ends the chain.
    body += "<xs:complexType name='T16'><xs:attributeGroup ref='Many'/></xs:complexType>";
    return xsd(body);
}

std::size_t countItems(CElementTree& tree)
{
    std::size_t items = 0;
    // Counts every item the build produced, by visiting each one through ForEachItem.
    tree.ForEachItem([&](CElementTreeItem&) { ++items; });
    return items;
}

struct HostileCase {
    const char* name;
    std::string text;
    bool loads; // false: the load fails with the cannot-parse message
};

} // namespace

TEST(XsdBounds, HostileSchemasLoadOrFailQuicklyAndSmall)
{
    testsupport::TempDir dir;
    // The repeated-name and wide-attribute schemas must load. The doubling, long extension chain
    // and wide substitution schemas must all fail with kXsdCannotParse, and the unused doubling
    // groups fail even though nothing refers to them.
    const HostileCase cases[] = {
        {"ten equal names a level, 8 levels", repeatedNames(8), true},
        {"ten equal names a level, 12 levels", repeatedNames(12), true},
        {"groups referring twice to the next, 22 levels", doublingGroups(22), false},
        {"attribute groups referring twice to the next, 40 levels", doublingAttributeGroups(40), false},
        {"attribute groups referring twice to the next, 40 levels, no attribute at the end",
         doublingAttributeGroups(40, ""), false},
        {"a chain of 3000 extensions", extensionChain(3000), false},
        {"200 attributes on every element of a fanning tree", wideAttributes(), true},
        {"a thousand references to a head of a thousand substitutes", wideSubstitution(), false},
        {"unused groups referring twice to the next, 30 levels",
         unusedDoubling("group", "<xs:sequence><xs:element name='a'/></xs:sequence>", 30), false},
        {"unused attribute groups referring twice to the next, 30 levels",
         unusedDoubling("attributeGroup", "<xs:attribute name='a'/>", 30), false},
    };
    for (const HostileCase& c : cases) {
        // Each case is written to the same file before it is loaded, so the location passed to
        // LoadText names a file that holds this case's text.
        const std::string location = dir.write("hostile.xsd", c.text).string();
        expectBounded(c.name, [&] {
            CXsdSchema schema;
            // A result of 0 means the schema loaded; any other value is a message id such as
            // kXsdCannotParse, with the reason in GetParseError.
            const unsigned id = schema.LoadText(c.text, location);
            if (!c.loads) {
                EXPECT_EQ(id, kXsdCannotParse) << c.name;
                EXPECT_FALSE(schema.GetParseError().empty()) << c.name;
                return;
            }
            ASSERT_EQ(id, 0u) << c.name << ": " << schema.GetParseError();
            std::vector<std::string> all;
            EXPECT_TRUE(schema.GetRootElementCandidates(all, false)) << c.name;
            // Every candidate is a path from a global element, and each is listed once.
            const std::set<std::string> distinct(all.begin(), all.end());
            // The set is the same size as the list only if no path appears twice.
            EXPECT_EQ(distinct.size(), all.size()) << c.name;
            // The topmost element (the largest tree) and the deepest path.
            for (const std::string& root : {all.front(), all.back()}) {
                CElementTree tree;
                CAuditList audits;
                // An audit list is attached before the build so the build has somewhere to record
                // its findings.
                tree.AttachAuditList(&audits);
                // The path must be set before BuildElementTree, which builds the tree from the
                // element this path selects.
                schema.m_rootElementPath = root;
                schema.BuildElementTree(tree);
                // A non-empty tree shows that the chosen path was found and built.
                EXPECT_GT(countItems(tree), 0u) << c.name << " " << root;
            }
        });
    }
}

TEST(XsdBounds, RepeatedNamesStillListEveryPathOnce)
{
    // Ten equal children a level give one path a level, however deep it goes.
    CXsdSchema schema;
    ASSERT_EQ(schema.LoadText(repeatedNames(12), "/nonexistent/r.xsd", false), 0u) << schema.GetParseError();
    std::vector<std::string> all;
    ASSERT_TRUE(schema.GetRootElementCandidates(all, false));
    std::vector<std::string> expected{"root"};
    // The expected list is root, root/e, root/e/e and so on: thirteen paths in all, from the
    // shortest to the deepest.
    for (int level = 1; level <= 12; ++level)
        expected.push_back(expected.back() + "/e");
    EXPECT_EQ(all, expected);

    // The deepest of them is found and built from its own path.
    CElementTree tree;
    CAuditList audits;
    tree.AttachAuditList(&audits);
    // The deepest path is root followed by twelve 'e' steps.
    schema.m_rootElementPath = expected.back();
    schema.BuildElementTree(tree);
    ASSERT_EQ(tree.GetRootItems().size(), 1u);
    // The single root item is named by the last step of the path, not by the global root.
    EXPECT_EQ(tree.GetRootItems().front()->GetNode().GetName(), "e");
}


TEST(XsdBounds, CyclesOfGroupsEndInTheObjectModel)
{
    // libxml2 refuses these; the object model on its own (as the fuzz target
    // uses it) must still come back, with the cycle left out.
    const std::string groups = xsd(R"(
  <xs:group name='G'><xs:sequence><xs:element name='a' type='xs:string'/><xs:group ref='G'/><xs:group ref='G'/>
  </xs:sequence></xs:group>
  <xs:attributeGroup name='A'><xs:attribute name='b'/><xs:attributeGroup ref='A'/><xs:attributeGroup ref='A'/>
  </xs:attributeGroup>
  <xs:element name='root'><xs:complexType><xs:group ref='G'/><xs:attributeGroup ref='A'/></xs:complexType>
  </xs:element>)");
    // XsdSchemaSet is the object model on its own; with external reads turned off, the load sees
    // only the text it is given.
    XsdSchemaSet set;
    set.SetReadExternal(false);
    std::string error;
    ASSERT_TRUE(set.LoadText(groups, "/nonexistent/cycle.xsd", error)) << error;
    const auto& globals = set.GetGlobalElements();
    ASSERT_EQ(globals.size(), 1u);
    const XsdType* root = globals.front()->type;
    ASSERT_TRUE(root && root->hasModel);
    // Of G's three particles, both references back to G are dropped, which leaves only 'a'; A's
    // attributes are reduced the same way, to 'b'.
    ASSERT_EQ(root->model.particles.size(), 1u);
    EXPECT_EQ(root->model.particles.front().element->name, "a");
    ASSERT_EQ(root->attributes.size(), 1u);
    EXPECT_EQ(root->attributes.front().name, "b");

    CXsdSchema schema;
    // The same text fails through CXsdSchema, which hands it to libxml2, and the refusal there
    // gives kXsdCannotParse.
    EXPECT_EQ(schema.LoadText(groups, "/nonexistent/cycle.xsd", false), kXsdCannotParse);
}

TEST(XsdBounds, LargeOrdinarySchemasStillLoad)
{
    // Far larger than real schemas in each direction the bounds watch, yet
    // well inside them.
    std::string manyTypes;
    // There are 2000 global elements, each with a local type of ten string children.
    for (int t = 0; t < 2000; ++t) {
        manyTypes += "<xs:element name='r" + n(t) + "'><xs:complexType><xs:sequence>";
        for (int k = 0; k < 10; ++k)
            manyTypes += "<xs:element name='e" + n(k) + "' type='xs:string'/>";
        manyTypes += "</xs:sequence></xs:complexType></xs:element>";
    }
    // An unbounded choice among 1000 distinct elements.
    std::string wideChoice = "<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>";
    for (int k = 0; k < 1000; ++k)
        wideChoice += "<xs:element name='e" + n(k) + "' type='xs:string'/>";
    wideChoice += "</xs:choice></xs:complexType></xs:element>";
    // A head element with 200 substitutes, referred to ten times by one sequence.
    std::string substitutes = "<xs:element name='head' type='xs:string'/>";
    for (int i = 0; i < 200; ++i)
        substitutes += "<xs:element name='m" + n(i) + "' substitutionGroup='head' type='xs:string'/>";
    substitutes += "<xs:element name='r'><xs:complexType><xs:sequence>";
    for (int i = 0; i < 10; ++i)
        substitutes += "<xs:element ref='head'/>";
    substitutes += "</xs:sequence></xs:complexType></xs:element>";
    // One element that carries 2000 attributes directly.
    std::string manyAttributes = "<xs:element name='r'><xs:complexType>";
    for (int k = 0; k < 2000; ++k)
        manyAttributes += "<xs:attribute name='a" + n(k) + "'/>";
    manyAttributes += "</xs:complexType></xs:element>";

    const std::pair<const char*, std::string> cases[] = {
        {"2000 elements of 10 children", xsd(manyTypes)},
        {"a chain of 200 extensions", extensionChain(200)},
        {"a choice of 1000 elements", xsd(wideChoice)},
        {"10 references to a head of 200 substitutes", xsd(substitutes)},
        {"2000 attributes on one element", xsd(manyAttributes)},
    };
    for (const auto& [name, text] : cases) {
        CXsdSchema schema;
        // Every case must load with 0, showing that the bounds do not reject large but ordinary
        // schemas.
        EXPECT_EQ(schema.LoadText(text, "/nonexistent/large.xsd", false), 0u) << name << ": "
                                                                                << schema.GetParseError();
    }
}

TEST(XsdBounds, TheChosenRootIsBuiltOnceFromItsFirstMatch)
{
    // Two children of one name lead to the chosen path: the first becomes the
    // root, and the search ends there.
    CXsdSchema schema;
    // The root's sequence holds a, b and then a again; the two a's differ only in their child,
    // which is 'first' in one and 'second' in the other.
    ASSERT_EQ(schema.LoadText(xsd(R"(
  <xs:element name='root'><xs:complexType><xs:sequence>
    <xs:element name='a'><xs:complexType><xs:sequence><xs:element name='first' type='xs:string'/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name='b' type='xs:string'/>
    <xs:element name='a'><xs:complexType><xs:sequence><xs:element name='second' type='xs:string'/>
    </xs:sequence></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>)"),
                              "/nonexistent/twice.xsd", false),
              0u)
        << schema.GetParseError();
    CElementTree tree;
    // "root/a" matches both a's, and only the first one in document order becomes the root.
    schema.m_rootElementPath = "root/a";
    schema.BuildElementTree(tree);
    ASSERT_EQ(tree.GetRootItems().size(), 1u);
    const CElementTreeItem& root = *tree.GetRootItems().front();
    EXPECT_EQ(root.GetNode().GetName(), "a");
    // A single child named 'first' shows that the second a was neither built nor merged into the
    // first.
    ASSERT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(root.GetChild(0)->GetNode().GetName(), "first");
}
