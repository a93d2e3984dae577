// The report view as the main window shows it, checked on what reaches the
// window: its horizontal thumb dragged and the wheel turned sideways move the
// text, a report taller than the view by its gap rows alone can be scrolled to
// its end, Ctrl+F8 verifies, the view's context menu holds the window's Find
// and Find Next, and an open find dialog moves off the text it found.

#include "ShownFrameFixture.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "core/ExtFileList.h"
#include "core/WorkFiles.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "engine/ProcessObjects.h"
#include "engine/PageCache.h"
#include "inputui/GViewWnd.h"
#include "inputui/VerifyDialog.h"
#include "support/PageSourceSuite.h"
#include "support/SendMouse.h"
#include "support/TempDir.h"
#include "tests/inputui/ColumnInk.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

class FrameReportViewTest : public apptest::ShownFrameFixture {
protected:
    FrameReportViewTest() : ShownFrameFixture({780, 560}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownFrameFixture::SetUp());
        QApplication::processEvents();
        view = ReportViewOfTheWindow();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        DestroyFindReplaceDialog();
        GetFindState().findText.clear();
        ShownFrameFixture::TearDown();
    }

    void Open(const std::string& text)
    {
        ASSERT_TRUE(f->frame->LoadReport(dir.write("report.txt", text).string()));
        // Plain rows: the text stands out from the window's background everywhere.
        view->Doc().SetUseGreenBar(false);
        f->frame->UpdateAllViews();
        QApplication::processEvents();
    }
    // Sizes the window so that the report view holds `rows` rows.
    void SizeInRows(int rows)
    {
        for (int i = 0; i < 3 && view->viewport()->height() != rows * view->LineHeight(); ++i) {
            const int extra = f->frame->height() - view->viewport()->height();
            f->frame->resize(f->frame->width(), extra + rows * view->LineHeight());
            QApplication::processEvents();
        }
        ASSERT_EQ(view->LinesPerScreen(), rows);
    }

    // The report view's pixels as the window holds them now (not painted afresh).
    QImage Shown()
    {
        QApplication::processEvents();
        QWidget* window = view->window();
        const QPoint at = view->viewport()->mapTo(window, QPoint(0, 0));
        const QPixmap shot = window->screen()->grabWindow(window->winId(), at.x(), at.y(), view->viewport()->width(),
                                                          view->viewport()->height());
        return shot.toImage();
    }
    // Row r (from 0) of the window shows its mark at column 10 r, or no mark
    // where that column is out of sight, for the column the bar is at.
    void ExpectMarksAtTheBarsColumn(const char* when)
    {
        const QImage image = Shown();
        ASSERT_FALSE(image.isNull()) << when;
        const int first = view->horizontalScrollBar()->value();
        const int cw = view->CharWidth(), lh = view->LineHeight(), margin = view->LeftMargin();
        const int visible = (view->viewport()->width() - margin) / cw;
        const QColor background = view->palette().color(QPalette::Base);
        for (int row = 0; row < kMarkedRows && row < view->LinesPerScreen(); ++row) {
            const int column = 10 * row - first;
            const columnink::Ink ink =
                columnink::InkIn(image, QRect(margin, row * lh, image.width() - margin, lh), background);
            // The column right of the last whole one shows in part, as far
            // as the window reaches: its mark may or may not be in sight.
            if (column == visible)
                continue;
            if (column < 0 || column > visible) {
                EXPECT_FALSE(ink.Found()) << when << ": row " << row << " at column " << first;
                continue;
            }
            ASSERT_TRUE(ink.Found()) << when << ": row " << row << " at column " << first;
            // Within its column, give or take a glyph's overhang: a column off is a whole cell off.
            EXPECT_GE(ink.left, margin + column * cw - cw / 3) << when << ": row " << row;
            EXPECT_LE(ink.right, margin + (column + 1) * cw + cw / 3) << when << ": row " << row;
        }
    }
    // Lines of 300 columns, row r marked at column 10 r.
    static std::string MarkedReport()
    {
        std::string text;
        for (int r = 0; r < kMarkedRows; ++r) {
            std::string line(300, ' ');
            line[static_cast<size_t>(10 * r)] = '#';
            text += line + "\r\n";
        }
        return text;
    }
    void Wheel(QWidget* target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    }

    static constexpr int kMarkedRows = 24;
    CGViewWnd* view = nullptr;
};

// The thumb's place on the horizontal bar.
QRect HorizontalThumb(QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = false;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

} // namespace

