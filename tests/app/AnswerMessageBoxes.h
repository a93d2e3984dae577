#pragma once
// Answers each box the program's message service shows with OK, once, as a
// user would, while it runs; first it tells `seen` the box's message id (the
// service names a box "Message<id>"), so that a test can take down what the
// window shows while the box is up.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <utility>

namespace apptest {

class AnswerMessageBoxes {
public:
    explicit AnswerMessageBoxes(std::function<void(unsigned id)> seen) : m_seen(std::move(seen))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { AnswerTheBoxUp(); });
    }
    AnswerMessageBoxes(const AnswerMessageBoxes&) = delete;
    AnswerMessageBoxes& operator=(const AnswerMessageBoxes&) = delete;

    void start() { m_poll.start(); }
    void stop() { m_poll.stop(); }

private:
    void AnswerTheBoxUp()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        m_seen(box->objectName().mid(7).toUInt());
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void(unsigned id)> m_seen;
    QTimer m_poll;
};

} // namespace apptest
