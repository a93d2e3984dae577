#pragma once
// The shell services the engine calls: the progress dialog, the overwrite
// question and the browser window. Widgets are made and asked on the GUI
// thread only; a worker's question reaches it through a call it waits for
// (CallAndWait).

#include "core/ShellServices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tarnwick {

class CShellUi final : public QObject, public IShellUi {
public:
    CShellUi();

    // On the GUI thread a CProgressDlg; elsewhere a progress that shows nothing.
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view templateName) override;
    int ConfirmOverwrite(std::string_view fileName) override;
    IBrowserWrapper& Browser() override;

    // The browser window of the program (until one is set, pages are not shown).
    void SetBrowser(IBrowserWrapper* browser) { m_browser = browser; }
    // The owner of the questions (the main window; the active window while none is set).
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

protected:
    bool event(QEvent* event) override;

private:
    int askOverwrite(const std::string& fileName);

    IBrowserWrapper* m_browser = nullptr;
    QPointer<QWidget> m_mainWindow;
};

} // namespace tarnwick
