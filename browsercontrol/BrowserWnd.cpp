/*
 * Runs the control's browser window. CBtBrowserWnd is a reference-counted object that answers
 * interface queries and builds a top-level CBrowserWindow holding a web view and a CBrowserPage,
 * whose script calls come back through Invoke. Activate shows the window modeless, while DoModal
 * shows it and runs a local event loop until ClosingSteps quits it. Closing runs ClosingSteps and
 * then either Destroy, which also posts the close message to the owner, or DestroyWindowNow; once
 * the window is deleted, OnWindowGone clears the pointers. KeepAbove, PlaceWindow and the event
 * filter keep the window transient to a visible dialog or to its owner.
 */
#include "browsercontrol/BrowserWnd.h"

#include "browsercontrol/BrowserPage.h"
#include "browsercontrol/ComRegistry.h"
#include "browsercontrol/PageRules.h"
#include "browsercontrol/ResScheme.h"
#include "browsercontrol/ResSchemeHandler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScreen>
#include <QStringEncoder>
#include <QStringDecoder>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <limits>

namespace brightel {

Q_LOGGING_CATEGORY(lcControl, "tarnwick.brightel")

namespace {

// The CBtBrowserWnd constructor raises this count by one and its destructor lowers it by one;
// ModuleLockCount reads it.
std::atomic<long> g_lockCount{0};

constexpr int kDefaultPct = 75;

// Anything outside 1..100 falls back to 75: 0 gives 75, 150 gives 75, and 100 stays 100.
int validPct(int pct) { return (pct <= 0 || pct > 100) ? kDefaultPct : pct; }

// A null pointer gives an empty string. Bytes are decoded as windows-1252, or as Latin-1 when that
// codec is not available.
QString fromAnsi(const char* text)
{
    if (!text)
        return {};
    QStringDecoder decode("windows-1252");
    return decode.isValid() ? decode.decode(QByteArray(text)) : QString::fromLatin1(text);
}

// The reverse of fromAnsi, with the same Latin-1 fallback, for text handed to the owner.
std::string toAnsi(const QString& text)
{
    QStringEncoder encode("windows-1252");
    QByteArray bytes = encode.isValid() ? encode.encode(text) : text.toLatin1();
    bytes.replace('\x1a', '?'); // what the system code page gives for a character it lacks
    return bytes.toStdString();
}

QUrl urlOf(const char* text)
{
    const QString url = QString::fromUtf8(text ? text : "");
    if (url.isEmpty())
        return {};
    if (url.startsWith(u'/'))
        return QUrl::fromLocalFile(url);
    return QUrl(url, QUrl::StrictMode);
}

// What a conversion to a 32-bit integer gives: numbers round half to even.
HRESULT toInt32(const QVariant& value, int* out)
{
    *out = 0;
    // A missing or null argument counts as 0 and succeeds.
    if (!value.isValid() || value.isNull())
        return S_OK;
    double number = 0;
    switch (value.typeId()) {
    // true gives -1 and false gives 0.
    case QMetaType::Bool:
        *out = value.toBool() ? -1 : 0;
        return S_OK;
    // Strings are trimmed before parsing, so " 2.5 " reads as 2.5. nearbyint in the default
    // rounding mode then turns it into 2, and 3.5 into 4.
    case QMetaType::QString: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
        break;
    }
    default: {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
    }
    }
    number = std::nearbyint(number);
    // The negated test also rejects NaN, since every comparison with NaN is false. An out-of-range
    // value such as 3e9 fails and leaves *out at 0.
    if (!(number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()))
        return DISP_E_TYPEMISMATCH;
    *out = static_cast<int>(number);
    return S_OK;
}

// A script number that is a 32-bit integer as it stands.
bool isInt32(const QVariant& value, std::uint32_t* out)
{
    // Only script numbers count; strings and booleans give false even when they read as integers.
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double)
        return false;
    const double number = value.toDouble();
    // Fractions such as 2.5 and values outside the signed 32-bit range are refused. An accepted -1
    // is stored as 0xFFFFFFFF.
    if (number != std::floor(number) || number < std::numeric_limits<std::int32_t>::min()
        || number > std::numeric_limits<std::int32_t>::max())
        return false;
    *out = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
    return true;
}

} // namespace

