// The document over the program's own profile store: a real profile opened,
// changed, saved, read back and saved again gives the same bytes; a damaged
// one leaves an empty untitled document and says what was wrong.

#include "ProgramStoreFixture.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <algorithm>

using namespace tarnwick;

TEST_F(StoreFixture, SaveReadBackAndSaveAgainGiveTheSameBytes)
{
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Order", "ORDER", 1, {"ORDER 17"}, 0, false, 0, 0));
    ASSERT_TRUE(GetLevelArray()[2].SetDefinition(2, "Line", "  LINE", 1, {"  LINE 3"}, 0, false, 0, 0));
    elements.InsertElement(CElementNode("orders", nullptr), nullptr);
    doc.Output().validationFile = "/s/orders.dtd";
    doc.Output().validate = true;
    doc.SetProcessingInstructions("<?app mode=\"x\"?>");
    prompts.savePath = dir.file("first.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    const std::string first = testsupport::readFile(prompts.savePath);
    ASSERT_FALSE(first.empty());

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(elements.IsEmpty());
    ASSERT_TRUE(doc.OpenDocumentFile(dir.file("first.pz").string()));
    EXPECT_EQ(GetLevelArray()[2].GetName(), "Line");
    ASSERT_NE(elements.GetRootItem(), nullptr);
    EXPECT_EQ(elements.GetRootItem()->GetNode().GetName(), "orders");
    EXPECT_TRUE(doc.Output().validate);
    EXPECT_EQ(doc.SchemaPath(), "/s/orders.dtd");

    // A change, saved, then read back and saved again unchanged.
    doc.RenameTemplate(2, "Order Line");
    ASSERT_TRUE(doc.Save());
    const std::string changed = testsupport::readFile(dir.file("first.pz"));
    EXPECT_NE(changed, first);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OpenDocumentFile(dir.file("first.pz").string()));
    prompts.savePath = dir.file("second.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    EXPECT_EQ(testsupport::readFile(prompts.savePath), changed);
}

TEST_F(StoreFixture, ADamagedProfileLeavesAnEmptyUntitledDocumentWithAMessage)
{
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Kept", "K", 1, {"K"}, 0, false, 0, 0));
    prompts.savePath = dir.file("good.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    std::string text = testsupport::readFile(prompts.savePath);
    const auto cut = text.find("</profile>");
    ASSERT_NE(cut, std::string::npos);
    const auto damaged = dir.write("damaged.pz", text.substr(0, cut / 2) + "<<<");

    ASSERT_TRUE(doc.OpenDocumentFile(prompts.savePath));
    EXPECT_FALSE(doc.OpenDocumentFile(damaged.string()));
    EXPECT_EQ(doc.Title(), "Untitled");
    EXPECT_EQ(doc.PathName(), "");
    EXPECT_EQ(GetLevelArray()[1].GetName(), "");
    const auto boxes = reset.messages->boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().stringId, 1418u);
    EXPECT_FALSE(boxes.back().text.empty());
}

// The message of a profile that cannot be read names the file and the line
// of its first error, so the user knows where to look.
TEST_F(StoreFixture, AnUnreadableProfileNamesTheFileAndTheLineOfItsFirstError)
{
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "First", "F", 1, {"F"}, 0, false, 0, 0));
    ASSERT_TRUE(GetLevelArray()[2].SetDefinition(2, "Second", "S", 1, {"S"}, 0, false, 0, 0));
    prompts.savePath = dir.file("good.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    std::string text = testsupport::readFile(prompts.savePath);
    // The second template's line count is cut short, well past the first line.
    const std::string count = "<no_of_lines>1</no_of_lines>";
    const auto first = text.find(count);
    ASSERT_NE(first, std::string::npos);
    const auto second = text.find(count, first + 1);
    ASSERT_NE(second, std::string::npos);
    text.replace(second, count.size(), "<no_of_lines>1</no_of");
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(second), '\n'));
    ASSERT_GT(line, 5);
    const auto damaged = dir.write("damaged.pz", text);

    EXPECT_FALSE(doc.OpenDocumentFile(damaged.string()));
    const auto boxes = reset.messages->boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().stringId, 1418u);
    EXPECT_NE(boxes.back().typedText.find(damaged.string()), std::string::npos) << boxes.back().typedText;
    EXPECT_NE(boxes.back().text.find("(line " + std::to_string(line) + ")"), std::string::npos) << boxes.back().text;
}

