#pragma once
// The main frame's one user of the browser window control: it creates the
// control on first use, shows later pages in the same window, deletes the
// temporary page it replaces, closes the window when the frame closes and
// forgets the control when the window reports that it has gone. It never
// releases the control: a modeless control's window holds its reference.

#include "core/ShellServices.h"

#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace brightel {
class IBtBrowserWnd;
}

namespace tarnwick {

// "res://tarnwick/<name>": a page stored among the program's resources.
std::string BuildResourceUrl(std::string_view pageName);

class CBrowserWrapper : public IBrowserWrapper {
public:
    // The owner receives WM_BROWSER_HYPERLINK and "BtBrowserWndMessage".
    explicit CBrowserWrapper(QWidget* owner = nullptr);
    ~CBrowserWrapper() override;
    CBrowserWrapper(const CBrowserWrapper&) = delete;
    CBrowserWrapper& operator=(const CBrowserWrapper&) = delete;

    // Shows the URL (a res:// or file URL, a local path, or the bare name of a
    // page among the program's resources) in the browser window, creating it
    // when none is open. False when the control cannot be created or refuses.
    // Asked while a modal dialog is up (help from a message box or a dialog),
    // the window opens above that dialog, active.
    bool Show(QWidget* owner, std::string_view caption, std::string_view url, bool temporaryFile);
    bool Show(std::string_view caption, std::string_view urlOrPath, bool isTemporary) override;
    void Close() override;
    void DeleteTempFile();
    // The owner's handler of "BtBrowserWndMessage" passes its values on: 1 means
    // the window has gone.
    void OnBrowserMessage(std::uintptr_t wParam, std::intptr_t lParam);

    bool HasControl() const { return m_control != nullptr; }
    const std::string& TempFile() const { return m_tempFile; }

    // The event type of "BtBrowserWndMessage" in this process.
    static QEvent::Type BrowserMessageType();
    // Makes the scheme of the program's pages known to the web engine; call at
    // start-up before any web view exists.
    static void RegisterPageScheme();
    // False where the web engine would refuse to start (as root with its sandbox on).
    static bool WebEngineCanRun();

private:
    brightel::IBtBrowserWnd* m_control = nullptr;
    std::string m_tempFile;
    QPointer<QWidget> m_owner;
};

} // namespace tarnwick
