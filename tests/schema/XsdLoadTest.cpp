// One load of an XML Schema reads the schema and every part it includes or
// imports within one budget of bytes, documents and time, each location once.

#include "schema/XsdSchema.h"

#include "core/XmlParse.h"
#include "schema/XsdDoctypeDefaults.h"

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

using namespace tarnwick;

namespace {

std::string schemaText(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n" + body +
           "\n</xs:schema>\n";
}

// A main schema that includes inc0.xsd ... inc<count-1>.xsd, each padded to
// about padding bytes with an annotation.
std::string includingMain(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<xs:include schemaLocation='inc" + std::to_string(i) + ".xsd'/>";
    return schemaText(body + "<xs:element name='root' type='xs:string'/>");
}

std::string paddedPart(int index, std::size_t padding)
{
    return schemaText("<xs:annotation><xs:documentation>" + std::string(padding, 'x') +
                      "</xs:documentation></xs:annotation><xs:element name='e" + std::to_string(index) +
                      "' type='xs:string'/>");
}

struct BudgetCase {
    const char* name;
    int includes;
    std::size_t padding;
    LoadBudget budget;
    const char* messageWord; // a word of the budget's message
};

LoadBudget budgetOf(std::uint64_t bytes, int documents)
{
    LoadBudget budget;
    budget.maxTotalBytes = bytes;
    budget.maxDocuments = documents;
    return budget;
}

} // namespace

TEST(XsdLoad, OneLoadStopsWhenItsBudgetIsSpent)
{
    const BudgetCase cases[] = {
        {"20 includes of 3 MB, 16 MB in all", 20, 3u << 20, budgetOf(16u << 20, 256), "bytes"},
        {"20 small includes, 8 documents", 20, 10, budgetOf(64u << 20, 8), "documents"},
    };
    for (const BudgetCase& c : cases) {
        testsupport::TempDir dir;
        for (int i = 0; i < c.includes; ++i)
            dir.write("inc" + std::to_string(i) + ".xsd", paddedPart(i, c.padding));
        const std::string main = dir.write("main.xsd", includingMain(c.includes)).string();

        CXsdSchema schema;
        schema.SetLoadBudget(c.budget);
        EXPECT_EQ(schema.Load(main), kXsdCannotParse) << c.name;
        EXPECT_NE(schema.GetParseError().find(c.messageWord), std::string::npos)
            << c.name << ": " << schema.GetParseError();

        // The same set loads within the default budget when it is small.
        if (c.padding < 1000) {
            CXsdSchema plain;
            EXPECT_EQ(plain.Load(main), 0u) << c.name << ": " << plain.GetParseError();
        }
    }
}

TEST(XsdLoad, SlowPartsStopAtTheLoadsTime)
{
    std::map<std::string, testsupport::HttpReply> routes;
    routes["/s/main.xsd"] = testsupport::HttpReply("200 OK", includingMain(6));
    for (int i = 0; i < 6; ++i) {
        testsupport::HttpReply reply("200 OK", paddedPart(i, 10));
        reply.delayMs = 150;
        routes["/s/inc" + std::to_string(i) + ".xsd"] = reply;
    }
    testsupport::LocalHttpServer server(routes);
    LoadBudget budget;
    budget.maxTime = std::chrono::milliseconds(400);

    CXsdSchema schema;
    schema.SetLoadBudget(budget);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(schema.Load(server.url("/s/main.xsd")), kXsdCannotParse);
    // The six parts take 900 ms to serve one after another, whatever the
    // machine's speed: the load gave up before asking for them all.
    EXPECT_LT(server.requests().size(), 7u);
    // Only the clock shows that it gave up at once: 400 ms, and a busy machine's
    // delays more than ten times over.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(schema.GetParseError().find("seconds"), std::string::npos) << schema.GetParseError();
}

