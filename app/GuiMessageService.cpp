#include "app/GuiMessageService.h"

#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace tarnwick {

MessageBoxShape ShapeOfStyle(unsigned style)
{
    MessageBoxShape shape;
    using B = QMessageBox::StandardButton;
    int first = B::Ok, second = B::NoButton, third = B::NoButton;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        first = B::Ok, second = B::Cancel;
        break;
    case MB_ABORTRETRYIGNORE:
        first = B::Abort, second = B::Retry, third = B::Ignore;
        break;
    case MB_YESNOCANCEL:
        first = B::Yes, second = B::No, third = B::Cancel;
        break;
    case MB_YESNO:
        first = B::Yes, second = B::No;
        break;
    case MB_RETRYCANCEL:
        first = B::Retry, second = B::Cancel;
        break;
    default:
        break;
    }
    shape.buttons = first | second | third;
    shape.defaultButton = first;
    if ((style & MB_DEFBUTTON3) && third != B::NoButton)
        shape.defaultButton = third;
    else if ((style & MB_DEFBUTTON2) && second != B::NoButton)
        shape.defaultButton = second;
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        shape.icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        shape.icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        shape.icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        shape.icon = QMessageBox::Information;
        break;
    default:
        shape.icon = QMessageBox::NoIcon;
        break;
    }
    return shape;
}

int ButtonId(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

CGuiMessageService::CGuiMessageService() { setObjectName(QStringLiteral("MessageService")); }

int CGuiMessageService::showMessageBox(const MessageRequest& request)
{
    if (QThread::currentThread() == thread())
        return showOnGuiThread(request);
    // A worker waits here for the user's answer on the GUI thread.
    int result = DefaultButtonOf(request.style);
    QMetaObject::invokeMethod(
        this, [this, &request, &result] { result = showOnGuiThread(request); }, Qt::BlockingQueuedConnection);
    return result;
}

int CGuiMessageService::showOnGuiThread(const MessageRequest& request)
{
    const MessageBoxShape shape = ShapeOfStyle(request.style);
    QMessageBox box(static_cast<QMessageBox::Icon>(shape.icon), QApplication::applicationDisplayName(),
                    cp1252::toQString(request.text), static_cast<QMessageBox::StandardButtons>(shape.buttons),
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("Message%1").arg(request.stringId));
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(shape.defaultButton));
    QPushButton* help = nullptr;
    if (request.style & MB_HELP)
        help = box.addButton(QMessageBox::Help);
    HelpContextScope context(request.helpContext);
    for (;;) {
        box.exec();
        if (help && box.clickedButton() == help) {
            ShowHelpTopic(request.helpContext);
            continue; // the question still wants its answer
        }
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        if (pressed == QMessageBox::NoButton)
            return (shape.buttons & QMessageBox::Cancel) ? IDCANCEL : ButtonId(shape.defaultButton);
        return ButtonId(pressed);
    }
}

void CGuiMessageService::showHelpPage(std::string_view page)
{
    // Help pages are shown in the program's browser window.
    if (auto ui = GetShellUi())
        ui->Browser().Show(LoadResString(254), page, false);
}

} // namespace tarnwick
