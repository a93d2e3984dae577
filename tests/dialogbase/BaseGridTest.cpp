// The grid base: the layout strings read from and written to the settings
// (with their values kept in range), row heights snapped to whole lines, the
// minimum column width for any font, refused hiding, and the row-changed
// notices of real clicks. Heights and widths are derived from the grid's own
// font at run time, so the tests hold whatever fonts the machine has.

#include "dialogbase/BaseGrid.h"

#include "core/SettingsKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Settings section the grid reads its layout from; an empty section turns storage off, as a test
// below shows.
constexpr char kSection[] = "Settings";
// Every settings key is this prefix plus a suffix, such as "TestGridColumnWidths".
constexpr char kPrefix[] = "TestGrid";

std::string Key(const char* suffix)
{
    return std::string(kPrefix) + suffix;
}

class BaseGridTest : public testing::Test {
protected:
    // The stored layout outlives a test, so it is cleared before and after each one to keep
    // earlier values from changing the results.
    void SetUp() override { ClearLayout(); }
    void TearDown() override { ClearLayout(); }

    static void ClearLayout()
    {
        // The three keys the grid stores its layout under.
        for (const char* suffix : {"TitleLines", "DataLines", "ColumnWidths"})
            settings::remove(kSection, Key(suffix));
    }

    // A three-column grid with rows data rows, initialised and shown.
    static std::unique_ptr<CBaseGrid> MakeGrid(int rows = 5)
    {
        // Three columns, so column widths are stored as three numbers.
        auto grid = std::make_unique<CBaseGrid>(3, kSection, kPrefix);
        // Initialize reads the stored layout and applies the row heights, so the tests call it
        // before reading any size.
        grid->Initialize();
        grid->Model().setRowCount(rows);
        grid->resize(400, 300);
        grid->show();
        // Lets the show and layout events run, so header sizes and row heights are real when the
        // test reads them.
        QApplication::processEvents();
        return grid;
    }
};

// ---- Layout strings --------------------------------------------------------------

struct WidthsCase {
    // Stored text as written to the settings.
    const char* text;
    // Widths expected for a three-column grid.
    std::vector<int> widths;
};

class BaseGridWidths : public testing::TestWithParam<WidthsCase> {};

TEST_P(BaseGridWidths, AreReadNumberByNumberWithinTheirRange)
{
    // Missing numbers read as 0, extra ones are dropped, spaces are trimmed, negative or
    // unreadable numbers give 0, and values clamp at 4000 even when they overflow int.
    EXPECT_EQ(CBaseGrid::ParseColumnWidths(GetParam().text, 3), GetParam().widths) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseGridWidths,
                         testing::Values(WidthsCase{"", {0, 0, 0}}, WidthsCase{"80,120", {80, 120, 0}},
                                         WidthsCase{"  80 , 120,30  ", {80, 120, 30}},
                                         WidthsCase{"80,120,30,40", {80, 120, 30}},
                                         WidthsCase{",55", {0, 55, 0}},
                                         WidthsCase{"0,1,4000", {0, 1, 4000}},
                                         // Not set: a negative or unreadable number.
                                         WidthsCase{"-5,abc,4001", {0, 0, 4000}},
                                         WidthsCase{"99999999999999999999999,-99999999999999999999,7",
                                                    {4000, 0, 7}}));

struct LinesCase {
    // Value written to both TitleLines and DataLines.
    int stored;
    // Line count the grid must use after clamping to 1 to 6.
    int lines;
};

// Uses the fixture so the stored values are cleared around each case.
class BaseGridLines : public BaseGridTest, public testing::WithParamInterface<LinesCase> {};