void ModuleLock() { ++g_lockCount; }
void ModuleUnlock() { --g_lockCount; }
long ModuleLockCount() { return g_lockCount.load(); }

// ---- The window ----

CBrowserWindow::CBrowserWindow(CBtBrowserWnd& control, QWidget* owner)
    : QWidget(owner, Qt::Window), m_control(control)
{
    setObjectName(QStringLiteral("BtBrowserWnd"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser")));
}

CBrowserWindow::~CBrowserWindow()
{
    // Pages go before the profile they browse with.
    qDeleteAll(findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly));
}

void CBrowserWindow::closeEvent(QCloseEvent* event)
{
    // The close is always accepted here; OnClose decides whether the owner hears of it.
    event->accept();
    m_control.OnClose();
}

void CBrowserWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // keys that reach the window itself go no further
}

void CBrowserWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the view filling the whole window at every size.
    if (auto* view = findChild<QWebEngineView*>())
        view->setGeometry(rect());
}

// ---- The control ----

CBtBrowserWnd::CBtBrowserWnd() : m_closeMessage(RegisterWindowMessage(kBrowserWndMessageName)) { ModuleLock(); }

CBtBrowserWnd::~CBtBrowserWnd()
{
    // The window outlives no object: it goes now, telling the owner, without a
    // second release.
    if (m_window && !m_window->property("dying").toBool()) {
        // Cutting the destroyed connection keeps OnWindowGone, and its Release, from running on an
        // object already being destroyed.
        disconnect(m_window, nullptr, this, nullptr);
        Destroy();
    }
    ModuleUnlock();
}

// IID_IBtUnknown is answered with the IBtBrowserWnd pointer. Every success adds a reference, and
// an unknown interface leaves *object null.
HRESULT CBtBrowserWnd::QueryInterface(Guid iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualGuid(iid, IID_IBtBrowserWnd) || IsEqualGuid(iid, IID_IBtUnknown))
        *object = static_cast<IBtBrowserWnd*>(this);
    else if (IsEqualGuid(iid, IID_IBtPageTrust))
        *object = static_cast<IBtPageTrust*>(this);
    else if (IsEqualGuid(iid, IID_IBtWindowPlacement))
        *object = static_cast<IBtWindowPlacement*>(this);
    else if (IsEqualGuid(iid, IID_IBtWindowCaption))
        *object = static_cast<IBtWindowCaption*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

std::uint32_t CBtBrowserWnd::AddRef() { return ++m_refs; }

std::uint32_t CBtBrowserWnd::Release()
{
    // Returns the count after the decrement; at 0 the object is already deleted, so the caller
    // must not touch it again.
    const std::uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Takes pct percent of the screen and centres it. On a 1920x1080 screen at 75 this gives 1440x810,
// offset by 240 and 135. With no screen, an 800x600 area is used.
QRect CBtBrowserWnd::DesktopRect(QWidget* owner, int pct) const
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const int width = std::abs(desktop.width()) * pct / 100;
    const int height = std::abs(desktop.height()) * pct / 100;
    return QRect(desktop.x() + (desktop.width() - width) / 2, desktop.y() + (desktop.height() - height) / 2, width,
                 height);
}

void CBtBrowserWnd::MakeWindow(QWidget* owner, const QString& caption, const QRect& rect)
{
    m_window = new CBrowserWindow(*this, owner);
    m_window->setWindowTitle(caption);
    m_window->setGeometry(rect);
    // Connected before the browser is built, so OnWindowGone runs however the window ends.
    connect(m_window, &QObject::destroyed, this, &CBtBrowserWnd::OnWindowGone);
    MakeBrowser();
}