// While the horizontal thumb is dragged the text follows it, and where it is
// let go the text stays; the next arrow click moves on by one column from there.
TEST_F(FrameReportViewTest, DraggingTheHorizontalThumbMovesTheTextWithIt)
{
    Open(MarkedReport());
    QScrollBar* bar = view->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 40);
    ExpectMarksAtTheBarsColumn("before the drag");

    const QRect thumb = HorizontalThumb(bar);
    ASSERT_TRUE(thumb.isValid());
    const QPoint from = thumb.center();
    const int travel = (bar->width() - thumb.width()) / 2;
    SendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        SendMouse(bar, QEvent::MouseMove, from + QPoint(travel * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_GT(bar->sliderPosition(), 10);
    ExpectMarksAtTheBarsColumn("while dragging");
    SendMouse(bar, QEvent::MouseButtonRelease, from + QPoint(travel, 0), Qt::LeftButton, Qt::NoButton);
    const int landed = bar->value();
    ASSERT_GT(landed, 10);
    EXPECT_EQ(view->HorizontalPosition(), landed);
    ExpectMarksAtTheBarsColumn("where it was let go");

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the right arrow
    EXPECT_EQ(bar->value(), landed + 1);
    ExpectMarksAtTheBarsColumn("after the arrow");
}

// The wheel moves columns when tilted sideways, with Shift, and when turned
// over the horizontal bar; the text shows the column the bar is at.
TEST_F(FrameReportViewTest, TheWheelScrollsByColumns)
{
    Open(MarkedReport());
    QScrollBar* bar = view->horizontalScrollBar();
    const int n = QApplication::wheelScrollLines();
    ASSERT_GT(n, 0);
    struct Case {
        const char* name;
        std::function<void()> turn; // one notch to the right
    };
    const Case cases[] = {
        {"tilted sideways", [&] { Wheel(view->viewport(), QPoint(-120, 0)); }},
        {"with Shift", [&] { Wheel(view->viewport(), QPoint(0, -120), Qt::ShiftModifier); }},
        {"over the horizontal bar", [&] { Wheel(bar, QPoint(0, -120)); }},
    };
    for (const Case& c : cases) {
        const int before = bar->value();
        c.turn();
        EXPECT_EQ(bar->value(), before + n) << c.name;
        EXPECT_EQ(view->TopLine(), 1) << c.name << ": no line scrolled";
        ExpectMarksAtTheBarsColumn(c.name);
    }
    // Back to the left edge, and no further.
    for (int i = 0; i < 3 * static_cast<int>(std::size(cases)) + 2; ++i)
        Wheel(view->viewport(), QPoint(120, 0));
    EXPECT_EQ(bar->value(), 0);
    ExpectMarksAtTheBarsColumn("back at the left edge");
}

// Lines that all fit leave no horizontal range to scroll.
TEST_F(FrameReportViewTest, NoHorizontalRangeWhenEveryLineFits)
{
    Open("short line\r\nanother\r\n");
    QScrollBar* bar = view->horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
    Wheel(view->viewport(), QPoint(-120, 0));
    EXPECT_EQ(view->HorizontalPosition(), 0);
}

// Two pages whose lines fit in the view but whose rows, with the gap rows
// between the pages, do not: the view gets a vertical range, and the wheel
// brings the last line into sight. When the rows fit, there is nothing to scroll.
TEST_F(FrameReportViewTest, TheGapRowsBetweenPagesCountForTheVerticalRange)
{
    constexpr int kLines = 12;
    std::string text;
    for (int p = 1; p <= 2; ++p) {
        if (p > 1)
            text += '\f';
        for (int l = 1; l <= kLines; ++l)
            text += "P" + std::to_string(p) + " L" + std::to_string(l) + "\r\n";
    }
    const int shown = kLines + ComputeBandOffset(view->Doc().GetWhiteLines(), kLines) + kLines;
    ASSERT_GT(shown, 2 * kLines);
    for (const int rows : {2 * kLines, (2 * kLines + shown) / 2, shown - 1, shown}) {
        SCOPED_TRACE(rows);
        SizeInRows(rows);
        Open(text);
        const bool scrolls = rows < shown;
        EXPECT_EQ(view->verticalScrollBar()->maximum() > 1, scrolls);
        for (int i = 0; i < shown && !view->IsEndOfReportDrawn(); ++i) {
            Wheel(view->viewport(), QPoint(0, -120));
            view->viewport()->repaint();
        }
        EXPECT_TRUE(view->IsEndOfReportDrawn());
        const int row = view->CalcNewYPosition(2, kLines);
        EXPECT_GE(row, 0);
        EXPECT_LT(row, rows);
        EXPECT_EQ(view->TopPage() > 1 || view->TopLine() > 1, scrolls);
    }
}

// Ctrl+F8 in the main window verifies the report's templates.
TEST_F(FrameReportViewTest, CtrlF8OpensVerify)
{
    Open("INVOICE 4711\r\nother\r\nINVOICE 4712\r\n");
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Invoice", "INVOICE", 1, {std::string(20, ' ')}, 0, false, 0, 0));
    f->frame->UpdateAllViews();
    f->frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f->frame.get()));
    ASSERT_EQ(view->GetVerifyDialog(), nullptr);
    QTest::keyClick(f->frame.get(), Qt::Key_F8, Qt::ControlModifier);
    CVerifyDialog* verify = view->GetVerifyDialog();
    ASSERT_NE(verify, nullptr);
    verify->reject();
    QApplication::processEvents();
}

