// The find progress window on a clock of the test's own: when it shows, Esc
// and Cancel, input aimed at other windows while it pumps, and a build's
// completion and a worker's waiting call held until the search ends.

#include "dialogbase/FindProgressDlg.h"
#include "buildengine/BuildProgress.h"
#include "core/GuiCall.h"
#include "core/ShellServices.h"
#include "support/CallArrival.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

// A window that counts the input that reaches it.
class CountingWindow final : public QWidget {
public:
    // These counters tell whether mouse presses, key presses and close requests reached the frame
    // while the progress dialog pumped. Each handler only counts.
    int presses = 0, keys = 0, closes = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    // Every close request that reaches the widget is counted. The close is ignored unless
    // acceptClose is set, so the window stays open while `closes` still shows the request got
    // through.
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        if (!acceptClose)
            event->ignore();
    }

public:
    // This is false by default. The last test sets it to true, so a close that reached the handler
    // would really hide the frame and the visibility checks mean something.
    bool acceptClose = false;
};

// Records the build codes it receives.
class BuildRecorder final : public QObject {
public:
    std::vector<int> codes;

protected:
    // Only build-progress events are recorded, in the order they are delivered, so the tests can
    // compare which codes arrived during the search and which arrived after it. Every other event
    // goes to the base handling.
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(WM_BUILD_PROGRESS))
            return QObject::event(e);
        codes.push_back(static_cast<CBuildProgressEvent*>(e)->Code());
        return true;
    }
};

// Takes the calls a worker waits for.
class CallTaker final : public QObject {
protected:
    // HandleGuiCall is tried first. Only when it does not take the event does the base QObject
    // handling get it.
    bool event(QEvent* e) override { return HandleGuiCall(e) || QObject::event(e); }
};

// The fixture uses a shown CountingWindow as the parent and main window. The dialog's clock lambda
// reads `now`, so a test sets the time by assigning to it.
class FindProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(300, 200);
        frame.show();
    }
    std::unique_ptr<CFindProgressDlg> Make()
    {
        // The lambda captures `this` and reads `now` on each call, so the dialog sees every later
        // change. It must not outlive the fixture.
        return std::make_unique<CFindProgressDlg>(&frame, [this] { return now; });
    }
    static void PostClick(QWidget* target)
    {
        // The click is posted, not sent, so it waits in the queue until the dialog's PumpMessages
        // or a later processEvents dispatches it. The tests check what happens at that moment. The
        // point (5,5) lies inside the target.
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    }
    static void PostBuild(QObject* to, int code)
    {
        // The build event is posted, so it reaches the recorder only when someone processes
        // events. The build test checks whether PumpMessages passes it on or holds it.
        QCoreApplication::postEvent(to, new CBuildProgressEvent(WM_BUILD_PROGRESS, code, 0));
    }

    // The starting time is 1000. The tests count one unit as one second, so 1004 is the first
    // whole second past three.
    std::int64_t now = 1000;
    CountingWindow frame;
};

} // namespace

// The dialog takes its time from the fixture's clock, so each step below moves `now` instead of
// waiting, and each visibility check follows a PumpMessages call.
TEST_F(FindProgressTest, TheWindowShowsOnlyAfterMoreThanThreeWholeSeconds)
{
    auto progress = Make();
    // Creating the dialog names it "FINDPROGRESS" and makes it what GetFindProgress returns.
    EXPECT_EQ(progress->objectName(), "FINDPROGRESS");
    EXPECT_EQ(GetFindProgress(), progress.get());
    // Elapsed values 0 to 3 all keep the window hidden, so exactly three seconds is not enough. At
    // 1004, four whole seconds after creation at 1000, it shows.
    for (std::int64_t elapsed : {0, 1, 2, 3}) {
        now = 1000 + elapsed;
        progress->PumpMessages();
        EXPECT_FALSE(progress->isVisible()) << elapsed << " s";
    }
    now = 1004;
    progress->PumpMessages();
    EXPECT_TRUE(progress->isVisible());

    // While the main window is minimized it is hidden, and shown again after.
    frame.showMinimized();
    // The window's visibility is checked only after a PumpMessages call, so the dialog is seen to
    // follow the frame's minimized state while it pumps.
    progress->PumpMessages();
    EXPECT_FALSE(progress->isVisible());
    frame.showNormal();
    progress->PumpMessages();
    EXPECT_TRUE(progress->isVisible());
    // Destroying the dialog restores what GetFindProgress returned before it was made: here
    // nullptr, since no other progress dialog exists.
    progress.reset();
    EXPECT_EQ(GetFindProgress(), nullptr) << "the previous progress is back";
}

