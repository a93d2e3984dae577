/*
 * Two auto-repeating arrow buttons that step the number in a buddy line edit, with an event filter
 * on the buddy that turns its Up and Down keys into the same steps; the buttons split the widget's
 * height between them.
 */
#include "dialogbase/SpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace tarnwick {

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        // The buttons take no focus, so a click leaves the focus in the buddy.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CSpinButton::SetBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void CSpinButton::SetRange(int lower, int upper)
{
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

void CSpinButton::Step(int delta)
{
    if (!m_buddy)
        return;
    bool ok = false;
    const long long typed = m_buddy->text().trimmed().toLongLong(&ok);
    // Unreadable text gives the lower bound itself, not lower plus delta: with range 0..100 and an
    // empty buddy, an up step writes 0.
    const long long value = ok ? typed + delta : m_lower;
    m_buddy->setText(QString::number(std::clamp<long long>(value, m_lower, m_upper)));
}

bool CSpinButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The down button takes the remainder, so an odd height such as 21 gives 10 to the up button
    // and 11 to the down one.
    m_down->setGeometry(0, half, width(), height() - half);
}

} // namespace tarnwick
