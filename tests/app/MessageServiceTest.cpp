// The program's message boxes: a box asked from a worker thread is shown on
// the GUI thread and the worker gets the user's answer; styles map to buttons.

#include "app/GuiMessageService.h"
#include "app/ConfirmOverwriteDlg.h"
#include "app/ShellUi.h"
#include "core/GuiCall.h"
#include "dialogbase/DialogIds.h"
#include "app/ProgressDlg.h"
#include "dialogbase/FindProgressDlg.h"
#include "dialogbase/FitTexts.h"
#include "support/CallArrival.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>
#include <chrono>
#include <optional>
#include <thread>

using namespace tarnwick;

namespace {

// Answers the next message box that shows, from the GUI thread.
void answerNextBox(QMessageBox::StandardButton button, QThread** shownOn = nullptr)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, shownOn] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (shownOn)
                *shownOn = QThread::currentThread();
            timer->stop();
            timer->deleteLater();
            box->button(button)->click();
            return;
        }
    });
    timer->start(10);
}

// Clicks a button of the next overwrite question (dialog 159) and notes its text and thread.
void answerNextOverwrite(int buttonId, QString* text, QThread** shownOn, QWidget** owner)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, buttonId, text, shownOn, owner] {
        auto* dialog = qobject_cast<CConfirmOverwriteDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        *shownOn = dialog->thread();
        *owner = dialog->parentWidget();
        if (auto* label = dialog->findChild<QLabel*>(ControlName(CConfirmOverwriteDlg::kIdText)))
            *text = label->text();
        dialog->findChild<QAbstractButton*>(ControlName(buttonId))->click();
    });
    timer->start(10);
}

template <typename Done>
void spinUntil(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(GuiMessageService, AWorkersBoxIsAskedOnTheGuiThread)
{
    auto service = std::make_shared<CGuiMessageService>();
    auto previous = SetMessageService(service);
    QThread* shownOn = nullptr;
    answerNextBox(QMessageBox::No, &shownOn);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = ShowMessage(MB_YESNO | MB_ICONSTOP, 1408, "/r/report.txt");
        done = true;
    });
    spinUntil([&] { return done.load(); });
    worker.join();
    SetMessageService(previous);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
}

TEST(GuiMessageService, OnTheGuiThreadTheBoxIsShownDirectly)
{
    CGuiMessageService service;
    answerNextBox(QMessageBox::Cancel);
    MessageRequest request;
    request.text = "Question?";
    request.style = MB_YESNOCANCEL | MB_ICONQUESTION;
    EXPECT_EQ(service.showMessageBox(request), IDCANCEL);
}

// A box with Help names its message's help context, and the test programs check
// it against the help map as it shows: a message no page explains fails the test.
TEST(GuiMessageService, ABoxWithHelpNamesItsContextAndOneNoPageExplainsFailsTheTest)
{
    CGuiMessageService service;
    auto show = [&service](unsigned id) {
        answerNextBox(QMessageBox::Ok);
        MessageRequest request;
        request.text = "Message";
        request.stringId = id;
        request.helpContext = id;
        request.style = MB_OK | MB_HELP;
        service.showMessageBox(request);
    };
    show(1207);
    EXPECT_NONFATAL_FAILURE(show(4242), "opens help context 4242, which no page explains");
}

namespace {

// A style whose dialog buttons carry icons and which, as some themes do,
// gives Help the icon Cancel has.
class CrossOnHelpStyle : public QProxyStyle {
public:
    CrossOnHelpStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        return QProxyStyle::standardIcon(icon == SP_DialogHelpButton ? SP_DialogCancelButton : icon, option, widget);
    }
};

