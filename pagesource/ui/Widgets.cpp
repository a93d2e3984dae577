// The widget module of the page-source library (libpagefeedui.so): the open
// dialog and the message boxes, shown on the thread of a running QApplication.

#include "pagesource/ui/Widgets.h"

#include "pagesource/OpenDialog.h"
#include "pagesource/WidgetBridge.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace pagefeed {

namespace {

// True only when the application object is a QApplication and the caller runs on that object's
// thread. qobject_cast yields null for a bare QCoreApplication or for no application at all, so
// both dialog functions below return early in those cases.
bool OnApplicationThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString FromPath(const std::string& path)
{
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

bool ShowFileDialog(const DialogRequest& request, std::vector<std::string>& chosen, int& filterIndex)
{
    if (!OnApplicationThread())
        return false;
    QStringList filters;
    for (const auto& f : request.nameFilters)
        filters << FromPath(f);
    QFileDialog dialog(static_cast<QWidget*>(request.owner), QString::fromLatin1(request.title.c_str()),
                       FromPath(request.folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. With three filters, 2 preselects filters[1], while 0 or anything
    // above 3 leaves the dialog's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(FromPath(request.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Cleared only after acceptance, so a cancelled dialog leaves the caller's vector as it was.
    chosen.clear();
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(file.toStdString());
    // indexOf gives -1 for a filter not in the list, which becomes 0 here; choosing the second
    // filter gives 2.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    // An accepted dialog that returns no files still yields false, with chosen now empty.
    return !chosen.empty();
}

void ShowMessageBox(const std::string& title, const std::string& text)
{
    if (!OnApplicationThread())
        return;
    // The texts are plain ASCII; report bytes never reach a box.
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.data(), qsizetype(title.size())),
                    QString::fromLatin1(text.data(), qsizetype(text.size())), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Keeps the message text from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The order must match the fields of WidgetFunctions: chooseFiles first, then showMessage.
constexpr WidgetFunctions kFunctions{ShowFileDialog, ShowMessageBox};

} // namespace

const WidgetFunctions* WidgetModuleFunctions()
{
    return &kFunctions;
}

} // namespace pagefeed

// Unmangled and exported under the name in kWidgetEntryPoint, so the module's one entry point can
// be found by name once the module is loaded.
extern "C" __attribute__((visibility("default"))) const pagefeed::WidgetFunctions* PGFUiWidgetFunctions()
{
    return pagefeed::WidgetModuleFunctions();
}
