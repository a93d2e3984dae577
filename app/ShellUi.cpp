#include "app/ShellUi.h"

#include "app/ProgressDlg.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QMessageBox>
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
    QMetaObject::invokeMethod(
        this, [this, &name, &answer] { answer = askOverwrite(name); }, Qt::BlockingQueuedConnection);
    return answer;
}

int CShellUi::askOverwrite(const std::string& fileName)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    tr("Do you want to replace the existing \"%1\"?").arg(QString::fromStdString(fileName)),
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("OverwriteQuestion"));
    box.setDefaultButton(QMessageBox::No);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return kOverwriteYes;
    case QMessageBox::YesToAll:
        return kOverwriteYesToAll;
    case QMessageBox::No:
        return kOverwriteNo;
    default:
        return kOverwriteCancel;
    }
}

IBrowserWrapper& CShellUi::Browser() { return m_browser ? *m_browser : NoBrowser(); }

} // namespace tarnwick
