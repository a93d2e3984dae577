#include "app/ShellUi.h"

#include "app/ProgressDlg.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace tarnwick {

namespace {

// Progress for work that runs off the GUI thread: nothing shows, nothing cancels.
class CQuietProgress final : public IProgressDialog {
public:
    void Start(int, std::string_view, bool, bool) override {}
    void SetRecordCount(int) override {}
    void UpdatePageProgress() override {}
    void UpdateRecordProgress(int, bool) override {}
    int GetRangeUpper() const override { return m_upper; }
    void SetRangeUpper(int upper) override { m_upper = upper; }
    bool IsCancelled() const override { return false; }

private:
    int m_upper = 100;
};

// No browser window yet: nothing is shown.
class CNoBrowser final : public IBrowserWrapper {
public:
    bool Show(std::string_view, std::string_view, bool) override { return false; }
    void Close() override {}
};

CNoBrowser g_noBrowser;

} // namespace

CShellUi::CShellUi() { setObjectName(QStringLiteral("ShellUi")); }

std::unique_ptr<IProgressDialog> CShellUi::CreateProgressDialog(std::string_view templateName)
{
    if (QThread::currentThread() != thread())
        return std::make_unique<CQuietProgress>();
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

IBrowserWrapper& CShellUi::Browser() { return m_browser ? *m_browser : g_noBrowser; }

} // namespace tarnwick
