// The browser window control in a real web engine: program pages reach the
// main frame through window.external, other pages reach nothing, and the
// window's closing is reported to its owner only when it is destroyed.

#include "WebTestSupport.h"

#include "support/TempDir.h"
#include "browsercontrol/ComRegistry.h"
#include "core/WorkFiles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <memory>

using namespace webtest;
namespace fs = std::filesystem;

namespace {

// Pages written into the private work folder inside `parent` are the ones the tests treat as the
// program's own, while `outside` holds pages from elsewhere; each test drives one wrapper whose
// events land in `owner`.
class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = std::make_unique<tarnwick::PrivateWorkFolder>(parent.path().string());
        ASSERT_TRUE(work->valid());
        // The owner is given the wrapper so it can reach it when the window's events come in.
        owner.wrapper = &wrapper;
    }
    void TearDown() override
    {
        // Waiting until no browser window is left keeps one test's window, or its late close
        // message, out of the next test.
        wrapper.Close();
        EXPECT_TRUE(QTest::qWaitFor([] { return BrowserWindow() == nullptr; }, kWaitMs));
    }

    std::string workPage(const std::string& name, const std::string& html)
    {
        // Only pages under the work folder count as program pages here; `outside.write` is used
        // for pages that must not be.
        const std::string path = work->path() + "/" + name;
        WriteFile(path, html);
        return path;
    }

    bool waitForLinks(std::size_t count)
    {
        // At least, not exactly, so a surplus call cannot hang the wait; callers check the exact
        // count afterwards.
        return QTest::qWaitFor([&] { return owner.hyperlinks.size() >= count; }, kWaitMs);
    }

    testsupport::TempDir parent;
    testsupport::TempDir outside;
    std::unique_ptr<tarnwick::PrivateWorkFolder> work;
    // Declared before `wrapper`, so it is built before the wrapper takes its address and destroyed
    // after it.
    RecordingOwner owner;
    tarnwick::CBrowserWrapper wrapper{&owner};
};

TEST_F(BrowserWindowTest, ProgramPageHyperlinkReachesTheMainFrame)
{
    const std::string page = workPage("analysis.htm", ScriptPage("window.external.Hyperlink(175, 'orders/order');", "sent"));
    ASSERT_TRUE(wrapper.Show("Analysis", page, false));
    ASSERT_TRUE(waitForLinks(1));
    EXPECT_EQ(owner.hyperlinks[0].code, 175);
    EXPECT_EQ(owner.hyperlinks[0].text, "orders/order");
}

TEST_F(BrowserWindowTest, PagesFromElsewhereGetNoExternal)
{
    const std::string script = "window.external.Hyperlink(175, 'orders/order');";
    const fs::path foreign = outside.write("foreign.htm", ScriptPage(script, "foreign"));
    ASSERT_TRUE(wrapper.Show("Page", foreign.string(), false));
    // The title records that the page's call was refused, so the test need not wait out a timeout
    // to see the quiet.
    ASSERT_TRUE(WaitForTitle("foreign refused"));

    // The same window shows a program page: that one is heard, so the quiet
    // above was not a matter of time.
    const std::string followed = outside.write("followed.htm", ScriptPage("window.external.Hyperlink(176, 'Invoice');", "followed")).string();
    // The same call as the foreign page, so only where the page lives differs.
    const std::string page = workPage("start.htm", ScriptPage(script, "program"));
    ASSERT_TRUE(wrapper.Show("Page", page, false));
    ASSERT_TRUE(waitForLinks(1));
    ASSERT_TRUE(WaitForTitle("program"));

    // A link followed out of the program page leads to a page without it.
    BrowserPage()->runJavaScript(QStringLiteral("location.href = '%1';")
                                     .arg(QUrl::fromLocalFile(QString::fromStdString(followed)).toString()));
    ASSERT_TRUE(WaitForTitle("followed refused"));
    // Time for any late call from the followed page to arrive before the count is checked.
    QTest::qWait(300);
    ASSERT_EQ(owner.hyperlinks.size(), 1u);
    EXPECT_EQ(owner.hyperlinks[0].code, 175);
}

