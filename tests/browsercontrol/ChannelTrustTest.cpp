// The browser channel goes only to a document that is in place and is one of
// the program's pages. A foreign page that is still showing while a program
// page is on its way, or that starts a navigation to a program page and stops
// it, never sees the channel's transport and none of its calls get through.
// The program's pages are served here by a scheme handler of the test, which
// can hold a page back, so a navigation to it stays pending as long as needed.

#include "WebTestSupport.h"

#include "browsercontrol/BrowserPage.h"
#include "browsercontrol/ResScheme.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace webtest;

namespace {

// res://tarnwick/<name>: the pages given, and every other name held unanswered.
class HoldingPages final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    std::map<QString, QByteArray> pages;
    std::vector<QPointer<QWebEngineUrlRequestJob>> held;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString name = job->requestUrl().path().mid(1);
        const auto page = pages.find(name);
        if (page == pages.end()) {
            held.emplace_back(job);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(page->second);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html", buffer);
    }
    void releaseHeld()
    {
        for (const auto& job : held)
            if (job)
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
        held.clear();
    }
};

struct Call {
    int dispId;
    QVariantList args;
};

// What a foreign page does to get at the program: it looks for the
// transport all the time, says what it sees in its title, and the moment a
// transport shows up it uses it to ask for a template, as a hostile page would.
std::string ProbingPage(const std::string& title, const std::string& extra)
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const std::string library = channelJs.open(QIODevice::ReadOnly) ? channelJs.readAll().toStdString() : "";
    return "<!DOCTYPE html><html><head><title>" + title + "</title><script>\n" + library
           + "\nvar seen = false;\n"
             "function look() {\n"
             "  if (seen || typeof qt === 'undefined' || !qt.webChannelTransport) return;\n"
             "  seen = true;\n"
             "  document.title = '" + title + " saw the transport';\n"
             "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
             "    var host = channel.objects.tarnwickExternal;\n"
             "    for (var i = 0; i < 20; ++i) host.invoke(1001, [176, 'Foreign']);\n"
             "  });\n"
             "}\n"
             "setInterval(look, 5);\n"
           + extra + "\n</script></head><body><p>foreign</p></body></html>\n";
}

class ChannelTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        brightel::RegisterResScheme();
        profile = std::make_unique<QWebEngineProfile>();
        pages = new HoldingPages(profile.get());
        profile->installUrlSchemeHandler(brightel::kResScheme, pages);
        page = std::make_unique<brightel::CBrowserPage>(
            profile.get(), [this](int dispId, const QVariantList& args) { calls.push_back({dispId, args}); },
            nullptr);
        page->setTrustedFolder(QString::fromStdString(work.path().string()));
        pages->pages[QStringLiteral("program.htm")] = QByteArray::fromStdString(
            ScriptPage("window.external.Hyperlink(176, 'Invoice');", "program"));
    }
    void TearDown() override
    {
        pages->releaseHeld();
        page.reset();
        profile.reset();
    }

    bool load(const QUrl& url)
    {
        QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
        page->load(url);
        return finished.wait(kWaitMs) && finished.first().first().toBool();
    }

    bool waitForTitle(const QString& title)
    {
        return QTest::qWaitFor([&] { return page->title() == title; }, kWaitMs);
    }

    bool waitForHeldRequest()
    {
        return QTest::qWaitFor([&] { return !pages->held.empty(); }, kWaitMs);
    }

    // What the document showing now sees of the program, asked in its own world.
    std::string seenFromThePage()
    {
        QString answer;
        page->runJavaScript(QStringLiteral("(typeof qt === 'undefined' ? 'no qt' : (qt.webChannelTransport ? "
                                           "'transport' : 'qt')) + ', ' + (window.external && "
                                           "typeof window.external.Hyperlink === 'function' ? 'external' : "
                                           "'no external') + ', ' + document.title"),
                            QWebEngineScript::MainWorld, [&](const QVariant& result) { answer = result.toString(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.isEmpty(); }, kWaitMs));
        return answer.toStdString();
    }

    QUrl foreignPage(const std::string& extra = {})
    {
        return QUrl::fromLocalFile(
            QString::fromStdString(outside.write("foreign.htm", ProbingPage("foreign", extra)).string()));
    }

    testsupport::TempDir work;
    testsupport::TempDir outside;
    std::unique_ptr<QWebEngineProfile> profile;
    HoldingPages* pages = nullptr; // owned by the profile
    std::unique_ptr<brightel::CBrowserPage> page;
    std::vector<Call> calls;
};

