// Checking a file against the XDR schema its root element names: content
// models, occurrences, content kinds, attribute types and datatypes are
// checked; what an XML schema cannot say is let through and logged, never
// refused; hostile schemas end quickly with a message.

#include "buildengine/XmlValidation.h"

#include "core/SettingsKeys.h"
#include "support/HostileXsd.h"
#include "support/LocalHttpServer.h"
#include "support/PathTexts.h"
#include "support/TempDir.h"
#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// The document with the schema's namespace on its root element, as the
// export writes it.
std::string Naming(const std::string& schema, const std::string& content)
{
    const auto close = content.find_first_of("/>", content.find('<') + 1);
    return content.substr(0, close) + " xmlns=\"x-schema:" + schema + "\"" + content.substr(close);
}

class XdrValidationTest : public testing::Test {
protected:
    void SetUp() override { settings::writePath(keys::kSettings, keys::kDebuggingLog, dir.file("debug.log").string()); }
    void TearDown() override { settings::remove(keys::kSettings, keys::kDebuggingLog); }

    std::string Write(const std::string& name, const std::string& text) { return dir.write(name, text).string(); }
    std::string Log() const { return testsupport::readFile(dir.file("debug.log").string()); }

    CXmlValidator::Outcome Check(const std::string& schema, const std::string& content)
    {
        validator = CXmlValidator();
        validator.ValidateFile(Write("out.xml", Naming(schema, content)));
        return validator.LastOutcome();
    }

    testsupport::TempDir dir;
    CXmlValidator validator;
};

constexpr auto kValid = CXmlValidator::Outcome::Valid;
constexpr auto kInvalid = CXmlValidator::Outcome::Invalid;
constexpr auto kUnavailable = CXmlValidator::Outcome::Unavailable;

struct Case {
    const char* what;
    std::string content;
    CXmlValidator::Outcome outcome;
};

} // namespace

