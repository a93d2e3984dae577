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

// The web engine's own code is not clean under the sanitizers this program's
// code is checked with (it frees some objects by a base of another size, and
// keeps allocations for the life of the process); the checks stay on for the
// rest. Only the program that includes this header (one per test file) gets these.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libQt6Quick\nleak:libQt6Qml\nleak:QtWebEngineProcess\nleak:libfontconfig\n";
}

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