TEST(XsdLoad, APartNamedTwiceIsReadOnce)
{
    // The common part is named by three documents, in three spellings, and
    // names the main schema back.
    const std::string common = "<xs:include schemaLocation='main.xsd'/>"
                               "<xs:complexType name='C'><xs:sequence><xs:element name='c' type='xs:string'/>"
                               "</xs:sequence></xs:complexType>";
    testsupport::LocalHttpServer server({
        {"/s/main.xsd", {"200 OK", schemaText("<xs:include schemaLocation='a.xsd'/>"
                                              "<xs:include schemaLocation='sub/b.xsd'/>"
                                              "<xs:include schemaLocation='common.xsd'/>"
                                              "<xs:element name='root' type='C'/>")}},
        {"/s/a.xsd", {"200 OK", schemaText("<xs:include schemaLocation='./common.xsd'/>")}},
        {"/s/sub/b.xsd", {"200 OK", schemaText("<xs:include schemaLocation='../common.xsd'/>")}},
        {"/s/common.xsd", {"200 OK", schemaText(common)}},
    });
    CXsdSchema schema;
    ASSERT_EQ(schema.Load(server.url("/s/main.xsd")), 0u) << schema.GetParseError();
    auto requests = server.requests();
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"/s/a.xsd", "/s/common.xsd", "/s/main.xsd", "/s/sub/b.xsd"}));
}

