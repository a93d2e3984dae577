// The check against an XML schema tells an xs:ID value met twice as
// libxml2's whole-file check does (xmlSchemaValidateDoc over the parsed
// document, which registers IDs on the tree's attributes): the same verdict,
// the same first error, at the start tag of the second element, wherever the
// reader's input pieces fall in the file.

#include "buildengine/IdValueSet.h"
#include "buildengine/SchemaCheckProcess.h"
#include "buildengine/XmlValidation.h"
#include "xmlcheck/SchemaCheckRun.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

struct Outcome {
    bool valid = false;
    long line = 0;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << (outcome.valid ? "valid" : "invalid") << " at line " << outcome.line << ": " << outcome.message;
}

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.valid == b.valid && a.line == b.line && a.message == b.message;
}

xmlcheck::Candidate CandidateOf(std::map<std::string, std::string> resources)
{
    return {ShareDocuments(std::move(resources)), "/schemas/s.xsd"};
}

xmlcheck::Request RequestFor(const xmlcheck::Candidate& candidate)
{
    xmlcheck::Request request;
    request.candidates.push_back(candidate);
    request.documentUrl = "f.xml";
    return request;
}

xmlcheck::Request RequestFor(const std::string& schema)
{
    return RequestFor(CandidateOf({{"/schemas/s.xsd", schema}}));
}

// libxml2's whole-file check: the document parsed into a tree (lines past
// 65,535 kept), then validated against the schema, whose documents are read
// from the candidate alone.
Outcome WholeFileCheck(const xmlcheck::Candidate& candidate, const std::string& document)
{
    struct First {
        bool caught = false;
        long line = 0;
        std::string message;
    } first;
    xmlSetStructuredErrorFunc(&first, [](void* context, xmlErrorPtr error) {
        auto* first = static_cast<First*>(context);
        if (first->caught || !error || error->level < XML_ERR_ERROR)
            return;
        first->caught = true;
        first->line = error->line;
        first->message = error->message ? error->message : "";
        while (!first->message.empty() && first->message.back() == '\n')
            first->message.pop_back();
    });
    const std::string& schema = *candidate.resources.at(candidate.mainLocation);
    xmlDoc* schemaDoc = xmlReadMemory(schema.data(), static_cast<int>(schema.size()), candidate.mainLocation.c_str(),
                                      nullptr, XML_PARSE_NONET);
    xmlSchemaParserCtxt* parser = xmlSchemaNewDocParserCtxt(schemaDoc);
    xmlSchema* compiled = nullptr;
    {
        XmlResourceGate gate(candidate.resources);
        compiled = xmlSchemaParse(parser);
    }
    xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "f.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_BIG_LINES);
    xmlSchemaValidCtxt* check = xmlSchemaNewValidCtxt(compiled);
    const int result = doc && check ? xmlSchemaValidateDoc(check, doc) : -1;
    xmlSchemaFreeValidCtxt(check);
    xmlFreeDoc(doc);
    xmlSchemaFree(compiled);
    xmlSchemaFreeParserCtxt(parser);
    xmlFreeDoc(schemaDoc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return {result == 0 && !first.caught, first.line, first.message};
}

Outcome WholeFileCheck(const std::string& schema, const std::string& document)
{
    return WholeFileCheck(RequestFor(schema).candidates.front(), document);
}

// The program's check, streamed from a file as the helper reads it.
Outcome StreamedCheck(const testsupport::TempDir& dir, const xmlcheck::Request& request, const std::string& document)
{
    const std::string path = dir.write("f.xml", document).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    xmlcheck::DocumentStream stream(fd);
    const xmlcheck::Verdict verdict = xmlcheck::RunCheck(request, &stream);
    ::close(fd);
    if (verdict.status == xmlcheck::Status::Valid)
        return {true, 0, ""};
    return {false, verdict.error.line, verdict.error.reason};
}

Outcome StreamedCheck(const testsupport::TempDir& dir, const std::string& schema, const std::string& document)
{
    return StreamedCheck(dir, RequestFor(schema), document);
}

// A leading comment and its line end, of the length given (at least 8), before the root.
std::string Shifted(const std::string& document, std::size_t length)
{
    if (length == 0)
        return document;
    return "<!--" + std::string(length < 8 ? 0 : length - 8, 'c') + "-->\n" + document;
}

const char kXsdHead[] = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";

struct Case {
    const char* what;
    std::string schema;
    std::string document;
};

std::vector<Case> Cases()
{
    const std::string plain = std::string(kXsdHead) + R"(>
<xs:simpleType name="code"><xs:restriction base="xs:ID"><xs:maxLength value="20"/></xs:restriction></xs:simpleType>
<xs:simpleType name="codes"><xs:list itemType="xs:ID"/></xs:simpleType>
<xs:attributeGroup name="keyed"><xs:attribute name="key" type="code"/></xs:attributeGroup>
<xs:attribute name="ref" type="xs:ID"/>
<xs:complexType name="base"><xs:attribute name="id" type="xs:ID"/></xs:complexType>
<xs:complexType name="more"><xs:complexContent><xs:extension base="base">
 <xs:attribute name="n" type="xs:int"/></xs:extension></xs:complexContent></xs:complexType>
<xs:element name="head" type="base"/>
<xs:element name="member" substitutionGroup="head"/>
<xs:element name="free"><xs:complexType><xs:attribute name="id" type="xs:ID"/></xs:complexType></xs:element>
<xs:element name="r"><xs:complexType><xs:choice maxOccurs="unbounded">
 <xs:element name="e" type="base"/>
 <xs:element name="x" type="more"/>
 <xs:element name="d"><xs:complexType><xs:attributeGroup ref="keyed"/></xs:complexType></xs:element>
 <xs:element name="a"><xs:complexType><xs:attribute name="id"><xs:simpleType><xs:restriction base="xs:ID"/>
  </xs:simpleType></xs:attribute></xs:complexType></xs:element>
 <xs:element name="g"><xs:complexType><xs:attribute ref="ref"/></xs:complexType></xs:element>
 <xs:element name="s"><xs:complexType><xs:attribute name="id" type="xs:string"/></xs:complexType></xs:element>
 <xs:element name="l"><xs:complexType><xs:attribute name="id" type="codes"/></xs:complexType></xs:element>
 <xs:element name="k" type="xs:ID"/>
 <xs:element name="t"><xs:complexType><xs:simpleContent><xs:extension base="xs:string">
  <xs:attribute name="id" type="xs:ID"/></xs:extension></xs:simpleContent></xs:complexType></xs:element>
 <xs:element name="i"><xs:complexType><xs:attribute name="id" type="xs:ID"/>
  <xs:attribute name="to" type="xs:IDREF"/></xs:complexType></xs:element>
 <xs:element ref="head"/>
 <xs:element name="w"><xs:complexType><xs:sequence><xs:any processContents="lax"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="n"><xs:complexType><xs:sequence><xs:element name="e" type="base" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
 <xs:element name="z"><xs:complexType><xs:sequence><xs:any processContents="skip"/></xs:sequence></xs:complexType>
 </xs:element>
 <xs:element name="y"><xs:complexType><xs:anyAttribute processContents="lax"/></xs:complexType></xs:element>
 <xs:element name="q"><xs:complexType><xs:attribute name="id" type="xs:ID"/><xs:attribute name="m" use="required"/>
 </xs:complexType></xs:element>
</xs:choice></xs:complexType></xs:element></xs:schema>)";
    const std::string spaced = std::string(kXsdHead) + R"( targetNamespace="urn:t" xmlns="urn:t"
 elementFormDefault="qualified">
<xs:element name="r"><xs:complexType><xs:sequence>
 <xs:element name="e" maxOccurs="unbounded"><xs:complexType><xs:attribute name="id" type="xs:ID"/>
 </xs:complexType></xs:element>
 <xs:element name="q" maxOccurs="unbounded"><xs:complexType><xs:attribute name="id" type="xs:ID" form="qualified"/>
 </xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element></xs:schema>)";
    const std::string spacedTyped = std::string(kXsdHead) + R"( targetNamespace="urn:t" xmlns="urn:t"
 elementFormDefault="qualified">
