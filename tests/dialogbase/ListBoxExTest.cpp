// The check-box list box: every check style's toggles by mouse and space bar
// with their notices, the states each style allows, the error colour from the
// settings, and the item geometry the object list dialogs rely on.

#include "dialogbase/ListBoxEx.h"

#include "core/SettingsKeys.h"
#include "support/SendMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using States = std::vector<int>;
using Rows = std::vector<int>;

// These are short aliases for the list's style constants, used in the case tables below.
constexpr int kNone = CListBoxEx::kNoCheck;
constexpr int kCheck = CListBoxEx::BS_CHECKBOX;
constexpr int kAutoCheck = CListBoxEx::BS_AUTOCHECKBOX;
constexpr int kRadio = CListBoxEx::BS_RADIOBUTTON;
constexpr int k3State = CListBoxEx::BS_3STATE;
constexpr int kAuto3State = CListBoxEx::BS_AUTO3STATE;
constexpr int kAutoRadio = CListBoxEx::BS_AUTORADIOBUTTON;

// The actions are a click in the check area, a click on the text, a double-click in the check
// area, or the space bar on the current item.
enum class Action { ClickCheck, ClickText, DoubleClickCheck, Space };

// Each case holds the setup (states, disabled rows, rows marked invalid, selection), one action on
// `row`, the states expected afterwards and the number of checkChanged notices. selectedAfter is
// checked only when it is given.
struct ToggleCase {
    const char* name;
    int style;
    QAbstractItemView::SelectionMode mode;
    States initial;
    Rows disabled;
    Rows marked;
    Rows selected;     // selected before the action
    Action action;
    int row;           // clicked, or the caret item for the space bar
    States expected;
    int notices;       // checkChanged signals
    std::optional<Rows> selectedAfter = std::nullopt;
};

// This reads every item's check state in row order.
States StatesOf(const CListBoxEx& list)
{
    States states;
    for (int i = 0; i < list.GetCount(); ++i)
        states.push_back(list.GetCheck(i));
    return states;
}

