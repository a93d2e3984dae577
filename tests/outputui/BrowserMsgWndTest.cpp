// The function help pane in the headless web engine: the help of a function
// with the current argument in bold, written with the editor's separator;
// the help reaches the page as a value whatever quotes it holds; and the page
// gets no channel to the program and goes nowhere else.

#include "outputui/BrowserMsgWnd.h"

#include "../browsercontrol/WebTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

class BrowserMsgWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pane.resize(450, 60);
        m_pane.show();
        QSignalSpy loaded(&m_pane, &CBrowserMsgWnd::pageLoaded);
        ASSERT_TRUE(m_pane.ShowBlankPage());
        ASSERT_TRUE(loaded.wait(webtest::kWaitMs));
    }

    // Shows the help and waits until the page holds it.
    void Show(unsigned helpId, int argument, char separator)
    {
        QSignalSpy shown(&m_pane, &CBrowserMsgWnd::helpShown);
        m_pane.ShowHelp(helpId, argument, separator);
        ASSERT_TRUE(shown.wait(webtest::kWaitMs));
    }
    void Highlight(int argument)
    {
        QSignalSpy shown(&m_pane, &CBrowserMsgWnd::helpShown);
        m_pane.SetArgument(argument);
        ASSERT_TRUE(shown.wait(webtest::kWaitMs));
    }

    QVariant Run(const QString& script)
    {
        QVariant result;
        bool done = false;
        m_pane.Page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, webtest::kWaitMs));
        return result;
    }
    QString BodyText() { return Run(QStringLiteral("document.body.textContent")).toString(); }
    // The texts in bold, joined by "|".
    QString Bold()
    {
        return Run(QStringLiteral("Array.prototype.filter.call(document.getElementsByTagName('span'),"
                                  " function (s) { return s.style.fontWeight === 'bold'; })"
                                  ".map(function (s) { return s.textContent; }).join('|')"))
            .toString();
    }

    CBrowserMsgWnd m_pane;
};

TEST_F(BrowserMsgWndTest, TheArgumentAtTheCaretIsBoldWithEitherSeparator)
{
    Show(4114, 2, ',');
    EXPECT_EQ(BodyText(), QStringLiteral("Left(string,n) Returns n number of characters from beginning of a string."));
    EXPECT_EQ(Bold(), QStringLiteral("n|number of characters"));
    Highlight(1);
    EXPECT_EQ(Bold(), QStringLiteral("string|string"));
    Highlight(0);
    EXPECT_EQ(Bold(), QStringLiteral("Left"));
    Highlight(-1);
    EXPECT_EQ(Bold(), QString());

    Show(4114, 2, ';');
    EXPECT_TRUE(BodyText().startsWith(QStringLiteral("Left(string;n) ")));
    EXPECT_EQ(Bold(), QStringLiteral("n|number of characters"));
    // The result's parts go with the name.
    Show(4101, 0, ';');
    EXPECT_EQ(Bold(), QStringLiteral("Date|today's date"));
}

TEST_F(BrowserMsgWndTest, HelpWithQuotesReachesThePageAsTextAndNothingRunsFromIt)
{
    Show(4139, 0, ',');
    EXPECT_EQ(BodyText(), QStringLiteral("Today() Returns today's date."));
    Show(4017, -1, ',');
    EXPECT_EQ(BodyText(), QStringLiteral("Quotation marks used for string constants (e.g. \"SMITH\")"));
    // Quotes of both kinds, a backslash and line breaks: as text in the page,
    // and none of it run.
    const QString hostile = QStringLiteral(
        "a'); document.title = 'spliced'; ('\" + (document.title = \"spliced\") + \"\\\n\u2028b");
    QSignalSpy shown(&m_pane, &CBrowserMsgWnd::helpShown);
    m_pane.ShowHelpHtml(hostile);
    ASSERT_TRUE(shown.wait(webtest::kWaitMs));
    EXPECT_EQ(BodyText(), hostile);
    EXPECT_EQ(Run(QStringLiteral("document.title")).toString(), QStringLiteral("Function help"));
    // Exp and Sqrt have no help: the pane is empty.
    Show(4104, 0, ',');
    EXPECT_EQ(BodyText(), QString());
}

TEST_F(BrowserMsgWndTest, ThePaneHasNoChannelNoMenuAndStaysOnItsPage)
{
    EXPECT_TRUE(Run(QStringLiteral("typeof qt === 'undefined' && typeof window.external.Dismiss === 'undefined'"
                                   " && typeof window.external.Hyperlink === 'undefined'"))
                    .toBool());
    auto* view = m_pane.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    QSignalSpy refused(m_pane.Page(), &QWebEnginePage::loadFinished);
    m_pane.Page()->load(QUrl(QStringLiteral("res://tarnwick/Splash.htm")));
    ASSERT_TRUE(refused.wait(webtest::kWaitMs));
    EXPECT_FALSE(refused.first().first().toBool());
    EXPECT_EQ(m_pane.Page()->url(), QUrl(CBrowserMsgWnd::BlankPageUrl()));
    EXPECT_EQ(Run(QStringLiteral("document.title")).toString(), QStringLiteral("Function help"));
    Show(4114, 1, ',');
    EXPECT_EQ(Bold(), QStringLiteral("string|string"));
}

TEST(BrowserMsgWndLoading, HelpAskedForWhileThePageLoadsIsShownOnceItHasLoaded)
{
    CBrowserMsgWnd pane;
    QSignalSpy shown(&pane, &CBrowserMsgWnd::helpShown);
    ASSERT_TRUE(pane.ShowBlankPage());
    pane.ShowHelp(4114, 1, ',');
    ASSERT_TRUE(shown.wait(webtest::kWaitMs));
    QVariant bold;
    bool done = false;
    pane.Page()->runJavaScript(QStringLiteral("document.getElementById('g1').style.fontWeight"),
                               [&](const QVariant& value) {
                                   bold = value;
                                   done = true;
                               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, webtest::kWaitMs));
    EXPECT_EQ(bold.toString(), QStringLiteral("bold"));
}

} // namespace
