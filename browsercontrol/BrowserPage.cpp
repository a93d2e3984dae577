#include "browsercontrol/BrowserPage.h"

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/PageRules.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace brightel {

Q_LOGGING_CATEGORY(lcPage, "tarnwick.brightel")

namespace {

constexpr char kScriptName[] = "tarnwick-external";
constexpr char kObjectName[] = "tarnwickExternal";

// window.external for the program's pages. Calls made before the channel is
// up wait in order and go out when it is.
constexpr char kBootstrap[] = R"JS(
(function () {
  var pending = [], host = null;
  function call(id, args) {
    args = Array.prototype.slice.call(args);
    if (host) host.invoke(id, args); else pending.push([id, args]);
  }
  var external = {
    Dismiss: function () { call(1000, arguments); },
    Hyperlink: function () { call(1001, arguments); }
  };
  try {
    Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
  } catch (e) {
    window.external = external;
  }
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.tarnwickExternal;
    for (var i = 0; i < pending.length; ++i) host.invoke(pending[i][0], pending[i][1]);
    pending = [];
  });
})();
)JS";

QString bootstrapSource()
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelJs.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelJs.readAll());
    return source + QString::fromUtf8(kBootstrap);
}

} // namespace

CScriptExternal::CScriptExternal(QWebEnginePage* page, Handler handler, QObject* parent)
    : QObject(parent), m_page(page), m_handler(std::move(handler))
{
}

void CScriptExternal::invoke(int dispId, const QVariantList& args)
{
    // The channel is only handed to program pages; this second look catches a
    // call that races a navigation away from one.
    if (!m_page || !IsProgramPage(m_page->url(), m_trustedFolder)) {
        qCWarning(lcPage) << "script call" << dispId << "from a page that is not the program's ignored:"
                          << (m_page ? m_page->url().toString() : QString());
        return;
    }
    if (m_handler)
        m_handler(dispId, args);
}

CBrowserPage::CBrowserPage(QWebEngineProfile* profile, CScriptExternal::Handler handler, QObject* parent)
    : QWebEnginePage(profile, parent),
      m_external(new CScriptExternal(this, std::move(handler), this)),
      m_channel(new QWebChannel(this))
{
    m_channel->registerObject(QString::fromLatin1(kObjectName), m_external);
    applyTrust(false);
}

void CBrowserPage::setTrustedFolder(const QString& folder) { m_external->setTrustedFolder(folder); }

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (isMainFrame) {
        settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_showScrollBars);
        applyTrust(IsProgramPage(url, m_external->trustedFolder()));
    }
    return true;
}

void CBrowserPage::applyTrust(bool programPage)
{
    if (programPage == m_channelGiven && (programPage || !webChannel()))
        return;
    m_channelGiven = programPage;
    for (const QWebEngineScript& script : scripts().find(QString::fromLatin1(kScriptName)))
        scripts().remove(script);
    if (!programPage) {
        setWebChannel(nullptr);
        return;
    }
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kScriptName));
    script.setSourceCode(bootstrapSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
    setWebChannel(m_channel, QWebEngineScript::MainWorld);
}

void CBrowserPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("AtlBrowser"), msg, QMessageBox::Ok,
                    QWebEngineView::forPage(this));
    box.setObjectName(QStringLiteral("AtlBrowser"));
    box.exec();
}

} // namespace brightel
