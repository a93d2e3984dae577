// Find in the report view through the find dialog and under the progress
// window, on real reports: Find First, the end of a search, F3's rules, the
// progress window's timing and Esc, what the pump lets through while a
// search holds the page lock, and a page source's box opened inside a search.

#include "CompletionRecorder.h"
#include "ViewFixture.h"

#include "buildengine/BuildProgress.h"
#include "core/ExternalFile.h"
#include "core/ShellServices.h"
#include "dialogbase/FindController.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/FindProgressDlg.h"
#include "engine/ProcessObjects.h"
#include "tests/support/ReportPages.h"
#include "tests/support/SendMouse.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <future>
#include <tuple>
#include <vector>

namespace {

// A window that counts the mouse presses that reach it.
class ClickCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts the showings of the find progress window.
class ProgressShowings final : public QObject {
public:
    ProgressShowings() { qApp->installEventFilter(this); }
    ~ProgressShowings() override { qApp->removeEventFilter(this); }
    int shown = 0;
    QString text;                        // what the window said when it showed
    Qt::TextFormat format = Qt::AutoText;
    QRect place;                         // where it showed, frame and all

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FINDPROGRESS")) {
            ++shown;
            place = static_cast<QWidget*>(watched)->frameGeometry();
            if (const auto* label = watched->findChild<QLabel*>(QString::number(findprogressid::kText))) {
                text = label->text();
                format = label->textFormat();
            }
        }
        return false;
    }
};

using Spot = std::tuple<int, int, int>; // page, line, left column

class ReportViewFindProgressTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        GetFindState() = COV_FIND_STATE{};
        GetFindHistory() = CStringHistory{};
    }
    void TearDown() override
    {
        DestroyFindReplaceDialog();
        GetFindState() = COV_FIND_STATE{};
        GetFindHistory() = CStringHistory{};
        ViewFixture::TearDown();
    }
    // Pages of filler lines; the needle at the given (page, line) spots.
    void OpenWithNeedles(int pages, const std::vector<std::pair<int, int>>& needles)
    {
        std::vector<std::vector<std::string>> lines = FillerPages(pages);
        for (const auto& [page, line] : needles)
            lines[page - 1][line - 1] = "a needle here";
        Open(dir.write("needles.txt", testsupport::ReportPagesText(lines)).string());
    }
    // Pages of eight filler lines each.
    static std::vector<std::vector<std::string>> FillerPages(int pages)
    {
        return std::vector<std::vector<std::string>>(pages, std::vector<std::string>(8, "filler text"));
    }
    Spot Selected() const
    {
        int startPage, endPage, startLine, endLine, left, right;
        view->GetSelection(startPage, endPage, startLine, endLine, left, right);
        return {startPage, startLine, left};
    }
    void SetFind(const std::string& text, bool down)
    {
        GetFindState().findText = text;
        GetFindState().searchDown = down;
    }
    // A clock at 0 when the window is made and `later` seconds at every
    // reading after that.
    static std::function<std::int64_t()> Clock(std::int64_t later)
    {
        auto readings = std::make_shared<int>(0);
        return [readings, later]() -> std::int64_t { return (*readings)++ == 0 ? 0 : later; };
    }
};

} // namespace

TEST_F(ReportViewFindProgressTest, FindFirstSearchesDownFromTheStartEvenAfterASearchUp)
{
    OpenWithNeedles(3, {{1, 2}, {2, 5}, {3, 1}});
    CFindController controller(view.get());
    controller.SetActiveView(view.get());
    view->GoToPage(3);
    view->SetSelection(3, 3, 4, 4, 0, 3);
    SetFind("needle", false);
    view->DoFindNext();
    EXPECT_EQ(Selected(), Spot(3, 1, 2)) << "upwards from page 3, line 4";

    controller.OnEditFind();
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Find in Report");
    EXPECT_EQ(dialog->Combo()->currentText(), "needle");
    dialog->findChild<QPushButton*>("1024")->click();
    EXPECT_EQ(Selected(), Spot(1, 2, 2)) << "Find First starts at page 1, line 1";
    EXPECT_TRUE(GetFindState().searchDown);
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ(Selected(), Spot(2, 5, 2));
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_EQ(GetFindHistory().entries, std::vector<std::string>{"needle"});
}

TEST_F(ReportViewFindProgressTest, F3NeedsAReportAndATextAndASearchThatFindsNothingSaysSo)
{
    CFindController controller(view.get());
    controller.SetActiveView(view.get());
    SetFind("needle", true);
    EXPECT_FALSE(controller.CanFind()) << "no report open";
    EXPECT_FALSE(controller.CanFindNext());
    OpenWithNeedles(2, {{2, 3}});
    EXPECT_TRUE(controller.CanFindNext());
    SetFind("", true);
    EXPECT_FALSE(controller.CanFindNext());
    EXPECT_TRUE(controller.CanFind());

    SetFind("needle", true);
    controller.OnFindNext();
    EXPECT_EQ(Selected(), Spot(2, 3, 2));
    controller.OnFindNext();
    EXPECT_EQ(Selected(), Spot(2, 3, 2)) << "nothing more: the selection stays";
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1258u);
}

