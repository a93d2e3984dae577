// The document's schema readers: each kind of schema read into a model of its
// own, each failure with its message, and the schema loaded before kept when a
// new one fails.

#include "app/ProfileDocument.h"
#include "app/ProgramSchemaReaders.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/Win1252.h"
#include "schema/Dtd.h"
#include "schema/AttList.h"
#include "schema/XdrSchema.h"
#include "support/HostileXsd.h"
#include "support/TempDir.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;

namespace {

struct SchemaReadersTest : ::testing::Test {
    SchemaReadersTest() { SetMessageService(messages); }
    ~SchemaReadersTest() override { SetMessageService(nullptr); }

    std::string file(const std::string& name, const std::string& text) { return dir.write(name, text).string(); }
    void freshMessages()
    {
        messages = std::make_shared<RecordingMessageService>();
        SetMessageService(messages);
    }

    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    CProgramSchemaReaders readers;
};

const char kOrdersDtd[] = "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n<!ATTLIST order id CDATA #REQUIRED>\n";
const char kOrdersXsd[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
    "    <xs:element name=\"order\" type=\"xs:string\" maxOccurs=\"unbounded\"/>\n"
    "  </xs:sequence></xs:complexType></xs:element>\n"
    "</xs:schema>\n";
const char kOrdersXdr[] =
    "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n"
    "  <ElementType name=\"order\" content=\"textOnly\"/>\n"
    "  <ElementType name=\"orders\" content=\"eltOnly\"><element type=\"order\"/></ElementType>\n"
    "</Schema>\n";

} // namespace

TEST_F(SchemaReadersTest, EachKindReadsIntoItsModel)
{
    auto dtd = readers.LoadDtd(file("orders.dtd", kOrdersDtd), false);
    ASSERT_NE(dtd, nullptr);
    EXPECT_EQ(static_cast<CLoadedDtd&>(*dtd).Model().GetElements().size(), 2u);
    auto xdr = readers.LoadXdr(file("orders.xdr", kOrdersXdr), false);
    ASSERT_NE(xdr, nullptr);
    EXPECT_EQ(static_cast<CLoadedDtd&>(*xdr).Model().GetElements().size(), 2u);
    EXPECT_NE(readers.LoadXsd(file("orders.xsd", kOrdersXsd), false), nullptr);
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(SchemaReadersTest, FailuresShowTheirMessagesUnlessQuiet)
{
    struct Case {
        const char* name;
        const char* text;
        char kind;
        unsigned message;
    };
    const Case cases[] = {
        {"broken.dtd", "<!ELEMENT a (b,\n\tc>", 'd', 1449},
        {"entities.dtd", "<!ENTITY e \"x\">", 'd', 1452},
        {"noschema.xdr", "<Other/>", 'r', 1453},
        {"notxml.xdr", "<Schema", 'r', 1451},
        {"notxml.xsd", "<xs:schema", 's', 1451},
    };
    for (const Case& c : cases) {
        const std::string path = file(c.name, c.text);
        auto load = [&](bool quiet) {
            return c.kind == 'd' ? readers.LoadDtd(path, quiet)
                 : c.kind == 'r' ? readers.LoadXdr(path, quiet)
                                 : readers.LoadXsd(path, quiet);
        };
        freshMessages();
        EXPECT_EQ(load(true), nullptr) << c.name;
        EXPECT_TRUE(messages->boxes().empty()) << c.name;
        EXPECT_EQ(load(false), nullptr) << c.name;
        const auto boxes = messages->boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].helpContext, c.message) << c.name;
        if (c.message == 1449) // the context is one line
            EXPECT_EQ(boxes[0].text.find_first_of("\t\r\n", boxes[0].text.find("Context")), std::string::npos)
                << boxes[0].text;
        else
            EXPECT_NE(boxes[0].text.find(c.name), std::string::npos) << boxes[0].text;
    }
}