<xs:complexType name="plain"/>
<xs:complexType name="keyed"><xs:complexContent><xs:extension base="plain">
 <xs:attribute name="id" type="xs:ID"/></xs:extension></xs:complexContent></xs:complexType>
<xs:element name="r"><xs:complexType><xs:sequence>
 <xs:element name="e" maxOccurs="unbounded" type="keyed"/>
</xs:sequence></xs:complexType></xs:element></xs:schema>)";
    auto r = [](const std::string& children) { return "<r>\n" + children + "\n</r>\n"; };
    return {
        {"an attribute of type xs:ID", plain, r("<e id='a'/>\n<e id='b'/>\n<e id='a'/>")},
        {"no value twice", plain, r("<e id='a'/>\n<x id='b'/>\n<d key='c'/>\n<a id='d'/>\n<g ref='e'/>\n<t id='f'>t</t>")},
        {"a type derived from xs:ID, through an attribute group", plain, r("<e id='a'/>\n<d key='a'/>")},
        {"a local type derived from xs:ID, blanks about the value", plain, r("<e id='a'/>\n<a id=' a '/>")},
        {"a global attribute", plain, r("<g ref='a'/>\n<e id='a'/>")},
        {"an attribute inherited by extension", plain, r("<x id='a' n='1'/>\n<x id='a' n='2'/>")},
        {"simple content", plain, r("<t id='a'>one</t>\n<t id='a'>two</t>")},
        {"a member of a substitution group", plain, r("<head id='a'/>\n<member id='a'/>")},
        {"a lax wildcard's global declaration", plain, r("<e id='a'/>\n<w><free id='a'/></w>")},
        {"a child of a local declaration", plain, r("<n><e id='a'/>\n<e id='a'/></n>")},
        {"the same name of type xs:string", plain, r("<s id='a'/>\n<s id='a'/>\n<e id='a'/>")},
        {"elements of type xs:ID are not kept", plain, r("<k>a</k>\n<k>a</k>")},
        {"a list of IDs", plain, r("<l id='a b'/>\n<l id='c a'/>")},
        {"an IDREF naming no ID", plain, r("<i id='a' to='b'/>")},
        {"a start tag over several lines", plain, r("<e id='a'/>\n<e\n id='a'\n\n/>")},
        {"a bad ID before the second", plain, r("<e id='a'/>\n<e id='1'/>\n<e id='a'/>")},
        {"a content error before the second ID", plain, r("<n><e id='a'/>\n<k>z</k>\n<e id='a'/></n>")},
        {"an attribute not allowed in the same start tag", plain, r("<e id='a'/>\n<e id='a' no='1'/>")},
        {"a required attribute missing in the same start tag", plain, r("<q id='a' m='1'/>\n<q id='a'/>")},
        {"a later attribute's bad value in the same start tag", plain, r("<x id='a'/>\n<x id='a' n='z'/>")},
        {"an earlier attribute's bad value in the same start tag", plain, r("<x id='a'/>\n<x n='z' id='a'/>")},
        {"an element not expected, with the second ID", plain, r("<n><e id='a'/>\n<x id='a'/></n>")},
        {"an xsi:type naming a type with an ID", plain,
         "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>\n<e id='a'/>\n<e xsi:type='more' id='a' n='1'/>"
         "\n</r>"},
        {"a skipped wildcard's element", plain, r("<e id='a'/>\n<z><free id='a'/></z>")},
        {"a lax attribute wildcard's global declaration", plain, r("<g ref='a'/>\n<y ref='a'/>")},
        {"CRLF and a comment between", plain, "<r>\r\n<e id='a'/>\r\n<!-- c -->\r\n<?p?>\r\n<e id='a'/></r>"},
        {"a default value of the document type declaration", plain,
         "<!DOCTYPE r [<!ATTLIST e id CDATA 'a'>]>\n<r>\n<e/>\n<e id='a'/>\n<e/>\n</r>\n"},
        {"an ID beside a default value of the document type declaration", plain,
         "<!DOCTYPE r [<!ATTLIST x n CDATA '1'>]>\n<r>\n<x id='a'/>\n<x/>\n<x id='a'/>\n</r>\n"},
        {"IDs in a namespace", spaced, "<r xmlns='urn:t'>\n<e id='a'/>\n<e id='a'/>\n</r>"},
        {"an xsi:type in a namespace", spacedTyped,
         "<r xmlns='urn:t' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:p='urn:t'>\n<e id='a'/>\n"
         "<e xsi:type='p:keyed' id='a'/>\n</r>"},
        {"a qualified attribute in a namespace", spaced,
         "<t:r xmlns:t='urn:t'>\n<t:e id='a'/>\n<t:q t:id='a'/>\n</t:r>"},
    };
}

} // namespace

