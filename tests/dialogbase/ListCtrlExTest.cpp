// The sortable list: sorting by the program's collation with a toggling
// heading, going back to insertion order, MoveItem's places and notices, the
// drag reorder with real mouse events, selection and fitting the height.

#include "dialogbase/ListCtrlEx.h"
#include "support/SendMouse.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using ColumnTexts = std::vector<std::string>;

// A list with two columns: the given names and their insertion numbers as text.
std::unique_ptr<CListCtrlEx> MakeList(const ColumnTexts& names, unsigned options = 0)
{
    auto list = std::make_unique<CListCtrlEx>(options);
    list->AddColumn(QStringLiteral("Name"), 0);
    list->AddColumn(QStringLiteral("Number"), 1, CListCtrlEx::kFormatRight);
    for (size_t i = 0; i < names.size(); ++i) {
        // Inserting at index i appends, since i equals the current item count. Column 1 of that
        // same item gets its insertion number as text, so a moved item can be checked to have
        // carried its second column along.
        const int item = list->AddItem(static_cast<int>(i), 0, QString::fromStdString(names[i]));
        list->AddItem(item, 1, QString::number(i));
    }
    return list;
}

// Reads one column from the top row down, so comparing it with a list of texts checks the whole
// displayed order after a sort, move or drag.
ColumnTexts Column(const CListCtrlEx& list, int column = 0)
{
    ColumnTexts texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, column).toStdString());
    return texts;
}