TEST_F(BrowserWindowTest, HyperlinkTakesOnlyElementPathsAndTemplateNames)
{
    // Only two calls pass: code 175 with an element path and 176 with a template name. Missing
    // arguments, code 177, a path climbing with `..` or holding markup, a dotted or empty name,
    // and a non-numeric code are all dropped. The string '176' is still taken as a code, and
    // trailing spaces in the text are kept.
    const std::string calls =
        "var x = window.external;"
        "x.Hyperlink(); x.Hyperlink(177, 'orders'); x.Hyperlink(175, '../../etc'); x.Hyperlink(175, 'a/<b>');"
        "x.Hyperlink(176, 'bad.name'); x.Hyperlink(176, ''); x.Hyperlink('x', 'orders'); x.Hyperlink(175);"
        "x.Hyperlink(175, 'orders/order/@id  '.replace('@', '')); x.Hyperlink('176', 'Invoice Line');";
    ASSERT_TRUE(wrapper.Show("Links", workPage("links.htm", ScriptPage(calls, "done")), false));
    ASSERT_TRUE(waitForLinks(2));
    // Gives any wrongly accepted call after the second time to show up before the exact count.
    QTest::qWait(200);
    ASSERT_EQ(owner.hyperlinks.size(), 2u);
    EXPECT_EQ(owner.hyperlinks[0].code, 175);
    EXPECT_EQ(owner.hyperlinks[0].text, "orders/order/id  ");
    EXPECT_EQ(owner.hyperlinks[1].code, 176);
    EXPECT_EQ(owner.hyperlinks[1].text, "Invoice Line");
}

TEST_F(BrowserWindowTest, DismissClosesAModelessWindowAndTellsTheOwner)
{
    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false)); // a page of the program's resources
    ASSERT_TRUE(WaitForTitle("Tarnwick Help"));
    EXPECT_TRUE(owner.closeMessages.empty());

    BrowserPage()->runJavaScript(QStringLiteral("window.external.Dismiss();"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.closeMessages.empty(); }, kWaitMs));
    // Exactly one close message arrives for the one window.
    EXPECT_EQ(owner.closeMessages, std::vector<std::uintptr_t>{1});
    EXPECT_FALSE(wrapper.HasControl());
    EXPECT_TRUE(QTest::qWaitFor([] { return BrowserWindow() == nullptr; }, kWaitMs));

    // The next page opens a new window.
    ASSERT_TRUE(wrapper.Show("Help", "goto_page.htm", false));
    ASSERT_TRUE(WaitForTitle("Tarnwick Help - Go to Page"));
    EXPECT_TRUE(wrapper.HasControl());
}

TEST_F(BrowserWindowTest, ModalWindowClosesOnDismissWithoutTheClosingMessage)
{
    void* object = nullptr;
    ASSERT_EQ(brightel::CoCreateInstance(brightel::CLSID_BtBrowserWnd, nullptr, brightel::IID_IBtBrowserWnd, &object),
              brightel::S_OK);
    auto* control = static_cast<brightel::IBtBrowserWnd*>(object);
    void* trust = nullptr;
    ASSERT_EQ(control->QueryInterface(brightel::IID_IBtPageTrust, &trust), brightel::S_OK);
    // Without a trusted folder the modal page's `Dismiss(3)` would not reach the control, and no
    // result would be set.
    static_cast<brightel::IBtPageTrust*>(trust)->SetTrustedFolder(work->path().c_str());
    static_cast<brightel::IBtPageTrust*>(trust)->Release();

    const std::string page = workPage("modal.htm", ScriptPage("window.external.Dismiss(3);", "modal"));
    // Runs the page to completion; it returns once the page has dismissed the window.
    ASSERT_EQ(control->DoModal(&owner, "Modal", page.c_str(), 50), brightel::S_OK);
    std::uint32_t result = 0;
    EXPECT_EQ(control->GetResult(&result), brightel::S_OK);
    EXPECT_EQ(result, 3u);
    // A null out-pointer is refused rather than written through.
    EXPECT_EQ(control->GetResult(nullptr), brightel::E_FAIL);
    QTest::qWait(200);
    // The object is still alive, so its closing has not been reported even though the window is
    // gone.
    EXPECT_TRUE(owner.closeMessages.empty());
    EXPECT_EQ(BrowserWindow(), nullptr); // hidden, kept until the object goes
    EXPECT_EQ(control->Navigate("res://tarnwick/index.htm"), brightel::E_FAIL); // no browser any more
    // An empty append succeeds as a no-op; only real content needs the browser that is gone.
    EXPECT_EQ(control->Append(QString()), brightel::S_OK);
    EXPECT_EQ(control->Append(QStringLiteral("<p>more</p>")), brightel::E_FAIL);

    // Releasing the test's reference destroys the object, and only then does the owner hear of the
    // close.
    control->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.closeMessages.empty(); }, kWaitMs));
}