TEST_F(XdrValidationTest, ClosedModelsAreCheckedAsTheSchemaSays)
{
    Write("orders.xdr", Xdr(R"(
  <AttributeType name="no" dt:type="i4" required="yes"/>
  <AttributeType name="kind" dt:type="enumeration" dt:values="cash card"/>
  <AttributeType name="cur" default="E&amp;&lt;&quot;R&#9;"/>
  <ElementType name="orders" content="eltOnly" model="closed">
    <element type="order" minOccurs="0" maxOccurs="*"/>
  </ElementType>
  <ElementType name="order" content="eltOnly" model="closed">
    <attribute type="no"/>
    <element type="customer"/>
    <group order="one" minOccurs="0" maxOccurs="1"><element type="note"/><element type="remark"/></group>
    <element type="line" maxOccurs="*"/>
    <element type="pay" minOccurs="0" maxOccurs="1"/>
  </ElementType>
  <ElementType name="customer" content="textOnly" model="closed"/>
  <ElementType name="note" content="mixed" model="closed"><element type="b"/></ElementType>
  <ElementType name="b" content="textOnly" model="closed"/>
  <ElementType name="remark" content="empty" model="closed"/>
  <ElementType name="line" dt:type="fixed.14.4" model="closed"><attribute type="cur"/></ElementType>
  <ElementType name="pay" content="empty" model="closed">
    <AttributeType name="kind" dt:type="char"/>
    <attribute type="kind" required="yes"/>
  </ElementType>
  <ElementType name="when" model="closed"><datatype dt:type="dateTime"/></ElementType>
  <ElementType name="bag" content="eltOnly" model="closed" order="many">
    <element type="b"/><element type="remark" minOccurs="1"/><element type="b"/>
  </ElementType>)"));
    const std::string good = "<customer>A &amp; B</customer><note>x<b>y</b>z<b/></note>"
                             "<line>1.50</line><line cur=\"USD\">2</line>";
    const std::vector<Case> cases = {
        {"a full order", "<orders><order no=\"1\">" + good + "<pay kind=\"c\"/></order></orders>", kValid},
        {"no orders", "<orders/>", kValid},
        {"the other choice", "<orders><order no=\"-7\"><customer/><remark/><line>0</line></order></orders>", kValid},
        {"any element type as root", "<when>2024-02-29</when>", kValid},
        {"a date and time", "<when>2024-02-29T10:11:12</when>", kValid},
        {"not a date", "<when>tomorrow</when>", kInvalid},
        {"required attribute missing", "<orders><order>" + good + "</order></orders>", kInvalid},
        {"attribute not an i4", "<orders><order no=\"x\">" + good + "</order></orders>", kInvalid},
        {"attribute not declared", "<orders><order no=\"1\" extra=\"y\">" + good + "</order></orders>", kInvalid},
        {"sequence out of order", "<orders><order no=\"1\"><line>1</line><customer/></order></orders>", kInvalid},
        {"both of a choice", "<orders><order no=\"1\"><customer/><note/><remark/><line>1</line></order></orders>",
         kInvalid},
        {"one or more missing", "<orders><order no=\"1\"><customer/></order></orders>", kInvalid},
        {"zero or one twice", "<orders><order no=\"1\">" + good + "<pay kind=\"c\"/><pay kind=\"c\"/></order></orders>",
         kInvalid},
        {"text in an empty element", "<orders><order no=\"1\"><customer/><remark>x</remark><line>1</line></order>"
                                     "</orders>",
         kInvalid},
        {"element in a text-only element", "<orders><order no=\"1\"><customer><b/></customer><line>1</line></order>"
                                           "</orders>",
         kInvalid},
        {"element not named by a mixed one", "<orders><order no=\"1\"><customer/><note><customer/></note>"
                                             "<line>1</line></order></orders>",
         kInvalid},
        {"too many decimals", "<orders><order no=\"1\"><customer/><line>1.23456</line></order></orders>", kInvalid},
        {"local attribute type", "<orders><order no=\"1\"><customer/><line>1</line><pay kind=\"cash\"/></order>"
                                 "</orders>",
         kInvalid},
        {"any order and number", "<bag><remark/><b/><b/><remark/></bag>", kValid},
        {"none of them", "<bag/>", kValid},
        {"another element in any order", "<bag><b/><customer/></bag>", kInvalid},
        {"undeclared element", "<orders><other/></orders>", kInvalid},
        {"undeclared root", "<other/>", kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check("orders.xdr", c.content), c.outcome) << validator.GetParseError().reason;
        if (c.outcome == kInvalid) {
            EXPECT_NE(validator.GetParseError().errorCode, 0);
            EXPECT_GT(validator.GetParseError().line, 0);
        }
    }
    // Every model was held as declared.
    EXPECT_EQ(Log().find("not checked"), std::string::npos) << Log();
}

TEST_F(XdrValidationTest, OpenModelsCheckDeclaredElementsAndAllowMore)
{
    // No model attribute: open, the default.
    Write("open.xdr", Xdr(R"(
  <AttributeType name="kind" dt:type="enumeration" dt:values="a b"/>
  <ElementType name="o" content="eltOnly">
    <attribute type="kind"/>
    <element type="a"/><element type="b"/>
  </ElementType>
  <ElementType name="a" content="textOnly" dt:type="int"/>
  <ElementType name="b" content="textOnly"/>)"));
    const std::vector<Case> cases = {
        {"in order", "<o kind=\"a\"><a>1</a><b>x</b></o>", kValid},
        {"out of order, repeated, with text", "<o>t<b/><a>2</a><a>3</a></o>", kValid},
        {"elements and attributes of other schemas", "<o xmlns:p=\"urn:p\" p:x=\"1\" y=\"2\"><p:c/><a>1</a></o>",
         kValid},
        {"a declared child checked by its type", "<o><a>x</a></o>", kInvalid},
        {"a declared attribute checked by its type", "<o kind=\"c\"/>", kInvalid},
        {"an undeclared element of the schema", "<o><z/></o>", kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check("open.xdr", c.content), c.outcome) << validator.GetParseError().reason;
    }
    EXPECT_NE(Log().find("open content model"), std::string::npos) << Log();
}

TEST_F(XdrValidationTest, WhatNoXmlSchemaCanSayPassesAndIsLogged)
{
    // Groups nested deeper than the stand-in writes them (libxml2 reads the
    // schema itself up to 256 levels).
    std::string deepGroups = "<ElementType name='r' content='eltOnly' model='closed'>";
    for (int i = 0; i < 100; ++i)
        deepGroups += "<group>";
    deepGroups += "<element type='a'/>";
    for (int i = 0; i < 100; ++i)
        deepGroups += "</group>";
    deepGroups += "</ElementType><ElementType name='a' content='empty' model='closed'/>";
    struct Unchecked {
        const char* what;
        std::string schema;
        std::string content;
        CXmlValidator::Outcome outcome;
        const char* logged;
    };
    const std::vector<Unchecked> cases = {
        {"an unknown datatype", "<ElementType name='r' dt:type='money' model='closed'/>", "<r>12 EUR</r>", kValid,
         "datatype \"money\" is not known"},
        {"occurrences XDR does not know",
         "<ElementType name='r' content='eltOnly' model='closed'><element type='a' minOccurs='2'/></ElementType>"
         "<ElementType name='a' content='empty' model='closed'/>",
         "<r/>", kValid, "occurrences of \"a\" are taken as any number"},
        {"an element type of another schema",
         "<ElementType name='r' content='eltOnly' model='closed'><element type='o:x'/></ElementType>",
         "<r><x xmlns='urn:o'>1</x></r>", kValid, "element \"o:x\" of another schema"},
        {"an element type named but not declared",
         "<ElementType name='r' content='eltOnly' model='closed'><element type='a'/></ElementType>",
         "<r><a k='1'>x<q/></a></r>", kValid, "\"a\" is named but not declared"},
        {"extends", "<ElementType name='r' content='empty' model='closed'><extends type='base'/></ElementType>",
         "<r>x</r>", kValid, "\"extends\" is not checked"},
        {"an attribute type not declared",
         "<ElementType name='r' content='empty' model='closed'><attribute type='k'/></ElementType>", "<r k='1'/>",
         kValid, "attribute type \"k\" is not declared"},
        // (a*, a) is not deterministic: no XML schema can hold it. It is
        // checked as an open model.
        {"a content model XSD refuses",
         "<ElementType name='r' content='eltOnly' model='closed'><element type='a' minOccurs='0'/>"
         "<element type='a'/></ElementType><ElementType name='a' content='empty' model='closed'/>",
         "<r><a/>x<a/><a/></r>", kValid, "content models an XML schema cannot hold"},
        {"the same, an undeclared element in it",
         "<ElementType name='r' content='eltOnly' model='closed'><element type='a' minOccurs='0'/>"
         "<element type='a'/></ElementType><ElementType name='a' content='empty' model='closed'/>",
         "<r><z/></r>", kInvalid, "content models an XML schema cannot hold"},
        {"groups nested 100 deep", deepGroups, "<r><a/>x<a/></r>", kValid,
         "groups nested more than 64 deep; its content is not checked"},
        {"the same, an undeclared element in it", deepGroups, "<r><z/></r>", kInvalid,
         "groups nested more than 64 deep"},
        // A default that does not fit its type: the schema says nothing XSD can hold.
        {"a default XSD refuses",
         "<AttributeType name='k' dt:type='int' default='x'/>"
         "<ElementType name='r' content='empty' model='closed'><attribute type='k'/></ElementType>",
         "<r k='y'/>", kUnavailable, "says what no XML schema can"},
    };
    for (const Unchecked& c : cases) {
        SCOPED_TRACE(c.what);
        Write("u.xdr", Xdr(c.schema));
        EXPECT_EQ(Check("u.xdr", c.content), c.outcome) << validator.GetParseError().reason;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
}

// A schema may hold any number of constructs the stand-in leaves unchecked:
// the log names the first twenty and counts the rest.
TEST_F(XdrValidationTest, TheLogNamesTheFirstUncheckedConstructsAndCountsTheRest)
{
    std::string schema;
    for (int i = 0; i < 30; ++i)
        schema += "<ElementType name='e" + std::to_string(i) + "' dt:type='money" + std::to_string(i) +
                  "' model='closed'/>";
    Write("many.xdr", Xdr(schema));
    EXPECT_EQ(Check("many.xdr", "<e0>12 EUR</e0>"), kValid) << validator.GetParseError().reason;
    const std::string log = Log();
    EXPECT_NE(log.find("datatype \"money19\" is not known"), std::string::npos) << log;
    EXPECT_EQ(log.find("datatype \"money20\""), std::string::npos) << log;
    EXPECT_NE(log.find("10 more constructs not checked"), std::string::npos) << log;
}

TEST_F(XdrValidationTest, SchemaThatCannotBeReadFailsWithItsReason)
{
    Write("dup.xdr", Xdr("<ElementType name='r'/><ElementType name='r'/>"));
    Write("other.xdr", "<NotASchema/>");
    Write("broken.xdr", "<Schema><ElementType name='r'>");
    struct Failing {
        const char* what;
        std::string document;
        const char* reason;
    };
    const std::vector<Failing> cases = {
        {"missing", Naming("none.xdr", "<r/>"), "none.xdr"},
        {"declared twice", Naming("dup.xdr", "<r/>"), "twice"},
        {"no Schema element", Naming("other.xdr", "<r/>"), "no XDR \"Schema\" element"},
        {"not well-formed", Naming("broken.xdr", "<r/>"), "broken.xdr"},
        // The file names itself: it holds no schema.
        {"the file itself", Naming("out.xml", "<r/>"), "no XDR \"Schema\" element"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(validator.ValidateFile(Write("out.xml", c.document)));
        EXPECT_EQ(validator.LastOutcome(), kInvalid);
        EXPECT_NE(validator.GetParseError().reason.find(c.reason), std::string::npos)
            << validator.GetParseError().reason;
    }

    // Named only through a prefix, or inside the file: not checked, logged.
    for (const std::string& document : {std::string("<r xmlns:s='x-schema:dup.xdr'/>"),
                                        std::string("<r xmlns='x-schema:#inline'/>")}) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(validator.ValidateFile(Write("out.xml", document)));
        EXPECT_EQ(validator.LastOutcome(), kUnavailable);
    }
    EXPECT_NE(Log().find("not in the schema's namespace"), std::string::npos) << Log();
    EXPECT_NE(Log().find("a schema inside the file"), std::string::npos) << Log();
}

TEST_F(XdrValidationTest, SchemaOverHttpIsReadThroughTheLoader)
{
    testsupport::LocalHttpServer server({});
    server.set("/s.xdr", {"200 OK", Xdr("<ElementType name='r' dt:type='i4'/>")});
    EXPECT_EQ(Check(server.url("/s.xdr"), "<r>5</r>"), kValid) << validator.GetParseError().reason;
    EXPECT_EQ(Check(server.url("/s.xdr"), "<r>five</r>"), kInvalid);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/s.xdr", "/s.xdr"}));
}

TEST_F(XdrValidationTest, HostileSchemasEndQuicklyWithAMessage)
{
    using testsupport::expectBounded;
    // One element type names 3000 others in any order: its content model's
    // transition table grows with the square of the names.
    std::string wide = "<ElementType name='e' content='eltOnly' model='closed' order='many'>";
    for (int i = 0; i < 3000; ++i)
        wide += "<element type='e" + std::to_string(i) + "'/>";
    wide += "</ElementType>";
    for (int i = 0; i < 3000; ++i)
        wide += "<ElementType name='e" + std::to_string(i) + "' content='empty' model='closed'/>";
    std::string deep = "<ElementType name='r' content='eltOnly' model='closed'>";
    for (int i = 0; i < 5000; ++i)
        deep += "<group>";
    deep += "<element type='r'/>";
    for (int i = 0; i < 5000; ++i)
        deep += "</group>";
    deep += "</ElementType>";
    // An entity its DOCTYPE declares, named thousands of times in one
    // attribute: read as it stands, the value would swell to 100 MB.
    std::string references;
    for (int i = 0; i < 2000; ++i)
        references += "&big;";
    std::string entities = Xdr("<ElementType name='" + references + "'/>");
    entities.insert(entities.find('\n') + 1,
                    "<!DOCTYPE Schema [<!ENTITY big \"" + std::string(50000, 'x') + "\">]>\n");
    struct Hostile {
        const char* what;
        std::string schema;
        const char* reason;
    };
    const std::vector<Hostile> cases = {
        {"deep", Xdr(deep), "deep.xdr"},
        {"huge", Xdr("<!--" + std::string(300000, 'x') + "-->"), "bytes"},
        {"entities", entities, "'big'"},
    };
    LoadBudget budget;
    budget.maxTotalBytes = 200000;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".xdr";
        Write(name, c.schema);
        expectBounded(c.what, [&] {
            validator = CXmlValidator();
            if (std::string(c.what) == "huge")
                validator.SetLoadBudget(budget);
            EXPECT_FALSE(validator.ValidateFile(Write("out.xml", Naming(name, "<e/>"))));
        });
        EXPECT_EQ(validator.LastOutcome(), kInvalid);
        EXPECT_NE(validator.GetParseError().reason.find(c.reason), std::string::npos)
            << validator.GetParseError().reason.substr(0, 300);
    }

    // A content model that would cost libxml2 too much is checked as an open one.
    Write("wide.xdr", Xdr(wide));
    expectBounded("wide", [&] { EXPECT_EQ(Check("wide.xdr", "<e/>"), kValid) << validator.GetParseError().reason; });
    EXPECT_NE(Log().find("more than 512 particles"), std::string::npos) << Log().substr(0, 2000);

    // Element types that contain one another validate a deep document.
    Write("cyclic.xdr", Xdr("<ElementType name='a' content='eltOnly' model='closed'><element type='b' minOccurs='0'/>"
                            "</ElementType><ElementType name='b' content='eltOnly' model='closed'>"
                            "<element type='a'/></ElementType>"));
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested += "<a><b>";
    nested += "<a/>";
    for (int i = 0; i < 100; ++i)
        nested += "</b></a>";
    expectBounded("cyclic", [&] { EXPECT_EQ(Check("cyclic.xdr", nested), kValid) << validator.GetParseError().reason; });
}

// Each attribute type and enumeration is written once and named where it is
// used; a schema that would be written beyond the bounds is refused before
// libxml2 reads it, as the schema's fault.
TEST_F(XdrValidationTest, SharedTypesAreWrittenOnceAndLargeSchemasAreRefusedAtOnce)
{
    using testsupport::expectBounded;
    // A 1 MB default that 1,000 element types use, half of them saying again
    // that it is not required.
    std::string shared = "<AttributeType name='k' default='" + std::string(1000000, 'x') + "'/>";
    for (int i = 0; i < 1000; ++i)
        shared += "<ElementType name='e" + std::to_string(i) + "' content='empty' model='closed'><attribute type='k'" +
                  (i % 2 ? " required='no'" : "") + "/></ElementType>";
    shared += "<ElementType name='r' content='eltOnly'/>";
    // 100,000 values that 50 element types use, and a file with 2,000 of them.
    std::string values;
    for (int i = 0; i < 100000; ++i)
        values += " v" + std::to_string(i);
    std::string enumeration = "<AttributeType name='k' dt:type='enumeration' dt:values='" + values + "'/>";
    for (int i = 0; i < 50; ++i)
        enumeration += "<ElementType name='e" + std::to_string(i) + "' content='empty'><attribute type='k'/>"
                       "</ElementType>";
    enumeration += "<ElementType name='r' content='eltOnly'/>";
    std::string many = "<r>";
    for (int i = 0; i < 2000; ++i)
        many += "<e" + std::to_string(i % 50) + " k='v" + std::to_string(99999 - i * 37) + "'/>\n";
    many += "</r>";
    // 40,000 element types with nothing in them: 13 MB of open content models.
    std::string bare;
    for (int i = 0; i < 40000; ++i)
        bare += "<ElementType name='e" + std::to_string(i) + "'/>";
    // One content model naming 21,000 elements: libxml2 would take minutes
    // to compile it, so it is checked as an open one.
    std::string refs = "<ElementType name='r' content='eltOnly' model='closed'>";
    for (int i = 0; i < 21000; ++i)
        refs += "<element type='r'/>";
    refs += "</ElementType>";
    struct Shape {
        const char* what;
        std::string schema;
        std::string content;
        CXmlValidator::Outcome outcome;
        const char* told; // in the reason or, for a file that passes, in the log
        // The 210,000 references read into a tree of about 90 MB before the
        // conversion counts them; what it must not reach is libxml2's unfolding.
        long peakGrowthBoundKb = testsupport::kPeakGrowthBoundKb;
    };
    const std::vector<Shape> cases = {
        {"shared default", shared, "<r><e0/><e1 k='y'/><e999/></r>", kValid, ""},
        {"shared default, a value refused", shared, "<r><e0 z='1'/></r>", kInvalid, "'z'"},
        {"enumeration", enumeration, many, kValid, "an enumeration of more than 1000 values is checked as a name only"},
        {"enumeration, not a name", enumeration, "<e0 k='a b'/>", kInvalid, "NMTOKEN"},
        {"bare", bare, "<e0/>", kInvalid, "Cannot read the schema \"bare.xdr\": the XML schema written for it would be"
                                          " larger than 8388608 bytes"},
        {"refs", refs, "<r/>", kValid, "more than 512 particles; it is checked as an open one"},
    };
    for (const Shape& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what).substr(0, std::string(c.what).find_first_of(" ,")) + ".xdr";
        Write(name, Xdr(c.schema));
        expectBounded(
            c.what, [&] { EXPECT_EQ(Check(name, c.content), c.outcome) << validator.GetParseError().reason; },
            c.peakGrowthBoundKb);
        if (c.outcome == kValid) {
            EXPECT_NE(Log().find(c.told), std::string::npos) << Log().substr(0, 2000);
            continue;
        }
        EXPECT_NE(validator.GetParseError().reason.find(c.told), std::string::npos)
            << validator.GetParseError().reason.substr(0, 300);
        // A fault of the schema points at no line of the checked file.
        if (validator.GetParseError().reason.rfind("Cannot read the schema", 0) == 0) {
            EXPECT_EQ(validator.GetParseError().line, 0);
            EXPECT_EQ(validator.GetParseError().srcText, "");
        }
    }
}

// libxml2 refuses to read the written schema itself (beyond its bound on the
// input it looks ahead in, when the bound here lets it be written): the fault
// is the schema's, and the error page highlights no line of the checked file.
TEST_F(XdrValidationTest, TheWrittenSchemasFaultsAreTheSchemasNotTheFiles)
{
    // Two million quotes, written escaped: 12 MB.
    Write("quotes.xdr", Xdr("<AttributeType name='k' default='" + std::string(2000000, '"') + "'/>"
                            "<ElementType name='e' content='empty'><attribute type='k'/></ElementType>"));
    std::string lines = "<e>";
    for (int i = 0; i < 40; ++i)
        lines += "\n";
    const std::string file = Write("out.xml", Naming("quotes.xdr", lines + "</e>"));
    XdrConversionLimits roomy;
    roomy.bytes = 64u * 1024 * 1024;
    validator.SetXdrLimits(roomy);
    EXPECT_FALSE(validator.ValidateFile(file));
    EXPECT_EQ(validator.LastOutcome(), kInvalid);
    const XmlParseError& error = validator.GetParseError();
    EXPECT_EQ(error.reason.rfind("Cannot read the schema \"quotes.xdr\": ", 0), 0u) << error.reason;
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.srcText, "");
    EXPECT_EQ(error.url, file);
    const std::string page = dir.file("error.htm").string();
    ASSERT_TRUE(WriteValidationErrorPage(validator, page));
    const std::string html = testsupport::readFile(page);
    EXPECT_NE(html.find("Cannot read the schema \"quotes.xdr\": "), std::string::npos) << html.substr(0, 2000);
    EXPECT_EQ(html.find("<span class=\"highlight\">"), std::string::npos) << html.substr(0, 2000);

    // Within the usual bounds it is not written at all.
    validator = CXmlValidator();
    EXPECT_FALSE(validator.ValidateFile(file));
    EXPECT_EQ(validator.GetParseError().reason,
              "Cannot read the schema \"quotes.xdr\": the XML schema written for it would be larger than 8388608 bytes");
    EXPECT_EQ(validator.GetParseError().line, 0);

    // Named by its file: URL, the schema is told by its path, as it stands.
    const std::string schema = dir.file("quotes.xdr").string();
    validator = CXmlValidator();
    EXPECT_FALSE(validator.ValidateFile(Write("by-url.xml", Naming(testsupport::fileUrl(schema), lines + "</e>"))));
    EXPECT_EQ(validator.GetParseError().reason, "Cannot read the schema \"" + schema +
                                                    "\": the XML schema written for it would be larger than "
                                                    "8388608 bytes");
}

