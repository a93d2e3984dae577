// Checking written XML against the DTD or schema it names, the error page of
// a failed check, and the series of preview files.

#include "buildengine/XmlContext.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlValidation.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "schema/VirtualTree.h"
#include "support/PathTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tarnwick;

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own temporary folder. Write returns the written file's path as a string, so
// it can go straight to ValidateFile or into an expected message.
class XmlValidationTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return dir.write(name, text).string(); }
    testsupport::TempDir dir;
};

// The outcome depends on what the file names. With no DTD or schema, only well-formedness is
// checked, so the unknown element x still passes. A DTD, XSD or XDR that cannot be found makes the
// file Invalid, not Valid.
TEST_F(XmlValidationTest, OutcomeFollowsWhatTheFileNames)
{
    Write("order.dtd", "<!ELEMENT order (item*)><!ELEMENT item (#PCDATA)>");
    Write("order.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"order\">"
                       "<xs:complexType><xs:sequence><xs:element name=\"item\" type=\"xs:int\" maxOccurs=\"2\"/>"
                       "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xsi:noNamespaceSchemaLocation=\"order.xsd\"";
    struct Case {
        const char* what;
        std::string text;
        CXmlValidator::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"no DTD or schema", "<order><x/></order>", CXmlValidator::Outcome::Valid},
        {"not well-formed", "<order><item></order>", CXmlValidator::Outcome::Invalid},
        {"valid by DTD", "<!DOCTYPE order SYSTEM \"order.dtd\"><order><item>a</item></order>",
         CXmlValidator::Outcome::Valid},
        {"invalid by DTD", "<!DOCTYPE order SYSTEM \"order.dtd\"><order><other/></order>",
         CXmlValidator::Outcome::Invalid},
        {"DTD missing", "<!DOCTYPE order SYSTEM \"none.dtd\"><order/>", CXmlValidator::Outcome::Invalid},
        {"valid by schema", "<order" + xsi + "><item>1</item></order>", CXmlValidator::Outcome::Valid},
        {"invalid by schema", "<order" + xsi + "><item>x</item></order>", CXmlValidator::Outcome::Invalid},
        {"schema missing",
         "<order xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"no.xsd\"/>",
         CXmlValidator::Outcome::Invalid},
        {"XDR schema missing", "<order xmlns=\"x-schema:order.xdr\"/>", CXmlValidator::Outcome::Invalid},
    };
    // A fresh validator per case keeps one case's outcome or error from carrying into the next.
    // Every Invalid verdict must come with a nonzero error code and a reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlValidator validator;
        const bool valid = validator.ValidateFile(Write("out.xml", c.text));
        EXPECT_EQ(valid, c.outcome == CXmlValidator::Outcome::Valid);
        EXPECT_EQ(validator.LastOutcome(), c.outcome);
        if (c.outcome == CXmlValidator::Outcome::Invalid) {
            EXPECT_NE(validator.GetParseError().errorCode, 0);
            EXPECT_FALSE(validator.GetParseError().reason.empty());
        }
    }
}

TEST_F(XmlValidationTest, ErrorPageShowsTheReasonThePlaceAndTheHighlightedListing)
{
    std::string text = "<order>\r\n";
    for (int line = 2; line < 12; ++line)
        text += "  <ok a=\"1 &amp; 2\"/>\r\n";
    text += "\t<b></c>\r\n</order>\r\n";
    const std::string path = Write("broken.xml", text);
    CXmlValidator validator;
    ASSERT_FALSE(validator.ValidateFile(path));
    const XmlParseError& error = validator.GetParseError();
    EXPECT_EQ(error.line, 12);
    ASSERT_GT(error.linePos, 0);
    // srcText is the line as the file holds it, tab kept, with its CRLF ending stripped.
    EXPECT_EQ(error.srcText, "\t<b></c>");

    const std::string page = dir.file("page.htm").string();
    ASSERT_TRUE(WriteValidationErrorPage(validator, page));
    const std::string html = ReadBytes(page);
    // The page opens with this exact head, and every line ends in CRLF, as the file's own lines
    // do.
    EXPECT_EQ(html.rfind("<html>\r\n<head>\r\n<title>Validation Error</title>\r\n<style>\r\n", 0), 0u) << html;
    EXPECT_NE(html.find("<h1>Validation Error:</h1>\r\n"), std::string::npos);
    // The caret row has linePos-1 dashes and then "^". For linePos 5 that is "----^". In the row
    // above it, the tab is shown as a single space.
    EXPECT_NE(html.find("<br>Error on line 12, position " + std::to_string(error.linePos) + " in \"" + testsupport::htmlEscaped(path) +
                        "\".</br>\r\n<pre><span class=\"errline\"> &lt;b&gt;&lt;/c&gt;\r\n" +
                        std::string(static_cast<size_t>(error.linePos - 1), '-') + "^</span>\r\n"),
              std::string::npos)
        << html;
    // The file's own reference is shown as the file spells it.
    EXPECT_NE(html.find("000002:   &lt;ok a=\"1 &amp;amp; 2\"/&gt;\r\n"), std::string::npos);
    // The listing numbers each line with six digits. The faulty line is wrapped in the highlight
    // span, and its tab again shows as one space after the separating space.
    EXPECT_NE(html.find("<span class=\"highlight\">000012:  &lt;b&gt;&lt;/c&gt;</span>\r\n"), std::string::npos);
    EXPECT_NE(html.find("000013: &lt;/order&gt;\r\n</pre></body>\r\n</html>\r\n"), std::string::npos) << html;
}

