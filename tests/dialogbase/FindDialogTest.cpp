// The find dialog and the window's find controller over stand-in views: the
// history, the buttons of an empty text, the title and visibility that follow
// the shown tab, the rules of F3, Find First, and the end of a search.

#include "dialogbase/FindController.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/FindTarget.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/Win1252.h"
#include "engine/ProcessObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// A searchable view that records what it was asked and answers as told.
class StandInView final : public IFindTarget {
public:
    explicit StandInView(unsigned title) : m_title(title) {}
    unsigned FindTitleId() const override { return m_title; }
    bool CanFind() const override { return canFind; }
    bool SearchesTextAsTyped() const override { return m_title == kFindTitleBrowser; }
    void DoFindNext() override
    {
        const COV_FIND_STATE& state = GetFindState();
        typed.push_back(FindTextAsTyped(state));
        searches.push_back({state.findText, state.matchCase, state.searchDown, restarted});
        restarted = false;
        FinishFind(found, cancelled);
    }
    void RestartSearch() override { restarted = true; }

    struct Search {
        std::string text;
        bool matchCase, down, fromStart;
        bool operator==(const Search&) const = default;
    };
    bool canFind = true;
    bool found = true;
    bool cancelled = false;
    bool restarted = false;
    std::vector<Search> searches;
    std::vector<std::string> typed; // the text as typed, of each search

private:
    unsigned m_title;
};

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetMessageService(messages);
        ResetFindState();
        frame.resize(400, 300);
        frame.show();
    }
    void TearDown() override
    {
        DestroyFindReplaceDialog();
        ResetFindState();
        SetMessageService(m_previous);
    }
    static void ResetFindState()
    {
        GetFindState() = COV_FIND_STATE{};
        GetFindHistory() = CStringHistory{};
    }

    CObFindReplaceDialog* Open()
    {
        controller.OnEditFind();
        return GetFindReplaceDialog();
    }
    static QPushButton* Button(CObFindReplaceDialog* dialog, int id)
    {
        return dialog->findChild<QPushButton*>(QString::number(id));
    }
    static void Type(CObFindReplaceDialog* dialog, const QString& text)
    {
        dialog->Combo()->lineEdit()->clear();
        QTest::keyClicks(dialog->Combo()->lineEdit(), text);
    }
    // Types the text and presses Find Next.
    static void Search(CObFindReplaceDialog* dialog, const QString& text)
    {
        Type(dialog, text);
        Button(dialog, findid::kFindNext)->click();
    }

    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    QWidget frame;
    CFindController controller{&frame};
    StandInView report{kFindTitleReport};
    StandInView table{kFindTitleTable};
    StandInView browser{kFindTitleBrowser};
};

std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

} // namespace

TEST(FindHistoryTest, TheHistoryKeepsSixteenDistinctTextsNewestFirst)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    };
    std::vector<std::string> sixteen;
    for (int i = 16; i >= 1; --i)
        sixteen.push_back("text" + std::to_string(i));
    std::vector<std::string> seventeen = sixteen;
    seventeen.insert(seventeen.begin(), "text17");
    seventeen.pop_back();
    const Case cases[] = {
        {"into an empty history", {}, "alpha", Texts({"alpha"})},
        {"the third moves to the front", Texts({"c", "b", "a"}), "a", Texts({"a", "c", "b"})},
        {"the newest stays in front", Texts({"c", "b", "a"}), "c", Texts({"c", "b", "a"})},
        {"letter case makes another entry", Texts({"Alpha"}), "ALPHA", Texts({"ALPHA", "Alpha"})},
        {"a 17th text drops the oldest", sixteen, "text17", seventeen},
    };
    for (const Case& c : cases) {
        CStringHistory history{c.before, false};
        AddToFindHistory(history, c.added);
        EXPECT_EQ(history.entries, c.after) << c.what;
        EXPECT_TRUE(history.changed) << c.what;
    }

    CStringHistory history{Texts({"b", "a", "B"}), false};
    EXPECT_FALSE(RemoveFromFindHistory(history, "A"));
    EXPECT_FALSE(history.changed) << "nothing removed, nothing changed";
    EXPECT_TRUE(RemoveFromFindHistory(history, "B"));
    EXPECT_EQ(history.entries, Texts({"b", "a"}));
    EXPECT_TRUE(history.changed);
}