TEST_P(BaseGridLines, ReadFromTheSettingsStayWithinOneToSix)
{
    settings::writeInt(kSection, Key("TitleLines"), GetParam().stored);
    settings::writeInt(kSection, Key("DataLines"), GetParam().stored);
    auto grid = MakeGrid();
    EXPECT_EQ(grid->GetTitleLines(), GetParam().lines);
    EXPECT_EQ(grid->GetDataLines(), GetParam().lines);
    // The title row and every data row take the height that the clamped count gives.
    EXPECT_EQ(grid->horizontalHeader()->height(), grid->GetRowHeightForLines(GetParam().lines));
    EXPECT_EQ(grid->rowHeight(2), grid->GetRowHeightForLines(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseGridLines,
                         testing::Values(LinesCase{1, 1}, LinesCase{3, 3}, LinesCase{6, 6}, LinesCase{0, 1},
                                         LinesCase{-3, 1}, LinesCase{7, 6}, LinesCase{INT_MAX, 6},
                                         LinesCase{INT_MIN, 1}));

TEST_F(BaseGridTest, TheLayoutIsReadAtStartAndWrittenAtTheEnd)
{
    {
        auto grid = MakeGrid();
        // With nothing stored, each width reads 0 and each line count reads 1.
        EXPECT_EQ(grid->GetColumnWidths(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(grid->GetTitleLines(), 1);
    }
    // Destroying the grid at the end of the block writes the layout back.
    EXPECT_EQ(settings::readText(kSection, Key("ColumnWidths")), "0,0,0");
    EXPECT_EQ(settings::readInt(kSection, Key("DataLines"), 0), 1);

    // Only two widths are stored, so the third column reads 0.
    settings::writeText(kSection, Key("ColumnWidths"), "80,120");
    settings::writeInt(kSection, Key("TitleLines"), 2);
    int wide = 0;
    {
        auto grid = MakeGrid();
        EXPECT_EQ(grid->GetColumnWidths(), (std::vector<int>{80, 120, 0}));
        EXPECT_EQ(grid->GetTitleLines(), 2);
        // Kept above the minimum width so the grid does not raise it.
        wide = grid->MinimumColumnWidth() + 57;
        grid->horizontalHeader()->resizeSection(2, wide);
        EXPECT_EQ(grid->GetColumnWidths(), (std::vector<int>{80, 120, wide}));
    }
    EXPECT_EQ(settings::readText(kSection, Key("ColumnWidths")), "80,120," + std::to_string(wide));
    EXPECT_EQ(settings::readInt(kSection, Key("TitleLines"), 0), 2);

    // Without a section nothing is read or written.
    ClearLayout();
    {
        // With an empty section, Initialize and destruction leave the settings alone.
        CBaseGrid grid(2, "", kPrefix);
        grid.Initialize();
    }
    EXPECT_FALSE(settings::contains(kSection, Key("DataLines")));
}

// ---- Row snapping ----------------------------------------------------------------------

TEST_F(BaseGridTest, ADraggedRowSnapsToWholeLinesAndEveryDataRowFollows)
{
    auto grid = MakeGrid();
    const auto height = [&](int lines) { return grid->GetRowHeightForLines(lines); };
    for (int lines = 1; lines < CBaseGrid::kMaxLines; ++lines) {
        ASSERT_LT(height(lines), height(lines + 1));
        // Doubling avoids half pixels: with heights 20 and 35 the sum is 55, so 27 snaps to 1 line
        // and 28 to 2.
        const int midpoint2 = height(lines) + height(lines + 1); // twice the midpoint
        EXPECT_EQ(grid->SnapLines(height(lines)), lines);
        EXPECT_EQ(grid->SnapLines((midpoint2 - 1) / 2), lines);
        EXPECT_EQ(grid->SnapLines((midpoint2 + 1) / 2), lines + 1);
    }
    // Heights below one line or above the largest one clamp to 1 and 6 lines.
    EXPECT_EQ(grid->SnapLines(1), 1);
    EXPECT_EQ(grid->SnapLines(100000), 6);

    // 3.4 lines' height snaps to 3 lines, for every data row.
    const int dragged = height(3) + (height(4) - height(3)) * 4 / 10;
    // Resizing one data row changes the line count shared by all data rows.
    grid->verticalHeader()->resizeSection(1, dragged);
    EXPECT_EQ(grid->GetDataLines(), 3);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(grid->rowHeight(row), height(3)) << row;
    // Rows added later take the same height.
    grid->Model().setRowCount(7);
    EXPECT_EQ(grid->rowHeight(6), height(3));
    // Destroying the grid stores the snapped count.
    grid.reset();
    EXPECT_EQ(settings::readInt(kSection, Key("DataLines"), 0), 3);
}

TEST_F(BaseGridTest, LineHeightsFollowTheFont)
{
    auto grid = MakeGrid();
    const int fontHeight = grid->fontMetrics().height();
    // From 20 pixels up, each extra line adds one pixel less than the font height.
    const int perLine = fontHeight >= 20 ? fontHeight - 1 : fontHeight;
    EXPECT_EQ(grid->GetRowHeightForLines(0), grid->DefaultRowHeight());
    EXPECT_EQ(grid->GetRowHeightForLines(1), grid->DefaultRowHeight());
    // Both 0 and 1 line give the default height, and each further line adds perLine, minus one
    // pixel in all: with a 16-pixel font and a default of 22, four lines are 22 + 48 - 1 = 69.
    EXPECT_EQ(grid->GetRowHeightForLines(4), grid->DefaultRowHeight() + 3 * perLine - 1);
}

// ---- Minimum width -----------------------------------------------------------------------

TEST(BaseGridMinimumWidth, NeverDividesByZero)
{
    const struct {
        // Average character width given to the formula.
        int average;
        // Expected minimum column width.
        int minimum;
    } cases[] = {{7, 7}, {9, 9}, {300, 333}, {1000, 1000}, {1, 1},
                 // Outside what the formula takes: at least a pixel, at most 1000.
                 {0, 1}, {-5, 1}, {1001, 1000}, {5000, 1000}, {INT_MAX, 1000}, {INT_MIN, 1}};
    // The result is not always the average (300 gives 333), and it stays between 1 and 1000 for
    // any int, so zero or negative averages give 1.
    for (const auto& c : cases)
        EXPECT_EQ(CBaseGrid::MinimumColumnWidthFor(c.average), c.minimum) << c.average;
}

TEST_F(BaseGridTest, AHugeFontStillGivesAUsableMinimumWidth)
{
    CBaseGrid grid(2, kSection, kPrefix);
    QFont huge = grid.font();
    huge.setPixelSize(4000);
    grid.setFont(huge);
    grid.Initialize();
    const int minimum = grid.MinimumColumnWidth();
    // Even with this font the minimum stays between 1 and 1000 pixels, and a column dragged to 0
    // keeps at least one pixel.
    EXPECT_GE(minimum, 1);
    EXPECT_LE(minimum, 1000);
    grid.horizontalHeader()->resizeSection(0, 0);
    EXPECT_GE(grid.columnWidth(0), 1);
}

// ---- Refused hiding ------------------------------------------------------------------------

TEST_F(BaseGridTest, ColumnsAndRowsAreNeverHidden)
{
    auto grid = MakeGrid();
    const int minimum = grid->MinimumColumnWidth();
    const struct {
        const char* name;
        // Each action tries to hide or shrink column 1 in a different way.
        std::function<void()> act;
    } cases[] = {
        {"drag to zero", [&] { grid->horizontalHeader()->resizeSection(1, 0); }},
        {"drag narrower than a character", [&] { grid->horizontalHeader()->resizeSection(1, 1); }},
        {"hide", [&] { grid->setColumnHidden(1, true); }},
        {"hide by the header", [&] { grid->horizontalHeader()->hideSection(1); }},
    };
    for (const auto& c : cases) {
        // Each case starts wider than the minimum, so a width equal to the minimum afterwards
        // comes from the refusal and not from the previous case.
        grid->horizontalHeader()->resizeSection(1, minimum + 40);
        c.act();
        QApplication::processEvents();
        EXPECT_FALSE(grid->isColumnHidden(1)) << c.name;
        // The column ends at the minimum width rather than its earlier width, and the stored
        // layout records the same value.
        EXPECT_EQ(grid->columnWidth(1), minimum) << c.name;
        EXPECT_EQ(grid->GetColumnWidths()[1], minimum) << c.name;
    }
    // Rows refuse hiding as well and keep the data row height.
    grid->setRowHidden(2, true);
    QApplication::processEvents();
    EXPECT_FALSE(grid->isRowHidden(2));
    EXPECT_EQ(grid->rowHeight(2), grid->GetDataRowHeight());
}

TEST_F(BaseGridTest, TheUserDragsTheTitleRowToWholeLines)
{
    auto grid = MakeGrid();
    QHeaderView* titles = grid->horizontalHeader();
    QWidget* area = titles->viewport();
    ASSERT_EQ(titles->height(), grid->GetRowHeightForLines(1));
    const auto send = [](QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // A move names no button as the one that changed but reports the held buttons, while press
        // and release name the left button.
        QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Dragging the lower edge down to 2.4 lines' height snaps to 2 lines.
    const int x = titles->sectionViewportPosition(0) + titles->sectionSize(0) / 2;
    // Last pixel row of the title viewport, where a drag resizes the title row.
    const QPoint edge(x, area->height() - 1);
    const int target = grid->GetRowHeightForLines(2) + (grid->GetRowHeightForLines(3) - grid->GetRowHeightForLines(2)) * 4 / 10;
    send(area, QEvent::MouseMove, edge, Qt::NoButton);
    // Hovering on the edge shows the split cursor before any button is pressed.
    EXPECT_EQ(area->cursor().shape(), Qt::SplitVCursor);
    send(area, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    // Moves the mouse down by the height still missing, so the title row should reach target
    // exactly.
    const QPoint lower(x, edge.y() + target - titles->height());
    send(area, QEvent::MouseMove, lower, Qt::LeftButton);
    EXPECT_EQ(titles->height(), target) << "the row follows the mouse while dragging";
    send(area, QEvent::MouseButtonRelease, lower, Qt::NoButton);
    // On release the height snaps to 2 lines and the title line count follows.
    EXPECT_EQ(grid->GetTitleLines(), 2);
    EXPECT_EQ(titles->height(), grid->GetRowHeightForLines(2));
    EXPECT_EQ(grid->GetDataLines(), 1) << "the data rows keep their height";

    // A press away from the edge is a title click as before, not a drag.
    send(area, QEvent::MouseButtonPress, QPoint(x, 1), Qt::LeftButton);
    // Moving with the button held after a press near the top must leave the title row's height
    // alone.
    send(area, QEvent::MouseMove, QPoint(x, 200), Qt::LeftButton);
    send(area, QEvent::MouseButtonRelease, QPoint(x, 200), Qt::NoButton);
    EXPECT_EQ(grid->GetTitleLines(), 2);
    grid.reset();
    // Destroying the grid stores the title line count.
    EXPECT_EQ(settings::readInt(kSection, Key("TitleLines"), 0), 2);
}

// ---- Row-changed notices ---------------------------------------------------------------------

TEST_F(BaseGridTest, AClickInTheRowHeaderColumnSendsItsNoticeAfterTheClick)
{
    auto grid = MakeGrid();
    // Spies on gridNotify, the notice a row header click posts.
    QSignalSpy notices(grid.get(), &CBaseGrid::gridNotify);
    QHeaderView* rowHeader = grid->verticalHeader();
    const QPoint row2(rowHeader->width() / 2, rowHeader->sectionViewportPosition(1) + rowHeader->sectionSize(1) / 2);
    QTest::mousePress(rowHeader->viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseRelease(rowHeader->viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(notices.count(), 0) << "posted, not sent within the click";
    QApplication::processEvents();
    EXPECT_EQ(notices.count(), 1);
    // A click on a cell or a column title sends none.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model().index(0, 0)).center());
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(0) + 5, 2));
    QApplication::processEvents();
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(BaseGridTest, RealClicksTellTheCurrentRowOrZeroForSeveral)
{
    auto grid = MakeGrid();
    // Each rowChanged notice carries the row number as its first argument.
    QSignalSpy notices(grid.get(), &CBaseGrid::rowChanged);
    const auto told = [&] {
        std::vector<int> rows;
        for (const auto& notice : notices)
            rows.push_back(notice.at(0).toInt());
        return rows;
    };
    const auto clickCell = [&](int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->Model().index(row, column)).center());
        // Lets posted notices arrive before the next check.
        QApplication::processEvents();
    };
    QHeaderView* rowHeader = grid->verticalHeader();
    const auto clickRowHeader = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(rowHeader->viewport(), Qt::LeftButton, modifiers,
                          QPoint(rowHeader->width() / 2, rowHeader->sectionViewportPosition(row) + rowHeader->sectionSize(row) / 2));
        QApplication::processEvents();
    };

    clickCell(1, 0); // grid row 2
    EXPECT_EQ(told(), (std::vector<int>{2}));
    clickCell(3, 1);
    EXPECT_EQ(told(), (std::vector<int>{2, 4}));
    clickRowHeader(1, Qt::NoModifier);
    clickRowHeader(2, Qt::ShiftModifier); // two rows: 0, told once
    EXPECT_EQ(told(), (std::vector<int>{2, 4, 2, 0}));
    // Going back to a single row tells its number, 2, again after the 0.
    clickRowHeader(1, Qt::NoModifier);
    EXPECT_EQ(told(), (std::vector<int>{2, 4, 2, 0, 2}));
    grid->NotifyRowChanged(0);
    // The second call repeats the value last told and adds no notice.
    grid->NotifyRowChanged(0);
    EXPECT_EQ(told(), (std::vector<int>{2, 4, 2, 0, 2, 0}));
}

} // namespace