void CBtBrowserWnd::MakeBrowser()
{
    // Each window browses with a profile of its own that keeps nothing on disk.
    auto* profile = new QWebEngineProfile(m_window);
    profile->installUrlSchemeHandler(kResScheme, new CResSchemeHandler(profile));
    auto* view = new QWebEngineView(m_window);
    // A script call that arrives after the control is gone finds the pointer null and is dropped.
    QPointer<CBtBrowserWnd> self(this);
    m_page = new CBrowserPage(
        profile,
        [self](int dispId, const QVariantList& args) {
            if (self)
                self->Invoke(dispId, args);
        },
        view);
    // The folder and the scroll-bar choice are set before any load, so the first document gets
    // scripts that know the folder.
    m_page->setTrustedFolder(m_trustedFolder);
    m_page->setShowScrollBars(m_showScrollBars);
    view->setPage(m_page);
    view->setGeometry(m_window->rect());
    m_browser = view;
    // With no URL given, the window opens empty.
    if (const QUrl url = urlOf(m_url.toUtf8().constData()); url.isValid() && !url.isEmpty())
        view->load(url);
}

HRESULT CBtBrowserWnd::Activate(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct,
                                std::int32_t bDestroy)
{
    // A second Activate on the same object fails while its window exists. A nonzero bDestroy makes
    // Dismiss destroy the window.
    if (m_window)
        return E_FAIL; // one window per object
    m_destroyOnDismiss = bDestroy != 0;
    m_result = 0;
    m_url = QString::fromUtf8(lpszUrl ? lpszUrl : "");
    m_pct = validPct(nPct);
    MakeWindow(hParent, fromAnsi(lpszCaption), DesktopRect(hParent, m_pct));
    if (!m_window)
        return E_FAIL;
    ShowWindow(false);
    m_owner = hParent;
    return S_OK;
}

HRESULT CBtBrowserWnd::DoModal(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct)
{
    // Refused while a window or a modal loop exists. A null URL keeps the previous one, and a zero
    // nPct keeps the previous percentage.
    if (m_window || m_modalLoop)
        return E_FAIL;
    m_result = 0;
    if (lpszUrl)
        m_url = QString::fromUtf8(lpszUrl);
    if (nPct != 0)
        m_pct = nPct;
    m_pct = validPct(m_pct);
    m_modal = true;

    QWidget* owner = hParent ? hParent : QApplication::activeWindow();
    QRect rect = DesktopRect(owner, m_pct);
    MakeWindow(owner, fromAnsi(lpszCaption), rect);
    if (!m_window)
        return E_FAIL;
    m_owner = owner;
    // With an owner, only that owner's window is blocked; without one, the whole application is.
    m_window->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);

    // Centred on the owner, or on the work area when the owner is not to be seen.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : rect;
    const QWidget* top = owner ? owner->window() : nullptr;
    const QPoint centre = (top && top->isVisible() && !top->isMinimized()) ? top->frameGeometry().center()
                                                                             : work.center();
    rect.moveCenter(centre);
    // Clamps the rectangle into the work area. With a work area 1920 wide, a width of 1440 and a
    // left edge of 1000, min(1000, 480) moves the left edge to 480.
    rect.moveLeft(std::max(work.left(), std::min(rect.left(), work.right() - rect.width() + 1)));
    rect.moveTop(std::max(work.top(), std::min(rect.top(), work.bottom() - rect.height() + 1)));
    m_window->setGeometry(rect);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();

    QEventLoop loop;
    m_modalLoop = &loop;
    // If the window was closed before this point, the loop is skipped instead of waiting forever.
    if (m_window && m_window->isVisible())
        loop.exec();
    m_modalLoop = nullptr;
    if (owner) {
        owner->window()->raise();
        owner->window()->activateWindow();
    }
    return S_OK;
}

// Stored as given; DoModal validates it, and Activate uses its own argument.
HRESULT CBtBrowserWnd::SetPct(int nPct)
{
    m_pct = nPct;
    return S_OK;
}

HRESULT CBtBrowserWnd::SetScrollBars(std::int32_t bFlag)
{
    // Only the low 16 bits count, so 0x10000 means off. The page applies the choice at the next
    // main-frame navigation.
    m_showScrollBars = (bFlag & 0xFFFF) != 0;
    if (m_page)
        m_page->setShowScrollBars(m_showScrollBars);
    return S_OK;
}

