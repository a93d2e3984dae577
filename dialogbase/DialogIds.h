#pragma once
// Control ids the dialog bases know, as the objectName of their widgets, and
// the message a property sheet takes to change its page.

#include <QEvent>
#include <QRect>
#include <QString>

class QWidget;

namespace tarnwick {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelpButton = 9;
inline constexpr int kIdApply = 12321;
inline constexpr int kIdTabControl = 12320;
inline constexpr int kIdHelpCommand = 57670; // ID_HELP

// WM_USER + 30: wParam is the index of the page to activate.
inline constexpr int kWmSetActivePage = 0x0400 + 30;

inline QString ControlName(int id)
{
    return QString::number(id);
}

// A control laid out at a fixed place in its dialog, named by its id.
template <typename Widget>
Widget* MakeControl(QWidget* parent, int id, const QRect& geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(ControlName(id));
    // A static control shows plain text: what it says may hold names typed by users.
    if constexpr (requires { widget->setTextFormat(Qt::PlainText); })
        widget->setTextFormat(Qt::PlainText);
    widget->setGeometry(geometry);
    return widget;
}

} // namespace tarnwick
