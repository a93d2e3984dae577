#pragma once
// The web page of the browser window: it hands window.external (Dismiss,
// Hyperlink) to the program's own pages only, shows alerts in the control's
// own message box and applies the scroll-bar choice at every page load.
//
// The channel to the program lives in a script world of its own, which no
// page script can reach. Each document decides for itself, once it is in
// place, whether it is one of the program's pages: only then does the script
// of that world take up the channel and window.external carry its calls there.
// A foreign page therefore never sees the channel, whatever is being loaded
// meanwhile.

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QWebChannel;

namespace brightel {

// The object behind window.external: every call is checked against the page it
// comes from before the control hears of it.
class CScriptExternal final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int dispId, const QVariantList& args)>;
    CScriptExternal(QWebEnginePage* page, Handler handler, QObject* parent);

    // Called by the page's script: dispId 1000 (Dismiss) or 1001 (Hyperlink).
    Q_INVOKABLE void invoke(int dispId, const QVariantList& args);

    void setTrustedFolder(const QString& folder) { m_trustedFolder = folder; }
    const QString& trustedFolder() const { return m_trustedFolder; }

private:
    QPointer<QWebEnginePage> m_page;
    Handler m_handler;
    QString m_trustedFolder;
};

class CBrowserPage final : public QWebEnginePage {
public:
    CBrowserPage(QWebEngineProfile* profile, CScriptExternal::Handler handler, QObject* parent);

    void setTrustedFolder(const QString& folder);
    void setShowScrollBars(bool show) { m_showScrollBars = show; }

    // The script world that holds the channel.
    static constexpr quint32 kChannelWorld = 3; // past the main, application and user worlds

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;

private:
    void installScripts();

    CScriptExternal* m_external;
    QWebChannel* m_channel;
    bool m_showScrollBars = true;
};

} // namespace brightel
