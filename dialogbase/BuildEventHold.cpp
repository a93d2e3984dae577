#include "dialogbase/BuildEventHold.h"

#include "buildengine/BuildProgress.h"
#include "core/GuiCall.h"

#include <QCoreApplication>

namespace tarnwick {

CBuildEventHold::CBuildEventHold(QWidget* window) : m_window(window)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CBuildEventHold::~CBuildEventHold()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    for (HeldEvent& held : m_held)
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
}

bool CBuildEventHold::eventFilter(QObject* watched, QEvent* event)
{
    // The window itself hears of a close (the platform's window passes it on),
    // and tells the user's close box from the program's own.
    if (event->type() == QEvent::Close && m_window && watched == m_window.data()) {
        if (!event->spontaneous())
            m_closeRefused = true;
        event->ignore();
        return true;
    }
    // A worker's question waits, with its worker, until the loop has ended.
    if (event->type() == CGuiCallEvent::Type()) {
        m_held.push_back({watched, static_cast<CGuiCallEvent*>(event)->Detach()});
        return true;
    }
    if (event->type() != static_cast<QEvent::Type>(WM_BUILD_PROGRESS))
        return false;
    const auto* progress = static_cast<CBuildProgressEvent*>(event);
    bool holding = false;
    for (const HeldEvent& held : m_held)
        holding = holding || held.receiver == watched;
    // Once a completion waits, later news of the same job waits behind it.
    if (!holding && progress->Code() != BUILD_DONE && progress->Code() != BUILD_FAILED)
        return false;
    m_held.push_back({watched, std::make_unique<CBuildProgressEvent>(static_cast<int>(event->type()), progress->Code(),
                                                                     progress->Argument(), progress->Text())});
    return true;
}

} // namespace tarnwick