// This returns the rows of the selected items in ascending order.
Rows SelectedOf(const CListBoxEx& list)
{
    Rows rows;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

class ListBoxExToggle : public testing::TestWithParam<ToggleCase> {};

TEST_P(ListBoxExToggle, ChangesTheStatesAndTellsTheOwner)
{
    const ToggleCase& c = GetParam();
    // A fresh list is built for each case, so no state is left from another case.
    CListBoxEx list;
    list.resize(200, 200);
    list.setSelectionMode(c.mode);
    for (size_t i = 0; i < c.initial.size(); ++i)
        list.AddString(QStringLiteral("Item %1").arg(i));
    // Every state can be set under the three-state style.
    list.SetCheckStyle(kAuto3State);
    // Changing the style afterwards leaves these states as set. The unchanged-state cases, such as
    // the plain check box keeping {0, 1}, rely on that.
    for (size_t i = 0; i < c.initial.size(); ++i)
        list.SetCheck(static_cast<int>(i), c.initial[i]);
    list.SetCheckStyle(c.style);
    for (int row : c.disabled)
        list.EnableItem(row, false);
    // Marking an item means setting it not valid, the error state that the auto-radio cases test
    // against.
    for (int row : c.marked)
        list.SetItemValid(row, false);
    list.show();
    // Processing events after show lets the list lay out, so visualItemRect returns real geometry.
    QApplication::processEvents();
    // This makes `row` the current item without selecting it, which is where the space bar acts.
    // The selection is then cleared, so only c.selected is selected before the action.
    list.setCurrentRow(c.row, QItemSelectionModel::NoUpdate);
    list.clearSelection();
    for (int row : c.selected)
        list.item(row)->setSelected(true);

    // The spy is created after the setup, so only notices from the action are counted.
    QSignalSpy notices(&list, &CListBoxEx::checkChanged);
    const QRect rect = list.visualItemRect(list.item(c.row));
    // inCheck is 2 pixels in from the item's left edge, inside the check area. onText is 10 pixels
    // past CheckAreaWidth, on the text.
    const QPoint inCheck(rect.left() + 2, rect.center().y());
    const QPoint onText(rect.left() + list.CheckAreaWidth() + 10, rect.center().y());
    QWidget* viewport = list.viewport();
    switch (c.action) {
    case Action::ClickCheck:
    case Action::ClickText: {
        const QPoint point = c.action == Action::ClickCheck ? inCheck : onText;
        // Mouse events go to the viewport, which is where the view receives them.
        SendMouse(viewport, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        break;
    }
    // Press, release, double-click and release is the sequence a real double click sends. The
    // press and the double-click each toggle once, hence two notices.
    case Action::DoubleClickCheck:
        SendMouse(viewport, QEvent::MouseButtonPress, inCheck, Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, inCheck, Qt::LeftButton, Qt::NoButton);
        SendMouse(viewport, QEvent::MouseButtonDblClick, inCheck, Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, inCheck, Qt::LeftButton, Qt::NoButton);
        break;
    case Action::Space:
        QTest::keyClick(&list, Qt::Key_Space);
        break;
    }
    EXPECT_EQ(StatesOf(list), c.expected);
    EXPECT_EQ(notices.count(), c.notices);
    // Every notice carries the acted-on row as its first argument, including the case where the
    // other selected items also take the new state with a single notice.
    for (const auto& notice : notices)
        EXPECT_EQ(notice.at(0).toInt(), c.row);
    if (c.selectedAfter) {
        EXPECT_EQ(SelectedOf(list), *c.selectedAfter);
    }
}

using Mode = QAbstractItemView::SelectionMode;
constexpr Mode kSingle = QAbstractItemView::SingleSelection;
constexpr Mode kMulti = QAbstractItemView::MultiSelection;
constexpr Mode kExtended = QAbstractItemView::ExtendedSelection;

// In the radio case, disabled row 2 keeps its 1 while row 1 is cleared. In the selection case, row
// 0 goes from 0 to 1, and so does selected row 1, while disabled row 2 and unselected row 3 stay
// 0. Clicking unselected row 2 toggles it alone and moves the selection to it.
INSTANTIATE_TEST_SUITE_P(
    Mouse, ListBoxExToggle,
    testing::Values(
        ToggleCase{"AutoCheckChecks", kAutoCheck, kSingle, {0, 0, 0}, {}, {}, {}, Action::ClickCheck, 1, {0, 1, 0}, 1,
                   Rows{1}},
        ToggleCase{"AutoCheckClears", kAutoCheck, kSingle, {0, 1, 0}, {}, {}, {}, Action::ClickCheck, 1, {0, 0, 0}, 1},
        ToggleCase{"AutoCheckClearsIndeterminate", kAutoCheck, kSingle, {2, 0, 0}, {}, {}, {}, Action::ClickCheck, 0,
                   {0, 0, 0}, 1},
        ToggleCase{"Auto3StateToChecked", kAuto3State, kSingle, {0, 0}, {}, {}, {}, Action::ClickCheck, 0, {1, 0}, 1},
        ToggleCase{"Auto3StateToIndeterminate", kAuto3State, kSingle, {1, 0}, {}, {}, {}, Action::ClickCheck, 0,
                   {2, 0}, 1},
        ToggleCase{"Auto3StateBackToUnchecked", kAuto3State, kSingle, {2, 0}, {}, {}, {}, Action::ClickCheck, 0,
                   {0, 0}, 1},
        ToggleCase{"CheckBoxIsTheProgramsOnly", kCheck, kSingle, {0, 1}, {}, {}, {}, Action::ClickCheck, 0, {0, 1}, 0,
                   Rows{0}},
        ToggleCase{"RadioIsTheProgramsOnly", kRadio, kSingle, {0, 1}, {}, {}, {}, Action::ClickCheck, 0, {0, 1}, 0},
        ToggleCase{"ThreeStateIsTheProgramsOnly", k3State, kSingle, {2, 1}, {}, {}, {}, Action::ClickCheck, 0, {2, 1},
                   0},
        ToggleCase{"NoStyleNeverToggles", kNone, kSingle, {0, 0}, {}, {}, {}, Action::ClickCheck, 0, {0, 0}, 0,
                   Rows{0}},
        ToggleCase{"ClickOnTheTextOnlySelects", kAutoCheck, kSingle, {0, 0}, {}, {}, {}, Action::ClickText, 1, {0, 0},
                   0, Rows{1}},
        ToggleCase{"AutoRadioChecksOneAndClearsTheEnabledOthers", kAutoRadio, kSingle, {0, 1, 1}, {2}, {}, {},
                   Action::ClickCheck, 0, {1, 0, 1}, 1, Rows{0}},
        ToggleCase{"AutoRadioOnTheCheckedItemDoesNothing", kAutoRadio, kSingle, {0, 1, 0}, {}, {}, {},
                   Action::ClickCheck, 1, {0, 1, 0}, 0, Rows{1}},
        ToggleCase{"AutoRadioOnAMarkedItemDoesNothing", kAutoRadio, kSingle, {0, 1, 0}, {}, {0}, {},
                   Action::ClickCheck, 0, {0, 1, 0}, 0},
        ToggleCase{"ADisabledItemIgnoresTheClick", kAutoCheck, kSingle, {0, 0}, {1}, {}, {}, Action::ClickCheck, 1,
                   {0, 0}, 0, Rows{}},
        ToggleCase{"ADisabledItemIgnoresAClickOnItsText", kAutoCheck, kSingle, {0, 0}, {1}, {}, {}, Action::ClickText,
                   1, {0, 0}, 0, Rows{}},
        ToggleCase{"DoubleClickTogglesTwice", kAutoCheck, kSingle, {0, 0}, {}, {}, {}, Action::DoubleClickCheck, 0,
                   {0, 0}, 2},
        ToggleCase{"DoubleClickAdvancesTwiceInThreeStates", kAuto3State, kSingle, {0, 0}, {}, {}, {},
                   Action::DoubleClickCheck, 0, {2, 0}, 2},
        ToggleCase{"ASelectedItemGivesItsStateToTheSelectedEnabledOnes", kAutoCheck, kExtended, {0, 0, 0, 0}, {2}, {},
                   {0, 1, 2}, Action::ClickCheck, 0, {1, 1, 0, 0}, 1, Rows{0, 1, 2}},
        ToggleCase{"AnUnselectedItemInAMultipleListTogglesAlone", kAutoCheck, kExtended, {0, 0, 0}, {}, {}, {0, 1},
                   Action::ClickCheck, 2, {0, 0, 1}, 1, Rows{2}}),
    [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

// The space bar acts on the current item. In multi-selection mode it toggles a selected item and
// deselects it, but on an unselected item it only selects. On a disabled item it only deselects.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, ListBoxExToggle,
    testing::Values(
        ToggleCase{"AutoCheckSpace", kAutoCheck, kSingle, {0, 0}, {}, {}, {1}, Action::Space, 1, {0, 1}, 1},
        ToggleCase{"Auto3StateSpace", kAuto3State, kSingle, {1, 0}, {}, {}, {0}, Action::Space, 0, {2, 0}, 1},
        ToggleCase{"ExtendedSpaceGivesTheStateToTheSelection", kAuto3State, kExtended, {0, 0, 0}, {}, {}, {0, 1},
                   Action::Space, 1, {1, 1, 0}, 1},
        ToggleCase{"MultipleSpaceOnASelectedItemAdvancesAndDeselects", kAutoCheck, kMulti, {0, 0}, {}, {}, {1},
                   Action::Space, 1, {0, 1}, 1, Rows{}},
        ToggleCase{"MultipleSpaceOnAnUnselectedItemOnlySelects", kAutoCheck, kMulti, {0, 0}, {}, {}, {},
                   Action::Space, 1, {0, 0}, 0, Rows{1}},
        ToggleCase{"SpaceOnADisabledItemDeselectsIt", kAutoCheck, kSingle, {0, 0}, {1}, {}, {1}, Action::Space, 1,
                   {0, 0}, 0, Rows{}},
        ToggleCase{"AutoRadioSpaceChecksExclusively", kAutoRadio, kSingle, {1, 0, 0}, {}, {}, {2}, Action::Space, 2,
                   {0, 0, 1}, 1},
        ToggleCase{"AutoRadioSpaceOnTheCheckedItemDoesNothing", kAutoRadio, kSingle, {1, 0}, {}, {}, {0},
                   Action::Space, 0, {1, 0}, 0},
        ToggleCase{"AutoRadioSpaceOnAMarkedItemDoesNothing", kAutoRadio, kSingle, {1, 0}, {}, {1}, {1},
                   Action::Space, 1, {1, 0}, 0},
        ToggleCase{"CheckBoxSpaceDoesNothing", kCheck, kSingle, {0, 0}, {}, {}, {0}, Action::Space, 0, {0, 0}, 0},
        ToggleCase{"NoStyleSpaceDoesNothing", kNone, kSingle, {0, 0}, {}, {}, {0}, Action::Space, 0, {0, 0}, 0}),
    [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST(ListBoxExDoubleClick, OutsideTheCheckAreaTheOwnerSeesADoubleClick)
{
    CListBoxEx list;
    list.SetCheckStyle(kAutoCheck);
    list.AddString(QStringLiteral("one"));
    list.show();
    QApplication::processEvents();
    QSignalSpy doubleClicks(&list, &QListWidget::itemDoubleClicked);
    QSignalSpy notices(&list, &CListBoxEx::checkChanged);
    const QRect rect = list.visualItemRect(list.item(0));
    // This point is on the text, past the check area, so a double-click there is not a toggle.
    const QPoint onText(rect.left() + list.CheckAreaWidth() + 10, rect.center().y());
    QWidget* viewport = list.viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, onText, Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, onText, Qt::LeftButton, Qt::NoButton);
    SendMouse(viewport, QEvent::MouseButtonDblClick, onText, Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, onText, Qt::LeftButton, Qt::NoButton);
    // The double-click on the text reaches the owner as one itemDoubleClicked signal and leaves
    // the check state alone.
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(list.GetCheck(0), 0);
}

// ---- The record --------------------------------------------------------------------

TEST(ListBoxExRecord, AnUntouchedItemReadsUncheckedEnabledValidWithoutData)
{
    CListBoxEx list;
    list.AddString(QStringLiteral("one"));
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_TRUE(list.IsItemEnabled(0));
    EXPECT_TRUE(list.IsItemValid(0));
    EXPECT_EQ(list.GetItemData(0), 0);
    // No such item reads the same, and its data as an error.
    EXPECT_EQ(list.GetCheck(7), 0);
    EXPECT_TRUE(list.IsItemEnabled(-1));
    EXPECT_TRUE(list.IsItemValid(7));
    EXPECT_EQ(list.GetItemData(7), -1);
    ASSERT_TRUE(list.SetItemData(0, 4711));
    EXPECT_EQ(list.GetItemData(0), 4711);
    // SetItemData returns false for a row that doesn't exist.
    EXPECT_FALSE(list.SetItemData(1, 1));
    // Inserting at 5 in a one-item list fails with -1. Inserting at 0 returns 0 and shifts the old
    // item, and its data, to row 1.
    EXPECT_EQ(list.InsertString(5, QStringLiteral("beyond")), -1);
    EXPECT_EQ(list.InsertString(0, QStringLiteral("first")), 0);
    EXPECT_EQ(list.GetItemData(1), 4711);
}

TEST(ListBoxExRecord, OnlyTheThreeStateStylesTakeTheIndeterminateState)
{
    const struct {
        int style;
        bool takesTwo;
    } cases[] = {{kNone, false},  {kCheck, false},     {kAutoCheck, false}, {kRadio, false},
                 {k3State, true}, {kAuto3State, true}, {kAutoRadio, false}};
    // Under every style a state of 1 is taken, and 2 is taken only by the three-state styles. 3
    // and -1 are ignored, leaving the previous state, and 0 is always taken.
    for (const auto& c : cases) {
        CListBoxEx list;
        list.SetCheckStyle(c.style);
        list.AddString(QStringLiteral("one"));
        list.SetCheck(0, 1);
        list.SetCheck(0, 2);
        EXPECT_EQ(list.GetCheck(0), c.takesTwo ? 2 : 1) << c.style;
        list.SetCheck(0, 3);
        list.SetCheck(0, -1);
        EXPECT_EQ(list.GetCheck(0), c.takesTwo ? 2 : 1) << c.style;
        list.SetCheck(0, 0);
        EXPECT_EQ(list.GetCheck(0), 0) << c.style;
    }
}

class ListBoxExColour : public testing::Test {
protected:
    // InvalidText is removed after each test, so later tests read its absence.
    void TearDown() override { settings::remove(keys::kColors, "InvalidText"); }
};

TEST_F(ListBoxExColour, MarkedItemsTakeTheInvalidTextColour)
{
    // An absent or unreadable setting gives the red default. An empty setting turns the error
    // colour off, so the window-text colour is used. "0,0,255" gives blue.
    const struct {
        const char* name;
        std::optional<std::string> value;
        std::optional<QColor> expected; // nothing: the window-text colour
    } cases[] = {
        {"absent", std::nullopt, QColor(255, 0, 0)},
        {"empty", std::string(), std::nullopt},
        {"blue", std::string("0,0,255"), QColor(0, 0, 255)},
        {"unreadable", std::string("nonsense"), QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        if (c.value)
            settings::writeText(keys::kColors, "InvalidText", *c.value);
        else
            settings::remove(keys::kColors, "InvalidText");
        CListBoxEx list;
        list.AddString(QStringLiteral("good"));
        list.AddString(QStringLiteral("bad"));
        list.SetItemValid(1, false);
        // The expected colours are compared against the palette's Text role.
        const QColor windowText = list.palette().color(QPalette::Text);
        EXPECT_FALSE(list.IsItemValid(1)) << c.name;
        EXPECT_EQ(list.GetItemTextColor(0), windowText) << c.name;
        EXPECT_EQ(list.GetItemTextColor(1), c.expected.value_or(windowText)) << c.name;
        // An item's own colour comes first; marking it valid again ends the error colour.
        list.SetItemTextColor(1, QColor(1, 2, 3));
        EXPECT_EQ(list.GetItemTextColor(1), QColor(1, 2, 3)) << c.name;
        // An invalid QColor clears the item's own colour, so the next check sees only the effect
        // of marking the item valid again.
        list.SetItemTextColor(1, QColor());
        list.SetItemValid(1, true);
        EXPECT_EQ(list.GetItemTextColor(1), windowText) << c.name;
        // Row 9 doesn't exist and reads as the window-text colour.
        EXPECT_EQ(list.GetItemTextColor(9), windowText) << c.name;
    }
}

TEST_F(ListBoxExColour, AColourTheIniFileHoldsAsAListIsReadToo)
{
    // A hand-written "InvalidText=0,128,0" comes back from the INI file as a list.
    settings::open()->setValue(QStringLiteral("Colors/InvalidText"),
                               QStringList{QStringLiteral("0"), QStringLiteral("128"), QStringLiteral("0")});
    CListBoxEx list;
    list.AddString(QStringLiteral("bad"));
    list.SetItemValid(0, false);
    EXPECT_EQ(list.GetItemTextColor(0), QColor(0, 128, 0));
}

// ---- Geometry ------------------------------------------------------------------------

TEST(ListBoxExGeometry, WithoutAStyleTheTextStartsAtTheLeftEdgeAndTheCheckAreaIsNeverHit)
{
    CListBoxEx list;
    list.AddString(QStringLiteral("text"));
    list.show();
    QApplication::processEvents();
    const QRect rect = list.visualItemRect(list.item(0));
    // With no check style, the text starts at the item's left edge, the display text is unchanged,
    // and no point counts as in the check area.
    EXPECT_EQ(list.TextRect(rect).left(), rect.left());
    EXPECT_EQ(list.DisplayText(0), QStringLiteral("text"));
    bool inCheck = true;
    EXPECT_EQ(list.HitTest(QPoint(rect.left() + 1, rect.center().y()), &inCheck), 0);
    EXPECT_FALSE(inCheck);

    // With a style, the text starts after the image width plus 2 pixels, and the display text
    // gains a leading space. A hit at left + 1 is in the check area, but a hit at left +
    // CheckAreaWidth is already outside it.
    list.SetCheckStyle(kAutoCheck);
    EXPECT_EQ(list.TextRect(rect).left(), rect.left() + list.ImageSize().width() + 2);
    EXPECT_EQ(list.DisplayText(0), QStringLiteral(" text"));
    EXPECT_EQ(list.HitTest(QPoint(rect.left() + 1, rect.center().y()), &inCheck), 0);
    EXPECT_TRUE(inCheck);
    EXPECT_EQ(list.HitTest(QPoint(rect.left() + list.CheckAreaWidth(), rect.center().y()), &inCheck), 0);
    EXPECT_FALSE(inCheck);
}

TEST(ListBoxExGeometry, ItemsAreAtLeastAnImageHighAndTheIdealRectHoldsWholeItems)
{
    CListBoxEx list;
    for (int i = 0; i < 30; ++i)
        list.AddString(QString::number(i));
    // The item height is at least the image height plus 1, and at least one line of the font.
    EXPECT_GE(list.ItemHeight(), list.ImageSize().height() + 1);
    EXPECT_GE(list.ItemHeight(), list.fontMetrics().height());
    // The height is seven and a half items plus 10 pixels, so a partly shown item exists. The
    // visible count includes whole items only.
    list.resize(150, 7 * list.ItemHeight() + list.ItemHeight() / 2 + 10);
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.visualItemRect(list.item(0)).height(), list.ItemHeight());
    const int visible = list.GetVisibleItemCount();
    EXPECT_EQ(visible, list.viewport()->height() / list.ItemHeight());
    EXPECT_EQ(list.GetLastVisibleIndex(), visible - 1);
    // GetIdealRect keeps the list's position and width and chooses a height whose viewport holds
    // exactly `visible` whole items.
    const QRect ideal = list.GetIdealRect();
    EXPECT_EQ(ideal.topLeft(), list.geometry().topLeft());
    EXPECT_EQ(ideal.width(), list.width());
    list.setGeometry(ideal);
    QApplication::processEvents();
    EXPECT_EQ(list.viewport()->height(), visible * list.ItemHeight());

    // Scrolled to the end, the last visible index is 29, the last of 30 items. An emptied list
    // gives -1.
    list.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(list.GetLastVisibleIndex(), 29);
    list.ResetContent();
    EXPECT_EQ(list.GetLastVisibleIndex(), -1);
}

} // namespace
