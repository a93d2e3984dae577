// Selection in the report view: dragging with the mouse, clicks in the margin,
// Shift with the arrow keys, and the last line of the report.

#include "ViewFixture.h"

#include <QTest>

namespace {

class ReportViewSelectTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        Open(MakeReport(3, 60));
        CountAll();
    }
    // The pixel in the middle of a cell: column 2, row 1 gives x = LeftMargin + 2.5 character
    // widths and y = 1.5 line heights. With the view at the top, row r shows line r + 1.
    QPoint Cell(int column, int row) const
    {
        return {view->LeftMargin() + column * view->CharWidth() + view->CharWidth() / 2,
                row * view->LineHeight() + view->LineHeight() / 2};
    }
    // Mouse events go to the viewport, whose coordinates are the ones Cell computes.
    QWidget* Port() const { return view->viewport(); }
};

TEST_F(ReportViewSelectTest, DragSelectsTheRectangle)
{
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, Cell(2, 1));
    QTest::mouseMove(Port(), Cell(4, 2));
    QTest::mouseMove(Port(), Cell(5, 3));
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, Cell(5, 3));
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startPage, 1);
    EXPECT_EQ(endPage, 1);
    EXPECT_EQ(startLine, 2);
    EXPECT_EQ(endLine, 4);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 5);
    EXPECT_FALSE(view->Selection().IsEmpty());
    EXPECT_TRUE(view->IsInSelection(1, 3));
    EXPECT_FALSE(view->IsInSelection(1, 5));
}

TEST_F(ReportViewSelectTest, DragUpwardsOrdersTheEnds)
{
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, Cell(8, 6));
    QTest::mouseMove(Port(), Cell(3, 2));
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, Cell(3, 2));
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startLine, 3);
    EXPECT_EQ(endLine, 7);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 8);
}

TEST_F(ReportViewSelectTest, MarginClickSelectsWholeLines)
{
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, QPoint(2, view->LineHeight() * 4 + 3));
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startLine, 5);
    EXPECT_EQ(endLine, 5);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, view->Doc().GetWidestLine());
}

TEST_F(ReportViewSelectTest, ShiftArrowsExtendFromTheCaret)
{
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Cell(4, 2));
    EXPECT_EQ(view->CaretLine(), 3);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startLine, 3);
    EXPECT_EQ(endLine, 5);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 5);
    // Without Shift the caret goes one row below the cursor end, one cell again.
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_TRUE(view->Selection().IsEmpty());
    EXPECT_EQ(view->CaretLine(), 6);
    EXPECT_EQ(view->Selection().cursorColumn, 5);
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startLine, 5);
    EXPECT_EQ(endLine, 6);
}

TEST_F(ReportViewSelectTest, DownOnTheLastLineKeepsTheCaret)
{
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->CaretPage(), 3);
    EXPECT_EQ(view->CaretLine(), 60);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->CaretPage(), 3);
    EXPECT_EQ(view->CaretLine(), 60);
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->TopPage(), 1);
    EXPECT_EQ(view->CaretLine(), 1);
}

TEST_F(ReportViewSelectTest, ShiftDownAcrossAPageCountsItsGapRows)
{
    view->ShowPosition(1, 59, 0, 0, false, 0);
    view->SetCaret(0, 0, 1, 60);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view->Selection().cursorPage, 2);
    EXPECT_EQ(view->Selection().cursorLine, 1);
    EXPECT_EQ(view->CountLinesBetween(1, 60, 2, 1), 2);
}

} // namespace