TEST_F(BrowserWindowTest, WindowSizeIsAPercentOfTheDesktopCentred)
{
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // 0, -5 and 150 are out of range and fall back to 75; 100 is taken as given.
    for (int pct : {0, -5, 150, 100}) {
        SCOPED_TRACE(pct);
        void* object = nullptr;
        ASSERT_EQ(brightel::CoCreateInstance(brightel::CLSID_BtBrowserWnd, nullptr, brightel::IID_IBtBrowserWnd,
                                             &object),
                  brightel::S_OK);
        auto* control = static_cast<brightel::IBtBrowserWnd*>(object);
        // An empty page is enough, since only the window's geometry is checked.
        ASSERT_EQ(control->Activate(&owner, "Size", "", pct, 1), brightel::S_OK);
        QWidget* window = BrowserWindow();
        ASSERT_NE(window, nullptr);
        // With a 1920x1080 desktop at 75%, the window is 1440x810 at offset (240, 135) from the
        // desktop's corner: (1920-1440)/2 and (1080-810)/2.
        const int used = pct == 100 ? 100 : 75;
        const QRect expected(desktop.x() + (desktop.width() - desktop.width() * used / 100) / 2,
                             desktop.y() + (desktop.height() - desktop.height() * used / 100) / 2,
                             desktop.width() * used / 100, desktop.height() * used / 100);
        // A window as large as the desktop may be nudged to keep its frame on it.
        EXPECT_EQ(window->geometry().size(), expected.size());
        if (used < 100) {
            EXPECT_EQ(window->geometry(), expected);
        }
        // Cleared so the wait below sees this window's close message, not one left from an earlier
        // pass.
        owner.closeMessages.clear();
        control->Destroy(); // the window held the only reference
        ASSERT_TRUE(QTest::qWaitFor([] { return BrowserWindow() == nullptr; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.closeMessages.empty(); }, kWaitMs));
    }
}

TEST_F(BrowserWindowTest, ClosingTheWindowByItsCloseBoxTellsTheOwner)
{
    ASSERT_TRUE(wrapper.Show("Help", "index.htm", false));
    ASSERT_TRUE(WaitForTitle("Tarnwick Help"));
    // Closing the window itself, not through the wrapper, must still reach the owner.
    BrowserWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.closeMessages.empty(); }, kWaitMs));
    EXPECT_FALSE(wrapper.HasControl());
}

TEST_F(BrowserWindowTest, TheSplashPageGoesAtAClickOutsideItsLink)
{
    ASSERT_TRUE(wrapper.Show("Tarnwick", tarnwick::BuildResourceUrl("Splash.htm"), true));
    ASSERT_TRUE(WaitForTitle("Tarnwick"));
    // The title element lies outside the page's link, so the click counts as a click elsewhere on
    // the splash.
    BrowserPage()->runJavaScript(QStringLiteral("document.querySelector('.title').click();"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.closeMessages.empty(); }, kWaitMs));
    EXPECT_FALSE(wrapper.HasControl());
}

