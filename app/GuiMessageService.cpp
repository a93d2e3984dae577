#include "app/GuiMessageService.h"

#include "core/GuiCall.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/TitledMessageBox.h"
#include "resources/HelpMap.h"
#include "resources/icons/ProgramIcons.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QWidget>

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

QEvent::Type WorkerStopMessageEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QIcon HelpButtonIcon()
{
    return QIcon::fromTheme(QStringLiteral("help-browser"), ProgramIcon(QStringLiteral("dialog"), QStringLiteral("help-browser")));
}

CGuiMessageService::CGuiMessageService() { setObjectName(QStringLiteral("MessageService")); }

int CGuiMessageService::showMessageBox(const MessageRequest& request)
{
    if (QThread::currentThread() == thread())
        return showOnGuiThread(request);
    // A worker waits here for the user's answer on the GUI thread.
    int result = DefaultButtonOf(request.style);
    CallAndWait(this, [this, &request, &result] {
        if ((request.style & MB_ICONMASK) == MB_ICONSTOP) {
            QEvent stop(WorkerStopMessageEvent());
            for (QWidget* window : QApplication::topLevelWidgets())
                QCoreApplication::sendEvent(window, &stop);
        }
        result = showOnGuiThread(request);
    });
    return result;
}

bool CGuiMessageService::event(QEvent* event) { return HandleGuiCall(event) || QObject::event(event); }

int CGuiMessageService::showOnGuiThread(const MessageRequest& request)
{
    const MessageBoxShape shape = ShapeOfStyle(request.style);
    CTitledMessageBox box(static_cast<QMessageBox::Icon>(shape.icon), QApplication::applicationDisplayName(),
                    ShownText(request),
                    static_cast<QMessageBox::StandardButtons>(shape.buttons),
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("Message%1").arg(request.stringId));
    // Messages quote names and texts from profiles, reports and users: shown as
    // they are, never as markup (a link, or an image read from any path).
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(shape.defaultButton));
    // Qt finds no Escape answer for OK beside Help; OK is it, as without Help.
    if (shape.buttons == QMessageBox::Ok)
        box.setEscapeButton(QMessageBox::Ok);
    if (request.style & MB_HELP) {
        box.setProperty(resources::kMessageHelpContextProperty, request.helpContext);
        // Help leaves the box up: the help window opens above it, and the
        // question still wants its answer.
        QPushButton* help = box.addButton(QMessageBox::Help);
        // Where buttons carry icons, Help carries the help icon: some themes
        // give it a red cross, which reads as Cancel.
        if (box.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &box))
            help->setIcon(HelpButtonIcon());
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(help, &QAbstractButton::clicked, &box, [&box, context = request.helpContext] {
            ShowHelpTopic(context);
            // Back in the box, Enter answers the question, not Help again.
            if (QPushButton* answer = box.defaultButton())
                answer->setFocus(Qt::OtherFocusReason);
        });
    }
    HelpContextScope context(request.helpContext);
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    if (pressed == QMessageBox::NoButton || pressed == QMessageBox::Help)
        return (shape.buttons & QMessageBox::Cancel) ? IDCANCEL : ButtonId(shape.defaultButton);
    return ButtonId(pressed);
}

void CGuiMessageService::showHelpPage(std::string_view page)
{
    // Help pages are shown in the program's browser window.
    if (auto ui = GetShellUi())
        ui->Browser().Show(LoadResString(254), page, false);
}

} // namespace tarnwick
