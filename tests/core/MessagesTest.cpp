/*
 * Tests message boxes shown by string id. ShowMessage loads the text from the string table and
 * formats the argument into it. It adds the task-modal style, an exclamation icon to OK and Yes/No
 * boxes that have none, and a help button for most ids. The fixture installs a
 * RecordingMessageService that keeps each box and answers with a queued reply or the default
 * button. Without any service, the default button answers. Also checked are the sorted string
 * table, bounded formatting that ignores the process locale, help pages and the UI language check.
 */
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "resources/StringTable.h"

#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

using namespace tarnwick;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    // The service is removed after each test, so tests without the fixture start with no service.
    void SetUp() override { SetMessageService(service); }
    void TearDown() override { SetMessageService(nullptr); }
    std::shared_ptr<RecordingMessageService> service = std::make_shared<RecordingMessageService>();
};

} // namespace

TEST(StringTable, IsSortedAndHoldsTheProgramsTexts)
{
    EXPECT_TRUE(resources::stringTableIsSorted());
    EXPECT_EQ(LoadResString(1202), "Cannot open file %s.");
    EXPECT_EQ(LoadResString(17663), "English");
    EXPECT_EQ(LoadResString(4434), "WorkPath");
    EXPECT_EQ(LoadResString(1), "");
    EXPECT_FALSE(HasResString(65000));
}

// Every formula error code is shown as string 4032 + code, and the work database
// reports table faults by id: none of them may come out as an empty box.
TEST(StringTable, HoldsEveryFormulaErrorAndWorkDatabaseText)
{
    // Codes 1 to 35 map to ids 4033 to 4067.
    for (unsigned code = 1; code <= 35; ++code)
        EXPECT_TRUE(HasResString(4032 + code)) << "formula error code " << code;
    EXPECT_EQ(LoadResString(4032 + 35), "Text too long");
    for (unsigned id : {1275u, 1286u, 1291u})
        EXPECT_TRUE(HasResString(id)) << id;
}

TEST_F(MessagesTest, FormatsTheTextWithHelpAndTaskModal)
{
    // Starting from context 77 lets the test see that ShowMessage puts the old context back.
    SetCurrentHelpContext(77);
    const int button = ShowMessage(MB_ICONSTOP, 1202, "/data/report.prn");
    EXPECT_EQ(button, IDOK);
    auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open file /data/report.prn.");
    EXPECT_EQ(boxes[0].style, MB_ICONSTOP | MB_TASKMODAL | MB_HELP);
    EXPECT_EQ(boxes[0].helpContext, 1202u);
    // The help context is the string id while the box is up and restored after.
    EXPECT_EQ(service->helpContextsWhileShown().at(0), 1202u);
    EXPECT_EQ(GetCurrentHelpContext(), 77u);
}

TEST_F(MessagesTest, SomeIdsHaveNoHelpButton)
{
    // These ids get no help button, so the style is only the icon plus MB_TASKMODAL.
    for (unsigned id : {1258u, 1293u, 1297u, 1569u, 1570u, 4032u, 4053u, 4071u})
        EXPECT_FALSE(MessageHasHelp(id)) << id;
    for (unsigned id : {1202u, 1257u, 4031u, 4072u})
        EXPECT_TRUE(MessageHasHelp(id)) << id;
    ShowMessage(MB_ICONEXCLAMATION, 1258);
    EXPECT_EQ(service->boxes().at(0).text, "Finished searching.");
    EXPECT_EQ(service->boxes().at(0).style, MB_ICONEXCLAMATION | MB_TASKMODAL);
}

TEST_F(MessagesTest, ReturnsTheUsersAnswer)
{
    service->queueReply(IDNO);
    EXPECT_EQ(ShowMessage(MB_YESNO | MB_ICONSTOP, 1408, "x.pz"), IDNO);
    EXPECT_EQ(service->boxes().at(0).text, "File \"x.pz\" is not a profile. Do you wish to load it as a report?");
    // Without a queued answer the recording service takes the default button.
    EXPECT_EQ(ShowMessage(MB_YESNO | MB_DEFBUTTON2, 1408, "y.pz"), IDNO);
}

TEST_F(MessagesTest, BoxesWithoutIconGetTheExclamationMark)
{
    // OK and Yes/No boxes without an icon get the exclamation mark. Retry/Cancel and
    // Abort/Retry/Ignore boxes stay without one, and a given icon is kept.
    ShowMessage(MB_OK, 1202, "a");
    ShowMessage(MB_YESNO, 1202, "a");
    ShowMessage(MB_RETRYCANCEL, 1202, "a");
    ShowMessage(MB_ABORTRETRYIGNORE, 1202, "a");
    ShowMessage(MB_YESNO | MB_ICONQUESTION, 1202, "a");
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[2].style & MB_ICONMASK, 0u);
    EXPECT_EQ(boxes[3].style & MB_ICONMASK, 0u);
    EXPECT_EQ(boxes[4].style & MB_ICONMASK, MB_ICONQUESTION);
}

