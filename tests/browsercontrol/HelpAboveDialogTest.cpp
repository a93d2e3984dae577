// A page asked for while a modal dialog is up (help from a message box or a
// dialog's Help button) opens above that dialog and leaves it the keyboard, so
// the dialog can still be answered; once the dialog has gone the window
// belongs to its owner again. Without a dialog the window comes forward as
// before.

#include "WebTestSupport.h"


#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace webtest;

namespace {

class HelpAboveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.wrapper = &wrapper;
        owner.resize(400, 300);
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    }
    void TearDown() override
    {
        wrapper.Close();
        EXPECT_TRUE(QTest::qWaitFor([] { return BrowserWindow() == nullptr; }, kWaitMs));
    }

    // Runs the box modally; while it is up, asks for the page, checks where the
    // window stands, and then answers the box with a key, as the user would,
    // through whichever window has the keyboard.
    int runBox(QMessageBox& box, Qt::Key key, const std::function<void()>& whileUp)
    {
        QTimer::singleShot(0, &box, [&, key] {
            whileUp();
            if (QWindow* focus = QGuiApplication::focusWindow())
                QTest::keyClick(focus, key);
        });
        // A box that no longer hears the keyboard would wait for good.
        QTimer::singleShot(kWaitMs, &box, [&] { box.done(-1); });
        return box.exec();
    }

    // Whether a key typed into the window reaches it (a window blocked by a
    // modal dialog hears nothing).
    static bool hearsKeys(QWidget* window)
    {
        struct KeyFilter : QObject {
            QWidget* window;
            bool heard = false;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress && watched->isWidgetType()
                    && static_cast<QWidget*>(watched)->window() == window)
                    heard = true;
                return false;
            }
        } filter;
        filter.window = window;
        qApp->installEventFilter(&filter);
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        qApp->removeEventFilter(&filter);
        return filter.heard;
    }

    static QWindow* transientParentOf(QWidget* window)
    {
        return window && window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
    }

    RecordingOwner owner;
    tarnwick::CBrowserWrapper wrapper{&owner};
};

TEST_F(HelpAboveDialogTest, HelpOpenedFromAModalBoxStandsAboveItAndTheBoxKeepsTheKeyboard)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No, &owner);
    box.setDefaultButton(QMessageBox::Yes);
    QWindow* above = nullptr;
    QWidget* active = nullptr;
    bool visible = false, heard = false;
    const int answer = runBox(box, Qt::Key_Return, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
        QWidget* window = BrowserWindow();
        ASSERT_NE(window, nullptr);
        visible = window->isVisible();
        above = transientParentOf(window);
        QTest::qWait(200); // any activation the window asked for has happened by now
        active = QApplication::activeWindow();
        heard = hearsKeys(window); // the help can be read while the box waits
    });
    EXPECT_TRUE(visible);
    EXPECT_TRUE(heard);
    EXPECT_EQ(above, box.windowHandle());
    EXPECT_EQ(active, &box);
    EXPECT_EQ(answer, QMessageBox::Yes);

    // The box has gone: the window is its owner's again.
    ASSERT_NE(BrowserWindow(), nullptr);
    EXPECT_EQ(transientParentOf(BrowserWindow()), owner.windowHandle());
}

TEST_F(HelpAboveDialogTest, AHelpWindowAlreadyOpenComesAboveTheBoxThatAsksAgain)
{
    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
    ASSERT_TRUE(WaitForTitle("Tarnwick Help"));
    ASSERT_EQ(transientParentOf(BrowserWindow()), owner.windowHandle());

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Cannot."),
                    QMessageBox::Ok | QMessageBox::Cancel, &owner);
    QWindow* above = nullptr;
    QWidget* active = nullptr;
    const int answer = runBox(box, Qt::Key_Escape, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "goto_page.htm", false));
        above = transientParentOf(BrowserWindow());
        QTest::qWait(200);
        active = QApplication::activeWindow();
    });
    EXPECT_EQ(above, box.windowHandle());
    EXPECT_EQ(active, &box);
    EXPECT_EQ(answer, QMessageBox::Cancel);
    EXPECT_TRUE(WaitForTitle("Tarnwick Help - Go to Page"));
    EXPECT_EQ(transientParentOf(BrowserWindow()), owner.windowHandle());
}

TEST_F(HelpAboveDialogTest, WithoutADialogThePageComesForward)
{
    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
    QWidget* window = BrowserWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(transientParentOf(window), owner.windowHandle());
}

} // namespace
