#include "dialogbase/TitledMessageBox.h"

#include "dialogbase/FitTexts.h"

#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace tarnwick {

void CTitledMessageBox::showEvent(QShowEvent* event)
{
    // The box fixes its size here, and again on every layout request.
    QMessageBox::showEvent(event);
    widenForTitle();
}

bool CTitledMessageBox::event(QEvent* event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        widenForTitle();
    return handled;
}

void CTitledMessageBox::widenForTitle()
{
    // It only grows, and stays on the screen.
    int wanted = TitleBarWidth(*this);
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width() * 9 / 10);
    if (wanted <= width())
        return;
    const int grown = wanted - width();
    setFixedSize(wanted, height());
    // Placed by the dialog over its owner: still over its middle.
    if (!testAttribute(Qt::WA_Moved))
        move(x() - grown / 2, y());
}

} // namespace tarnwick