TEST_F(FindDialogTest, EveryStringTheFindModuleLoadsExists)
{
    for (unsigned id : {kFindTitleReport, kFindTitleTable, kFindTitleBrowser, 70u, 211u, 1258u, 1410u})
        EXPECT_TRUE(HasResString(id)) << id;
    EXPECT_EQ(LoadResString(kFindTitleReport), "Find in Report");
    EXPECT_EQ(LoadResString(kFindTitleTable), "Find in Table");
    EXPECT_EQ(LoadResString(kFindTitleBrowser), "Find in Browser");
    EXPECT_EQ(LoadResString(70), "Searching ");
    EXPECT_EQ(LoadResString(211), "Full path of matching elements and attributes");
}

TEST_F(FindDialogTest, AnEmptyTextDisablesBothFindButtonsAndEnterSearchesNothing)
{
    controller.SetActiveView(&report);
    CObFindReplaceDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "FindDlgAdv");
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("1040")->isVisible()) << "no whole-word matching";
    EXPECT_FALSE(Button(dialog, findid::kFindFirst)->isEnabled());
    EXPECT_FALSE(Button(dialog, findid::kFindNext)->isEnabled());
    QTest::keyClick(dialog->Combo()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(report.searches.empty());
    ASSERT_EQ(GetFindReplaceDialog(), dialog) << "Enter left the dialog open";

    Type(dialog, "Total");
    EXPECT_TRUE(Button(dialog, findid::kFindFirst)->isEnabled());
    EXPECT_TRUE(Button(dialog, findid::kFindNext)->isEnabled());
    Type(dialog, "");
    EXPECT_FALSE(Button(dialog, findid::kFindNext)->isEnabled());
    EXPECT_EQ(dialog->Combo()->lineEdit()->maxLength(), 127);
}

TEST_F(FindDialogTest, FoundTextsFillTheHistoryAndTheListFollowsIt)
{
    controller.SetActiveView(&report);
    CObFindReplaceDialog* dialog = Open();
    for (const char* text : {"alpha", "beta", "gamma", "alpha"})
        Search(dialog, text);
    EXPECT_EQ(GetFindHistory().entries, Texts({"alpha", "gamma", "beta"}));
    report.found = false;
    Search(dialog, "delta");
    EXPECT_EQ(GetFindHistory().entries, Texts({"alpha", "gamma", "beta"})) << "a text not found stays out";
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1258u);
    EXPECT_EQ(messages->boxes()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(messages->boxes()[0].style & MB_HELP, 0u) << "no Help button";

    // The list is refilled when it drops down after a change.
    dialog->Combo()->showPopup();
    ASSERT_EQ(dialog->Combo()->count(), 3);
    EXPECT_EQ(dialog->Combo()->itemText(0), "alpha");
    EXPECT_FALSE(GetFindHistory().changed);
    dialog->Combo()->hidePopup();

    // Typing scrolls the list to the first entry beginning so, in any case.
    Type(dialog, "GA");
    EXPECT_EQ(dialog->Combo()->TopEntry(), 1);
    Type(dialog, "zz");
    EXPECT_EQ(dialog->Combo()->TopEntry(), 2) << "none begins so: the last entry";

    // A cancelled search neither complains nor adds.
    report.found = false;
    report.cancelled = true;
    Search(dialog, "epsilon");
    EXPECT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(GetFindHistory().entries.size(), 3u);

    // F3 without the dialog searches but changes no history.
    dialog->close();
    ASSERT_EQ(GetFindReplaceDialog(), nullptr);
    report.found = true;
    report.cancelled = false;
    GetFindState().findText = "zeta";
    controller.OnFindNext();
    ASSERT_EQ(report.searches.back().text, "zeta");
    EXPECT_EQ(GetFindHistory().entries.size(), 3u);
}