// A DTD that does not parse gives its file, the reason and the line, as
// every other schema's failure does: a parameter entity that refers to
// itself, in the file loaded or in a file that file includes, among them.
TEST_F(SchemaReadersTest, ADtdThatFailsGivesTheReasonAndItsLine)
{
    file("self.ent", "<!ELEMENT s EMPTY>\n%self;\n");
    std::filesystem::create_directory(dir.file("\xce\xa9mega"));
    file("\xce\xa9mega/self.ent", "<!ELEMENT s EMPTY>\n%self;\n");
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // as the box and the notes say it
    };
    const Case cases[] = {
        {"self.dtd", "<!ELEMENT a EMPTY>\n<!ENTITY % self '&#37;self;'>\n%self;\n",
         "Entity 'self' refers to itself (line 3)"},
        {"includes.dtd", "<!ELEMENT a EMPTY>\n\n<!ENTITY % self SYSTEM 'self.ent'>\n%self;\n",
         "Entity 'self' refers to itself (line 2 of \"" + dir.file("self.ent").string() + "\")"},
        {"broken.dtd", "<!ELEMENT a (b,\n\tc>", "(line 2)"},
        // Letters Windows-1252 has no byte for: the box still names the file as it stands.
        {"greek.dtd", "<!ELEMENT a EMPTY>\n<!ENTITY % self SYSTEM '\xce\xa9mega/self.ent'>\n%self;\n",
         "Entity 'self' refers to itself (line 2 of \"" + dir.file("\xce\xa9mega/self.ent").string() + "\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name, c.text);
        freshMessages();
        EXPECT_EQ(readers.LoadDtd(path, false), nullptr);
        const auto boxes = messages->boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].helpContext, 1449u);
        const std::string shown = ShownText(boxes[0]).toStdString();
        EXPECT_NE(shown.find("\"" + path + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        ASSERT_FALSE(readers.LastLoadNotes().empty());
        // The log's notes are Windows-1252 text, as the log writes them.
        EXPECT_NE(readers.LastLoadNotes().back().find(cp1252::fromUtf8(c.reason)), std::string::npos)
            << readers.LastLoadNotes().back();
    }
}

TEST_F(SchemaReadersTest, TheDocumentKeepsItsSchemaWhenANewOneFails)
{
    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    CKestraDoc doc(store, prompts);
    doc.SetSchemaReaders(&readers);
    ASSERT_TRUE(doc.LoadSchemaFile(file("orders.dtd", kOrdersDtd)));
    const CLoadedSchema* before = doc.Schema();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(doc.LoadSchemaFile(file("broken.dtd", "<!ELEMENT a (b,")));
    EXPECT_EQ(doc.Schema(), before);
    // Neither a DTD nor an XDR schema: message 1400, and the old schema stays.
    freshMessages();
    EXPECT_FALSE(doc.LoadSchemaFile(file("orders.txt", "plain words")));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].helpContext, 1400u);
    EXPECT_EQ(doc.Schema(), before);
    EXPECT_TRUE(doc.LoadSchemaFile(file("orders.xsd", kOrdersXsd)));
    EXPECT_NE(dynamic_cast<const CLoadedXsd*>(doc.Schema()), nullptr);
}

// Load Schema reads an XDR schema through the same bounded reader as the
// export's check: one over its byte bound is refused with message 1451 naming
// the bound before it is modelled; a long element type name is held once
// however many attributes it has.
TEST_F(SchemaReadersTest, AnXdrSchemaIsReadWithinTheReadersBounds)
{
    std::string body;
    while (body.size() <= CBaseSchema::kDefaultMaxBytes)
        body += "<ElementType name=\"e" + std::to_string(body.size()) + "\"/>\n";
    const std::string big = file("big.xdr", "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">" + body + "</Schema>");
    testsupport::expectBounded("big", [&] { EXPECT_EQ(readers.LoadXdr(big, false), nullptr); });
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].helpContext, 1451u);
    EXPECT_NE(messages->boxes()[0].text.find(std::to_string(CBaseSchema::kDefaultMaxBytes)), std::string::npos)
        << messages->boxes()[0].text;

    const std::string name(1024 * 1024, 'n');
    std::string attributes;
    for (int i = 0; i < 2000; ++i)
        attributes += "<attribute type=\"k" + std::to_string(i) + "\"/>";
    const std::string longName = file("long.xdr", "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\"><ElementType name=\"" +
                                                      name + "\" content=\"eltOnly\">" + attributes +
                                                      "</ElementType></Schema>");
    std::unique_ptr<CLoadedSchema> loaded;
    testsupport::expectBounded("long name", [&] { loaded = readers.LoadXdr(longName, false); });
    ASSERT_NE(loaded, nullptr);
    const CAttList* list = static_cast<CLoadedDtd&>(*loaded).Model().FindAttList(name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2000u);
}