TEST_F(XmlValidationTest, ErrorWithoutALineGivesHeadingAndReasonOnly)
{
    CXmlValidator validator;
    ASSERT_FALSE(validator.ValidateFile(
        Write("out.xml", "<o xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"none.xsd\"/>")));
    EXPECT_EQ(validator.GetParseError().line, 0);
    const std::string page = dir.file("page.htm").string();
    ASSERT_TRUE(WriteValidationErrorPage(validator, page));
    const std::string html = ReadBytes(page);
    EXPECT_NE(html.find("<h1>Validation Error:</h1>"), std::string::npos);
    EXPECT_NE(html.find("none.xsd"), std::string::npos);
    EXPECT_EQ(html.find("<pre>"), std::string::npos);
    EXPECT_FALSE(WriteValidationErrorPage(validator, dir.file("no/such/folder/page.htm").string()));
}

// A schema that declares an entity by a path that is no URI (a blank, "%",
// a letter outside ASCII) draws only a warning of the parser: the file is
// checked against the schema all the same.
TEST_F(XmlValidationTest, AnEntityNamedByAPathThatIsNoUriFailsNothing)
{
    // The odd entity path holds a blank, "%" and the UTF-8 bytes of a letter outside ASCII. The
    // entity is declared but never referenced.
    Write("order.xsd", "<!DOCTYPE xs:schema [<!ENTITY % unused SYSTEM \"50% items \xC3\xA9t\xC3\xA9.ent\">]>\n"
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                       "<xs:element name=\"order\" type=\"xs:int\"/></xs:schema>");
    const std::string xsi = "<order xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xsi:noNamespaceSchemaLocation=\"order.xsd\">";
    // One validator checks two files in turn. The second verdict and LastOutcome reflect only the
    // second call.
    CXmlValidator validator;
    EXPECT_TRUE(validator.ValidateFile(Write("good.xml", xsi + "1</order>"))) << validator.GetParseError().reason;
    EXPECT_FALSE(validator.ValidateFile(Write("bad.xml", xsi + "x</order>")));
    EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Invalid);
}

// A schema that cannot be read is the schema's fault: the page names the
// schema and the schema's line, and lists no line of the checked file.
TEST_F(XmlValidationTest, ASchemaThatCannotBeReadIsNamedWithItsOwnLine)
{
    struct Case {
        const char* what;
        std::string schema;
        const char* reason; // a word of libxml2's reason
        const char* line;   // the schema's line of the fault
    };
    const Case cases[] = {
        {"not well-formed", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n  <xs:element name=\"a\">\n"
                            "</xs:schema>\n",
         "mismatch", "(line 4)"},
        {"an unknown type", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n"
                            "  <xs:element name=\"a\" type=\"xs:nothing\"/>\n</xs:schema>\n",
         "nothing", "(line 3)"},
    };
    // A checked file with more lines than the schema, each of them fine.
    std::string text = "<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:noNamespaceSchemaLocation=\"bad.xsd\">\n";
    // The loop adds six "fine" lines, so the checked file has eight lines against the schema's
    // four. A schema line number can then never be mistaken for a listing of the checked file, and
    // "fine 3" appearing on the page would show that the checked file was listed.
    for (int line = 2; line < 8; ++line)
        text += "fine " + std::to_string(line) + "\n";
    text += "</a>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The schema is rewritten for each case under the same name, so every case fails through
        // bad.xsd.
        Write("bad.xsd", c.schema);
        CXmlValidator validator;
        ASSERT_FALSE(validator.ValidateFile(Write("out.xml", text)));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Invalid);
        EXPECT_EQ(error.line, 0);
        EXPECT_TRUE(error.srcText.empty()) << error.srcText;
        EXPECT_EQ(error.reason.rfind("Cannot read the schema \"bad.xsd\": ", 0), 0u) << error.reason;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_NE(error.reason.find(c.line), std::string::npos) << error.reason;

        const std::string page = dir.file("page.htm").string();
        // The old page is removed so that a page left from the previous case cannot satisfy the
        // checks below.
        std::filesystem::remove(page);
        ASSERT_TRUE(WriteValidationErrorPage(validator, page));
        const std::string html = ReadBytes(page);
        EXPECT_NE(html.find("<h1>Validation Error:</h1>\r\nCannot read the schema \"bad.xsd\": "), std::string::npos)
            << html;
        EXPECT_EQ(html.find("Error on line"), std::string::npos) << html;
        EXPECT_EQ(html.find("highlight\">"), std::string::npos) << html;
        EXPECT_EQ(html.find("fine 3"), std::string::npos) << html;
    }
}

