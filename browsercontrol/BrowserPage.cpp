#include "browsercontrol/BrowserPage.h"

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/PageRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

constexpr char kExternalScriptName[] = "tarnwick-external";
constexpr char kChannelScriptName[] = "tarnwick-channel";
constexpr char kObjectName[] = "tarnwickExternal";

// Whether the document this runs in is one of the program's pages: a res://
// page of the program, or a file inside one of the given folders (the trusted
// folder as given and with its links resolved). A script runs in a document
// that is in place, so what it reads is where it is, not where the window is
// going.
constexpr char kPageTest[] = R"JS(
function (folders) {
  var place = document.location;
  if (place.protocol === 'res:')
    return place.hostname === 'tarnwick';
  if (place.protocol !== 'file:' || place.host !== '')
    return false;
  var path;
  try { path = decodeURIComponent(place.pathname); } catch (e) { return false; }
  var parts = path.split('/');
  for (var i = 0; i < parts.length; ++i)
    if (parts[i] === '.' || parts[i] === '..')
      return false;
  for (var j = 0; j < folders.length; ++j) {
    var folder = folders[j] + '/';
    if (folders[j] && path.length > folder.length && path.lastIndexOf(folder, 0) === 0)
      return true;
  }
  return false;
})JS";

// window.external in a program page's own world: each call goes as a DOM
// event (JSON text, which crosses worlds unchanged) to the channel's world.
constexpr char kExternalScript[] = R"JS(
(function (isProgramPage, folders) {
  if (!isProgramPage(folders))
    return;
  var doc = document, stringify = JSON.stringify, slice = Array.prototype.slice, CallEvent = CustomEvent;
  function call(id, args) {
    doc.dispatchEvent(new CallEvent('tarnwick-external', { detail: stringify([id, slice.call(args)]) }));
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
})JS";

// The channel's side in its own world: it takes up the channel in program
// pages only and passes their calls on in order; calls made before the
// channel is up wait for it.
constexpr char kChannelScript[] = R"JS(
(function (isProgramPage, folders) {
  if (!isProgramPage(folders))
    return;
  var pending = [], host = null, kMaxPending = 100;
  function send(call) { host.invoke(call[0], call[1]); }
  document.addEventListener('tarnwick-external', function (e) {
    var call;
    try { call = JSON.parse(e.detail); } catch (x) { return; }
    if (!Array.isArray(call) || call.length !== 2 || typeof call[0] !== 'number' || !Array.isArray(call[1]))
      return;
    if (host)
      send(call);
    else if (pending.length < kMaxPending)
      pending.push(call);
  });
  function connect(triesLeft) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (triesLeft > 0)
        setTimeout(function () { connect(triesLeft - 1); }, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      host = channel.objects.tarnwickExternal;
      for (var i = 0; i < pending.length; ++i)
        send(pending[i]);
      pending = [];
    });
  }
  connect(500);
})JS";

// A script of the given text applied to the page test and the folders.
QString withPageTest(const char* script, const QStringList& folders)
{
    const QByteArray list = QJsonDocument(QJsonArray::fromStringList(folders)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(script) + QStringLiteral(")(") + QString::fromUtf8(kPageTest) + u',' + QString::fromUtf8(list)
           + QStringLiteral(");\n");
}

QString channelLibrary()
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return channelJs.open(QIODevice::ReadOnly) ? QString::fromUtf8(channelJs.readAll()) : QString();
}

QWebEngineScript documentScript(const char* name, const QString& source, quint32 world)
{
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

CScriptExternal::CScriptExternal(QWebEnginePage* page, Handler handler, QObject* parent)
    : QObject(parent), m_page(page), m_handler(std::move(handler))
{
}

void CScriptExternal::invoke(int dispId, const QVariantList& args)
{
    // Only program pages take up the channel; this second look catches a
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
    // Set once, in a world of its own: no page script ever reaches it, and no
    // navigation changes who may.
    setWebChannel(m_channel, kChannelWorld);
    installScripts();
}

void CBrowserPage::setTrustedFolder(const QString& folder)
{
    m_external->setTrustedFolder(folder);
    installScripts(); // for the documents made from now on
}

void CBrowserPage::installScripts()
{
    for (const char* name : {kExternalScriptName, kChannelScriptName})
        for (const QWebEngineScript& script : scripts().find(QString::fromLatin1(name)))
            scripts().remove(script);
    QStringList folders;
    if (const QString folder = m_external->trustedFolder(); !folder.isEmpty()) {
        folders << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty())
            folders << canonical;
    }
    scripts().insert(documentScript(kChannelScriptName, channelLibrary() + withPageTest(kChannelScript, folders),
                                    kChannelWorld));
    scripts().insert(
        documentScript(kExternalScriptName, withPageTest(kExternalScript, folders), QWebEngineScript::MainWorld));
}

bool CBrowserPage::acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame)
{
    if (isMainFrame)
        settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_showScrollBars);
    return true;
}

void CBrowserPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("AtlBrowser"), msg, QMessageBox::Ok,
                    QWebEngineView::forPage(this));
    box.setObjectName(QStringLiteral("AtlBrowser"));
    box.setTextFormat(Qt::PlainText); // the page's text, as an alert shows it
    box.exec();
}

} // namespace brightel
