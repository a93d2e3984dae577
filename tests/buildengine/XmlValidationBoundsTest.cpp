// Checking an export against a small schema built to unfold into millions of
// particles or attributes ends at once with the schema's size message, before
// libxml2 unfolds it; ordinary schemas, large ones included, still validate.

#include "buildengine/XmlValidation.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;
using namespace testsupport;

namespace {

// Puts the schema-instance namespace and the schema location into the first start tag, just before
// its first '>'. For example, "<root><a>x</a></root>" becomes "<root xmlns:xsi='...'
// xsi:noNamespaceSchemaLocation='hostile.xsd'><a>x</a></root>".
std::string documentNaming(const std::string& schema, const std::string& content)
{
    const auto close = content.find('>');
    return content.substr(0, close) +
           " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='" + schema + "'" +
           content.substr(close);
}

} // namespace

TEST(XmlValidationBounds, HostileSchemaIsRefusedQuicklyWithItsSizeMessage)
{
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"groups referring twice to the next, 22 levels", doublingGroups(22)},
        {"attribute groups referring twice to the next, 40 levels", doublingAttributeGroups(40)},
        {"a chain of 3000 extensions", extensionChain(3000)},
        {"a thousand references to a head of a thousand substitutes", wideSubstitution()},
        {"unused groups referring twice to the next, 30 levels",
         unusedDoubling("group", "<xs:sequence><xs:element name='a'/></xs:sequence>", 30)},
    };
    // Each case rewrites the same two files. The refusal must come inside expectBounded, must
    // count as Invalid rather than another outcome, and must give a reason that names the schema
    // file and its size message.
    for (const auto& [what, schema] : cases) {
        SCOPED_TRACE(what);
        dir.write("hostile.xsd", schema);
        const std::string out = dir.write("out.xml", documentNaming("hostile.xsd", "<root><a>x</a></root>")).string();
        CXmlValidator validator;
        expectBounded(what, [&] { EXPECT_FALSE(validator.ValidateFile(out)); });
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Invalid);
        const std::string& reason = validator.GetParseError().reason;
        EXPECT_NE(reason.find("hostile.xsd"), std::string::npos) << reason;
        EXPECT_NE(reason.find("unfold into more than"), std::string::npos) << reason;
    }
}

TEST(XmlValidationBounds, OrdinarySchemasStillValidate)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string schema;
        std::string document;
        bool valid;
    };
    // Two small cases show that valid and invalid documents still get their usual verdicts. The
    // larger cases show that size alone is not refused.
    const Case cases[] = {
        {"a small schema", xsd("<xs:element name='root'><xs:complexType><xs:sequence><xs:element name='a' "
                               "type='xs:int'/></xs:sequence></xs:complexType></xs:element>"),
         "<root><a>1</a></root>", true},
        {"the same, not matched", xsd("<xs:element name='root'><xs:complexType><xs:sequence><xs:element name='a' "
                                      "type='xs:int'/></xs:sequence></xs:complexType></xs:element>"),
         "<root><a>x</a></root>", false},
        {"a chain of 200 extensions", extensionChain(200), "<r2 a0='x' a2='y'><e0>a</e0><e1>b</e1><e2>c</e2></r2>",
         true},
        {"doubling groups 8 levels deep", doublingGroups(8), "<root>" + [] {
             // Each of the 8 levels refers twice to the next, so the root holds 2^8 = 256 'a'
             // elements.
             std::string leaves;
             for (int i = 0; i < 256; ++i)
                 leaves += "<a>x</a>";
             return leaves;
         }() + "</root>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("ordinary.xsd", c.schema);
        CXmlValidator validator;
        // The schema file is overwritten for each case, and a fresh validator reads it.
        EXPECT_EQ(validator.ValidateFile(dir.write("out.xml", documentNaming("ordinary.xsd", c.document)).string()),
                  c.valid)
            << validator.GetParseError().reason;
        EXPECT_EQ(validator.LastOutcome(), c.valid ? CXmlValidator::Outcome::Valid : CXmlValidator::Outcome::Invalid);
    }
}
