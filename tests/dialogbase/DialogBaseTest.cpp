// The dialog and property-sheet bases on the offscreen platform: help
// contexts, the Help button, anchored controls and the size grip, pages that
// refuse to be left, and the posted page change.

#include "dialogbase/DialogIds.h"
#include "dialogbase/HelpDialog.h"
#include "dialogbase/HelpPropertySheet.h"
#include "dialogbase/PropertyPage.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "resources/HelpMap.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSizeGrip>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

// The fixture installs a recording message service, so help pages and message boxes are captured
// instead of shown. It also sets help context 5 as a baseline that the tests expect dialogs to
// restore.
class DialogBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetMessageService hands back the service it replaces; TearDown puts it back so later
        // tests stop writing into this fixture's recorder.
        m_previous = SetMessageService(m_messages);
        // A nonzero baseline lets the first test tell restoring the earlier context apart from
        // simply clearing it to 0.
        SetCurrentHelpContext(5);
    }
    void TearDown() override
    {
        SetMessageService(m_previous);
        // Clearing to 0 lets each following test start from the same context.
        SetCurrentHelpContext(0);
    }

    // The service is shared because SetMessageService keeps it as an IMessageService while the
    // test reads its records through the concrete type.
    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
};

// Tests find controls with findChild by object name, so every button is named through ControlName
// from its id, giving names such as "1" for OK and "57670" for Help.
QPushButton* AddButton(QWidget* parent, int id, const QRect& geometry)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(ControlName(id));
    button->setGeometry(geometry);
    return button;
}

// A 300x200 dialog with OK and Cancel either stacked at the right or side by
// side at the bottom, and a Help button.
class TestDialog : public CHelpDialog {
public:
    // Stacked, OK sits at x 210 with width 80, leaving a 10 px right margin in the 300 px width.
    // In a row, the buttons end at y 190, leaving a 10 px bottom margin.
    TestDialog(bool stacked, bool resizable) : CHelpDialog(777)
    {
        resize(300, 200);
        if (stacked) {
            AddButton(this, kIdOk, {210, 10, 80, 24});
            AddButton(this, kIdCancel, {210, 40, 80, 24});
        } else {
            AddButton(this, kIdOk, {120, 166, 80, 24});
            AddButton(this, kIdCancel, {210, 166, 80, 24});
        }
        AddButton(this, kIdHelpCommand, {10, 166, 80, 24});
        // The flag decides both the size grip and whether the dialog may grow, as the grip test
        // checks.
        SetResizable(resizable);
    }
};

// Help contexts behave like a stack: the inner dialog overrides the outer one, each destruction
// restores the context that was current before it, and the last one returns to the baseline of 5.
TEST_F(DialogBaseTest, HelpContextIsSetWhileTheDialogLivesAndRestoredAfter)
{
    {
        TestDialog outer(true, false);
        outer.SetHelpId(700);
        EXPECT_EQ(GetCurrentHelpContext(), 700u);
        {
            TestDialog inner(true, false);
            inner.SetHelpId(890);
            EXPECT_EQ(GetCurrentHelpContext(), 890u);
        }
        EXPECT_EQ(GetCurrentHelpContext(), 700u);
    }
    EXPECT_EQ(GetCurrentHelpContext(), 5u);
}

TEST_F(DialogBaseTest, HelpButtonAndF1OpenTheDialogsHelpPage)
{
    TestDialog dialog(true, false);
    dialog.SetHelpId(890); // a context with its own page
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "777");
    // The Help button and F1 each open the page mapped from context 890, so the same page is
    // recorded twice.
    QTest::mouseClick(dialog.findChild<QPushButton*>("57670"), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(m_messages->helpPages(), (std::vector<std::string>{"confirm_overwrite.htm", "confirm_overwrite.htm"}));
}

