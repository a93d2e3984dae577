#include "outputui/BrowserMsgWnd.h"

#include "browsercontrol/BrowserWrapper.h"
#include "browsercontrol/ResScheme.h"
#include "browsercontrol/ResSchemeHandler.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "outputui/FunctionHelp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tarnwick {

namespace {

constexpr char kBlankPage[] = "BlankPage.htm";

// A JavaScript expression whose value is the text: a JSON array literal of one
// string, indexed. JSON escapes every quote, backslash and line break.
QString StringValue(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array) + QStringLiteral("[0]");
}

} // namespace

// The pane's page: the blank page and nothing else.
class CBrowserMsgWnd::HelpPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == QUrl(BlankPageUrl());
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

CBrowserMsgWnd::CBrowserMsgWnd(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!CBrowserWrapper::WebEngineCanRun())
        return;
    brightel::RegisterResScheme();
    // A profile of its own that keeps nothing on disk and serves the program's pages.
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(brightel::kResScheme, new brightel::CResSchemeHandler(m_profile));
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("FunctionHelpView"));
    auto* page = new HelpPage(m_profile, m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // Help to read, not a place to type: the keyboard stays with the editor.
    m_view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_view);
    connect(page, &QWebEnginePage::loadFinished, this, &CBrowserMsgWnd::OnLoadFinished);
    // Loading makes the view's drawing surface, a child that renders to a
    // texture. Made now, it is in the dialog before the dialog's window is:
    // made once that window is up, it would have the window made again for
    // it, and the window manager would place the new one elsewhere.
    ShowBlankPage();
}

CBrowserMsgWnd::~CBrowserMsgWnd()
{
    // The page goes before the profile it browses with.
    delete m_view;
    m_view = nullptr;
}

QString CBrowserMsgWnd::BlankPageUrl()
{
    return QString::fromStdString(BuildResourceUrl(kBlankPage));
}

QWebEnginePage* CBrowserMsgWnd::Page() const { return m_view ? m_view->page() : nullptr; }

bool CBrowserMsgWnd::ShowBlankPage()
{
    if (!m_view)
        return false;
    m_loaded = false;
    m_view->load(QUrl(BlankPageUrl()));
    return true;
}

void CBrowserMsgWnd::ShowHelp(unsigned helpId, int argument, char separator)
{
    const std::string help = helpId == 0 ? std::string() : LoadResString(helpId);
    m_argument = argument;
    ShowHelpHtml(cp1252::toQString(BuildFunctionHelpHtml(help, separator)));
}

void CBrowserMsgWnd::ShowHelpHtml(const QString& html)
{
    m_html = html;
    ApplyHelp(true);
}

void CBrowserMsgWnd::SetArgument(int argument)
{
    m_argument = argument;
    ApplyHelp(false);
}

void CBrowserMsgWnd::OnLoadFinished(bool ok)
{
    // A navigation the page refused leaves the blank page where it was.
    if (!ok)
        return;
    m_loaded = true;
    emit pageLoaded();
    // What was asked for while the page was on its way.
    ApplyHelp(true);
}

void CBrowserMsgWnd::ApplyHelp(bool body)
{
    QWebEnginePage* page = Page();
    if (!page || !m_loaded)
        return;
    QString script;
    if (body)
        script += QStringLiteral("tarnwickShowHelp(%1);").arg(StringValue(m_html));
    script += QStringLiteral("tarnwickHighlight(%1);").arg(m_argument);
    QPointer<CBrowserMsgWnd> self(this);
    page->runJavaScript(script, [self](const QVariant&) {
        if (self)
            emit self->helpShown();
    });
}

} // namespace tarnwick