QImage Drawn(const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

// Where buttons carry icons, a box's Help button carries the help icon,
// never the cross of Cancel or Close; its other buttons keep the style's.
TEST(GuiMessageService, TheHelpButtonShowsAHelpIconNeverTheCancelOne)
{
    const QString styleBefore = QApplication::style()->name();
    QApplication::setStyle(new CrossOnHelpStyle);
    CGuiMessageService service;
    QIcon help, ok;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        help = box->button(QMessageBox::Help)->icon();
        ok = box->button(QMessageBox::Ok)->icon();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(10);
    MessageRequest request;
    request.text = "Message";
    request.stringId = 1207;
    request.helpContext = 1207;
    request.style = MB_OK | MB_ICONSTOP | MB_HELP;
    service.showMessageBox(request);
    const QStyle* style = QApplication::style();
    ASSERT_FALSE(help.isNull());
    EXPECT_NE(Drawn(help), Drawn(style->standardIcon(QStyle::SP_DialogCancelButton)));
    EXPECT_NE(Drawn(help), Drawn(style->standardIcon(QStyle::SP_DialogCloseButton)));
    EXPECT_EQ(Drawn(help), Drawn(HelpButtonIcon()));
    EXPECT_FALSE(HelpButtonIcon().isNull());
    EXPECT_EQ(Drawn(ok), Drawn(style->standardIcon(QStyle::SP_DialogOkButton)));
    QApplication::setStyle(styleBefore);
}

TEST(GuiMessageService, StylesGiveTheirButtonsIconAndDefault)
{
    struct Case {
        unsigned style;
        int buttons;
        int defaultButton;
        int icon;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        {MB_OK | MB_ICONSTOP, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
        {MB_YESNO | MB_ICONSTOP, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Critical},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Cancel, QMessageBox::Question},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel, QMessageBox::Warning},
        {MB_OK | MB_DEFBUTTON2, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        const MessageBoxShape shape = ShapeOfStyle(c.style);
        EXPECT_EQ(shape.buttons, c.buttons) << c.style;
        EXPECT_EQ(shape.defaultButton, c.defaultButton) << c.style;
        EXPECT_EQ(shape.icon, c.icon) << c.style;
    }
    EXPECT_EQ(ButtonId(QMessageBox::Yes), IDYES);
    EXPECT_EQ(ButtonId(QMessageBox::No), IDNO);
    EXPECT_EQ(ButtonId(QMessageBox::Retry), IDRETRY);
}

TEST(ShellUi, ProgressDialogsOnlyOnTheGuiThreadAndAWorkersOverwriteQuestion)
{
    auto ui = std::make_shared<CShellUi>();
    auto previous = InstallShellUi(ui);
    {
        auto dialog = GetShellUi()->CreateProgressDialog("CDCalcProgress");
        EXPECT_NE(dynamic_cast<CProgressDlg*>(dialog.get()), nullptr);
    }
    std::unique_ptr<IProgressDialog> fromWorker;
    std::thread([&] { fromWorker = GetShellUi()->CreateProgressDialog("CDCalcProgress"); }).join();
    EXPECT_EQ(dynamic_cast<CProgressDlg*>(fromWorker.get()), nullptr);
    EXPECT_FALSE(fromWorker->IsCancelled());

    // A worker's question is dialog 159, asked on the GUI thread over the main window.
    QWidget mainWindow;
    ui->SetMainWindow(&mainWindow);
    QString text;
    QThread* shownOn = nullptr;
    QWidget* owner = nullptr;
    answerNextOverwrite(CConfirmOverwriteDlg::kIdYesToAll, &text, &shownOn, &owner);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = GetShellUi()->ConfirmOverwrite("out.xml");
        done = true;
    });
    spinUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, kOverwriteYesToAll);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
    EXPECT_EQ(owner, &mainWindow);
    EXPECT_EQ(text, QStringLiteral("Do you want to replace the existing \"out.xml\"?"));
    EXPECT_FALSE(GetShellUi()->Browser().Show("x", "/tmp/x.html", false));
    InstallShellUi(previous);
}