HRESULT CBtBrowserWnd::Destroy()
{
    // The message carries 1 as its first value; it is posted, so the owner sees it after this call
    // returns.
    if (m_owner)
        QCoreApplication::postEvent(m_owner, new CBrowserWndMessageEvent(m_closeMessage, 1, 0));
    DestroyWindowNow();
    return S_OK;
}

void CBtBrowserWnd::DestroyWindowNow()
{
    // Once the window is marked dying, further calls do nothing.
    if (!m_window || m_window->property("dying").toBool())
        return;
    // Gone from sight now, deleted once the calls on the stack (a page's
    // script among them) have returned.
    m_window->setProperty("dying", true);
    m_window->hide();
    m_window->deleteLater();
}

void CBtBrowserWnd::OnWindowGone()
{
    m_window = nullptr;
    m_browser = nullptr;
    m_page = nullptr;
    // The window held the caller's reference of a modeless control.
    if (!m_modal)
        Release();
}

HRESULT CBtBrowserWnd::GetResult(std::uint32_t* pdwResult)
{
    if (!pdwResult)
        return E_FAIL;
    *pdwResult = m_result;
    return S_OK;
}

HRESULT CBtBrowserWnd::Append(const QString& bstrText)
{
    if (bstrText.isEmpty())
        return S_OK;
    if (!m_browser || !m_page)
        return E_FAIL;
    // Encoding a one-element JSON array gives a quoted, escaped string literal. Stripping the
    // brackets and adding parentheses turns ["a\"b"] into ("a\"b"), the argument of the function,
    // which runs in the application world.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{bstrText}).toJson(QJsonDocument::Compact));
    m_page->runJavaScript(QStringLiteral("(function (t) { var b = document.body; if (!b) return;"
                                         " b.insertAdjacentHTML('beforeend', t);"
                                         " window.scrollTo(0, b.scrollTop + b.clientHeight); })")
                              + text.mid(1, text.size() - 2).prepend(u'(').append(u')'),
                          QWebEngineScript::ApplicationWorld);
    return S_OK;
}

void CBtBrowserWnd::ClosingSteps()
{
    if (m_browser) {
        // The view is detached from the members before it is deleted later, so later calls see no
        // browser; the window is only hidden.
        QWebEngineView* view = m_browser;
        m_browser = nullptr;
        m_page = nullptr;
        view->hide();
        view->deleteLater();
    }
    if (m_window)
        m_window->hide();
    if (m_modal && m_modalLoop)
        m_modalLoop->quit();
}

HRESULT CBtBrowserWnd::Dismiss()
{
    ClosingSteps();
    // m_destroyOnDismiss is set only by Activate. A modal dismiss just ends DoModal's loop and
    // leaves the window hidden.
    if (!m_modal && m_destroyOnDismiss)
        Destroy();
    return S_OK;
}

void CBtBrowserWnd::OnClose()
{
    ClosingSteps();
    // Either way the window goes; Destroy also posts the close message to the owner.
    if (DestroysOnClose())
        Destroy();
    else
        DestroyWindowNow();
}

HRESULT CBtBrowserWnd::Navigate(const char* lpszUrl)
{
    if (!m_browser || !m_window)
        return E_FAIL;
    const QUrl url = urlOf(lpszUrl);
    if (!url.isValid() || url.isEmpty())
        return E_INVALIDARG;
    // Shown normal first, which also restores a minimized window, then loaded.
    ShowWindow(true);
    m_browser->load(url);
    return S_OK;
}

HRESULT CBtBrowserWnd::Hyperlink(const QVariant& varCode, const QString& bstrMsg)
{
    // Without an owner there is no one to tell, so the call succeeds without doing anything.
    if (!m_owner)
        return S_OK;
    int code = 0;
    // A code that will not convert is reported back to the script caller as a type mismatch.
    if (const HRESULT hr = toInt32(varCode, &code); Failed(hr))
        return hr;
    // The owner acts on two requests only; a page gets no further than that.
    if (!IsAcceptedHyperlink(code, bstrMsg)) {
        qCWarning(lcControl) << "Hyperlink ignored: code" << code << "text" << bstrMsg.left(80);
        return S_OK;
    }
    QCoreApplication::postEvent(m_owner, new CBrowserHyperlinkEvent(code, toAnsi(bstrMsg)));
    return S_OK;
}