// A dialog and a sheet shown with the help context given.
void ShowDialogWithHelp(unsigned context)
{
    // EXPECT_NONFATAL_FAILURE cannot refer to the test's local variables, so the dialog and sheet
    // are built inside these free functions. processEvents delivers the pending show before the
    // window dies at the end of the scope.
    TestDialog dialog(true, false);
    dialog.SetHelpId(context);
    dialog.show();
    QCoreApplication::processEvents();
}
void ShowSheetWithHelp(unsigned context)
{
    CHelpPropertySheet sheet(0);
    sheet.SetHelpId(context);
    sheet.show();
    QCoreApplication::processEvents();
}

TEST_F(DialogBaseTest, AWindowTellsItsHelpContextAndOneWithoutAPageFailsTheTestThatShowsIt)
{
    TestDialog dialog(true, false);
    dialog.SetHelpId(890);
    // The context is published as a widget property, and the help-map check reads it from there.
    EXPECT_EQ(dialog.property(resources::kHelpContextProperty).toUInt(), 890u);
    // The test programs check every window they show against the help map.
    ShowDialogWithHelp(890);
    ShowSheetWithHelp(890);
    // Only the quoted substring has to appear in the failure message, so the two calls share one
    // expected text.
    EXPECT_NONFATAL_FAILURE(ShowDialogWithHelp(4242), "opens help context 4242, which has no page of its own");
    EXPECT_NONFATAL_FAILURE(ShowSheetWithHelp(4242), "opens help context 4242, which has no page of its own");
    // A message's place on a page is no window's page.
    EXPECT_NONFATAL_FAILURE(ShowDialogWithHelp(1207), "opens help context 1207");
}

// The dialog grows by 100 in both directions. OK keeps y 10 and moves from x 210 to 310. Help
// keeps y 166 but moves 100 to the right along with the stacked buttons.
TEST_F(DialogBaseTest, StackedButtonsKeepToTheRightEdge)
{
    TestDialog dialog(true, true);
    dialog.show();
    dialog.resize(400, 300);
    QCoreApplication::processEvents();
    auto* ok = dialog.findChild<QPushButton*>("1");
    EXPECT_EQ(ok->geometry(), QRect(310, 10, 80, 24)); // same height, moved right
    auto* help = dialog.findChild<QPushButton*>("57670");
    EXPECT_EQ(help->geometry(), QRect(110, 166, 80, 24)); // the Help button moves with OK and Cancel
}

// In a row, both buttons follow the corner: OK goes from (120,166) to (220,266) and Cancel from
// (210,166) to (310,266).
TEST_F(DialogBaseTest, ButtonsInARowFollowTheBottomRightCorner)
{
    TestDialog dialog(false, true);
    dialog.show();
    dialog.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.findChild<QPushButton*>("1")->geometry(), QRect(220, 266, 80, 24));
    EXPECT_EQ(dialog.findChild<QPushButton*>("2")->geometry(), QRect(310, 266, 80, 24));
}

// The size at show time becomes the minimum for a resizable dialog, so a resize to 100x100 is
// clamped back to 300x200. A fixed dialog is held at that size as its maximum.
TEST_F(DialogBaseTest, AResizableDialogHasAGripAndCannotShrink)
{
    TestDialog resizable(true, true);
    resizable.show();
    EXPECT_TRUE(resizable.isSizeGripEnabled());
    EXPECT_EQ(resizable.minimumSize(), QSize(300, 200));
    resizable.resize(100, 100);
    EXPECT_EQ(resizable.size(), QSize(300, 200));

    TestDialog fixed(true, false);
    fixed.show();
    EXPECT_FALSE(fixed.isSizeGripEnabled());
    EXPECT_EQ(fixed.maximumSize(), QSize(300, 200));
}

