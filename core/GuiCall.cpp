/*
 * Runs a function on a receiver QObject's thread and blocks the calling thread until it has run or
 * been dropped. CallAndWait posts a CGuiCallEvent that shares a Call with the caller. The
 * receiver's event handling passes the event to HandleGuiCall, which runs it, and Release wakes
 * the caller through the semaphore.
 */
#include "core/GuiCall.h"

#include "core/HandOver.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>

namespace tarnwick {

struct CGuiCallEvent::Call {
    std::function<void()> function;
    QSemaphore done;
    bool released = false; // touched on the receiver's thread only

    void Release()
    {
        // Release happens once, whether from Run or from the destructor of an event that never
        // ran.
        if (released)
            return;
        released = true;
        HandOver(this);
        done.release();
    }
};

QEvent::Type CGuiCallEvent::Type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CGuiCallEvent::CGuiCallEvent(std::shared_ptr<Call> call) : QEvent(Type()), m_call(std::move(call)) {}

CGuiCallEvent::~CGuiCallEvent()
{
    // Never run (its receiver went, or the program is ending): the worker goes on.
    if (m_call)
        m_call->Release();
}

void CGuiCallEvent::Run()
{
    if (!m_call)
        return;
    std::shared_ptr<Call> call = std::move(m_call);
    TakeOver(call.get());
    if (!call->released && call->function)
        call->function();
    call->Release();
}

std::unique_ptr<CGuiCallEvent> CGuiCallEvent::Detach()
{
    return std::unique_ptr<CGuiCallEvent>(new CGuiCallEvent(std::move(m_call)));
}

void CallAndWait(QObject* receiver, std::function<void()> call)
{
    // On the receiver's own thread the call runs at once, because posting and waiting there would
    // block the very loop that must run it.
    if (!receiver || QThread::currentThread() == receiver->thread()) {
        if (call)
            call();
        return;
    }
    auto shared = std::make_shared<CGuiCallEvent::Call>();
    shared->function = std::move(call);
    HandOver(shared.get());
    QCoreApplication::postEvent(receiver, new CGuiCallEvent(shared));
    shared->done.acquire();
    TakeOver(shared.get());
}

bool HandleGuiCall(QEvent* event)
{
    if (!event || event->type() != CGuiCallEvent::Type())
        return false;
    static_cast<CGuiCallEvent*>(event)->Run();
    return true;
}

} // namespace tarnwick