TEST_F(ReportViewFindProgressTest, TheProgressWindowShowsOnlyWhenASearchRunsPastThreeSeconds)
{
    OpenWithNeedles(40, {{40, 8}});
    for (const auto& [later, shows] : {std::pair{3, 0}, std::pair{4, 1}}) {
        view->ClearSelection();
        SetFind("needle", true);
        ProgressShowings showings;
        EXPECT_EQ(view->FindWithProgress(Clock(later)), 6);
        EXPECT_EQ(showings.shown, shows) << later << " s";
        EXPECT_EQ(Selected(), Spot(40, 8, 2));
        EXPECT_EQ(GetFindProgress(), nullptr) << "the window went with the search";
    }
}

TEST_F(ReportViewFindProgressTest, EscInTheProgressWindowStopsTheSearch)
{
    OpenWithNeedles(40, {{40, 8}});
    view->SetSelection(1, 1, 1, 1, 0, 1);
    SetFind("needle", true);
    int presses = 0;
    QTimer esc;
    esc.setInterval(0);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FINDPROGRESS") && top->isVisible()) {
                QTest::keyClick(top, Qt::Key_Escape);
                ++presses;
            }
    });
    esc.start();
    EXPECT_EQ(view->FindWithProgress(Clock(10)), 7);
    esc.stop();
    EXPECT_GT(presses, 0);
    EXPECT_EQ(Selected(), Spot(1, 1, 0)) << "a stopped search selects nothing";
}

TEST_F(ReportViewFindProgressTest, AClickOnAnotherWindowDuringASearchReachesNothing)
{
    OpenWithNeedles(40, {{40, 8}});
    ClickCounter frame;
    frame.resize(200, 100);
    frame.show();
    SetFind("needle", true);
    QCoreApplication::postEvent(&frame, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    EXPECT_EQ(view->FindWithProgress(Clock(10)), 6);
    QApplication::processEvents();
    EXPECT_EQ(frame.presses, 0);
    EXPECT_EQ(Selected(), Spot(40, 8, 2));
}

// A page the search reads for the first time holds the report's first line
// over the maximum: the page source's box opens inside the search, is
// answered by a click on its button, and the search goes on to its text.
TEST_F(ReportViewFindProgressTest, APageSourceBoxOpenedDuringASearchTakesItsClickAndTheSearchGoesOn)
{
    std::vector<std::vector<std::string>> lines = FillerPages(40);
    lines[29][2] = std::string(1500, 'x'); // page 30: longer than the page source's lines may be
    lines[34][4] = "a needle here";       // page 35
    Open(dir.write("long lines.txt", testsupport::ReportPagesText(lines)).string());
    SetFind("needle", true);

    bool shown = false, duringSearch = false, clicked = false, swallowed = false;
    QString said;
    int ticksSinceClick = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            if (!clicked) {
                shown = true;
                duringSearch = GetFindProgress() != nullptr;
                said = box->text();
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                ASSERT_NE(ok, nullptr);
                const QPoint middle = ok->rect().center();
                SendMouse(ok, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
                SendMouse(ok, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
                clicked = true;
            } else if (++ticksSinceClick > 50) {
                // The click never arrived: the box is closed here so that the test ends.
                swallowed = true;
                box->done(QMessageBox::Ok);
            }
        }
    });
    answer.start();
    EXPECT_EQ(view->FindWithProgress(Clock(10)), 6);
    answer.stop();
    ASSERT_TRUE(shown) << "the page source showed no box";
    EXPECT_TRUE(duringSearch);
    EXPECT_TRUE(said.contains(QStringLiteral("longer than the 1000 character maximum"))) << said.toStdString();
    EXPECT_FALSE(swallowed) << "the click on the box was swallowed";
    EXPECT_EQ(Selected(), Spot(35, 5, 2));
    EXPECT_EQ(GetFindProgress(), nullptr);
}

TEST_F(ReportViewFindProgressTest, ABuildCompletionDuringASearchIsHandledAfterItWithThePageLockFree)
{
    OpenWithNeedles(40, {{40, 8}});
    CompletionRecorder frame;
    SetFind("needle", true);
    QCoreApplication::postEvent(&frame, new CBuildProgressEvent(WM_BUILD_PROGRESS, BUILD_DONE, 0));
    QCoreApplication::postEvent(&frame, new CBuildProgressEvent(WM_BUILD_PROGRESS, BUILD_FAILED, 0));
    EXPECT_EQ(view->FindWithProgress(Clock(0)), 6);
    EXPECT_TRUE(frame.codes.empty()) << "nothing handled inside the search";
    QApplication::processEvents();
    EXPECT_EQ(frame.codes, (std::vector<int>{BUILD_DONE, BUILD_FAILED}));
    EXPECT_EQ(frame.lockFree, (std::vector<bool>{true, true}));
}