// Each case, and each shifted by a leading comment across the reader's input
// pieces, against the whole-file check.
TEST(XsdIdValidation, AnIdTakenTwiceIsToldAsTheWholeFileCheckTellsIt)
{
    testsupport::TempDir dir;
    const std::vector<std::size_t> shifts = {0,    1,    9,    100,  3990, 3996, 4000, 4004, 4010, 4096,
                                             7990, 7998, 8000, 8006, 8192, 12000, 16383, 16390};
    int invalid = 0;
    for (const Case& c : Cases()) {
        for (const std::size_t shift : shifts) {
            SCOPED_TRACE(std::string(c.what) + ", shifted by " + std::to_string(shift));
            const std::string document = Shifted(c.document, shift);
            const Outcome expected = WholeFileCheck(c.schema, document);
            EXPECT_EQ(StreamedCheck(dir, c.schema, document), expected);
            invalid += expected.valid ? 0 : 1;
        }
    }
    // The table holds faults, not only valid files.
    EXPECT_GT(invalid, 10 * static_cast<int>(shifts.size()));
}

// Schemas of several documents, and attribute wildcards met through attribute
// groups: an attribute is kept as an ID only where libxml2 types it so, and
// an ID taken twice is told as the whole-file check tells it.
TEST(XsdIdValidation, AnIdIsKeptOnlyWhereTheCompiledSchemaTypesIt)
{
    const std::string head = kXsdHead;
    // Attribute groups with wildcards, in the order given.
    auto groups = [&](const char* first, const char* second) {
        return head + ">\n<xs:attribute name='ref' type='xs:ID'/>\n"
                      "<xs:attributeGroup name='g1'><xs:anyAttribute processContents='" + first + "'/></xs:attributeGroup>\n"
                      "<xs:attributeGroup name='g2'><xs:anyAttribute processContents='" + second + "'/></xs:attributeGroup>\n"
                      "<xs:attributeGroup name='both'><xs:attributeGroup ref='g1'/><xs:attributeGroup ref='g2'/></xs:attributeGroup>\n"
                      "<xs:element name='r'><xs:complexType><xs:choice maxOccurs='unbounded'>\n"
                      " <xs:element name='e'><xs:complexType><xs:attributeGroup ref='g1'/><xs:attributeGroup ref='g2'/>"
                      "</xs:complexType></xs:element>\n"
                      " <xs:element name='n'><xs:complexType><xs:attributeGroup ref='both'/></xs:complexType></xs:element>\n"
                      " <xs:element name='o'><xs:complexType><xs:attributeGroup ref='g1'/>"
                      "<xs:anyAttribute processContents='" + second + "'/></xs:complexType></xs:element>\n"
                      "</xs:choice></xs:complexType></xs:element></xs:schema>";
    };
    // A type named without a prefix in a document with a target namespace but
    // no default one: the type of no namespace, which the document imports.
    auto unprefixed = [&](const char* here, const char* imported) {
        return std::map<std::string, std::string>{
            {"/schemas/s.xsd",
             head + " targetNamespace='urn:t' xmlns:t='urn:t'>\n<xs:import schemaLocation='b.xsd'/>\n"
                    "<xs:complexType name='base'><xs:attribute name='id' type='" + here + "'/></xs:complexType>\n"
                    "<xs:element name='r'><xs:complexType><xs:sequence>\n"
                    " <xs:element name='e' type='base' maxOccurs='unbounded'/>\n"
                    "</xs:sequence></xs:complexType></xs:element></xs:schema>"},
            {"/schemas/b.xsd", head + ">\n<xs:complexType name='base'><xs:attribute name='id' type='" + imported +
                                   "'/></xs:complexType></xs:schema>"}};
    };
    // A namespace imported twice, from two locations, each declaring an
    // element with an ID: libxml2 reads the first, a lax wildcard takes the
    // elements it declares, and checks nothing of the others. The first
    // import may name another namespace than its document declares: the
    // document's own counts.
    auto importedTwice = [&](const char* first, const char* second, const char* named = "urn:o") {
        auto item = [](const char* name) {
            return std::string("<xs:element name='") + name +
                   "'><xs:complexType><xs:attribute name='id' type='xs:ID'/></xs:complexType></xs:element>";
        };
        return std::map<std::string, std::string>{
            {"/schemas/s.xsd",
             head + " xmlns:o='urn:o'>\n<xs:import namespace='" + named + "' schemaLocation='b.xsd'/>\n"
                    "<xs:import namespace='urn:o' schemaLocation='c.xsd'/>\n"
                    "<xs:element name='r'><xs:complexType><xs:sequence>\n"
                    " <xs:element name='w' maxOccurs='unbounded'><xs:complexType><xs:sequence>"
                    "<xs:any namespace='urn:o' processContents='lax'/></xs:sequence></xs:complexType></xs:element>\n"
                    "</xs:sequence></xs:complexType></xs:element></xs:schema>"},
            {"/schemas/b.xsd", head + " targetNamespace='urn:o'>\n" + item(first) + "</xs:schema>"},
            {"/schemas/c.xsd", head + " targetNamespace='urn:o'>\n" + item(second) + "</xs:schema>"}};
    };
    // A chameleon include: the included document's names are the including one's.
    const std::map<std::string, std::string> chameleon = {
        {"/schemas/s.xsd", head + " targetNamespace='urn:t' xmlns='urn:t' elementFormDefault='qualified'>\n"
                                  "<xs:include schemaLocation='b.xsd'/>\n"
                                  "<xs:element name='r'><xs:complexType><xs:sequence>\n"
                                  " <xs:element ref='e' maxOccurs='unbounded'/>\n"
                                  "</xs:sequence></xs:complexType></xs:element></xs:schema>"},
        {"/schemas/b.xsd", head + ">\n<xs:complexType name='keyed'><xs:attribute name='id' type='xs:ID'/></xs:complexType>\n"
                                  "<xs:element name='e' type='keyed'/></xs:schema>"}};
    const std::string twice = "<r>\n<e ref='a'/>\n<e ref='a'/>\n<n ref='b'/>\n<n ref='b'/>\n</r>\n";
    const std::string wrapped =
        "<r xmlns:o='urn:o'>\n<w><o:extra id='a'/></w>\n<w><o:extra id='a'/></w>\n</r>\n";
    const std::string spaced = "<t:r xmlns:t='urn:t'>\n<e id='a'/>\n<e id='a'/>\n</t:r>\n";
    struct MultiCase {
        const char* what;
        std::map<std::string, std::string> resources;
        std::string document;
        bool valid; // by the whole-file check
    };
    const std::vector<MultiCase> cases = {
        {"the first group's wildcard skips", {{"/schemas/s.xsd", groups("skip", "lax")}}, twice, true},
        {"the first group's wildcard is lax", {{"/schemas/s.xsd", groups("lax", "skip")}}, twice, false},
        {"the type's own wildcard skips", {{"/schemas/s.xsd", groups("lax", "skip")}},
         "<r>\n<o ref='a'/>\n<o ref='a'/>\n</r>\n", true},
        {"the type's own wildcard is lax", {{"/schemas/s.xsd", groups("skip", "lax")}},
         "<r>\n<o ref='a'/>\n<o ref='a'/>\n</r>\n", false},
        {"an unprefixed type of no namespace without an ID", unprefixed("xs:ID", "xs:string"), spaced, true},
        {"an unprefixed type of no namespace with an ID", unprefixed("xs:string", "xs:ID"), spaced, false},
        {"an element declared where a namespace is imported again", importedTwice("item", "extra"), wrapped, true},
        {"an element declared where a namespace is first imported", importedTwice("extra", "item"), wrapped, false},
        {"an element declared where a namespace its first import names otherwise is imported again",
         importedTwice("item", "extra", "uRn:o"), wrapped, true},
        {"a chameleon include", chameleon, "<r xmlns='urn:t'>\n<e id='a'/>\n<e id='a'/>\n</r>\n", false},
    };
    testsupport::TempDir dir;
    for (const MultiCase& c : cases) {
        SCOPED_TRACE(c.what);
        const xmlcheck::Candidate candidate = CandidateOf(c.resources);
        const Outcome expected = WholeFileCheck(candidate, c.document);
        ASSERT_EQ(expected.valid, c.valid) << expected;
        EXPECT_EQ(StreamedCheck(dir, RequestFor(candidate), c.document), expected);
    }
}

