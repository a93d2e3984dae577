// A page asked for while a modal dialog is up (help from a message box, a
// dialog's Help button or F1) opens above that dialog and active, so that a
// stacking window manager cannot leave it under the main window; the dialog
// is not blocked by it and is still answered. Once the dialog has gone the
// window belongs to its owner again. Without a dialog the window comes
// forward as before.

#include "WebTestSupport.h"

#include "app/GuiMessageService.h"
#include "app/ShellUi.h"
#include "app/TranslInDialog.h"
#include "core/Messages.h"
#include "engine/ReportDB.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // Runs the dialog modally; while it is up, asks for the page, checks where
    // the window stands, and then answers the dialog with a key typed into it,
    // as the user would after going back to it.
    int runBox(QDialog& box, Qt::Key key, const std::function<void()>& whileUp)
    {
        QTimer::singleShot(0, &box, [&, key] {
            EXPECT_TRUE(becomesActive(&box));
            whileUp();
            box.activateWindow();
            EXPECT_TRUE(becomesActive(&box));
            QTest::keyClick(box.windowHandle(), key);
        });
        // A dialog that no longer hears the keyboard would wait for good.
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

    // Whether the window becomes the application's active window. (A window
    // counts as active in QWindow::isActive while only a window it is
    // transient for has the focus, so that is not asked.)
    static bool becomesActive(QWidget* window)
    {
        return window && QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, kWaitMs);
    }

    static QWindow* transientParentOf(QWidget* window)
    {
        return window && window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
    }

    RecordingOwner owner;
    tarnwick::CBrowserWrapper wrapper{&owner};
};

TEST_F(HelpAboveDialogTest, HelpOpenedFromAModalBoxStandsAboveItActiveAndTheBoxIsStillAnswered)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No, &owner);
    box.setDefaultButton(QMessageBox::Yes);
    QWindow* above = nullptr;
    QWidget* window = nullptr;
    bool visible = false, heard = false, activated = false;
    const int answer = runBox(box, Qt::Key_Return, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
        window = BrowserWindow();
        ASSERT_NE(window, nullptr);
        visible = window->isVisible();
        above = transientParentOf(window);
        activated = becomesActive(window);
        heard = hearsKeys(window); // the help can be read while the box waits
    });
    EXPECT_TRUE(visible);
    EXPECT_TRUE(heard);
    EXPECT_EQ(above, box.windowHandle());
    EXPECT_TRUE(activated) << "the help window is not the active window";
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
    bool activated = false;
    const int answer = runBox(box, Qt::Key_Escape, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "goto_page.htm", false));
        above = transientParentOf(BrowserWindow());
        activated = becomesActive(BrowserWindow());
    });
    EXPECT_EQ(above, box.windowHandle());
    EXPECT_TRUE(activated) << "the help window stays behind the box";
    EXPECT_EQ(answer, QMessageBox::Cancel);
    EXPECT_TRUE(WaitForTitle("Tarnwick Help - Go to Page"));
    EXPECT_EQ(transientParentOf(BrowserWindow()), owner.windowHandle());
}

// F1 in the Input Options dialog, through the program's own message service
// and browser window: the help page comes up above the dialog, active.
TEST_F(HelpAboveDialogTest, F1InAModalDialogBringsItsHelpUpAboveItAndActive)
{
    auto ui = std::make_shared<tarnwick::CShellUi>();
    ui->SetBrowser(&wrapper);
    const auto previousUi = tarnwick::InstallShellUi(ui);
    const auto previousMessages = tarnwick::SetMessageService(std::make_shared<tarnwick::CGuiMessageService>());
    tarnwick::CReportDB fields;
    tarnwick::CTranslInDialog dialog(&owner, fields);
    QWindow* above = nullptr;
    QWidget* window = nullptr;
    bool activated = false;
    const int answer = runBox(dialog, Qt::Key_Escape, [&] {
        QTest::keyClick(&dialog, Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([] { return BrowserWindow() != nullptr; }, kWaitMs));
        window = BrowserWindow();
        above = transientParentOf(window);
        activated = becomesActive(window);
    });
    tarnwick::SetMessageService(previousMessages);
    tarnwick::InstallShellUi(previousUi);
    ASSERT_NE(window, nullptr) << "F1 opened no help window";
    EXPECT_EQ(above, dialog.windowHandle()) << "the help window is not stacked above the dialog";
    EXPECT_TRUE(activated) << "the help window is not the active window";
    EXPECT_EQ(answer, QDialog::Rejected) << "the dialog no longer answers its keys";
}

// The owner's other children (in the program: the main window's menu bar,
// toolbar, tree bar and status bar) stay drawn by the owner whether the page
// is asked for over a dialog or not: none of them becomes a native window of
// its own, which the owner's GPU-composed backing store would leave black on
// an X server.
TEST_F(HelpAboveDialogTest, ShowingThePageMakesNoneOfTheOwnersOtherChildrenNative)
{
    std::vector<QWidget*> bars;
    for (const char* name : {"MenuBar", "ToolBar", "TreeBar", "StatusBar"}) {
        auto* bar = new QWidget(&owner);
        bar->setObjectName(QString::fromLatin1(name));
        bar->show();
        bars.push_back(bar);
    }
    const auto nativeBars = [&bars] {
        std::string native;
        for (QWidget* bar : bars)
            if (bar->testAttribute(Qt::WA_NativeWindow) || bar->internalWinId() != 0)
                native += bar->objectName().toStdString() + " ";
        return native;
    };

    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
    ASSERT_TRUE(becomesActive(BrowserWindow()));
    EXPECT_EQ(nativeBars(), "") << "shown without a dialog";

    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No, &owner);
    runBox(box, Qt::Key_Return, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "goto_page.htm", false));
        becomesActive(BrowserWindow());
    });
    EXPECT_EQ(nativeBars(), "") << "shown above a dialog";

    wrapper.Close();
    ASSERT_TRUE(QTest::qWaitFor([] { return BrowserWindow() == nullptr; }, kWaitMs));
    QMessageBox second(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                       QMessageBox::Yes | QMessageBox::No, &owner);
    runBox(second, Qt::Key_Return, [&] {
        ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
        becomesActive(BrowserWindow());
    });
    EXPECT_EQ(nativeBars(), "") << "made above a dialog";
    EXPECT_EQ(transientParentOf(BrowserWindow()), owner.windowHandle());
}

TEST_F(HelpAboveDialogTest, WithoutADialogThePageComesForward)
{
    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
    QWidget* window = BrowserWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(becomesActive(window));
    EXPECT_EQ(transientParentOf(window), owner.windowHandle());
}

} // namespace