// Starting at 200x100, a resize to 260x130 gives dx 60 and dy 30. stretch follows all four edges,
// so its 100x20 becomes 160x50. right only moves, from x 150 to 210. left with the bottom anchor
// moves from y 50 to 80 at the same size.
TEST(DlgItemResizer, AnchorsAndHidingOutsideTheParent)
{
    QWidget parent;
    parent.resize(200, 100);
    QWidget stretch(&parent), right(&parent), left(&parent), fixed(&parent), hide(&parent);
    stretch.setGeometry(10, 10, 100, 20);
    right.setGeometry(150, 10, 40, 20);
    left.setGeometry(10, 50, 40, 20);
    fixed.setGeometry(60, 50, 40, 20);
    hide.setGeometry(10, 70, 40, 20);
    CDlgItemResizer resizer;
    resizer.Layout(&parent); // nothing recorded: nothing happens
    resizer.Add(&stretch, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    resizer.Add(&right, kAnchorRight);
    resizer.Add(&left, kAnchorLeft | kAnchorBottom);
    resizer.Add(&fixed, 0); // ignored
    resizer.Add(&hide, kAnchorRight | kAnchorHideOutside);
    // The control with no anchors was dropped by Add, so four remain.
    EXPECT_EQ(resizer.GetCount(), 4);
    parent.show();

    parent.resize(260, 130);
    resizer.Layout(&parent);
    EXPECT_EQ(stretch.geometry(), QRect(10, 10, 160, 50));
    EXPECT_EQ(right.geometry(), QRect(210, 10, 40, 20));
    EXPECT_EQ(left.geometry(), QRect(10, 80, 40, 20));
    EXPECT_EQ(fixed.geometry(), QRect(60, 50, 40, 20));
    EXPECT_TRUE(hide.isVisible());

    // Narrower than the start: the right-anchored control would leave on the left.
    parent.resize(150, 100);
    resizer.Layout(&parent);
    // At width 150, dx is -50, so hide would go from x 10 to -40, past the left edge; that case
    // hides it.
    EXPECT_FALSE(hide.isVisible());
    parent.resize(200, 100);
    resizer.Layout(&parent);
    EXPECT_TRUE(hide.isVisible());
    // Going back to the starting width shows it again at its first geometry.
    EXPECT_EQ(hide.geometry(), QRect(10, 70, 40, 20));
}

// A page that refuses to be left while its flag is set, and records calls.
class TestPage : public CResizablePage {
public:
    explicit TestPage(int id) : CResizablePage(id) { resize(240, 160); }
    bool OnKillActive() override
    {
        ++kills;
        return !refuse;
    }
    bool OnSetActive() override
    {
        ++sets;
        return true;
    }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

    bool refuse = false;
    int kills = 0, sets = 0, oks = 0, cancels = 0;
};

class SheetTest : public DialogBaseTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the recorder and context 5 are in place before the sheet
        // is built.
        DialogBaseTest::SetUp();
        m_sheet = std::make_unique<CHelpPropertySheet>(207); // "Schema Log"
        for (int i = 0; i < 3; ++i) {
            // Pages get ids 300 to 302 and titles "Page 0" to "Page 2".
            m_pages[i] = new TestPage(300 + i);
            m_sheet->AddPage(m_pages[i], QStringLiteral("Page %1").arg(i));
        }
    }

    std::unique_ptr<CHelpPropertySheet> m_sheet;
    TestPage* m_pages[3] = {};
};

// setCurrentIndex on the tab widget acts like a tab click. With page 0 refusing, the tab snaps
// back to 0 and page 2 never gets OnSetActive. SetActivePage with index 7, beyond the three pages,
// returns false.
TEST_F(SheetTest, APageThatRefusesKeepsTheSheetOnIt)
{
    m_sheet->show();
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    m_pages[0]->refuse = true;
    auto* tabs = m_sheet->findChild<QTabWidget*>("12320");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(2); // as a click on the tab does
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    EXPECT_EQ(m_pages[2]->sets, 0);

    m_pages[0]->refuse = false;
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(m_pages[2]->sets, 1);
    EXPECT_FALSE(m_sheet->SetActivePage(7));
}