// Schema sets whose documents libxml2 finds and files in its own way: each
// with a document that takes an ID twice and one that does not, judged by
// the whole-file check.
TEST(XsdIdValidation, SchemaDocumentsAreFoundAndFiledAsLibxml2Does)
{
    const std::string head = kXsdHead;
    // A document's declarations of an element with an ID, and of its type.
    const std::string keyed = "<xs:complexType name='keyed'><xs:attribute name='id' type='xs:ID'/></xs:complexType>\n"
                              "<xs:element name='e' type='keyed'/>\n";
    // The same with the type written inside: a document whose target
    // namespace is empty cannot name its own types.
    const std::string keyedInline =
        "<xs:element name='e'><xs:complexType><xs:attribute name='id' type='xs:ID'/></xs:complexType></xs:element>\n";
    auto schema = [&](const std::string& attributes, const std::string& body) {
        return head + " " + attributes + ">\n" + body + "</xs:schema>";
    };
    // The main document's root: elements of the names given, then anything a
    // lax wildcard takes.
    auto root = [](const std::string& refs) {
        return "<xs:element name='r'><xs:complexType><xs:sequence>\n" + refs +
               "<xs:any namespace='##any' processContents='lax' minOccurs='0' maxOccurs='unbounded'/>\n"
               "</xs:sequence></xs:complexType></xs:element>\n";
    };
    const std::string main = "targetNamespace='urn:a' xmlns:a='urn:a' xmlns:b='urn:b' xmlns:x='urn:x'";
    // Two elements, of which the second takes the first's ID when twice.
    auto two = [](const std::string& root, const std::string& element, bool twice) {
        return "<" + root + " xmlns:a='urn:a' xmlns:b='urn:b' xmlns:x='urn:x'>\n<" + element + " id='k'/>\n<" +
               element + " id='" + (twice ? "k" : "j") + "'/>\n</" + root + ">\n";
    };
    struct SetCase {
        const char* what;
        std::map<std::string, std::string> resources;
        std::string element; // the element taken twice
        bool typed;          // whether the whole-file check types its ID
        std::string root = "a:r";
    };
    // A main document without a target namespace includes a document
    // without one (filed under none, not read for another namespace), which
    // an imported document then includes into its own.
    const std::map<std::string, std::string> includedIntoNoneAndB = {
        {"/schemas/s.xsd", schema("xmlns:b='urn:b'", "<xs:include schemaLocation='c.xsd'/>\n"
                                                     "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" +
                                                         root(""))},
        {"/schemas/b.xsd", schema("targetNamespace='urn:b'", "<xs:include schemaLocation='c.xsd'/>\n")},
        {"/schemas/c.xsd", schema("", keyed)}};
    const std::vector<SetCase> cases = {
        // A document without a target namespace, imported and then included:
        // its names are filed under none and, read again, under the includer's.
        {"a document imported, then included",
         {{"/schemas/s.xsd", schema(main, "<xs:import schemaLocation='c.xsd'/>\n<xs:include schemaLocation='c.xsd'/>\n" +
                                              root("<xs:element ref='a:e' maxOccurs='unbounded'/>\n"))},
          {"/schemas/c.xsd", schema("", keyed)}},
         "a:e", true},
        {"a document included into two namespaces",
         {{"/schemas/s.xsd", schema(main, "<xs:include schemaLocation='c.xsd'/>\n"
                                          "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" + root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b'", "<xs:include schemaLocation='c.xsd'/>\n")},
          {"/schemas/c.xsd", schema("", keyed)}},
         "b:e", true},
        {"a document included into none, then into an imported namespace: under none", includedIntoNoneAndB, "e", true,
         "r"},
        {"a document included into none, then into an imported namespace: under that one", includedIntoNoneAndB,
         "b:e", true, "r"},
        // An import of a location read already marks no namespace imported.
        {"an import naming a location read already",
         {{"/schemas/s.xsd", schema(main, "<xs:include schemaLocation='c.xsd'/>\n"
                                          "<xs:import namespace='urn:b' schemaLocation='c.xsd'/>\n"
                                          "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" +
                                              root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b' xmlns='urn:b'", keyed)},
          {"/schemas/c.xsd", schema("", "")}},
         "b:e", true},
        // The main document's namespace counts as imported.
        {"the main namespace imported again",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" + root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b'", "<xs:import namespace='urn:a' schemaLocation='a2.xsd'/>\n")},
          {"/schemas/a2.xsd", schema("targetNamespace='urn:a' xmlns='urn:a'", keyed)}},
         "a:e", false},
        // An imported document without a target namespace is filed under none.
        {"a namespace imported from a document without one, then from one with it",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:x' schemaLocation='n.xsd'/>\n"
                                          "<xs:import namespace='urn:x' schemaLocation='x.xsd'/>\n" +
                                              root(""))},
          {"/schemas/n.xsd", schema("", "")},
          {"/schemas/x.xsd", schema("targetNamespace='urn:x' xmlns='urn:x'", keyed)}},
         "x:e", true},
        {"no namespace imported after a document without one",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:x' schemaLocation='n.xsd'/>\n"
                                          "<xs:import schemaLocation='n2.xsd'/>\n" +
                                              root(""))},
          {"/schemas/n.xsd", schema("", "")},
          {"/schemas/n2.xsd", schema("", keyed)}},
         "e", false},
        // A document whose target namespace is empty is filed under the
        // empty namespace, which no element of the file is in: a wildcard
        // meets no declaration of it. That namespace is no import of none.
        {"an import of a document whose target namespace is empty",
         {{"/schemas/s.xsd", schema(main, "<xs:import schemaLocation='e.xsd'/>\n" + root(""))},
          {"/schemas/e.xsd", schema("targetNamespace=''", keyedInline)}},
         "e", false},
        {"an import of the empty namespace, then of none",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='' schemaLocation='e.xsd'/>\n"
                                          "<xs:import schemaLocation='n.xsd'/>\n" + root(""))},
          {"/schemas/e.xsd", schema("targetNamespace=''", keyedInline)},
          {"/schemas/n.xsd", schema("", "<xs:element name='e'/>\n")}},
         "e", false},
        {"an import of none, then of the empty namespace",
         {{"/schemas/s.xsd", schema(main, "<xs:import schemaLocation='n.xsd'/>\n"
                                          "<xs:import namespace='' schemaLocation='e.xsd'/>\n" + root(""))},
          {"/schemas/e.xsd", schema("targetNamespace=''", "<xs:element name='e'/>\n")},
          {"/schemas/n.xsd", schema("", keyedInline)}},
         "e", true},
        {"an import of a document whose target namespace is blank",
         {{"/schemas/s.xsd", schema(main, "<xs:import schemaLocation='e.xsd'/>\n" + root(""))},
          {"/schemas/e.xsd", schema("targetNamespace=' '", keyedInline)}},
         "e", false},
        // A location with blanks about it is no URI: the import has none.
        {"a location with blanks about it",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:b' schemaLocation=' b.xsd '/>\n" + root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b' xmlns='urn:b'", keyed)}},
         "b:e", false},
        // An import whose document is not there is skipped, the rest kept.
        {"an import of a document that is not there",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:x' schemaLocation='nothere.xsd'/>\n"
                                          "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" +
                                              root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b' xmlns='urn:b'", keyed)}},
         "b:e", true},
        // xml:base on an include, an import and the schema element.
        {"xml:base on an include",
         {{"/schemas/s.xsd", schema(main, "<xs:include xml:base='sub/' schemaLocation='c.xsd'/>\n" +
                                              root("<xs:element ref='a:e' maxOccurs='unbounded'/>\n"))},
          {"/schemas/c.xsd", schema("", "<xs:element name='e'/>")},
          {"/schemas/sub/c.xsd", schema("", keyed)}},
         "a:e", true},
        {"xml:base on an import",
         {{"/schemas/s.xsd", schema(main, "<xs:import namespace='urn:b' xml:base='sub/' schemaLocation='b.xsd'/>\n" +
                                              root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b'", "")},
          {"/schemas/sub/b.xsd", schema("targetNamespace='urn:b' xmlns='urn:b'", keyed)}},
         "b:e", true},
        {"xml:base on the schema element",
         {{"/schemas/s.xsd", schema(main + " xml:base='sub/'",
                                    "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n" + root(""))},
          {"/schemas/b.xsd", schema("targetNamespace='urn:b'", "")},
          {"/schemas/sub/b.xsd", schema("targetNamespace='urn:b' xmlns='urn:b'", keyed)}},
         "b:e", true},
    };
    testsupport::TempDir dir;
    for (const SetCase& c : cases) {
        for (const bool twice : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (twice ? ", an ID taken twice" : ", no ID taken twice"));
            const xmlcheck::Candidate candidate = CandidateOf(c.resources);
            const std::string document = two(c.root, c.element, twice);
            const Outcome expected = WholeFileCheck(candidate, document);
            EXPECT_EQ(expected.valid, !(twice && c.typed)) << expected;
            EXPECT_EQ(StreamedCheck(dir, RequestFor(candidate), document), expected);
        }
    }
}