TEST_F(MessagesTest, UnknownIdShowsAnEmptyBox)
{
    // An id missing from the table still shows a box, with empty text and the id as help context.
    ShowMessage(MB_OK, 64999);
    ASSERT_EQ(service->boxes().size(), 1u);
    EXPECT_EQ(service->boxes()[0].text, "");
    EXPECT_EQ(service->boxes()[0].helpContext, 64999u);
}

TEST_F(MessagesTest, LongArgumentIsCutAtTheBufferEnd)
{
    // The formatted text is cut to kMaxMessageLength, and the start of the template survives.
    const std::string huge(50000, 'p');
    ShowMessage(MB_ICONSTOP, 1202, huge.c_str());
    const std::string text = service->boxes().at(0).text;
    EXPECT_EQ(text.size(), kMaxMessageLength);
    EXPECT_EQ(text.substr(0, 17), "Cannot open file ");
}

// A library's reason (libxml2's is UTF-8) stands in a paragraph of its own,
// in the box's own encoding, and is cut where the box's text ends.
TEST_F(MessagesTest, ALibrarysReasonFollowsInTheBoxsEncoding)
{
    // The UTF-8 reason is converted to the box's single-byte encoding and placed after a blank
    // line; an empty reason adds nothing. The long reason's two-byte sequences become single
    // bytes, so the cut at kMaxMessageLength ends on a whole character.
    ShowMessageWithReason(MB_ICONSTOP, 1202, "Element 'na\xC3\xAFve': not expected (line 3)", "/s.xsd");
    ShowMessageWithReason(MB_ICONSTOP, 1202, "", "/s.xsd");
    std::string longReason;
    for (int i = 0; i < 20000; ++i)
        longReason += "\xC3\xA9";
    ShowMessageWithReason(MB_ICONSTOP, 1202, longReason.c_str(), "/s.xsd");
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Cannot open file /s.xsd.\n\nElement 'na\xEFve': not expected (line 3)");
    EXPECT_EQ(boxes[1].text, "Cannot open file /s.xsd.");
    EXPECT_EQ(boxes[2].text.size(), kMaxMessageLength);
    EXPECT_EQ(boxes[2].text.back(), '\xE9');
}

TEST(MessagesDefault, WithoutServiceTheDefaultButtonAnswers)
{
    SetMessageService(nullptr);
    // Without a service the first button answers, unless MB_DEFBUTTON2 or MB_DEFBUTTON3 selects
    // another.
    EXPECT_EQ(ShowMessage(MB_YESNOCANCEL, 1202, "x"), IDYES);
    EXPECT_EQ(ShowMessage(MB_OKCANCEL | MB_DEFBUTTON2, 1202, "x"), IDCANCEL);
    EXPECT_EQ(DefaultButtonOf(MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
    EXPECT_EQ(DefaultButtonOf(MB_RETRYCANCEL), IDRETRY);
}

TEST(MessagesFormat, NumbersIgnoreTheProcessLocale)
{
    DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << DecimalCommaLocale::kMissing;
    // FormatBounded takes a va_list, so a variadic lambda gathers the arguments. Under the
    // decimal-comma C locale, the float must still use a dot.
    auto format = [](const char* f, ...) {
        va_list args;
        va_start(args, f);
        std::string s = FormatBounded(f, args);
        va_end(args);
        return s;
    };
    EXPECT_EQ(format("%.2f|%d|%s", 1234.5, -7, "x"), "1234.50|-7|x");
}

TEST(HelpTopics, ContextsResolveToPages)
{
    auto service = std::make_shared<RecordingMessageService>();
    SetMessageService(service);
    // Context 0 and an unknown context fall back to index.htm, while 1202 has a page of its own.
    ShowHelpTopic(0);
    ShowHelpTopic(1202);
    ShowHelpTopic(123456);
    SetMessageService(nullptr);
    const auto pages = service->helpPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], "index.htm");
    EXPECT_NE(pages[1], "index.htm");
    EXPECT_EQ(pages[2], "index.htm");
}

TEST(UiLanguage, EnglishInAnyCase)
{
    // Only English, compared ignoring case, is a UI language, and a null pointer is rejected.
    EXPECT_TRUE(IsUiLanguage("English"));
    EXPECT_TRUE(IsUiLanguage("eNGLISH"));
    EXPECT_FALSE(IsUiLanguage("Deutsch"));
    EXPECT_FALSE(IsUiLanguage(nullptr));
}
