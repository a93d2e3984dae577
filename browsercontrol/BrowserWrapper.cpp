#include "browsercontrol/BrowserWrapper.h"

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/ComRegistry.h"
#include "browsercontrol/ResScheme.h"
#include "core/WorkFiles.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr int kWindowPercent = 60;

// A bare page name: no scheme and no folder.
bool isPageName(std::string_view text)
{
    return !text.empty() && text.find('/') == std::string_view::npos && text.find(':') == std::string_view::npos;
}

// The private work folder, only when it is one: a folder of ours that nobody
// else may write into. Pages there are the program's own.
std::string privateWorkFolder()
{
    const std::string folder = GetWorkFolder();
    struct stat info{};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

// The window's title for the page it shows now.
void SetWindowCaption(brightel::IBtBrowserWnd* control, const std::string& caption)
{
    void* object = nullptr;
    if (brightel::Failed(control->QueryInterface(brightel::IID_IBtWindowCaption, &object)) || !object)
        return;
    auto* window = static_cast<brightel::IBtWindowCaption*>(object);
    window->SetCaption(caption.c_str());
    window->Release();
}

// A page asked for while a modal dialog is up (help from a message box or a
// dialog's Help button or F1) opens above that dialog, active.
void KeepAboveModalDialog(brightel::IBtBrowserWnd* control)
{
    void* object = nullptr;
    if (brightel::Failed(control->QueryInterface(brightel::IID_IBtWindowPlacement, &object)) || !object)
        return;
    auto* placement = static_cast<brightel::IBtWindowPlacement*>(object);
    placement->KeepAbove(QApplication::activeModalWidget());
    placement->Release();
}

} // namespace

std::string BuildResourceUrl(std::string_view pageName)
{
    return std::string(brightel::kResScheme) + "://" + brightel::kResHost + "/" + std::string(pageName);
}

CBrowserWrapper::CBrowserWrapper(QWidget* owner) : m_owner(owner) { RegisterPageScheme(); }

CBrowserWrapper::~CBrowserWrapper() { Close(); }

void CBrowserWrapper::RegisterPageScheme() { brightel::RegisterResScheme(); }

QEvent::Type CBrowserWrapper::BrowserMessageType()
{
    return brightel::RegisterWindowMessage(brightel::kBrowserWndMessageName);
}

bool CBrowserWrapper::Show(QWidget* owner, std::string_view caption, std::string_view url, bool temporaryFile)
{
    const std::string target = isPageName(url) ? BuildResourceUrl(url) : std::string(url);
    if (!m_control && !WebEngineCanRun())
        return false;
    if (!m_control) {
        void* object = nullptr;
        if (brightel::Failed(brightel::CoCreateInstance(brightel::CLSID_BtBrowserWnd, nullptr,
                                                        brightel::IID_IBtBrowserWnd, &object))
            || !object)
            return false;
        auto* control = static_cast<brightel::IBtBrowserWnd*>(object);
        void* trust = nullptr;
        if (brightel::Succeeded(control->QueryInterface(brightel::IID_IBtPageTrust, &trust)) && trust) {
            auto* pageTrust = static_cast<brightel::IBtPageTrust*>(trust);
            pageTrust->SetTrustedFolder(privateWorkFolder().c_str());
            pageTrust->Release();
        }
        control->SetScrollBars(1);
        KeepAboveModalDialog(control);
        const std::string title(caption);
        if (brightel::Failed(control->Activate(owner, title.c_str(), target.c_str(), kWindowPercent, 1))) {
            // Without a window nothing holds the control: let it go rather than
            // keep an object that can show nothing.
            control->Release();
            return false;
        }
        m_control = control;
    } else {
        KeepAboveModalDialog(m_control);
        if (brightel::Failed(m_control->Navigate(target.c_str())))
            return false;
        // The window shows another page now: the analysis must not stand
        // under the schema log's title, nor the other way round.
        SetWindowCaption(m_control, std::string(caption));
    }
    DeleteTempFile();
    if (temporaryFile)
        m_tempFile = std::string(url);
    return true;
}

bool CBrowserWrapper::WebEngineCanRun()
{
    // The web engine ends the whole process when it starts as root with its
    // sandbox on. The sandbox stays on unless whoever started the program turned
    // it off; as root the window is then simply not made.
    if (::geteuid() != 0)
        return true;
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    return (!disabled.isEmpty() && disabled != "0") || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

bool CBrowserWrapper::Show(std::string_view caption, std::string_view urlOrPath, bool isTemporary)
{
    return Show(m_owner, caption, urlOrPath, isTemporary);
}

void CBrowserWrapper::Close()
{
    if (brightel::IBtBrowserWnd* control = m_control) {
        m_control = nullptr;
        control->Dismiss();
    }
    DeleteTempFile();
}

void CBrowserWrapper::DeleteTempFile()
{
    if (m_tempFile.empty())
        return;
    const std::filesystem::path path(m_tempFile);
    m_tempFile.clear();
    // Only a file: a res:// page or a name that is not a file deletes nothing.
    std::error_code error;
    if (path.is_absolute() && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        std::filesystem::remove(path, error);
}

void CBrowserWrapper::OnBrowserMessage(std::uintptr_t wParam, std::intptr_t)
{
    if (wParam == 1)
        m_control = nullptr;
}

} // namespace tarnwick
