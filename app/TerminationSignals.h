#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the way Exit does, without its
// questions, so that a logout or a kill leaves no work folder behind. The
// handler only writes the signal's number into a pipe; the event loop reads it
// and runs the callback, where Qt may be called.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tarnwick {

class TerminationSignals final : public QObject {
public:
    // Installs the handlers (one object at a time); the callback runs on the
    // GUI thread at the first signal.
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool IsInstalled() const { return m_installed; }

private:
    void readSignal();

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

} // namespace tarnwick
