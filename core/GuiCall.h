#pragma once
// A call a worker asks of the GUI thread and waits for (a question, a message
// box). It travels as a posted event of its own type, so that work on the GUI
// thread that must not be interrupted by it (a search pumping events) can
// hold it back and post it again when it ends. An event dropped without being
// run lets its worker go on, with whatever answer it started with.

#include <QEvent>

#include <functional>
#include <memory>

class QObject;

namespace tarnwick {

class CGuiCallEvent final : public QEvent {
public:
    static QEvent::Type Type();

    ~CGuiCallEvent() override;
    CGuiCallEvent(const CGuiCallEvent&) = delete;
    CGuiCallEvent& operator=(const CGuiCallEvent&) = delete;

    // Runs the call and lets its worker go on.
    void Run();
    // A new event for the same call, to be posted later; this one no longer
    // lets the worker go when it is deleted.
    std::unique_ptr<CGuiCallEvent> Detach();

private:
    struct Call;
    friend void CallAndWait(QObject* receiver, std::function<void()> call);
    explicit CGuiCallEvent(std::shared_ptr<Call> call);

    std::shared_ptr<Call> m_call;
};

// Runs call on the receiver's thread and waits until it has run (or its event
// was dropped); directly when already on that thread. The receiver's event()
// passes the event on to HandleGuiCall.
void CallAndWait(QObject* receiver, std::function<void()> call);

// For a receiver's event(): runs a call of CallAndWait; false for other events.
bool HandleGuiCall(QEvent* event);

} // namespace tarnwick
