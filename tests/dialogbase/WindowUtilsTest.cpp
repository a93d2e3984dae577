// Numbers in window texts, coloured edits and moving windows.

#include "dialogbase/ColorEdit.h"
#include "dialogbase/WindowUtils.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

class WindowTextTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetMessageService(m_messages); }
    void TearDown() override { SetMessageService(m_previous); }

    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
};

TEST_F(WindowTextTest, NumbersInRangeOrRefusedWithTheFocusOnTheControl)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    other->setFocus();

    struct Case {
        const char* text;
        int minimum, maximum;
        bool accepted;
        int value;
    } cases[] = {
        {"42", 1, 99, true, 42},     {"0", 1, 99, false, 0},   {"abc", 1, 99, false, 0},
        {"123456789", 0, 99999999, true, 12345678}, // at most 8 characters are read
        {"-5", 1, 0, true, -5},      // maximum below minimum: anything goes
        {" 7x", 1, 9, true, 7},
    };
    for (const Case& c : cases) {
        edit->setText(c.text);
        other->setFocus();
        int value = -1;
        const std::size_t boxes = m_messages->boxes().size();
        EXPECT_EQ(GetWindowTextIntInRange(edit, &value, c.minimum, c.maximum), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        if (c.accepted) {
            EXPECT_EQ(m_messages->boxes().size(), boxes);
        } else {
            ASSERT_EQ(m_messages->boxes().size(), boxes + 1);
            EXPECT_EQ(m_messages->boxes().back().text, "Invalid value");
            EXPECT_EQ(m_messages->boxes().back().style & MB_ICONMASK, MB_ICONSTOP);
            EXPECT_EQ(window.focusWidget(), edit) << c.text;
        }
    }
    SetWindowTextInt(edit, -17);
    EXPECT_EQ(edit->text(), "-17");
    SetWindowTextLong(edit, 123456789L);
    EXPECT_EQ(edit->text(), "123456789");
}

TEST(ColorEdit, ColoursAsColorRefs)
{
    CColorEdit edit;
    EXPECT_EQ(edit.GetTextColor(), 0u);
    EXPECT_EQ(ToQColor(edit.GetBkColor()), QApplication::palette().color(QPalette::Button));
    edit.SetBkColor(MakeColorRef(255, 255, 255));
    edit.SetTextColor(0xFF0000); // COLORREF blue
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(MakeColorRef(0, 0, 255), 0xFF0000u);
}

TEST(ArrangeWindows, RowsAndColumnsInsideTheArea)
{
    QWidget a, b;
    a.resize(50, 20);
    b.resize(30, 40);
    const QRect area(100, 100, 200, 100);

    ArrangeWindows({&a, nullptr, &b}, area, 0, QSize(10, 10), 5);
    EXPECT_EQ(a.pos(), QPoint(100, 100));
    EXPECT_EQ(b.pos(), QPoint(170, 100)); // 50 + 5 + 10 (missing window) + 5

    ArrangeWindows({&a, &b}, area, kArrangeRight | kArrangeBottom, QSize(), 10);
    EXPECT_EQ(a.pos(), QPoint(210, 180)); // total 90 from the right edge 300
    EXPECT_EQ(b.pos(), QPoint(270, 160));

    ArrangeWindows({&a, &b}, area, kArrangeCenterAcross | kArrangeCenterDown, QSize(), 0);
    EXPECT_EQ(a.pos(), QPoint(160, 140));
    EXPECT_EQ(b.pos(), QPoint(210, 130));

    ArrangeWindows({&a, &b}, area, kArrangeColumn | kArrangeBottom | kArrangeRight, QSize(), 0);
    EXPECT_EQ(a.pos(), QPoint(250, 140));
    EXPECT_EQ(b.pos(), QPoint(270, 160));
}

