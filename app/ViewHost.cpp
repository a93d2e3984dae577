/*
 * The host sits in a function-local QPointer, so a destroyed host reads as null and the lookup
 * falls back to the first top-level QMainWindow.
 */
#include "app/ViewHost.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace tarnwick {

namespace {

QPointer<QWidget>& host()
{
    static QPointer<QWidget> h;
    return h;
}

} // namespace

QWidget* GetViewHostWnd()
{
    if (host())
        return host();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

void SetViewHostWnd(QWidget* h) { host() = h; }

} // namespace tarnwick
