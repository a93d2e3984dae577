#pragma once
// CBuildEventHold: while a loop on the user-interface thread holds the page
// lock and pumps messages (a search, a print job), a build job's completion
// must not reach the main frame, whose handling may wait for the worker that
// waits for the lock; nor may a worker's question open inside the loop, where
// no input reaches it. While the object lives, completions (and any later news
// of the same job) and workers' calls are held back; they are posted again, in
// order, when it goes.

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace tarnwick {

class CBuildEventHold final : public QObject {
public:
    CBuildEventHold();
    ~CBuildEventHold() override;
    CBuildEventHold(const CBuildEventHold&) = delete;
    CBuildEventHold& operator=(const CBuildEventHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<HeldEvent> m_held;
};

} // namespace tarnwick