// Paths are UTF-8: a message that names a profile's file shows its name as it
// stands, letters beyond Windows-1252 included.
TEST_F(StoreFixture, MessagesNameTheProfilesFileAsItsPathStands)
{
    std::filesystem::create_directories(dir.file("B\u00fccher \u03a9"));
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "First", "F", 1, {"F"}, 0, false, 0, 0));
    prompts.savePath = dir.file("good.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    std::string text = testsupport::readFile(prompts.savePath);
    text.resize(text.size() / 2);
    const auto damaged = dir.write("B\u00fccher \u03a9/damaged.pz", text);
    const auto other = dir.write("B\u00fccher \u03a9/notes.txt", "just some notes\r\n");
    for (const std::filesystem::path& file : {damaged, other}) {
        SCOPED_TRACE(file.string());
        reset.messages->queueReply(IDNO);
        EXPECT_FALSE(doc.OpenDocumentFile(file.string()));
        const auto boxes = reset.messages->boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().typedText.find(file.string()), std::string::npos)
            << boxes.back().stringId << ": " << boxes.back().typedText;
    }
}

namespace {

// The text of a profile's first element of the name, as an XML reader other
// than the program's reads it.
std::string ElementTextAsXmlReadsIt(const std::string& profile, const QString& name)
{
    QXmlStreamReader xml(QByteArray::fromStdString(profile));
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == name)
            return xml.readElementText().toStdString();
        if (xml.hasError())
            break;
    }
    return "<not read: " + xml.errorString().toStdString() + ">";
}

} // namespace

// The validation file and the stylesheet are paths: stored as their
// characters, which any XML reader reads as the path, and read back as the
// same UTF-8 path; a value stored by Windows-1252 or by an earlier version
// (each byte of the UTF-8 path as its Windows-1252 character) reads as the
// path meant, with "\" taken as a separator.
TEST_F(StoreFixture, PathsAreStoredAsTheirCharactersAndReadBackAsTheSamePath)
{
    const std::string schema = "/data/Zo\u00eb/Gr\u00f6\u00dfe \u03a9 \u65e5\u672c & 50%/orders.xsd";
    const std::string stylesheet = "/data/Zo\u00eb/\u20ac view.xsl";
    doc.Output().validationFile = schema;
    doc.Output().validate = true;
    doc.Output().SetStylesheet(stylesheet, "xsl");
    doc.Output().includeStylesheet = true;
    prompts.savePath = dir.file("paths.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    const std::string saved = testsupport::readFile(prompts.savePath);
    EXPECT_EQ(ElementTextAsXmlReadsIt(saved, QStringLiteral("validation_file")), schema) << saved;
    EXPECT_EQ(ElementTextAsXmlReadsIt(saved, QStringLiteral("stylesheet")), stylesheet) << saved;
    EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OpenDocumentFile(prompts.savePath));
    EXPECT_EQ(doc.SchemaPath(), schema);
    EXPECT_EQ(doc.Output().stylesheet, stylesheet);

    // Values as other writers and earlier versions stored them.
    const auto start = saved.find("<validation_file>") + std::string("<validation_file>").size();
    const auto end = saved.find("</validation_file>");
    ASSERT_LT(start, end);
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"/d/Zo&#195;&#171;.xsd", "/d/Zo\u00eb.xsd"},        // each UTF-8 byte as a character
        {"/d/Zo\xEB.xsd", "/d/Zo\u00eb.xsd"},                // a Windows-1252 byte
        {"/d/Zo&#235;.xsd", "/d/Zo\u00eb.xsd"},              // a reference to the character
        {"/d/Zo&#xEB;/&#8364;.xsd", "/d/Zo\u00eb/\u20ac.xsd"}, // one Windows-1252 puts at 0x80
        {"/d/Zo\xC3\xAB.xsd", "/d/Zo\u00eb.xsd"},            // the UTF-8 bytes themselves
        {"/d/&#26085;&#195;&#171;.xsd", "/d/\u65e5\u00c3\u00ab.xsd"}, // beyond Windows-1252: characters
        {"schemas\\sub\\orders.xsd", "schemas/sub/orders.xsd"},     // written on another system
        {"/d/back\\slash/x\\y.xsd", "/d/back\\slash/x\\y.xsd"}, // native: a backslash is a letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string path = dir.write("stored.pz", saved.substr(0, start) + c.stored + saved.substr(end)).string();
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.OpenDocumentFile(path));
        EXPECT_EQ(doc.SchemaPath(), c.read);
    }
}