// OK first asks the active page to leave. A refusal keeps the sheet open with no OnOK calls, and
// IsInOK is false again afterwards. Once allowed, each of the three pages gets one OnOK, and the
// last active index and title are recorded.
TEST_F(SheetTest, OkAsksTheActivePageFirst)
{
    m_sheet->show();
    m_sheet->SetActivePage(1);
    m_pages[1]->refuse = true;
    QTest::mouseClick(m_sheet->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(m_pages[0]->oks, 0);
    EXPECT_FALSE(m_sheet->IsInOK());

    m_pages[1]->refuse = false;
    QTest::mouseClick(m_sheet->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    for (TestPage* page : m_pages)
        EXPECT_EQ(page->oks, 1);
    EXPECT_EQ(m_sheet->GetLastActiveIndex(), 1);
    EXPECT_EQ(m_sheet->GetLastActiveTitle(), "Page 1");
}

TEST_F(SheetTest, CancelAndEscapeCancelEveryPage)
{
    m_sheet->show();
    // Escape rejects the sheet and reaches OnCancel of every page, not just the active one.
    QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->result(), QDialog::Rejected);
    for (TestPage* page : m_pages)
        EXPECT_EQ(page->cancels, 1);
}

// The request is queued, so nothing changes until processEvents runs it. Index 9 is past the three
// pages and is dropped.
TEST_F(SheetTest, SetActivePageIsAQueuedCall)
{
    m_sheet->show();
    m_sheet->PostSetActivePage(2);
    m_sheet->PostSetActivePage(9); // outside the pages: ignored
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sheet->GetActiveIndex(), 2);
    EXPECT_EQ(m_sheet->TabControl()->currentIndex(), 2);
}

TEST_F(SheetTest, StartPageTitleSelectionAndCaption)
{
    // The third argument chooses the starting page, so index 1 is active once shown.
    CHelpPropertySheet sheet(207, nullptr, 1);
    auto* a = new TestPage(1);
    auto* b = new TestPage(2);
    sheet.AddPage(a, "General");
    sheet.AddPage(b, "Mapping");
    sheet.show();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // Title matching ignores letter case: "general" selects "General".
    EXPECT_TRUE(sheet.SelectPageByTitle("general"));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(sheet.SelectPageByTitle("Other"));
    sheet.SetCaptionName(nullptr);
    // A null caption name appends "Untitled" straight after the base title, with no separator, so
    // the caller supplies any spacing, as " - order" does.
    EXPECT_EQ(sheet.windowTitle(), "Schema LogUntitled");
    sheet.SetCaptionName(" - order");
    EXPECT_EQ(sheet.windowTitle(), "Schema Log - order");
}

TEST_F(SheetTest, PagesFillTheTabAreaAndTheSheetCannotShrink)
{
    m_sheet->show();
    const QSize start = m_sheet->size();
    EXPECT_EQ(m_sheet->minimumSize(), start);
    EXPECT_TRUE(m_sheet->isSizeGripEnabled());
    auto* tabs = m_sheet->TabControl();
    const QSize page = m_pages[0]->size();
    m_sheet->resize(start + QSize(100, 50));
    QCoreApplication::processEvents();
    // The page grows by exactly the sheet's growth, 100 by 50.
    EXPECT_EQ(m_pages[0]->size(), page + QSize(100, 50));
    auto* ok = m_sheet->findChild<QPushButton*>("1");
    // The OK button and the tab area both keep a 7 px margin to the sheet's bottom and right
    // edges.
    EXPECT_EQ(ok->geometry().bottom() + 1 + 7, m_sheet->height());
    EXPECT_EQ(tabs->geometry().right() + 1 + 7, m_sheet->width());
    m_sheet->resize(10, 10);
    EXPECT_EQ(m_sheet->size(), start);
}

TEST_F(SheetTest, SheetHelpUsesItsContext)
{
    m_sheet->SetHelpId(890);
    m_sheet->show();
    // On the sheet the Help button is named "9", and it uses the sheet's own context 890.
    QTest::mouseClick(m_sheet->findChild<QPushButton*>("9"), Qt::LeftButton);
    EXPECT_EQ(m_messages->helpPages(), std::vector<std::string>{"confirm_overwrite.htm"});
    // Destroying the sheet restores the baseline context 5.
    m_sheet.reset();
    EXPECT_EQ(GetCurrentHelpContext(), 5u);
}

} // namespace