// While a search pumps, no input reaches a box opened inside it: a worker's
// box waits for the end of the search, and is then answered by a click.
TEST(GuiMessageService, AWorkersBoxAskedDuringASearchWaitsForItsEnd)
{
    auto service = std::make_shared<CGuiMessageService>();
    auto previous = SetMessageService(service);
    QWidget mainWindow;
    mainWindow.show();
    bool shownDuringSearch = false;
    bool searching = false;
    QTimer click;
    QObject::connect(&click, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            shownDuringSearch = shownDuringSearch || searching;
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        }
    });
    click.start(5);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker;
    {
        CFindProgressDlg progress(&mainWindow);
        searching = true;
        worker = std::thread([&] {
            answer = ShowMessage(MB_YESNO | MB_ICONQUESTION, 1408, "/r/report.txt");
            done = true;
        });
        // The search goes on until the worker's call has reached the window's
        // thread, and some while after: however slow the machine, the call
        // arrives while the search pumps.
        CallArrival arrival;
        for (int step = 0; step < 5000 && !arrival.arrived; ++step) {
            progress.PumpMessages();
            QThread::msleep(2);
        }
        EXPECT_TRUE(arrival.arrived.load());
        for (int step = 0; step < 50; ++step)
            progress.PumpMessages();
        EXPECT_FALSE(done.load()) << "the worker waits for its answer";
        searching = false;
    }
    spinUntil([&] { return done.load(); });
    EXPECT_TRUE(done.load());
    worker.join();
    EXPECT_FALSE(shownDuringSearch);
    EXPECT_EQ(answer, IDNO);
    SetMessageService(previous);
}

TEST(Strings, TheRefusalOfOneInputFileTooManyHasItsText)
{
    const std::string text = FormatResString(1267, "/r/one-too-many.txt");
    EXPECT_NE(text.find("/r/one-too-many.txt"), std::string::npos);
    EXPECT_NE(text.find("1024"), std::string::npos);
}

namespace {

// The widths a message box takes while it is up, as the window system is asked
// for them.
class BoxWidths : public QObject {
public:
    std::vector<int> widths;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && qobject_cast<QMessageBox*>(watched)
            && static_cast<QWidget*>(watched)->isVisible())
            widths.push_back(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }
};

} // namespace

// A box that is up fixes its size again at every layout request (each
// activation posts one), and its title may change: each time it keeps the
// width its title bar needs and its place, never narrowed on the way, so that
// the window manager, which may act on every size it is told, is only ever
// told a wide enough one.
TEST(GuiMessageService, AShownBoxKeepsTheWidthOfItsTitleThroughLayoutRequestsAndTitleChanges)
{
    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> change;
    };
    const Case cases[] = {
        {"a layout request",
         [](QMessageBox& box) {
             QEvent request(QEvent::LayoutRequest);
             QCoreApplication::sendEvent(&box, &request);
         }},
        {"a longer title", [](QMessageBox& box) { box.setWindowTitle(box.windowTitle() + " - Missing term"); }},
    };
    const QString oldName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxWidths seen;
        qApp->installEventFilter(&seen);
        int needed = 0, shownWidth = 0, afterWidth = 0;
        QPoint shownAt, afterAt;
        bool answered = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answered)
                return;
            answered = true;
            answer.stop();
            shownWidth = box->width();
            shownAt = box->pos();
            seen.widths.clear();
            c.change(*box);
            QTest::qWait(50);
            needed = TitleBarWidth(*box);
            afterWidth = box->width();
            afterAt = box->pos();
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        CGuiMessageService service;
        MessageRequest request;
        request.text = "Missing term";
        request.style = MB_OK | MB_ICONSTOP;
        request.stringId = 4058;
        EXPECT_EQ(service.showMessageBox(request), IDOK);
        qApp->removeEventFilter(&seen);
        ASSERT_TRUE(answered);
        EXPECT_GE(afterWidth, needed) << "shown " << shownWidth << " wide";
        for (const int width : seen.widths)
            EXPECT_GE(width, needed) << "resized to " << width << " on the way, from " << shownWidth;
        if (afterWidth == shownWidth) {
            EXPECT_EQ(afterAt, shownAt) << "moved without a change of width";
        }
    }
    QGuiApplication::setApplicationDisplayName(oldName);
}

