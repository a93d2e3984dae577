/*
 * Implements the shell services on a QObject whose own thread does all widget work. A progress
 * dialog is built only on that thread. An overwrite question from any other thread is sent there
 * with CallAndWait, and event passes it on to HandleGuiCall.
 */
#include "app/ShellUi.h"

#include "app/ConfirmOverwriteDlg.h"
#include "app/ProgressDlg.h"
#include "core/GuiCall.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QThread>

namespace tarnwick {

CShellUi::CShellUi() { setObjectName(QStringLiteral("ShellUi")); }

std::unique_ptr<IProgressDialog> CShellUi::CreateProgressDialog(std::string_view templateName)
{
    if (QThread::currentThread() != thread())
        return MakeQuietProgressDialog();
    return std::make_unique<CProgressDlg>(std::string(templateName), QApplication::activeWindow());
}

int CShellUi::ConfirmOverwrite(std::string_view fileName)
{
    const std::string name(fileName);
    if (QThread::currentThread() == thread())
        return askOverwrite(name);
    int answer = kOverwriteCancel;
    // The answer starts as Cancel, and the captures by reference stay valid because CallAndWait
    // waits for the call.
    CallAndWait(this, [this, &name, &answer] { answer = askOverwrite(name); });
    return answer;
}

bool CShellUi::event(QEvent* event) { return HandleGuiCall(event) || QObject::event(event); }

int CShellUi::askOverwrite(const std::string& fileName)
{
    // Dialog 159 over the main window.
    QWidget* owner = m_mainWindow ? m_mainWindow.data() : QApplication::activeWindow();
    return AskConfirmOverwrite(owner, fileName);
}

// Until SetBrowser supplies a browser, the NoBrowser() object is returned.
IBrowserWrapper& CShellUi::Browser() { return m_browser ? *m_browser : NoBrowser(); }

} // namespace tarnwick
