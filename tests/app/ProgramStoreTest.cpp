// The document over the program's own profile store: a real profile opened,
// changed, saved, read back and saved again gives the same bytes; a damaged
// one leaves an empty untitled document and says what was wrong.

#include "ProgramStoreFixture.h"

#include <gtest/gtest.h>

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