TEST(XsdLoad, ADoctypeOfTheSchemaOrAPartSubstitutesNothing)
{
    // libxml2 gets each document without the DOCTYPE's entities, as the
    // check of an export does: a document that uses an entity its DOCTYPE
    // declares (in its text, or a parameter entity in the DOCTYPE itself) is
    // refused, the external entities named there are never read, and
    // entities used by nothing change nothing.
    const std::string internal = "<!DOCTYPE xs:schema [\n<!ENTITY name 'r'>\n]>\n";
    const std::string external = "<!DOCTYPE xs:schema [\n<!ENTITY % evil SYSTEM 'evil.dtd'>\n%evil;\n]>\n";
    const std::string unused = "<!DOCTYPE xs:schema SYSTEM 'evil.dtd' [\n<!ENTITY % evil SYSTEM 'evil.dtd'>\n"
                               "<!ENTITY name SYSTEM 'evil.dtd'>\n]>\n";
    const std::string usesEntity = "<xs:element name='&name;' type='xs:string'/>";
    const std::string plain = "<xs:element name='p' type='xs:string'/>";
    struct Case {
        const char* what;
        std::string mainDoctype;
        std::string mainBody;
        std::string part;
        unsigned result;
    };
    // The DOCTYPE goes after the XML declaration.
    const auto withDoctype = [](const std::string& doctype, const std::string& text) {
        const auto declarationEnd = text.find('\n') + 1;
        return text.substr(0, declarationEnd) + doctype + text.substr(declarationEnd);
    };
    const Case cases[] = {
        {"a part using an internal entity", "", "", withDoctype(internal, schemaText(usesEntity)), kXsdCannotParse},
        {"a part using an external entity", "", "", withDoctype(external, schemaText(plain)), kXsdCannotParse},
        {"a part naming external entities it does not use", "", "", withDoctype(unused, schemaText(plain)), 0u},
        {"the main schema using an internal entity", internal, usesEntity, schemaText(plain), kXsdCannotParse},
        {"the main schema using an external entity", external, "", schemaText(plain), kXsdCannotParse},
        {"the main schema naming external entities it does not use", unused, "", schemaText(plain), 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LocalHttpServer server({{"/part.xsd", {"200 OK", c.part}}});
        server.set("/evil.dtd", {"200 OK", "<!ENTITY name 'r'>"});
        testsupport::TempDir dir;
        dir.write("evil.dtd", "<!ENTITY name 'r'>");
        const std::string main = withDoctype(
            c.mainDoctype, schemaText("<xs:include schemaLocation='" + server.url("/part.xsd") + "'/>" + c.mainBody));
        CXsdSchema schema;
        EXPECT_EQ(schema.Load(dir.write("main.xsd", main).string()), c.result) << schema.GetParseError();
        if (c.result == 0) {
            std::vector<std::string> roots;
            schema.GetRootElementCandidates(roots, true);
            EXPECT_TRUE(roots.empty()); // p has text only
        }
        // A refused main schema reads no part at all; nothing reads evil.dtd.
        for (const std::string& request : server.requests())
            EXPECT_EQ(request, "/part.xsd");
    }
}

// The first element of the XML Schema namespace, in document order, that
// does not write an attribute its DOCTYPE gives a default (a value or
// #FIXED), found by the name the ATTLIST declares it under: its prefix as
// written, none for the default namespace. Namespace declarations are none
// of these, nor is a default of an element of another namespace; libxml2
// keeps the first declaration of an attribute.
TEST(XsdDoctypeDefaults, TheFirstSchemaElementADefaultReachesIsFound)
{
    const std::string xs = "http://www.w3.org/2001/XMLSchema";
    // A schema document whose DOCTYPE holds lists and whose root holds body.
    const auto schema = [&](const std::string& lists, const std::string& body) {
        return "<!DOCTYPE xs:schema [\n" + lists + "\n]>\n<xs:schema xmlns:xs='" + xs + "'>\n" + body +
               "</xs:schema>\n";
    };
    const std::string twoElements = "  <xs:element name='a' abstract='false' nillable='false'/>\n"
                                    "  <xs:element name='b'/>\n";
    struct Case {
        const char* what;
        std::string text;
        bool found;
        const char* attribute;
        const char* element;
        long line;
    };
    const Case cases[] = {
        {"abstract on xs:element", schema("<!ATTLIST xs:element abstract CDATA 'true'>", twoElements), true,
         "abstract", "xs:element", 6},
        {"#FIXED", schema("<!ATTLIST xs:element nillable CDATA #FIXED 'true'>", twoElements), true, "nillable",
         "xs:element", 6},
        {"written by every element",
         schema("<!ATTLIST xs:element abstract CDATA 'true'>",
                "  <xs:element name='a' abstract='false'/>\n  <xs:element name='b' abstract='true'/>\n"),
         false, "", "", 0},
        {"on the root", schema("<!ATTLIST xs:schema targetNamespace CDATA 'urn:t'>", twoElements), true,
         "targetNamespace", "xs:schema", 4},
        {"xmlns and xmlns:p",
         schema("<!ATTLIST xs:element xmlns CDATA 'urn:d' xmlns:p CDATA 'urn:p'>\n"
                "<!ATTLIST xs:schema xmlns:xs CDATA #FIXED '" + xs + "'>",
                twoElements),
         false, "", "", 0},
        {"xml:base", schema("<!ATTLIST xs:include xml:base CDATA 'http://example.invalid/'>",
                            "  <xs:include schemaLocation='a.xsd' xml:base='./'/>\n"
                            "  <xs:include schemaLocation='b.xsd'/>\n"),
         true, "xml:base", "xs:include", 6},
        {"a foreign element",
         schema("<!ATTLIST p:note abstract CDATA 'true'>\n<!ATTLIST element abstract CDATA 'true'>",
                "  <xs:annotation><xs:appinfo><p:note xmlns:p='urn:p'/><element/></xs:appinfo></xs:annotation>\n" +
                    twoElements),
         false, "", "", 0},
        {"a schema in the default namespace",
         "<!DOCTYPE schema [\n<!ATTLIST element abstract CDATA 'true'>\n]>\n<schema xmlns='" + xs +
             "'>\n  <element name='a' abstract='false'/>\n  <element name='b'/>\n</schema>\n",
         true, "abstract", "element", 6},
        {"another prefix of the namespace, declared",
         "<!DOCTYPE xs:schema [\n<!ATTLIST x:element abstract CDATA 'true'>\n]>\n<xs:schema xmlns:xs='" + xs +
             "' xmlns:x='" + xs + "'>\n  <xs:element name='a'/>\n  <x:element name='b'/>\n</xs:schema>\n",
         true, "abstract", "x:element", 6},
        {"another prefix of the namespace, written only",
         "<!DOCTYPE xs:schema [\n<!ATTLIST xs:element abstract CDATA 'true'>\n]>\n<x:schema xmlns:xs='" + xs +
             "' xmlns:x='" + xs + "'>\n  <x:element name='a'/>\n</x:schema>\n",
         false, "", "", 0},
        {"#IMPLIED and #REQUIRED",
         schema("<!ATTLIST xs:element abstract CDATA #IMPLIED nillable (true|false) #REQUIRED>", twoElements), false,
         "", "", 0},
        {"declared twice, first #IMPLIED",
         schema("<!ATTLIST xs:element abstract CDATA #IMPLIED>\n<!ATTLIST xs:element abstract CDATA 'true'>",
                twoElements),
         false, "", "", 0},
        {"declared twice, first with a default",
         schema("<!ATTLIST xs:element abstract CDATA 'true'>\n<!ATTLIST xs:element abstract CDATA #IMPLIED>",
                twoElements),
         true, "abstract", "xs:element", 7},
        {"no DOCTYPE", "<xs:schema xmlns:xs='" + xs + "'>\n" + twoElements + "</xs:schema>\n", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const XmlDocOwner doc = ReadXmlBytes(c.text, "/s.xsd", &error);
        ASSERT_TRUE(doc) << error;
        const DoctypeDefaultReach reach = FindDoctypeDefaultOnSchemaElement(doc.get(), FindDoctype(c.text).attributeDefaults);
        EXPECT_EQ(reach.found, c.found);
        EXPECT_EQ(reach.attribute, c.attribute);
        EXPECT_EQ(reach.element, c.element);
        EXPECT_EQ(reach.line, c.line);
    }
    EXPECT_FALSE(FindDoctypeDefaultOnSchemaElement(nullptr, {{"xs:element", "abstract"}}).found);
}

// A schema whose DOCTYPE gives a schema element's attribute a default, a
// wrong one among them, is refused in those words at the element's line,
// before libxml2 compiles it.
TEST(XsdDoctypeDefaults, ASchemaADefaultReachesIsRefusedAtTheElement)
{
    const std::string text = "<?xml version='1.0'?>\n<!DOCTYPE xs:schema [\n"
                             "<!ATTLIST xs:element abstract CDATA 'bad'>\n]>\n"
                             "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                             "  <xs:element name='a' abstract='false' type='xs:string'/>\n"
                             "  <xs:element name='b' type='xs:string'/>\n</xs:schema>\n";
    testsupport::TempDir dir;
    CXsdSchema schema;
    EXPECT_EQ(schema.Load(dir.write("main.xsd", text).string()), kXsdCannotParse);
    EXPECT_EQ(schema.GetParseError(),
              "The DOCTYPE gives attribute \"abstract\" of xs:element a default; write it on the element (line 7)");
}

// An element that writes 60,000 attributes, each of which the DOCTYPE gives
// its name a default, is looked at once for all of them: the search grows
// with what the document writes, not with it times the defaults.
TEST(XsdDoctypeDefaults, AnElementWritingEveryDefaultIsLookedAtOnce)
{
    constexpr int kCount = 60000;
    std::string error;
    const XmlDocOwner doc = ReadXmlBytes("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                                         "<xs:element name='a'/>\n<xs:element name='b'/>\n</xs:schema>\n",
                                         "/s.xsd", &error);
    ASSERT_TRUE(doc) << error;
    // The attributes are linked in directly: libxml2's parser looks at every
    // attribute of a start tag for each one it reads.
    xmlNode* a = xmlFirstElementChild(xmlDocGetRootElement(doc.get()));
    ASSERT_NE(a, nullptr);
    xmlAttr* last = a->properties;
    std::vector<DoctypeAttributeDefault> defaults;
    for (int n = 0; n < kCount; ++n) {
        const std::string name = "a" + std::to_string(n);
        defaults.push_back({"xs:element", name});
        xmlAttr* attr = xmlNewDocProp(doc.get(), reinterpret_cast<const xmlChar*>(name.c_str()),
                                      reinterpret_cast<const xmlChar*>(""));
        ASSERT_NE(attr, nullptr);
        attr->parent = a;
        attr->prev = last;
        last->next = attr;
        last = attr;
    }
    const auto start = std::chrono::steady_clock::now();
    const DoctypeDefaultReach reach = FindDoctypeDefaultOnSchemaElement(doc.get(), defaults);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(reach.found);
    EXPECT_EQ(reach.attribute, "a0");
    EXPECT_EQ(reach.element, "xs:element");
    EXPECT_EQ(reach.line, 3);
    // Some 0.05 s here beside other work; a look at every attribute for each
    // default took 29 s.
    EXPECT_LT(took.count(), 10.0) << took.count() << " s";
}