// The check polls its cancel probe between its steps; a cancelled check is
// neither valid nor invalid.
TEST_F(XdrValidationTest, ACancelledCheckStopsWithoutAVerdict)
{
    Write("orders.xdr", Xdr(kXdrOrders));
    const std::string file = Write("out.xml", Naming("orders.xdr", "<order><customer/><line/><pay><cash/></pay></order>"));
    EXPECT_TRUE(validator.ValidateFile(file)) << validator.GetParseError().reason;
    // Cancelled at the first step, and at each later one.
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE(at);
        int polls = 0;
        validator = CXmlValidator();
        validator.SetCancelProbe([&] { return ++polls >= at; });
        EXPECT_FALSE(validator.ValidateFile(file));
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Cancelled);
        EXPECT_EQ(polls, at);
        EXPECT_EQ(validator.GetParseError().reason, "The check was cancelled.");
        // The preview shows nothing for it.
        polls = 0;
        EXPECT_EQ(CheckXmlFile(file, [&] { return ++polls >= at; }), std::nullopt);
    }
}

// A namespace name that is no URI (a blank or a letter outside ASCII in a
// hand-written "x-schema:" name) draws only a warning of the parser: the file
// is checked against its schema all the same.
TEST_F(XdrValidationTest, ANamespaceNameThatIsNoUriFailsNothing)
{
    const std::string schema = Xdr(R"(
  <ElementType name="orders" content="textOnly" model="closed"/>)");
    for (const std::string name : {"my orders.xdr", "Gr\xC3\xB6\xC3\x9F" "e.xdr"}) {
        SCOPED_TRACE(name);
        Write(name, schema);
        EXPECT_EQ(Check(name, "<orders>text</orders>"), kValid) << validator.GetParseError().reason;
        EXPECT_EQ(Check(name, "<orders><x/></orders>"), kInvalid);
    }
}