TEST(MoveWindowClearOfRect, TheShortestMoveThatFits)
{
    const QRect screen(0, 0, 1000, 800);
    QWidget window;
    window.setGeometry(100, 100, 200, 100);

    MoveWindowClearOfRect(&window, QRect(500, 500, 10, 10), screen); // no overlap
    EXPECT_EQ(window.pos(), QPoint(100, 100));

    // Covers the window's bottom strip: moving up is shortest.
    MoveWindowClearOfRect(&window, QRect(0, 180, 1000, 40), screen);
    EXPECT_EQ(window.geometry(), QRect(100, 70, 200, 100));

    // No room above: down.
    window.setGeometry(100, 20, 200, 100);
    MoveWindowClearOfRect(&window, QRect(0, 30, 1000, 40), screen);
    EXPECT_EQ(window.pos(), QPoint(100, 80));

    // A full-height rectangle leaves only the sides; left is nearer.
    window.setGeometry(400, 100, 200, 100);
    MoveWindowClearOfRect(&window, QRect(450, 0, 300, 800), screen);
    EXPECT_EQ(window.pos(), QPoint(240, 100));

    // Nowhere to go: stays.
    window.setGeometry(400, 100, 200, 100);
    MoveWindowClearOfRect(&window, screen, screen);
    EXPECT_EQ(window.pos(), QPoint(400, 100));
}

// A shown window has a frame around its client area (the offscreen
// platform's is thin, a window manager's has a title bar): it is the frame
// that must end 10 pixels clear, and the frame that stays put along the
// other axis.
TEST(MoveWindowClearOfRect, TheFrameEndsClearNotOnlyTheClientArea)
{
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRect keepClear;
        int side; // 0 above, 1 below, 2 left of, 3 right of the rectangle
    };
    const Case cases[] = {
        {"up", QRect(0, 380, 1000, 40), 0},
        {"down", QRect(0, 290, 1000, 40), 1},
        {"left", QRect(480, 0, 300, 800), 2},
        {"right", QRect(300, 0, 200, 800), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setGeometry(400, 300, 200, 100);
        window.show();
        QApplication::processEvents();
        const QRect before = window.frameGeometry();
        ASSERT_NE(before, window.geometry()) << "the platform gives the window no frame";
        ASSERT_TRUE(before.intersects(c.keepClear));
        MoveWindowClearOfRect(&window, c.keepClear, screen);
        const QRect after = window.frameGeometry();
        EXPECT_EQ(after.size(), before.size());
        switch (c.side) {
        case 0:
            EXPECT_EQ(after.bottom() + 1 + 10, c.keepClear.top());
            break;
        case 1:
            EXPECT_EQ(c.keepClear.bottom() + 1 + 10, after.top());
            break;
        case 2:
            EXPECT_EQ(after.right() + 1 + 10, c.keepClear.left());
            break;
        case 3:
            EXPECT_EQ(c.keepClear.right() + 1 + 10, after.left());
            break;
        }
        if (c.side < 2)
            EXPECT_EQ(after.left(), before.left());
        else
            EXPECT_EQ(after.top(), before.top());
    }
}

} // namespace

TEST(KeepRectInArea, APlacementIsMovedAndBoundedIntoTheArea)
{
    const QRect area(0, 0, 800, 600);
    const QSize minimum(200, 150);
    struct Case {
        QRect placed;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(30, 40, 500, 400), QRect(30, 40, 500, 400)},          // inside: as it was
        {QRect(-4000, 9000, 500, 400), QRect(0, 200, 500, 400)},     // off the screen: moved onto it
        {QRect(700, 500, 500, 400), QRect(300, 200, 500, 400)},      // partly off: moved, not resized
        {QRect(20, 20, 16777215, 16777215), QRect(0, 0, 800, 600)},  // larger than the area
        {QRect(20, 20, 0, -7), QRect(20, 20, 200, 150)},             // nothing to see: the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarnwick::KeepRectInArea(c.placed, area, minimum), c.expected)
            << c.placed.x() << "," << c.placed.y() << " " << c.placed.width() << "x" << c.placed.height();
    // An area smaller than the minimum: the area's size.
    EXPECT_EQ(tarnwick::KeepRectInArea(QRect(5, 5, 50, 50), QRect(0, 0, 100, 80), minimum), QRect(0, 0, 100, 80));
}