// The schema kind follows the location's extension, in any letter case. A location with no
// extension, or one whose extension belongs only to a folder ("dir.xsd/orders"), counts as a DTD.
TEST(XmlContextTest, SchemaKindStylesheetAndFileNames)
{
    struct Case {
        const char* location;
        bool validate;
        int kind;
        const char* rootAttributes;
    };
    // Root attributes are produced only when validating against XDR or XSD. A DTD adds none, since
    // it goes in the DOCTYPE, and the "&" in a schema name is escaped as &amp;.
    const std::vector<Case> cases = {
        {"", true, kSchemaNone, ""},
        {"orders.dtd", true, kSchemaDtd, ""},
        {"orders", false, kSchemaDtd, ""},
        {"dir.xsd/orders", false, kSchemaDtd, ""},
        {"orders.XDR", true, kSchemaXdr, " xmlns=\"x-schema:orders.XDR\""},
        {"orders.xdr", false, kSchemaXdr, ""},
        {"missing.XSD", false, kSchemaXsd, ""},
        {"a&b.xsd", true, kSchemaXsd,
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"a&amp;b.xsd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        CXMLContext context;
        context.SetSchema(c.location, c.validate);
        EXPECT_EQ(context.GetSchemaKind(), c.kind);
        EXPECT_EQ(context.GetRootAttributes(), c.rootAttributes);
        // Validating needs both the flag and a schema. An empty location asked to validate does
        // not validate.
        EXPECT_EQ(context.IsValidating(), c.validate && c.kind != kSchemaNone);
    }

    CXMLContext context;
    // The type "CSS" in capitals maps to text/css, and the href is kept exactly as given. An empty
    // href gives no stylesheet even with a known type.
    context.SetStylesheet("look.CSS", "CSS");
    EXPECT_EQ(context.GetStylesheetInstruction(), "<?xml-stylesheet type=\"text/css\" href=\"look.CSS\"?>");
    context.SetStylesheet("", "css");
    EXPECT_EQ(context.GetStylesheetType(), kStylesheetNone);
    // The DOCTYPE is built from the root name and the schema location even when validation is off.
    context.SetSchema("o.dtd", false);
    context.SetDoctypeRoot("order");
    EXPECT_EQ(context.GetDoctype(), "<!DOCTYPE order SYSTEM \"o.dtd\">");

    context.SetFolder("/out");
    context.SetBaseName("inv");
    // With the counter width from CountDigits(250), the first name carries the three-digit counter
    // 001. With the width for a single file, the name has no counter at all.
    context.SetCounterWidth(CountDigits(250));
    EXPECT_EQ(context.MakeFileName(), "/out/inv001.XML");
    context.SetCounterWidth(CountDigits(1));
    EXPECT_EQ(context.MakeFileName(), "/out/inv.XML");
}

// The cursor starts before the first file. On an empty series, MoveFirst and MoveNext return null.
TEST(XmlFileSeriesTest, CursorMovesAndDeletion)
{
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    {
        CXmlFileSeries series;
        EXPECT_EQ(series.MoveFirst(), nullptr);
        EXPECT_EQ(series.MoveNext(), nullptr);
        for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
            paths.push_back(dir.write(name, "<x/>").string());
            series.AddFile(paths.back());
        }
        EXPECT_EQ(series.GetCurrent(), nullptr); // adding does not move the cursor
        EXPECT_EQ(std::string(series.MoveFirst()), paths[0]);
        EXPECT_TRUE(series.IsAtFirst());
        EXPECT_FALSE(series.IsAtLast());
        EXPECT_EQ(std::string(series.MoveNext()), paths[1]);
        EXPECT_EQ(series.GetIndex(), 1);
        EXPECT_EQ(std::string(series.MoveLast()), paths[2]);
        EXPECT_TRUE(series.IsAtLast());
        EXPECT_EQ(series.MoveNext(), nullptr); // past the end
        // Moving past the end leaves the cursor off the list, so IsAtLast turns false.
        EXPECT_FALSE(series.IsAtLast());
        // An index outside 0 to count-1 returns null, and a later valid MoveTo still works.
        EXPECT_EQ(series.MoveTo(-1), nullptr);
        EXPECT_EQ(std::string(series.MoveTo(1)), paths[1]);
        EXPECT_EQ(series.MoveTo(5), nullptr);
        EXPECT_EQ(std::string(series.MoveFirst()), paths[0]);
        EXPECT_EQ(series.MovePrev(), nullptr);

        // A file already gone is skipped; the rest are deleted.
        std::filesystem::remove(paths[1]);
        // Clear(false) empties the list but leaves the files on disk.
        series.Clear(false);
        EXPECT_EQ(series.GetCount(), 0);
        EXPECT_TRUE(std::filesystem::exists(paths[0]));
        series.AddFile(paths[0]);
        series.AddFile(paths[1]);
        // Clear(true) deletes the listed files. paths[1] is already gone and is passed over
        // without stopping the deletion of paths[0].
        series.Clear(true);
        EXPECT_FALSE(std::filesystem::exists(paths[0]));
        series.AddFile(paths[2]);
    }
    // Destroying the series deletes what it still lists.
    EXPECT_FALSE(std::filesystem::exists(paths[2]));
}

} // namespace
