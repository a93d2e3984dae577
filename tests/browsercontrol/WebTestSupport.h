#pragma once
// What the browser window tests share: the web engine without its sandbox
// (set before the engine starts, for this test process only), an owner window
// that records what the control sends it, and bounded waits.

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/BrowserWrapper.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace webtest {

inline const bool kEngineFlags = [] {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-dev-shm-usage", 0);
    return true;
}();

inline constexpr int kWaitMs = 20000;

struct Received {
    int code;
    std::string text;
};

// The main frame as the control sees it.
class RecordingOwner : public QWidget {
public:
    RecordingOwner() { setObjectName(QStringLiteral("Owner")); }
    std::vector<Received> hyperlinks;
    std::vector<std::uintptr_t> closeMessages;
    tarnwick::CBrowserWrapper* wrapper = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(brightel::WM_BROWSER_HYPERLINK)) {
            auto* link = static_cast<brightel::CBrowserHyperlinkEvent*>(e);
            hyperlinks.push_back({link->Code(), link->Text()});
            return true;
        }
        if (e->type() == tarnwick::CBrowserWrapper::BrowserMessageType()) {
            auto* message = static_cast<brightel::CBrowserWndMessageEvent*>(e);
            closeMessages.push_back(message->WParam());
            if (wrapper)
                wrapper->OnBrowserMessage(message->WParam(), message->LParam());
            return true;
        }
        return QWidget::event(e);
    }
};

// The browser window on screen, if any.
inline QWidget* BrowserWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("BtBrowserWnd") && w->isVisible())
            return w;
    return nullptr;
}

inline QWebEnginePage* BrowserPage()
{
    QWidget* window = BrowserWindow();
    auto* view = window ? window->findChild<QWebEngineView*>() : nullptr;
    return view ? view->page() : nullptr;
}

inline bool WaitForTitle(const QString& title)
{
    return QTest::qWaitFor(
        [&] {
            QWebEnginePage* page = BrowserPage();
            return page && page->title() == title;
        },
        kWaitMs);
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A page whose script runs the calls and then shows the title.
inline std::string ScriptPage(const std::string& calls, const std::string& title)
{
    return "<!DOCTYPE html><html><head><title>loading</title><script>\n"
           "try { " + calls + " document.title = '" + title + "'; }\n"
           "catch (e) { document.title = '" + title + " refused'; }\n"
           "</script></head><body><p>page</p></body></html>\n";
}

} // namespace webtest