void ClickHeading(CListCtrlEx& list, int column)
{
    QHeaderView* header = list.header();
    // Aims at the middle of the section, in the header viewport's coordinates where the click is
    // sent. The header only has a size once the list is shown.
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

// Presses on from, moves through the given points with the button held and
// releases at the last one.
void DragThrough(CListCtrlEx& list, QPoint from, const std::vector<QPoint>& path)
{
    QWidget* viewport = list.viewport();
    // Moves report Qt::NoButton as the changed button but keep the left button among those held.
    // The list therefore sees a press, moves with the button down, then a release.
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& point : path)
        SendMouse(viewport, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
    // The release uses the last point of path, so path must hold at least one point.
    SendMouse(viewport, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
}

QPoint RowPoint(const CListCtrlEx& list, int item)
{
    // Centre of the item's rectangle in viewport coordinates, the space the viewport's mouse
    // events use.
    return list.visualItemRect(list.topLevelItem(item)).center();
}

// ---- Sorting -------------------------------------------------------------------

struct SortStep {
    // One SortByColumn call and its expected outcome. The steps of a case run in order on one
    // list, so each step starts from the column and direction the previous one left.
    int column;
    int direction;
    bool caseSensitive;
    ColumnTexts expected;          // column 0 after the step
    // When direction is kToggle, this is what the toggle resolved to.
    int expectedDirection;   // the remembered direction
};

struct SortCase {
    const char* name;
    ColumnTexts names;
    std::vector<SortStep> steps;
};

class ListCtrlExSort : public testing::TestWithParam<SortCase> {};

TEST_P(ListCtrlExSort, GivesTheOrderOfEachStep)
{
    const SortCase& c = GetParam();
    auto list = MakeList(c.names);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const SortStep& step = c.steps[i];
        // ASSERT ends the test at the first refused sort, since every later step would start from
        // the wrong state.
        ASSERT_TRUE(list->SortByColumn(step.column, step.direction, step.caseSensitive)) << "step " << i;
        EXPECT_EQ(Column(*list), step.expected) << "step " << i;
        EXPECT_EQ(list->GetSortColumn(), step.column) << "step " << i;
        EXPECT_EQ(list->GetSortDirection(), step.expectedDirection) << "step " << i;
    }
}

constexpr int kToggle = CListCtrlEx::kSortToggle;
constexpr int kAsc = CListCtrlEx::kSortAscending;
constexpr int kDesc = CListCtrlEx::kSortDescending;
constexpr int kInserted = CListCtrlEx::kSortInsertionOrder;

// In ToggleOnAnotherColumnStartsAscending, the first sort leaves A, b, c, whose numbers are 1, 0,
// 2. Toggling on column 1 starts ascending and gives b, A, c; toggling again gives c, A, b. In
// InsertionOrderAfterOtherSorts, kInserted brings back m, z, a, q and is itself remembered as the
// direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListCtrlExSort,
    testing::Values(
        SortCase{"IgnoringCase", {"b", "A", "c"}, {{0, kAsc, false, {"A", "b", "c"}, kAsc}}},
        SortCase{"CaseSensitive", {"b", "A", "c"}, {{0, kAsc, true, {"A", "b", "c"}, kAsc}}},
        // Equal texts ignoring case keep their order; with case a small letter
        // comes before its capital.
        SortCase{"EqualIgnoringCaseKeepOrder", {"A", "B", "a"}, {{0, kAsc, false, {"A", "a", "B"}, kAsc}}},
        SortCase{"SmallBeforeCapitalWithCase", {"A", "B", "a"}, {{0, kAsc, true, {"a", "A", "B"}, kAsc}}},
        // The Windows-1252 collation puts an accented capital among its letter,
        // where code points would put it after Z.
        SortCase{"AccentedAmongItsLetter",
                 {"Zeta", "\xC3\x89" "clair", "Eagle"},
                 {{0, kAsc, false, {"Eagle", "\xC3\x89" "clair", "Zeta"}, kAsc}}},
        SortCase{"ToggleReverses",
                 {"b", "A", "c"},
                 {{0, kToggle, false, {"A", "b", "c"}, kAsc},
                  {0, kToggle, false, {"c", "b", "A"}, kDesc},
                  {0, kToggle, false, {"A", "b", "c"}, kAsc}}},
        SortCase{"ToggleOnAnotherColumnStartsAscending",
                 {"b", "A", "c"},
                 {{0, kToggle, false, {"A", "b", "c"}, kAsc},
                  {1, kToggle, false, {"b", "A", "c"}, kAsc},
                  {1, kToggle, false, {"c", "A", "b"}, kDesc}}},
        SortCase{"InsertionOrderAfterOtherSorts",
                 {"m", "z", "a", "q"},
                 {{0, kDesc, false, {"z", "q", "m", "a"}, kDesc},
                  {0, kAsc, false, {"a", "m", "q", "z"}, kAsc},
                  {0, kInserted, false, {"m", "z", "a", "q"}, kInserted}}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(ListCtrlExSortMore, InsertionOrderHoldsAfterMovesAndIgnoresLaterTexts)
{
    auto list = MakeList({"m", "z", "a"});
    // m, z, a become a, m, z, and the top text is changed. "new" goes on top with insertion number
    // 3, giving new, changed, m, z. Sorting by the numbers 0 to 3 gives m, z, changed, new: the
    // order follows the numbers, not positions or texts.
    list->MoveItem(2, 0);
    list->SetItemText(0, 0, QStringLiteral("changed"));
    list->AddItem(0, 0, QStringLiteral("new"));
    ASSERT_TRUE(list->SortByColumn(0, kInserted, false));
    EXPECT_EQ(Column(*list), (ColumnTexts{"m", "z", "changed", "new"}));
}

TEST(ListCtrlExSortMore, AColumnThatDoesNotExistSortsNothing)
{
    auto list = MakeList({"b", "a"});
    // Only columns 0 and 1 exist, and 4 is not an accepted direction. Each refused call returns
    // false, keeps the order and leaves the sort column at -1, as before any sort.
    EXPECT_FALSE(list->SortByColumn(2, kAsc, false));
    EXPECT_FALSE(list->SortByColumn(-1, kAsc, false));
    EXPECT_FALSE(list->SortByColumn(0, 4, false));
    EXPECT_EQ(Column(*list), (ColumnTexts{"b", "a"}));
    EXPECT_EQ(list->GetSortColumn(), -1);
}

TEST(ListCtrlExSortMore, HeadingClicksSortAscendingThenDescendingOnlyWithTheOption)
{
    auto list = MakeList({"b", "A", "c"}, CListCtrlEx::kSortOnHeaderClick);
    list->show();
    ClickHeading(*list, 0);
    EXPECT_EQ(Column(*list), (ColumnTexts{"A", "b", "c"}));
    ClickHeading(*list, 0);
    EXPECT_EQ(Column(*list), (ColumnTexts{"c", "b", "A"}));
    // Switching to column 1 starts ascending again, although column 0 was last sorted descending.
    ClickHeading(*list, 1);
    EXPECT_EQ(Column(*list, 1), (ColumnTexts{"0", "1", "2"}));
    EXPECT_EQ(list->GetSortDirection(), kAsc);

    auto plain = MakeList({"b", "A", "c"});
    plain->show();
    ClickHeading(*plain, 0);
    EXPECT_EQ(Column(*plain), (ColumnTexts{"b", "A", "c"}));
}

TEST(ListCtrlExSortMore, TheSelectionStaysOnItsItem)
{
    auto list = MakeList({"b", "a", "c"});
    list->SelectItem(0); // "b"
    // Sorting to a, b, c moves b from row 0 to row 1, and the selection moves with it.
    list->SortByColumn(0, kAsc, false);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    EXPECT_EQ(list->GetItemText(list->GetSelectedItem(), 0), QStringLiteral("b"));
}

// ---- MoveItem ------------------------------------------------------------------

struct MoveCase {
    const char* name;
    // to is a gap counted in the list before the move: the item goes in front of the item now at
    // to. result is the item's index afterwards, so a downward move lands one less than to; in
    // Down, item 2 goes before 5 and ends at 4.
    int from;
    int to;
    int result;
    ColumnTexts order;     // of six items "0".."5" afterwards
    bool notified;   // itemMoved(from, result)
};

class ListCtrlExMove : public testing::TestWithParam<MoveCase> {};

TEST_P(ListCtrlExMove, LandsWhereThePartSays)
{
    const MoveCase& c = GetParam();
    auto list = MakeList({"0", "1", "2", "3", "4", "5"});
    QSignalSpy moved(list.get(), &CListCtrlEx::itemMoved);
    EXPECT_EQ(list->MoveItem(c.from, c.to), c.result);
    EXPECT_EQ(Column(*list), c.order);
    if (c.notified) {
        ASSERT_EQ(moved.count(), 1);
        EXPECT_EQ(moved.at(0).at(0).toInt(), c.from);
        EXPECT_EQ(moved.at(0).at(1).toInt(), c.result);
        // The item keeps its insertion number and its other column.
        EXPECT_EQ(list->GetItemData(c.result), c.from);
        EXPECT_EQ(list->GetItemText(c.result, 1), QString::number(c.from));
    } else {
        EXPECT_EQ(moved.count(), 0);
    }
}

// JustAfterItself and OntoItself keep the order and send no notice, yet return 3 and 2. Targets of
// 6 or 99 put the item last at 5. An item index of 6 or -1, or a target of -1, returns -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListCtrlExMove,
    testing::Values(MoveCase{"JustAfterItself", 2, 3, 3, {"0", "1", "2", "3", "4", "5"}, false},
                    MoveCase{"OntoItself", 2, 2, 2, {"0", "1", "2", "3", "4", "5"}, false},
                    MoveCase{"Down", 2, 5, 4, {"0", "1", "3", "4", "2", "5"}, true},
                    MoveCase{"Up", 4, 1, 1, {"0", "4", "1", "2", "3", "5"}, true},
                    MoveCase{"ToTheEnd", 0, 6, 5, {"1", "2", "3", "4", "5", "0"}, true},
                    MoveCase{"BeyondTheEnd", 0, 99, 5, {"1", "2", "3", "4", "5", "0"}, true},
                    MoveCase{"ToTheTop", 5, 0, 0, {"5", "0", "1", "2", "3", "4"}, true},
                    MoveCase{"FromNoItem", 6, 0, -1, {"0", "1", "2", "3", "4", "5"}, false},
                    MoveCase{"FromNegative", -1, 2, -1, {"0", "1", "2", "3", "4", "5"}, false},
                    MoveCase{"ToNegative", 1, -1, -1, {"0", "1", "2", "3", "4", "5"}, false}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---- Dragging ------------------------------------------------------------------

class ListCtrlExDrag : public testing::Test {
protected:
    void SetUp() override
    {
        list = MakeList({"0", "1", "2", "3"}, CListCtrlEx::kDragReorder);
        list->resize(300, 400); // room below the last item
        list->show();
        // Lets the show and resize take effect, so the row rectangles and viewport height used
        // below are laid out.
        QApplication::processEvents();
    }
    std::unique_ptr<CListCtrlEx> list;
};

TEST_F(ListCtrlExDrag, DroppingBelowTheLastItemMovesTheItemToTheEnd)
{
    QSignalSpy moved(list.get(), &CListCtrlEx::itemMoved);
    // Five pixels above the bottom of the 400-high list lies below all four rows. FindDropTarget
    // gives 4 there, the item count, meaning after the last item.
    const QPoint empty(20, list->viewport()->height() - 5);
    ASSERT_EQ(list->FindDropTarget(empty), 4);
    DragThrough(*list, RowPoint(*list, 1), {RowPoint(*list, 2), empty});
    // Item 1 dropped at gap 4 ends at 3, one less than the gap as with MoveItem. The notice
    // carries (1, 3), the selection follows the item, and the mark and drag state are cleared.
    EXPECT_EQ(Column(*list), (ColumnTexts{"0", "2", "3", "1"}));
    EXPECT_EQ(list->GetSelectedItem(), 3);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 3);
    EXPECT_EQ(list->GetInsertMark(), -1);
    EXPECT_FALSE(list->IsDragging());
}

TEST_F(ListCtrlExDrag, DroppingOnAnItemPutsTheDraggedOneBeforeIt)
{
    // Any column of the row is the row.
    QPoint onFirst = RowPoint(*list, 0);
    onFirst.setX(list->columnViewportPosition(1) + 5);
    DragThrough(*list, RowPoint(*list, 3), {RowPoint(*list, 2), onFirst});
    // Item 3 goes in front of item 0 and stays selected at its new index 0.
    EXPECT_EQ(Column(*list), (ColumnTexts{"3", "0", "1", "2"}));
    EXPECT_EQ(list->GetSelectedItem(), 0);
}

TEST_F(ListCtrlExDrag, TheInsertMarkFollowsTheTargetWhileDragging)
{
    QWidget* viewport = list->viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, RowPoint(*list, 0), Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, RowPoint(*list, 2), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(list->IsDragging());
    EXPECT_EQ(list->GetDraggedItem(), 0);
    EXPECT_EQ(list->GetInsertMark(), 2);
    const QRect mark = list->InsertMarkRect(2);
    EXPECT_EQ(mark.height(), 3);
    // The mark is 3 pixels tall and covers the top edge of row 2, the boundary the item would be
    // dropped at.
    EXPECT_TRUE(mark.contains(QPoint(mark.left(), list->visualItemRect(list->topLevelItem(2)).top())));
    EXPECT_EQ(viewport->cursor().shape(), Qt::DragMoveCursor);
    // Off the side there is no target: the stop cursor and no mark.
    SendMouse(viewport, QEvent::MouseMove, QPoint(viewport->width() + 10, RowPoint(*list, 2).y()), Qt::NoButton,
              Qt::LeftButton);
    EXPECT_EQ(list->GetInsertMark(), -1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ForbiddenCursor);
    SendMouse(viewport, QEvent::MouseButtonRelease, QPoint(viewport->width() + 10, RowPoint(*list, 2).y()),
              Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Column(*list), (ColumnTexts{"0", "1", "2", "3"}));
}

TEST_F(ListCtrlExDrag, EscapeCancelsTheDrag)
{
    QWidget* viewport = list->viewport();
    QSignalSpy moved(list.get(), &CListCtrlEx::itemMoved);
    SendMouse(viewport, QEvent::MouseButtonPress, RowPoint(*list, 0), Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, RowPoint(*list, 3), Qt::NoButton, Qt::LeftButton);
    // Escape arrives while the button is still held; it ends the drag and clears the mark at once.
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(list->GetInsertMark(), -1);
    // This release is over row 3, a valid target, yet nothing moves and no notice is sent.
    SendMouse(viewport, QEvent::MouseButtonRelease, RowPoint(*list, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Column(*list), (ColumnTexts{"0", "1", "2", "3"}));
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(ListCtrlExDrag, AboveAndBelowTheVisibleRowsTargetTheNeighbours)
{
    for (int i = 4; i < 40; ++i)
        list->AddItem(i, 0, QString::number(i));
    list->resize(300, 120);
    QApplication::processEvents();
    // Forty items in a 120-high list must scroll. Putting item 20 at the top leaves rows both
    // above and below the visible part.
    list->scrollToItem(list->topLevelItem(20), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int top = list->indexOfTopLevelItem(list->itemAt(QPoint(1, 1)));
    ASSERT_GT(top, 0);
    // A point above the viewport targets the row just above the first visible one; a point below
    // targets the row after the last visible one. The ASSERTs make sure both neighbours exist.
    EXPECT_EQ(list->FindDropTarget(QPoint(10, -5)), top - 1);
    const int last = list->indexOfTopLevelItem(list->itemAt(QPoint(1, list->viewport()->height() - 1)));
    ASSERT_LT(last, 39);
    EXPECT_EQ(list->FindDropTarget(QPoint(10, list->viewport()->height() + 5)), last + 1);
}

TEST(ListCtrlExDragOff, WithoutTheOptionADragMovesNothing)
{
    auto list = MakeList({"0", "1", "2"});
    list->resize(300, 300);
    list->show();
    QApplication::processEvents();
    QSignalSpy moved(list.get(), &CListCtrlEx::itemMoved);
    DragThrough(*list, RowPoint(*list, 0), {RowPoint(*list, 1), RowPoint(*list, 2)});
    EXPECT_EQ(Column(*list), (ColumnTexts{"0", "1", "2"}));
    EXPECT_EQ(moved.count(), 0);
    // Without kDragReorder there is no target even in the empty space below the rows.
    EXPECT_EQ(list->FindDropTarget(QPoint(10, list->viewport()->height() - 2)), -1);
}

// ---- Items, columns, selection, height ------------------------------------------

TEST(ListCtrlExItems, InsertionNumbersAreNeverReused)
{
    auto list = MakeList({"a", "b"});
    list->DeleteItem(1);
    // a and b have insertion numbers 0 and 1. After b is deleted, the new c on top gets 2, not the
    // freed 1, and a moves to row 1 keeping 0.
    const int item = list->AddItem(0, 0, QStringLiteral("c"));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(list->GetItemData(0), 2);
    EXPECT_EQ(list->GetItemData(1), 0);
    // Text for a column other than 0 fills an existing item, so a missing item or a missing column
    // gives -1.
    EXPECT_EQ(list->AddItem(5, 1, QStringLiteral("x")), -1); // no such item
    EXPECT_EQ(list->AddItem(0, 2, QStringLiteral("x")), -1); // no such column
    // An index past the end appends: with two items the new one lands at 2.
    EXPECT_EQ(list->AddItem(99, 0, QStringLiteral("end")), 2);
}

TEST(ListCtrlExItems, ColumnsAreSizedToTheirHeadingAndInsertedInPlace)
{
    auto list = MakeList({"a", "b"});
    const QString heading = QStringLiteral("Middle heading");
    // Inserting at 1 shifts Number and its texts to column 2 and leaves the new column empty. Its
    // width is the heading's advance plus 15.
    EXPECT_EQ(list->AddColumn(heading, 1), 1);
    EXPECT_EQ(list->columnWidth(1), list->header()->fontMetrics().horizontalAdvance(heading) + 15);
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Number"));
    EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("1"));
    EXPECT_EQ(list->GetItemText(1, 1), QString());
    // A position past the last column appends at 3; a negative one gives -1.
    EXPECT_EQ(list->AddColumn(QStringLiteral("Last"), 9), 3);
    EXPECT_EQ(list->AddColumn(QStringLiteral("None"), -1), -1);
}

TEST(ListCtrlExItems, SelectItemBeyondTheLastKeepsTheSelectionAndMinusOneClearsIt)
{
    auto list = MakeList({"a", "b", "c"});
    list->SelectItem(1);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    // 3 is past the last of three items, so the selection stays on 1.
    list->SelectItem(3);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    list->SelectItem(-1);
    EXPECT_EQ(list->GetSelectedItem(), -1);
}

TEST(ListCtrlExItems, ColumnWidthInCharactersKeepsAWiderColumnOnlyWhenAsked)
{
    auto list = MakeList({"a"});
    // Widths are the average character width of the widget's application font times the count,
    // plus 15. So 10 characters give 10 times that plus 15, and 0 characters give 15.
    const int average = QFontMetrics(QApplication::font(list.get())).averageCharWidth();
    list->SetColumnWidthChars(0, 10, false);
    EXPECT_EQ(list->columnWidth(0), 10 * average + 15);
    list->SetColumnWidthChars(0, 0, false);
    EXPECT_EQ(list->columnWidth(0), 15);
    list->setColumnWidth(0, 500);
    // With true, a column already wider than 2 characters keeps its 500 pixels.
    list->SetColumnWidthChars(0, 2, true);
    EXPECT_EQ(list->columnWidth(0), 500);
}

TEST(ListCtrlExItems, FittedHeightShowsExactlyTheRows)
{
    for (unsigned options : {0u, static_cast<unsigned>(CListCtrlEx::kDragReorder)}) {
        auto list = MakeList({"a", "b", "c", "d", "e", "f"}, options);
        list->resize(200, 300);
        list->show();
        QApplication::processEvents();
        const int row = list->visualItemRect(list->topLevelItem(0)).height();
        list->FitHeightToRows(3);
        QApplication::processEvents();
        EXPECT_EQ(list->width(), 200);
        // The viewport holds exactly three rows, one pixel more with kDragReorder, and the width
        // stays 200.
        EXPECT_EQ(list->viewport()->height(), 3 * row + (options ? 1 : 0)) << options;
    }
    // An empty list has no rows to measure: it keeps its heading alone.
    for (unsigned options : {0u, static_cast<unsigned>(CListCtrlEx::kDragReorder)}) {
        auto empty = MakeList({}, options);
        empty->resize(200, 123);
        empty->show();
        QApplication::processEvents();
        empty->FitHeightToRows(3);
        QApplication::processEvents();
        EXPECT_EQ(empty->width(), 200);
        EXPECT_LT(empty->height(), 123) << options;
        EXPECT_FALSE(empty->header()->isHidden());
        // With no rows the list shrinks below 123 to its heading. The viewport is 0 high, or 1
        // with kDragReorder.
        EXPECT_EQ(empty->viewport()->height(), options ? 1 : 0) << options;
    }
}

TEST(ListCtrlExItems, TheKeyboardContextMenuNeedsFocusAndASelection)
{
    auto list = MakeList({"a", "b"});
    list->show();
    QApplication::processEvents();
    QPoint point(-1, -1);
    int item = -1;
    // The list is shown but has neither focus nor a selection, and (-1, -1) yields no item.
    EXPECT_FALSE(list->GetContextMenuItem(point, item));
    // Points are global. One on the second row gives item 1; one in the empty space below the rows
    // gives false.
    const QPoint onSecond = list->viewport()->mapToGlobal(RowPoint(*list, 1));
    point = onSecond;
    ASSERT_TRUE(list->GetContextMenuItem(point, item));
    EXPECT_EQ(item, 1);
    point = list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 2));
    EXPECT_FALSE(list->GetContextMenuItem(point, item));
}

} // namespace