namespace {

// What the window manager draws of the window's title (xprobe title): the
// width of its box for the text and of the text's own pixels, once the same
// twice running; none without a drawn title. A loaded machine may take many
// seconds to frame the window and draw its title: the wait ends at the first
// steady title, bounded only by a deadline far beyond that. What each try saw
// is kept, a run of the same answers once, for a failure to show.
struct DrawnTitleWatch {
    std::optional<std::pair<int, int>> title;
    QString tries;
};

QString Probe(const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess probe;
    probe.start(qEnvironmentVariable("TARNWICK_XPROBE"), arguments);
    const bool finished = probe.waitForFinished(60000);
    if (exitCode)
        *exitCode = finished && probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    return finished ? QString::fromLatin1(probe.readAllStandardOutput()).trimmed() : QStringLiteral("(no answer)");
}

DrawnTitleWatch DrawnTitle(const QWidget& window)
{
    DrawnTitleWatch watch;
    std::optional<std::pair<int, int>> last;
    QString lastSeen;
    int repeats = 0;
    const auto keep = [&](qint64 at, const QString& seen) {
        if (seen == lastSeen) {
            ++repeats;
            return;
        }
        if (repeats > 0)
            watch.tries += QStringLiteral("   (%1 more times)\n").arg(repeats);
        watch.tries += QStringLiteral("  at %1 s: %2\n").arg(double(at) / 1000, 0, 'f', 2).arg(seen);
        lastSeen = seen;
        repeats = 0;
    };
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(std::chrono::minutes(3));
    while (!deadline.hasExpired()) {
        int exitCode = 0;
        const QString seen = Probe({QStringLiteral("title"), QString::number(window.winId())}, &exitCode);
        keep(clock.elapsed(), seen);
        if (exitCode == 0) {
            const QStringList parts = seen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() == 2) {
                const std::pair<int, int> title{parts[0].toInt(), parts[1].toInt()};
                if (title.second > 0 && last == title) {
                    watch.title = title;
                    break;
                }
                last = title;
            }
        }
        QTest::qWait(50);
    }
    keep(clock.elapsed(), watch.title ? QStringLiteral("(steady)") : QStringLiteral("(the wait ends)"));
    return watch;
}

} // namespace

// Run on an X server under a window manager (the xserver tests start one): a
// box with a short message, as a formula's error is, is wide enough for the
// title bar to show the program's whole name, drawn as wide as over a wide
// window, not cut to a few letters beside the bar's buttons.
TEST(GuiMessageService, TheTitleBarOfAShortMessageShowsTheWholeTitle)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("TARNWICK_XPROBE"))
        GTEST_SKIP() << "runs on an X server under a window manager";
    const QString oldName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QWidget wide;
    wide.setWindowTitle(QGuiApplication::applicationDisplayName());
    wide.setGeometry(20, 40, 700, 120);
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    const DrawnTitleWatch whole = DrawnTitle(wide);
    const QString wideTree = Probe({QStringLiteral("tree"), QString::number(wide.winId())}) + QLatin1Char('\n')
                             + Probe({QStringLiteral("managed"), QString::number(wide.winId())});
    wide.hide();
    ASSERT_TRUE(whole.title.has_value()) << "no title drawn over the wide window; the probe saw\n"
                                         << whole.tries.toStdString() << wideTree.toStdString();

    DrawnTitleWatch boxTitle;
    QString boxTree;
    bool answered = false;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answered)
            return;
        answered = true;
        answer.stop();
        boxTitle = DrawnTitle(*box);
        boxTree = QStringLiteral("box %1x%2 at %3,%4 (%5 needed for the title)\n")
                      .arg(box->width())
                      .arg(box->height())
                      .arg(box->x())
                      .arg(box->y())
                      .arg(TitleBarWidth(*box))
                  + Probe({QStringLiteral("tree"), QString::number(box->winId())}) + QLatin1Char('\n')
                  + Probe({QStringLiteral("managed"), QString::number(box->winId())});
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    CGuiMessageService service;
    MessageRequest request;
    request.text = "Missing term";
    request.style = MB_OK | MB_ICONSTOP;
    request.stringId = 4058;
    EXPECT_EQ(service.showMessageBox(request), IDOK);
    QGuiApplication::setApplicationDisplayName(oldName);
    ASSERT_TRUE(answered);
    const std::string seen = "; the probe saw\n" + boxTitle.tries.toStdString() + boxTree.toStdString();
    ASSERT_TRUE(boxTitle.title.has_value()) << "no title drawn over the box" << seen;
    // A pixel either way is the text's placement in its box.
    EXPECT_GE(boxTitle.title->second + 1, whole.title->second)
        << "the title is drawn " << boxTitle.title->second << " pixels wide in a box of " << boxTitle.title->first
        << " over the message, " << whole.title->second << " over a wide window" << seen;
}