TEST_F(FindProgressTest, EscOrCancelStopsTheSearchAndTheWindowStays)
{
    // Each way of cancelling runs on a fresh dialog. `now` keeps growing across the passes (1010,
    // then 1020), which is always ten units after that dialog's creation, well past the delay
    // before it shows.
    for (bool byEsc : {true, false}) {
        auto progress = Make();
        progress->SetText("Searching report.txt");
        EXPECT_EQ(progress->Text(), "Searching report.txt");
        now += 10;
        progress->PumpMessages();
        ASSERT_TRUE(progress->isVisible());
        EXPECT_FALSE(progress->IsCancelled());
        if (byEsc)
            QTest::keyClick(progress.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(progress->findChild<QPushButton*>("2"), Qt::LeftButton);
        // Pumping after the key press or click lets the dialog act on it before IsCancelled is
        // read.
        progress->PumpMessages();
        EXPECT_TRUE(progress->IsCancelled()) << byEsc;
        // Cancelling only sets the flag. The window stays until its owner destroys it.
        EXPECT_TRUE(progress->isVisible()) << "the searcher deletes it";
    }
}

TEST_F(FindProgressTest, InputAimedAtAnotherWindowWhileItPumpsReachesNothing)
{
    {
        auto progress = Make();
        // Both events are queued for the frame before pumping, so PumpMessages is the call that
        // dispatches them.
        PostClick(&frame);
        QCoreApplication::postEvent(&frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        progress->PumpMessages();
        EXPECT_EQ(frame.presses, 0);
        EXPECT_EQ(frame.keys, 0);
        // A click delivered at once by QTest, while the dialog exists, is also kept from the
        // frame.
        QTest::mouseClick(&frame, Qt::LeftButton);
        EXPECT_EQ(frame.presses, 0);
    }
    // Processing events after the dialog is gone shows that the posted click and key were thrown
    // away, not queued again.
    QApplication::processEvents();
    EXPECT_EQ(frame.presses, 0) << "dropped, not kept for later";
    EXPECT_EQ(frame.keys, 0);
    // Input sent now reaches the frame, so the blocking ends when the dialog is destroyed.
    QTest::mouseClick(&frame, Qt::LeftButton);
    EXPECT_EQ(frame.presses, 1) << "after the search input reaches the window again";
}

// A box that opens during the search and must be answered gets its input;
// any other window that shows meanwhile (which could act on the report under
// the search) gets none, as the windows there before.
TEST_F(FindProgressTest, OnlyAModalWindowOpenedWhileItPumpsGetsInput)
{
    // `box` is application-modal and `tool` is an ordinary top-level window. Both are shown after
    // the dialog is created, as windows that open during the search.
    CountingWindow box, tool;
    box.setWindowModality(Qt::ApplicationModal);
    {
        auto progress = Make();
        tool.show();
        box.show();
        PostClick(&tool);
        PostClick(&box);
        QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        progress->PumpMessages();
        EXPECT_EQ(box.presses, 1);
        EXPECT_EQ(box.keys, 1);
        EXPECT_EQ(tool.presses, 0) << "a window that need not be answered is not let through";
        // With the box hidden, a click on the frame is still dropped, so letting the modal box
        // through does not reopen input to other windows.
        box.hide();
        PostClick(&frame);
        progress->PumpMessages();
        EXPECT_EQ(frame.presses, 0);
    }
}

TEST_F(FindProgressTest, ABuildsCompletionWaitsUntilTheSearchEnds)
{
    // The recorder takes the place of the main window as the target of build events.
    BuildRecorder frameEvents;
    {
        auto progress = Make();
        // Three codes are posted in order. During pumping only BUILD_PROGRESS_POS is delivered,
        // and the BUILD_STATUS_TEXT posted after BUILD_DONE is held as well.
        PostBuild(&frameEvents, BUILD_PROGRESS_POS);
        PostBuild(&frameEvents, BUILD_DONE);
        PostBuild(&frameEvents, BUILD_STATUS_TEXT);
        progress->PumpMessages();
        EXPECT_EQ(frameEvents.codes, (std::vector<int>{BUILD_PROGRESS_POS})) << "progress goes on, the end waits";
        // A later BUILD_FAILED is held too, so the count stays at one.
        PostBuild(&frameEvents, BUILD_FAILED);
        progress->PumpMessages();
        EXPECT_EQ(frameEvents.codes.size(), 1u);
    }
    // Once the dialog is destroyed, the held events arrive in their posted order after the
    // progress one.
    QApplication::processEvents();
    EXPECT_EQ(frameEvents.codes, (std::vector<int>{BUILD_PROGRESS_POS, BUILD_DONE, BUILD_STATUS_TEXT, BUILD_FAILED}));
}

TEST_F(FindProgressTest, AWorkersCallWaitsUntilTheSearchEndsAndAReceiverThatWentLetsItGo)
{
    // The second pass deletes the receiver before the search ends, to show that the worker is
    // released without the call running.
    for (bool receiverStays : {true, false}) {
        SCOPED_TRACE(receiverStays);
        auto taker = std::make_unique<CallTaker>();
        std::atomic<bool> ran{false}, returned{false};
        std::thread worker;
        {
            auto progress = Make();
            // The loop below pumps until `arrival.arrived` turns true, for at most 5000 steps of 2
            // ms (about ten seconds).
            CallArrival arrival;
            // The worker blocks in CallAndWait. The receiver pointer is copied into the lambda, so
            // the thread never touches `taker` itself, which may be reset.
            worker = std::thread([&, receiver = taker.get()] {
                CallAndWait(receiver, [&] { ran = true; });
                returned = true;
            });
            for (int step = 0; step < 5000 && !arrival.arrived; ++step) {
                progress->PumpMessages();
                QThread::msleep(2);
            }
            EXPECT_TRUE(arrival.arrived.load());
            // Twenty more pumps show the call is held, not merely not dispatched yet.
            for (int step = 0; step < 20; ++step)
                progress->PumpMessages();
            EXPECT_FALSE(ran.load()) << "held while the search runs";
            EXPECT_FALSE(returned.load());
            if (!receiverStays)
                taker.reset();
        }
        // After the dialog goes, the call runs only if its receiver still exists. Either way
        // CallAndWait returns, and the wait allows up to 10 seconds for that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 10000));
        EXPECT_EQ(ran.load(), receiverStays);
        // The thread is joined before the atomics it references go out of scope at the end of the
        // pass.
        worker.join();
    }
}

// The main window does not close while the search holds the report: its close
// box does nothing, and the program's own close (a termination signal) is
// refused and stops the search; after it the window closes as ever.
TEST_F(FindProgressTest, TheMainWindowDoesNotCloseWhileItPumpsAndTheProgramsCloseStopsTheSearch)
{
    // With closes accepted, a close that reached closeEvent would hide the frame, so the
    // visibility checks below mean something.
    frame.acceptClose = true;
    {
        auto progress = Make();
        progress->PumpMessages();
        QCloseEvent closeBox;
        // Marked spontaneous and sent to the native window, this close event looks like one from
        // the window system's close box, which the dialog treats as input aimed at another window.
        QSpontaneKeyEvent::setSpontaneous(&closeBox);
        QCoreApplication::instance()->notify(frame.windowHandle(), &closeBox);
        EXPECT_TRUE(frame.isVisible());
        EXPECT_FALSE(progress->IsCancelled()) << "the close box is input aimed elsewhere";
        // The program's own close is refused before it reaches closeEvent (`closes` stays 0), and
        // it sets the cancel flag.
        frame.close();
        EXPECT_TRUE(frame.isVisible());
        EXPECT_EQ(frame.closes, 0);
        EXPECT_TRUE(progress->IsCancelled());
    }
    // With the dialog gone, close succeeds and the handler runs exactly once.
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(frame.closes, 1);
    EXPECT_FALSE(frame.isVisible());
}
