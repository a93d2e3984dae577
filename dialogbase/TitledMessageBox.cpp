#include "dialogbase/TitledMessageBox.h"

#include "dialogbase/FitTexts.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace tarnwick {

void CTitledMessageBox::showEvent(QShowEvent* event)
{
    // Before the box sizes and places itself as it shows.
    holdTitleWidth();
    QMessageBox::showEvent(event);
}

bool CTitledMessageBox::event(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange && isVisible())
        holdTitleWidth();
    return QMessageBox::event(event);
}

void CTitledMessageBox::holdTitleWidth()
{
    // The width is the layout's own: the box fixes its size from its layout
    // at every layout request (an activation is one), and a width set over it
    // afterwards would reach the window manager narrowed and widened again
    // each time, and moved. The button row spans the box; held that wide, it
    // makes every size the box gives itself wide enough for the title, on the
    // screen, and placed by the dialog as any other.
    auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (!buttons || !layout())
        return;
    int wanted = TitleBarWidth(*this);
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width() * 9 / 10);
    const QMargins margins = layout()->contentsMargins();
    const int width = std::max(0, wanted - margins.left() - margins.right());
    if (buttons->minimumWidth() == width)
        return;
    buttons->setMinimumWidth(width);
    layout()->invalidate();
}

} // namespace tarnwick