TEST_F(FindDialogTest, TheDialogIsRetitledForTheShownTabAndHiddenOnATabWithoutSearch)
{
    controller.SetActiveView(&report);
    CObFindReplaceDialog* dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Find in Report");
    controller.SetActiveView(&table);
    EXPECT_EQ(dialog->windowTitle(), "Find in Table");
    EXPECT_TRUE(dialog->isVisible());
    controller.SetActiveView(nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(GetFindReplaceDialog(), dialog) << "hidden, not closed";
    controller.SetActiveView(&browser);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Find in Browser");

    // Find with the dialog open activates it; no second one is made.
    controller.OnEditFind();
    EXPECT_EQ(frame.findChildren<CObFindReplaceDialog*>().size(), 1);

    // Searches go to the view whose tab is shown.
    Search(dialog, "x");
    EXPECT_EQ(browser.searches.size(), 1u);
    EXPECT_TRUE(report.searches.empty());
}

TEST_F(FindDialogTest, FindNextNeedsAViewThatCanSearchAndAFindText)
{
    struct Case {
        StandInView* view;
        bool canFind;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {&report, true, "", false},   {&table, true, "", false},    {&browser, true, "", false},
        {&report, true, "x", true},   {&table, true, "x", true},    {&browser, true, "x", true},
        {&report, false, "x", false}, {&browser, false, "x", false}, {nullptr, true, "x", false},
    };
    for (const Case& c : cases) {
        if (c.view) {
            c.view->canFind = c.canFind;
            c.view->searches.clear();
        }
        controller.SetActiveView(c.view);
        GetFindState().findText = c.text;
        EXPECT_EQ(controller.CanFindNext(), c.enabled) << c.text << " " << c.canFind;
        EXPECT_EQ(controller.CanFind(), c.view && c.canFind);
        controller.OnFindNext();
        if (c.view) {
            EXPECT_EQ(c.view->searches.size(), c.enabled ? 1u : 0u) << c.text << " " << c.canFind;
        }
    }
}

TEST_F(FindDialogTest, TheDialogsChoicesGoToTheSearchAndFindFirstStartsOverDownwards)
{
    GetFindState().searchDown = false;
    GetFindState().findText = "Invoice";
    controller.SetActiveView(&report);
    CObFindReplaceDialog* dialog = Open();
    EXPECT_EQ(dialog->Combo()->currentText(), "Invoice") << "the last text is offered";
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("1056")->isChecked());
    dialog->findChild<QCheckBox*>("1041")->setChecked(true);
    Button(dialog, findid::kFindNext)->click();
    Button(dialog, findid::kFindFirst)->click();
    ASSERT_EQ(report.searches.size(), 2u);
    EXPECT_EQ(report.searches[0], (StandInView::Search{"Invoice", true, false, false}));
    EXPECT_EQ(report.searches[1], (StandInView::Search{"Invoice", true, true, true}));
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("1057")->isChecked());
    EXPECT_TRUE(GetFindState().searchDown);

    // Closed, the dialog is forgotten; text, case and direction stay for F3.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(GetFindReplaceDialog(), nullptr);
    EXPECT_EQ(GetFindState().findText, "Invoice");
    EXPECT_TRUE(GetFindState().matchCase);
    controller.OnFindNext();
    EXPECT_EQ(report.searches.back(), (StandInView::Search{"Invoice", true, true, false}));
}

TEST_F(FindDialogTest, ATextWindows1252CannotHoldFindsNothing)
{
    controller.SetActiveView(&report);
    CObFindReplaceDialog* dialog = Open();
    // The euro sign has a byte, the snowman none.
    dialog->Combo()->setEditText(QString::fromUtf8("\xe2\x82\xac\xe2\x98\x83"));
    Button(dialog, findid::kFindNext)->click();
    EXPECT_TRUE(report.searches.empty());
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1258u);
}

// A typed letter without a Windows-1252 byte matches no "?" of the history:
// neither the list's scrolling nor the history takes it for one.
TEST_F(FindDialogTest, ATextWindows1252CannotHoldMatchesNoQuestionMarkOfTheHistory)
{
    controller.SetActiveView(&report);
    GetFindHistory().entries = Texts({"alpha", "?total", "zeta"});
    GetFindHistory().changed = true;
    CObFindReplaceDialog* dialog = Open();
    Type(dialog, "?");
    EXPECT_EQ(dialog->Combo()->TopEntry(), 1) << "a typed question mark is one";
    dialog->Combo()->setEditText(QString::fromUtf8("\u03a9"));
    EXPECT_EQ(dialog->Combo()->TopEntry(), 2) << "none begins so: the last entry";
    dialog->Combo()->setEditText(QString::fromUtf8("\u03a9total"));
    Button(dialog, findid::kFindNext)->click();
    EXPECT_TRUE(report.searches.empty());
    EXPECT_EQ(GetFindHistory().entries, Texts({"alpha", "?total", "zeta"}));
    EXPECT_EQ(GetFindState().findText, "");
}

