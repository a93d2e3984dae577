#pragma once

#include "dialogbase/DialogIds.h"

#include <QPushButton>
#include <QRect>
#include <QString>

namespace tarnwick {

// A push button laid out at a fixed place, named by its id. Enter presses the
// dialog's default button, not this one, unless this one has the focus.
inline QPushButton* MakeButton(QWidget* parent, int id, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(ControlName(id));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

} // namespace tarnwick
