#pragma once
// CSpinButton: the small up-down arrows beside a numeric edit (its buddy).
// A step reads the buddy's number, moves it by one within the range and
// writes it back; the Up and Down keys in the buddy step as well. The
// buddy's text itself is not limited: whoever reads it checks the range.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tarnwick {

class CSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButton(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy);
    QLineEdit* GetBuddy() const { return m_buddy; }
    void SetRange(int lower, int upper);
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }

    // +1 up, -1 down: the buddy's number (unreadable text counts as the
    // lower bound) moved by delta and kept within the range.
    void Step(int delta);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
};

} // namespace tarnwick
