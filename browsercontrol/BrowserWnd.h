#pragma once
// BtBrowserWnd: a top-level window holding a web view, driven through
// IBtBrowserWnd. Modeless windows hold the caller's reference and let it go
// when they are destroyed; modal ones return from DoModal when dismissed.

#include "browsercontrol/BtBrowserWnd.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QEventLoop;
class QWebEngineView;

namespace brightel {

class CBrowserPage;
class CBtBrowserWnd;

// The control's window: its close box and keys come to the control.
class CBrowserWindow final : public QWidget {
public:
    CBrowserWindow(CBtBrowserWnd& control, QWidget* owner);
    ~CBrowserWindow() override;

    // Makes the window's native window now, before it shows, without marking
    // the window native (see CBtBrowserWnd::ShowWindow).
    void CreateNativeWindow() { create(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBtBrowserWnd& m_control;
};

class CBtBrowserWnd final : public QObject,
                            public IBtBrowserWnd,
                            public IBtPageTrust,
                            public IBtWindowPlacement,
                            public IBtWindowCaption {
public:
    CBtBrowserWnd();
    ~CBtBrowserWnd() override;

    HRESULT QueryInterface(Guid iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT Activate(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct,
                     std::int32_t bDestroy) override;
    HRESULT DoModal(QWidget* hParent, const char* lpszCaption, const char* lpszUrl, int nPct) override;
    HRESULT SetPct(int nPct) override;
    HRESULT SetScrollBars(std::int32_t bFlag) override;
    HRESULT Destroy() override;
    HRESULT GetResult(std::uint32_t* pdwResult) override;
    HRESULT Append(const QString& bstrText) override;
    HRESULT Dismiss() override;
    HRESULT Navigate(const char* lpszUrl) override;
    HRESULT Hyperlink(const QVariant& varCode, const QString& bstrMsg) override;

    HRESULT SetTrustedFolder(const char* folder) override;
    HRESULT KeepAbove(QWidget* dialog) override;
    HRESULT SetCaption(const char* lpszCaption) override;

    // A script's call by dispatch id, with the arguments in the order given.
    HRESULT Invoke(int dispId, const QVariantList& args);

    // From the window.
    void OnClose(); // the close box
    bool DestroysOnClose() const { return m_destroyOnDismiss && !m_modal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the window: forward and active, or above the dialog that is up
    // while the dialog keeps the keyboard.
    void ShowWindow(bool normal);
    // The window's transient parent: the dialog while it is up, else the owner.
    void PlaceWindow();
    bool DialogUp() const;

    void MakeWindow(QWidget* owner, const QString& caption, const QRect& rect);
    void MakeBrowser();
    void ClosingSteps();
    void DestroyWindowNow();
    void OnWindowGone();
    QRect DesktopRect(QWidget* owner, int pct) const;

    std::uint32_t m_refs = 0;
    QPointer<CBrowserWindow> m_window;
    QPointer<QWebEngineView> m_browser;
    CBrowserPage* m_page = nullptr; // owned by the browser view
    bool m_showScrollBars = true;
    int m_pct = 75;
    QString m_url;
    bool m_modal = false;
    bool m_destroyOnDismiss = false;
    QEventLoop* m_modalLoop = nullptr;
    std::uint32_t m_result = 0;
    QEvent::Type m_closeMessage;
    QPointer<QWidget> m_owner;
    QString m_trustedFolder;
    QPointer<QWidget> m_dialog; // the dialog the window stands above
};

// The object count of the module: live objects and server locks.
void ModuleLock();
void ModuleUnlock();
long ModuleLockCount();

} // namespace brightel