// A value taken again by the last of 100,000 children, past line 65,535.
TEST(XsdIdValidation, AnIdTakenAgainByTheLastOfManyChildren)
{
    testsupport::TempDir dir;
    const std::string schema = std::string(kXsdHead) + R"(>
<xs:element name="r"><xs:complexType><xs:sequence>
 <xs:element name="e" maxOccurs="unbounded"><xs:complexType><xs:attribute name="id" type="xs:ID"/>
 </xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>)";
    std::string document = "<r>\n";
    for (int i = 0; i < 99999; ++i)
        document += "<e id='i" + std::to_string(i) + "'/>\n";
    const std::string valid = document + "<e id='last'/>\n</r>\n";
    document += "<e id='i12345'/>\n</r>\n";
    EXPECT_EQ(StreamedCheck(dir, schema, valid), (Outcome{true, 0, ""}));
    // Past line 65,535 the tree keeps no line of an element without children:
    // the whole-file check gives the line of the node after it. The stream's
    // check gives the start tag's own.
    const Outcome expected{false, 100001, "Element 'e', attribute 'id': 'i12345' is not a valid value of the atomic "
                                          "type 'xs:ID'."};
    const Outcome wholeFile = WholeFileCheck(schema, document);
    EXPECT_EQ(wholeFile.valid, expected.valid);
    EXPECT_EQ(wholeFile.message, expected.message);
    EXPECT_EQ(StreamedCheck(dir, schema, document), expected);
}

