#pragma once
// CBuildEventHold: while a loop on the user-interface thread holds the page
// lock and pumps messages (a search, a print job), a build job's completion
// must not reach the main frame, whose handling may wait for the worker that
// waits for the lock; nor may a worker's question open inside the loop, where
// no input reaches it. While the object lives, completions (and any later news
// of the same job) and workers' calls are held back; they are posted again, in
// order, when it goes.
//
// Nor may the loop's own window close under it: closing it waits for the
// worker too (and a save question would open under a window that takes no
// input). Its close box does nothing meanwhile; a close the program asks for
// (a termination signal) is refused and noted, so that the loop stops and
// the window can be closed once it has ended.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarnwick {

class CBuildEventHold final : public QObject {
public:
    // window: the window the loop runs for (null: none).
    explicit CBuildEventHold(QWidget* window = nullptr);
    ~CBuildEventHold() override;
    CBuildEventHold(const CBuildEventHold&) = delete;
    CBuildEventHold& operator=(const CBuildEventHold&) = delete;

    // The program asked the loop's window to close while the hold lived.
    bool CloseRefused() const { return m_closeRefused; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<HeldEvent> m_held;
    QPointer<QWidget> m_window;
    bool m_closeRefused = false;
};

} // namespace tarnwick