// The preview holds any letter: a text with letters Windows-1252 lacks is
// searched for there as typed, and Find Next (F3) repeats it; the report
// view is asked for no such search, and Find Next and F3 there say
// "Finished searching.". The history, of Windows-1252 texts, keeps it
// not; the dialog opened again shows it as typed.
TEST_F(FindDialogTest, AGreekTextIsSearchedForAsTypedInThePreviewOnly)
{
    const QString sigma = QString::fromUtf8("\u03c3");
    controller.SetActiveView(&browser);
    CObFindReplaceDialog* dialog = Open();
    dialog->Combo()->setEditText(sigma);
    Button(dialog, findid::kFindNext)->click();
    ASSERT_EQ(browser.typed, std::vector<std::string>{sigma.toStdString()});
    EXPECT_EQ(GetFindState().findText, "");
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_TRUE(GetFindHistory().entries.empty());
    EXPECT_TRUE(controller.CanFindNext());
    controller.OnFindNext();
    EXPECT_EQ(browser.typed.size(), 2u);
    EXPECT_EQ(browser.typed.back(), sigma.toStdString());

    controller.SetActiveView(&report);
    EXPECT_TRUE(controller.CanFindNext()) << "F3 is not offered";
    controller.OnFindNext();
    Button(dialog, findid::kFindNext)->click();
    EXPECT_TRUE(report.searches.empty());
    ASSERT_EQ(messages->boxes().size(), 2u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1258u);
    EXPECT_EQ(messages->boxes()[1].stringId, 1258u);

    // A text Windows-1252 holds: typed and sought alike, everywhere.
    dialog->Combo()->setEditText(QString::fromUtf8("M\u00fcller"));
    Button(dialog, findid::kFindNext)->click();
    ASSERT_EQ(report.searches.size(), 1u);
    EXPECT_EQ(report.searches[0].text, "M\xFCller");
    EXPECT_EQ(report.typed[0], "M\xC3\xBCller");

    // Set alone, the Windows-1252 text is the one sought, as typed too.
    GetFindState().findText = "zeta";
    EXPECT_EQ(FindTextAsTyped(GetFindState()), "zeta");

    // Opened again: the text as typed.
    controller.SetActiveView(&browser);
    dialog->Combo()->setEditText(sigma);
    Button(dialog, findid::kFindNext)->click();
    DestroyFindReplaceDialog();
    dialog = Open();
    EXPECT_EQ(dialog->Combo()->currentText(), sigma);
}

// In a view that holds Windows-1252 text only, a text with a letter it lacks
// is still the one sought from then on, whatever was sought before it (a
// text found there, or one sought in the preview only): the dialog opens
// again with it, and Find Next and F3 say "Finished searching." without
// asking the view to seek the older text.
TEST_F(FindDialogTest, ATextAViewCannotHoldIsTheOneSoughtFromThenOn)
{
    const QString greek = QString::fromUtf8("\u03c3\u03cd\u03bd\u03bf\u03bb\u03bf");
    struct Case {
        StandInView* view;
        StandInView* olderIn;
        QString older;
    };
    const Case cases[] = {
        {&report, &report, QStringLiteral("Total")},
        {&report, &browser, QString::fromUtf8("\u0421\u0427\u0401\u0422")},
        {&table, &table, QStringLiteral("Total")},
        {&table, &browser, QString::fromUtf8("\u0421\u0427\u0401\u0422")},
    };
    // Typed (any letter) and Find Next pressed.
    const auto search = [](CObFindReplaceDialog* dialog, const QString& text) {
        dialog->Combo()->setEditText(text);
        Button(dialog, findid::kFindNext)->click();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view->FindTitleId());
        SCOPED_TRACE(c.older.toStdString());
        controller.SetActiveView(c.olderIn);
        search(Open(), c.older);
        DestroyFindReplaceDialog();
        controller.SetActiveView(c.view);
        const std::size_t searches = c.view->searches.size();
        const std::size_t boxes = messages->boxes().size();
        search(Open(), greek);
        DestroyFindReplaceDialog();
        CObFindReplaceDialog* dialog = Open();
        EXPECT_EQ(dialog->Combo()->currentText().toStdString(), greek.toStdString()) << "the older text came back";
        Button(dialog, findid::kFindNext)->click();
        DestroyFindReplaceDialog();
        EXPECT_TRUE(controller.CanFindNext()) << "F3 is not offered";
        controller.OnFindNext();
        EXPECT_EQ(c.view->searches.size(), searches) << "the older text was sought";
        ASSERT_EQ(messages->boxes().size(), boxes + 3);
        for (std::size_t n = boxes; n < boxes + 3; ++n)
            EXPECT_EQ(messages->boxes()[n].stringId, 1258u);
        EXPECT_EQ(GetFindHistory().entries, Texts({"Total"})) << "only the text found";
    }
}

TEST_F(FindDialogTest, ClosingTheReportDestroysTheDialog)
{
    controller.SetActiveView(&report);
    QPointer<CObFindReplaceDialog> dialog = Open();
    ASSERT_TRUE(dialog);
    GetFindState().findText = "kept";
    DestroyFindReplaceDialog();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(GetFindReplaceDialog(), nullptr);
    EXPECT_EQ(GetFindState().findText, "kept");
    DestroyFindReplaceDialog(); // none: nothing happens
}