// The IDs grow with the file: where the check's memory runs out while it
// keeps one, it ends as out of memory, as libxml2's own shortage does, and
// the helper says so; it never ends the helper with an exception. The check
// runs in a fresh start of this program, whose heap holds nothing freed by
// earlier tests, bounded to 16 MB of address space beyond what it holds.
TEST(XsdIdValidation, IdsThatOutgrowTheMemoryEndTheCheckAsOutOfMemory)
{
    if (testsupport::kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's own mappings take no address space bound";
    const std::string schema = std::string(kXsdHead) + R"(>
<xs:element name="r"><xs:complexType><xs:sequence>
 <xs:element name="e" maxOccurs="unbounded"><xs:complexType><xs:attribute name="id" type="xs:ID"/>
 </xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>)";
    if (const char* path = std::getenv("TARNWICK_TEST_ID_MEMORY")) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (16u << 20);
        const rlimit limit{bound, bound};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(10);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        xmlcheck::DocumentStream stream(fd);
        const xmlcheck::Verdict verdict = xmlcheck::RunCheck(RequestFor(schema), &stream);
        ::_exit(verdict.status == xmlcheck::Status::NoMemory ? 0 : 20 + static_cast<int>(verdict.status));
    }
    testsupport::TempDir dir;
    // 120,000 IDs of 200 letters: about 24 MB kept.
    const std::string path = (dir.path() / "many.xml").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "<r>\n";
        const std::string letters(190, 'x');
        for (int i = 0; i < 120000; ++i)
            out << "<e id='" << letters << 1000000000 + i << "'/>\n";
        out << "</r>\n";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TARNWICK_TEST_ID_MEMORY", path.c_str(), 1);
        char filter[] = "--gtest_filter=XsdIdValidation.IdsThatOutgrowTheMemoryEndTheCheckAsOutOfMemory";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter, nullptr};
        ::execv(self, argv);
        ::_exit(11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the check ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "exit " << WEXITSTATUS(status)
                                      << " (10: no bound could be set; 11: no start; 20 + the verdict's status)";
}