HRESULT CBtBrowserWnd::SetTrustedFolder(const char* folder)
{
    m_trustedFolder = QString::fromUtf8(folder ? folder : "");
    if (m_page)
        m_page->setTrustedFolder(m_trustedFolder);
    return S_OK;
}

HRESULT CBtBrowserWnd::SetCaption(const char* lpszCaption)
{
    if (m_window)
        m_window->setWindowTitle(fromAnsi(lpszCaption));
    return S_OK;
}

HRESULT CBtBrowserWnd::KeepAbove(QWidget* dialog)
{
    // The dialog's top-level window is watched; passing null stops the watch.
    QWidget* top = dialog ? dialog->window() : nullptr;
    if (top && top == m_window.data())
        top = nullptr; // never above itself
    if (m_dialog != top) {
        if (m_dialog)
            m_dialog->removeEventFilter(this);
        m_dialog = top;
        if (m_dialog)
            m_dialog->installEventFilter(this);
    }
    if (m_window && m_window->isVisible() && !m_window->property("dying").toBool()) {
        PlaceWindow();
        if (DialogUp())
            m_window->raise();
    }
    return S_OK;
}

bool CBtBrowserWnd::DialogUp() const { return m_dialog && m_dialog->isVisible(); }

void CBtBrowserWnd::PlaceWindow()
{
    if (!m_window)
        return;
    QWidget* owner = m_window->parentWidget();
    // Transient to a visible dialog when there is one, otherwise to the owner's top-level window.
    QWidget* over = DialogUp() ? m_dialog.data() : (owner ? owner->window() : nullptr);
    if (QWindow* handle = m_window->windowHandle())
        handle->setTransientParent(over ? over->windowHandle() : nullptr);
}

void CBtBrowserWnd::ShowWindow(bool normal)
{
    // The window comes up above the window that asked for it, and active. Asked
    // from a modal dialog it is that dialog's transient child: the dialog's
    // modality does not block it, and a stacking window manager keeps it above
    // the dialog instead of under the main window. The native window exists
    // first, so it is known as the dialog's before it is mapped; but not by
    // winId(), which marks the window native: a native window makes every
    // other child of its owner (the main window's menu bar, toolbar, tree bar
    // and status bar) a native window too, and those the owner's GPU-composed
    // backing store cannot draw into, so they stay black on an X server.
    m_window->CreateNativeWindow();
    PlaceWindow();
    if (normal)
        m_window->showNormal();
    else
        m_window->show();
    // Placed again once shown, so the transient parent is set on the window as mapped.
    PlaceWindow();
    m_window->raise();
    m_window->activateWindow();
}

bool CBtBrowserWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Only a Hide of the watched dialog matters; every event is still passed on.
    if (watched == m_dialog.data() && event->type() == QEvent::Hide) {
        // The dialog has gone: the window is its owner's again.
        m_dialog->removeEventFilter(this);
        m_dialog = nullptr;
        PlaceWindow();
    }
    return QObject::eventFilter(watched, event);
}

HRESULT CBtBrowserWnd::Invoke(int dispId, const QVariantList& args)
{
    switch (dispId) {
    case DISPID_DISMISS: {
        m_result = 0;
        if (!args.isEmpty()) {
            std::uint32_t value = 0;
            // The last argument becomes the result when it is a 32-bit integer: -1 gives
            // 0xFFFFFFFF, while 2.5 or "3" leave 0.
            if (isInt32(args.last(), &value))
                m_result = value;
        }
        return Dismiss();
    }
    case DISPID_HYPERLINK: {
        m_result = 0;
        if (args.isEmpty())
            return Hyperlink(QVariant(), QString());
        if (args.size() == 1)
            return Hyperlink(args.front(), QString());
        // The last two arguments are used, so (5, "x", 7, "msg") gives code 7 and text "msg". Text
        // that is not a string becomes empty.
        const QVariant& text = args.at(args.size() - 1);
        return Hyperlink(args.at(args.size() - 2),
                         text.typeId() == QMetaType::QString ? text.toString() : QString());
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace brightel
