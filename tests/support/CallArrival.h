#pragma once

#include "core/GuiCall.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <atomic>

// Notes a worker's call arriving on the window's thread. Made after a window
// that filters the program's events (a search's progress window), it sees the
// call before that window holds it back.
class CallArrival final : public QObject {
public:
    CallArrival() { qApp->installEventFilter(this); }
    ~CallArrival() override { qApp->removeEventFilter(this); }
    std::atomic<bool> arrived{false};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == tarnwick::CGuiCallEvent::Type())
            arrived = true;
        return false;
    }
};