// Past the bound the request gives the IDs, well within the helper's own
// bound of memory, the file is told as having more IDs than the check
// holds, at the line reached: the file's error, not the schema's.
TEST(XsdIdValidation, IdsPastTheirBoundAreToldAsTheFilesAtTheLineReached)
{
    const std::string schema = std::string(kXsdHead) + R"(>
<xs:element name="r"><xs:complexType><xs:sequence>
 <xs:element name="e" maxOccurs="unbounded"><xs:complexType><xs:attribute name="id" type="xs:ID"/>
 </xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>)";
    constexpr int kIds = 40000; // of 100 letters: some 4 MB
    std::string document = "<r>\n";
    for (int i = 0; i < kIds; ++i)
        document += "<e id='" + std::string(90, 'x') + std::to_string(1000000000 + i) + "'/>\n";
    document += "</r>\n";
    testsupport::TempDir dir;
    xmlcheck::Request request = RequestFor(schema);
    request.idBytes = 2u << 20;
    const Outcome bounded = StreamedCheck(dir, request, document);
    EXPECT_FALSE(bounded.valid);
    EXPECT_EQ(bounded.message, "The IDs of the file take more than 2 MB of memory.");
    EXPECT_GT(bounded.line, 1 + kIds / 8) << "told before the table could be full";
    EXPECT_LT(bounded.line, 1 + kIds) << "told after the table was full";
    // The bound goes with the request to the helper.
    xmlcheck::Request read;
    ASSERT_TRUE(xmlcheck::ReadRequest(xmlcheck::WriteRequest(request).substr(8), read));
    EXPECT_EQ(read.idBytes, request.idBytes);
    EXPECT_TRUE(StreamedCheck(dir, RequestFor(schema), document).valid);
}

// The set gives back every value it holds, and keeps within the bytes an
// addition is allowed: one that would pass them is refused, the set as it was.
TEST(XsdIdValidation, TheSetWalksItsValuesAndKeepsWithinItsBound)
{
    IdValueSet ids;
    constexpr int kValues = 300000;
    constexpr std::uint64_t kBound = 3u << 20;
    int added = 0;
    for (; added < kValues; ++added) {
        const IdValueSet::Added result = ids.Add("value" + std::to_string(added), kBound);
        if (result == IdValueSet::Added::OverBound)
            break;
        ASSERT_EQ(result, IdValueSet::Added::New) << added;
        ASSERT_LE(ids.Bytes(), kBound);
    }
    ASSERT_GT(added, 1000);
    ASSERT_LT(added, kValues) << "the bound was never reached";
    EXPECT_LE(ids.Bytes(), kBound);
    EXPECT_EQ(ids.Size(), static_cast<std::size_t>(added));
    EXPECT_FALSE(ids.Contains("value" + std::to_string(added)));
    EXPECT_EQ(ids.Add("value7", kBound), IdValueSet::Added::Present);
    std::vector<bool> seen(static_cast<std::size_t>(added), false);
    std::size_t visits = 0;
    ids.ForEach([&](std::string_view value) {
        ++visits;
        const int n = std::stoi(std::string(value.substr(5)));
        ASSERT_TRUE(n >= 0 && n < added) << value;
        EXPECT_FALSE(seen[static_cast<std::size_t>(n)]) << value << " given twice";
        seen[static_cast<std::size_t>(n)] = true;
    });
    EXPECT_EQ(visits, static_cast<std::size_t>(added));
}