TEST_F(ReportViewFindProgressTest, ClosingTheReportClosesTheFindDialog)
{
    OpenWithNeedles(2, {{1, 1}});
    CFindController controller(view.get());
    controller.SetActiveView(view.get());
    controller.OnEditFind();
    QPointer<CObFindReplaceDialog> dialog = GetFindReplaceDialog();
    ASSERT_TRUE(dialog);
    view->Doc().CloseInputFiles();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(GetFindReplaceDialog(), nullptr);
}

namespace {

TEST_F(ReportViewFindProgressTest, AFoundTextResetsTheReportsTitleAndANewReportNamesItAgain)
{
    OpenWithNeedles(3, {{2, 4}});
    EXPECT_EQ(view->Doc().GetTitle(), "needles.txt") << "an opened report is titled with its file's name";
    SetFind("absent", true);
    EXPECT_EQ(view->FindWithProgress(Clock(0)), 7);
    EXPECT_EQ(view->Doc().GetTitle(), "needles.txt") << "a search that finds nothing keeps the title";
    SetFind("needle", true);
    EXPECT_EQ(view->FindWithProgress(Clock(0)), 6);
    EXPECT_EQ(view->Doc().GetTitle(), "");
    // Print jobs are still named after the report's file.
    EXPECT_EQ(view->PrintDocumentName(), "needles.txt");
    view->Doc().CloseInputFiles();
    EXPECT_EQ(view->Doc().GetTitle(), "");
    OpenWithNeedles(2, {});
    EXPECT_EQ(view->Doc().GetTitle(), "needles.txt");
}

} // namespace

// The window names the report by its path, which is UTF-8 and may look like markup.
TEST_F(ReportViewFindProgressTest, TheProgressWindowNamesTheReportAsItsPathStands)
{
    Open(dir.write("<b>big</b>\u00e9.txt", "filler\r\na needle here\r\n").string());
    SetFind("needle", true);
    ProgressShowings showings;
    EXPECT_EQ(view->FindWithProgress(Clock(4)), 6);
    ASSERT_EQ(showings.shown, 1);
    EXPECT_TRUE(showings.text.endsWith(QString::fromUtf8("<b>big</b>\u00e9.txt"))) << showings.text.toStdString();
    EXPECT_EQ(showings.format, Qt::PlainText);
}

// Find Next in the find dialog over the middle of the report: the progress
// window of a long search stands clear of the dialog (not over its Match
// Case and Close buttons) and on the screen. Also run on an X server under a
// window manager, which frames and places the dialog itself.
TEST_F(ReportViewFindProgressTest, TheProgressWindowStandsClearOfTheFindDialog)
{
    OpenWithNeedles(40, {{40, 8}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    CFindController controller(view.get());
    controller.SetActiveView(view.get());
    controller.OnEditFind();
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->move(view->geometry().center() - dialog->rect().center());
    // The frame as the window system has it: the widget's own frameGeometry()
    // keeps the frame it learnt at its last move, which on a loaded machine
    // can come before the manager framed it.
    const auto frame = [&] { return dialog->windowHandle()->frameGeometry(); };
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Framed and placed by the manager once its frame stays put. The bound
        // only stops a test that hangs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame() != dialog->geometry(); }, 180000))
            << "no frame from the window manager: frame " << frame().x() << "," << frame().y() << " "
            << frame().width() << "x" << frame().height();
        QRect placed = frame();
        for (int settled = 0, waited = 0; settled < 5 && waited < 200; ++waited) {
            QTest::qWait(50);
            settled = frame() == placed ? settled + 1 : 0;
            placed = frame();
        }
    }
    ASSERT_TRUE(frame().contains(view->geometry().center())) << "the dialog is over the middle";
    SetFind("needle", true);
    ProgressShowings showings;
    // Where the window stands once shown (a window manager has its say too).
    QRect progress;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FINDPROGRESS") && top->isVisible())
                progress = top->frameGeometry();
    });
    look.start();
    EXPECT_EQ(view->FindWithProgress(Clock(10)), 6);
    look.stop();
    ASSERT_EQ(showings.shown, 1) << "the progress window did not show";
    if (progress.isEmpty())
        progress = showings.place;
    const QRect find = frame();
    EXPECT_FALSE(progress.intersects(find)) << "the progress window at " << progress.x() << "," << progress.y() << " "
                                            << progress.width() << "x" << progress.height()
                                            << " covers the find dialog at " << find.x() << "," << find.y() << " "
                                            << find.width() << "x" << find.height();
    const QScreen* screen = dialog->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->geometry().contains(progress)) << "the progress window is off the screen";
}
