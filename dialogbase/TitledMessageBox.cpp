#include "dialogbase/TitledMessageBox.h"

#include <QFontMetrics>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace tarnwick {

namespace {
// The icon and the minimize, maximize and close buttons with their gaps take
// some seven lines' height in common themes; one more keeps a margin.
constexpr int kTitleBarButtonLines = 8;
} // namespace

int WidthForTitle(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(window.windowTitle()) + kTitleBarButtonLines * metrics.height();
}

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
    int wanted = WidthForTitle(*this);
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