// A random source that gives nothing (as a filter of system calls may make
// getrandom answer) or fails leaves the key to the library's random device;
// one interrupted is asked again.
TEST(XsdIdValidation, AKeySourceThatGivesNothingIsNoSourceAtAll)
{
    static int calls = 0;
    calls = 0;
    const auto nothing = [](void*, std::size_t) -> ssize_t { return ++calls > 1000 ? 1 : 0; };
    IdValueSet::FreshKey(nothing);
    EXPECT_EQ(calls, 1) << "the source was asked " << calls << " times";
    calls = 0;
    const auto failing = [](void*, std::size_t) -> ssize_t {
        ++calls;
        errno = ENOSYS;
        return -1;
    };
    IdValueSet::FreshKey(failing);
    EXPECT_EQ(calls, 1);
    calls = 0;
    const auto interrupted = [](void* out, std::size_t length) -> ssize_t {
        if (++calls == 1) {
            errno = EINTR;
            return -1;
        }
        std::memset(out, 0x5A, length);
        return static_cast<ssize_t>(length);
    };
    const IdValueSet::Key key = IdValueSet::FreshKey(interrupted);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(key[0], 0x5A5A5A5A5A5A5A5Aull);
}

// The values are kept compactly: a million IDs of ten letters in well under
// 64 bytes each, every one found again, none taken for another.
TEST(XsdIdValidation, IdsAreKeptCompactly)
{
    IdValueSet ids;
    for (int i = 0; i < 1000000; ++i)
        ASSERT_TRUE(ids.Insert("inv" + std::to_string(1000000 + i)));
    for (int i = 0; i < 1000000; i += 997)
        ASSERT_FALSE(ids.Insert("inv" + std::to_string(1000000 + i)));
    EXPECT_TRUE(ids.Insert(""));
    EXPECT_FALSE(ids.Insert(""));
    EXPECT_TRUE(ids.Insert(std::string(300, 'x')));
    EXPECT_FALSE(ids.Insert(std::string(300, 'x')));
    EXPECT_EQ(ids.Size(), 1000002u);
    EXPECT_LT(ids.Bytes(), 1000000u * 32);
}

// The table's hash is keyed afresh for each set, so a file cannot choose
// values that share one chain: values chosen to do so under a key known
// beforehand (a fixed hash, another run's key) spread under the set's own.
// 3,000 NCNames whose hashes under another set's key all fall in its first 64
// slots of 65,536 (some 3 million tries) make a set of that key probe
// quadratically, and another fresh set a few slots a value.
TEST(XsdIdValidation, IdsChosenToShareAChainSpreadUnderTheSetsOwnKey)
{
    constexpr std::size_t kCount = 3000;
    const IdValueSet::Key known = IdValueSet().HashKey();
    std::vector<std::string> chosen;
    for (std::uint64_t n = 0; chosen.size() < kCount && n < (std::uint64_t{1} << 28); ++n) {
        std::string value = "c"; // then n in base 36: an NCName
        for (std::uint64_t rest = n; rest > 0; rest /= 36)
            value += "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
        if ((IdValueSet::Hash(value, known) & 0xFFFF) < 64)
            chosen.push_back(std::move(value));
    }
    ASSERT_EQ(chosen.size(), kCount);
    const auto probes = [&](IdValueSet ids) {
        for (const std::string& value : chosen)
            EXPECT_TRUE(ids.Insert(value)) << value;
        EXPECT_EQ(ids.Size(), kCount);
        return ids.Probes();
    };
    // Under the key they were chosen for, one chain: the attack is real.
    EXPECT_GT(probes(IdValueSet(known)), kCount * kCount / 4);
    // Under a set's own key, the work of values of any other kind.
    for (int run = 0; run < 3; ++run)
        EXPECT_LT(probes(IdValueSet()), kCount * 8) << "values chosen under another key still share a chain";
}

// Through the validator the export and the Browse preview use, with the
// helper program beside it.
TEST(XsdIdValidation, TheExportsCheckTellsAnIdTakenTwice)
{
    testsupport::TempDir dir;
    dir.write("s.xsd", std::string(kXsdHead) + R"(>
<xs:element name="invoices"><xs:complexType><xs:sequence>
 <xs:element name="invoice" maxOccurs="unbounded"><xs:complexType><xs:sequence>
  <xs:element name="customer" type="xs:string"/></xs:sequence>
  <xs:attribute name="no" type="xs:ID" use="required"/></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element></xs:schema>)");
    std::string body = "<?xml version='1.0'?>\n<invoices xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                       "xsi:noNamespaceSchemaLocation='s.xsd'>\n";
    for (int i = 1; i <= 500; ++i)
        body += "<invoice no='n" + std::to_string(i) + "'>\n<customer>C</customer>\n</invoice>\n";
    const std::string valid = dir.write("valid.xml", body + "</invoices>\n").string();
    const std::string twice =
        dir.write("twice.xml", body + "<invoice no='n17'>\n<customer>C</customer>\n</invoice>\n</invoices>\n").string();
    CXmlValidator validator;
    EXPECT_TRUE(validator.ValidateFile(valid)) << validator.GetParseError().reason;
    CXmlValidator check;
    EXPECT_FALSE(check.ValidateFile(twice));
    EXPECT_EQ(check.GetParseError().line, 1503);
    EXPECT_EQ(check.GetParseError().reason,
              "Element 'invoice', attribute 'no': 'n17' is not a valid value of the atomic type 'xs:ID'.");
}