TEST_F(ChannelTrustTest, AForeignPageShowingWhileAProgramPageIsOnItsWayGetsNothing)
{
    ASSERT_TRUE(load(foreignPage()));
    page->load(QUrl(QStringLiteral("res://tarnwick/held.htm")));
    ASSERT_TRUE(waitForHeldRequest());
    QTest::qWait(500); // time for a transport, had one been given, to reach the page and its calls to come back

    EXPECT_EQ(seenFromThePage(), "no qt, no external, foreign");
    EXPECT_TRUE(calls.empty());

    // The program page that does arrive is heard.
    pages->releaseHeld();
    ASSERT_TRUE(load(QUrl(QStringLiteral("res://tarnwick/program.htm"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, kWaitMs));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dispId, brightel::DISPID_HYPERLINK);
    EXPECT_EQ(calls[0].args, (QVariantList{176, QStringLiteral("Invoice")}));
    EXPECT_EQ(seenFromThePage(), "no qt, external, program");
}

TEST_F(ChannelTrustTest, AForeignPageThatStopsItsOwnNavigationToAProgramPageGetsNothing)
{
    // The page asks for a program page, and once the request is out, stops it.
    ASSERT_TRUE(load(foreignPage("setTimeout(function () { location.href = 'res://tarnwick/held.htm'; }, 50);\n"
                                 "setTimeout(function () { window.stop(); document.title = 'foreign stopped'; }, 700);")));
    ASSERT_TRUE(waitForHeldRequest());
    ASSERT_TRUE(waitForTitle(QStringLiteral("foreign stopped")));
    QTest::qWait(500);

    EXPECT_EQ(seenFromThePage(), "no qt, no external, foreign stopped");
    EXPECT_TRUE(calls.empty());

    // A later program page is still heard.
    ASSERT_TRUE(load(QUrl(QStringLiteral("res://tarnwick/program.htm"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, kWaitMs));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ChannelTrustTest, AProgramPageLeftForAForeignOneTakesNothingAlong)
{
    ASSERT_TRUE(load(QUrl(QStringLiteral("res://tarnwick/program.htm"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, kWaitMs));
    calls.clear();

    ASSERT_TRUE(load(foreignPage()));
    QTest::qWait(500);
    EXPECT_EQ(seenFromThePage(), "no qt, no external, foreign");
    EXPECT_TRUE(calls.empty());
}

// Which documents count as the program's: decided in the document from where
// it is, as the control decides it for each call.
TEST_F(ChannelTrustTest, OnlyTheProgramsOwnPagesTakeUpTheChannel)
{
    namespace fs = std::filesystem;
    const std::string sibling = work.path().string() + "-x"; // shares the folder's name as a prefix
    fs::create_directory(sibling);
    fs::create_directory(work.path() / "sub");
    fs::create_directory_symlink(work.path(), outside.path() / "link");
    const std::string text = ScriptPage("window.external.Hyperlink(176, 'Invoice');", "page");
    for (const fs::path& dir : {work.path(), work.path() / "sub", fs::path(sibling)})
        WriteFile((dir / "page.htm").string(), text);
    pages->pages[QStringLiteral("page.htm")] = QByteArray::fromStdString(text);

    struct Case {
        QUrl url;
        fs::path trusted;
        bool heard;
    };
    const auto file = [](const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); };
    const Case cases[] = {
        {file(work.path() / "page.htm"), work.path(), true},
        {file(work.path() / "sub" / "page.htm"), work.path(), true},
        {file(fs::path(sibling) / "page.htm"), work.path(), false},
        {file(outside.path() / "link" / "page.htm"), work.path(), false},
        // The folder named through a link: its pages by either name.
        {file(outside.path() / "link" / "page.htm"), outside.path() / "link", true},
        {file(work.path() / "page.htm"), outside.path() / "link", true},
        {QUrl(QStringLiteral("res://tarnwick/page.htm")), work.path(), true},
        {QUrl(QStringLiteral("res://other/page.htm")), work.path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString() + " trusting " + c.trusted.string());
        page->setTrustedFolder(QString::fromStdString(c.trusted.string()));
        calls.clear();
        ASSERT_TRUE(load(c.url));
        if (c.heard) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, kWaitMs));
            EXPECT_EQ(seenFromThePage(), "no qt, external, page");
        } else {
            QTest::qWait(300);
            EXPECT_EQ(seenFromThePage(), "no qt, no external, page refused");
            EXPECT_TRUE(calls.empty());
        }
    }
    fs::remove_all(sibling);
}

} // namespace