// The view's context menu offers the window's Find and Find Next after Copy;
// Find from it opens the find dialog.
TEST_F(FrameReportViewTest, TheContextMenuHoldsFindAndFindNext)
{
    Open("ORDER 1\r\nORDER 2\r\n");
    std::vector<int> ids;
    QString menuName;
    bool findEnabled = false, findNextEnabled = true;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuName = menu->objectName();
        QAction* find = nullptr;
        for (QAction* action : menu->actions()) {
            ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
            if (action->data().toInt() == cmd::kFind)
                find = action;
            if (action->data().toInt() == cmd::kFindNext)
                findNextEnabled = action->isEnabled();
        }
        findEnabled = find && find->isEnabled();
        if (!findEnabled) {
            menu->close();
            return;
        }
        menu->setActiveAction(find);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(view->viewport()->width() / 2, view->viewport()->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QApplication::processEvents();

    EXPECT_EQ(menuName, QStringLiteral("54"));
    ASSERT_TRUE(findEnabled) << "no Find to choose";
    const auto copy = std::find(ids.begin(), ids.end(), 9397);
    ASSERT_NE(copy, ids.end()) << "Copy";
    const std::vector<int> after(copy, std::min(copy + 4, ids.end()));
    EXPECT_EQ(after, (std::vector<int>{9397, 0, cmd::kFind, cmd::kFindNext}));
    EXPECT_FALSE(findNextEnabled) << "nothing to find again yet";
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

// The report view offers horizontal scrolling only while a report has lines
// wider than it: none before a report.
TEST_F(FrameReportViewTest, NoHorizontalScrollBarWithoutAReport)
{
    f->frame->UpdateAllViews();
    QApplication::processEvents();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << "with no report";
    Open(std::string(400, 'W') + "\r\nshort\r\n");
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible()) << "a line wider than the view";
}

// Find First with the dialog over the line it finds: the dialog moves off it.
TEST_F(FrameReportViewTest, AnOpenFindDialogMovesOffTheTextItFound)
{
    Open("first\r\nsecond\r\nthird\r\nfourth\r\nNEEDLE here\r\nsixth\r\n");
    f->frame->UpdateCommands();
    f->frame->Action(cmd::kFind)->trigger();
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // Over the fifth row of the report, where NEEDLE stands.
    const QPoint needle = view->viewport()->mapToGlobal(
        QPoint(view->LeftMargin() + 2 * view->CharWidth(), 4 * view->LineHeight() + view->LineHeight() / 2));
    // Its lower edge just below that row, with room above it: it moves up,
    // where a frame counted as the client area would stop short.
    dialog->move(needle - QPoint(dialog->width() / 3, dialog->height() - view->LineHeight()));
    ASSERT_TRUE(dialog->geometry().contains(needle));

    dialog->Combo()->lineEdit()->setText(QStringLiteral("NEEDLE"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ControlName(findid::kFindFirst)), Qt::LeftButton);
    QApplication::processEvents();
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    ASSERT_EQ(std::make_pair(startPage, startLine), std::make_pair(1, 5));
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(0, 5));
    const QRect found = view->GetSelectionScreenRect();
    ASSERT_TRUE(found.contains(needle));
    EXPECT_FALSE(dialog->geometry().intersects(found)) << "the dialog still covers what it found";
    EXPECT_LT(dialog->frameGeometry().bottom(), found.top()) << "it moved up";
    // Its frame too, title bar and borders, with the 10 pixels kept clear.
    EXPECT_FALSE(dialog->frameGeometry().marginsAdded(QMargins(9, 9, 9, 9)).intersects(found))
        << "the dialog's frame comes nearer than 10 pixels to what it found";
}