TEST_F(BrowserWindowTest, TheSplashsGettingStartedLinkOpensTheHelpAtTheWalkThroughAndKeepsIt)
{
    ASSERT_TRUE(wrapper.Show("Tarnwick", tarnwick::BuildResourceUrl("Splash.htm"), false));
    // The link is there once the page has loaded; the splash's own time runs from then.
    auto loaded = std::make_shared<bool>(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The script is run again on every poll until the page reports it has fully loaded.
            if (QWebEnginePage* page = BrowserPage(); page && page->title() == QLatin1String("Tarnwick"))
                page->runJavaScript(QStringLiteral("document.readyState === 'complete'"),
                                    [loaded](const QVariant& done) { *loaded = done.toBool(); });
            return *loaded;
        },
        kWaitMs));
    BrowserPage()->runJavaScript(QStringLiteral("document.querySelector('a').click();"));
    const QUrl walkThrough(QStringLiteral("res://tarnwick/index.htm#getting_started"));
    // The click must land on the walk-through anchor of the help page, not just on some help page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BrowserPage() && BrowserPage()->url() == walkThrough; }, kWaitMs));
    ASSERT_TRUE(WaitForTitle("Tarnwick Help"));
    // Past the time the splash would have gone by itself, the help stays.
    QTest::qWait(6000);
    EXPECT_TRUE(owner.closeMessages.empty());
    EXPECT_TRUE(wrapper.HasControl());
    ASSERT_NE(BrowserPage(), nullptr);
    EXPECT_EQ(BrowserPage()->url(), walkThrough);
}

TEST_F(BrowserWindowTest, ShowingAnotherPageDeletesTheTemporaryFileItReplaces)
{
    const std::string first = workPage("first.htm", ScriptPage("", "first"));
    const std::string second = workPage("second.htm", ScriptPage("", "second"));
    ASSERT_TRUE(wrapper.Show("Analysis", first, true));
    ASSERT_TRUE(WaitForTitle("first"));
    ASSERT_TRUE(wrapper.Show("Analysis", second, true));
    // The replaced page is deleted as soon as Show returns, before the new page has loaded.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    ASSERT_TRUE(WaitForTitle("second"));
    // A resource page replacing a work page still deletes the work page it replaces.
    ASSERT_TRUE(wrapper.Show("Analysis", "NoAnalysis.htm", false));
    EXPECT_FALSE(fs::exists(second));
    ASSERT_TRUE(WaitForTitle("Tarnwick"));
    wrapper.Close();
    // After Close the wrapper holds no control, so the next Show would build a new window.
    EXPECT_FALSE(wrapper.HasControl());
}

// One window serves the analysis and the schema log: whichever page it
// shows, it stands under that page's title.
TEST_F(BrowserWindowTest, AWindowShowingAnotherPageTakesThatPagesTitle)
{
    const std::string analysis = workPage("analysis.htm", ScriptPage("", "analysis"));
    const std::string log = workPage("log.htm", ScriptPage("", "log"));
    struct Step {
        const char* caption;
        std::string page;
        const char* pageTitle;
    };
    // Switching back and forth, including to a resource page, checks the caption follows each Show
    // rather than the first one.
    const Step steps[] = {
        {"Tarnwick Analysis", analysis, "analysis"},
        {"Schema Log", log, "log"},
        {"Tarnwick Analysis", "NoAnalysis.htm", "Tarnwick"},
        {"Schema Log", log, "log"},
    };
    QWidget* window = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption);
        ASSERT_TRUE(wrapper.Show(step.caption, step.page, false));
        ASSERT_TRUE(WaitForTitle(step.pageTitle));
        QWidget* shown = BrowserWindow();
        ASSERT_NE(shown, nullptr);
        if (window) {
            // The window is reused, so a caption given to an earlier Show must be replaced, not
            // kept.
            EXPECT_EQ(shown, window) << "the same window shows the next page";
        }
        window = shown;
        EXPECT_EQ(shown->windowTitle(), QString::fromUtf8(step.caption));
    }
}

} // namespace
