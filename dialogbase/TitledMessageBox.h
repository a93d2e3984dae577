#pragma once
// A message box wide enough for the window manager to show its whole title.
// Qt sizes a box by its text and buttons and leaves little room for the title
// bar's icon and buttons, so that a short message ("Missing term") cuts even
// the program's name down to a few letters.

#include <QMessageBox>

class QShowEvent;
class QWidget;

namespace tarnwick {

// The least width of a window whose title shows whole in a title bar: the
// title in bold (as title bars draw it) and room for the bar's icon and
// buttons, measured in lines of the window's font so that it grows with it.
int WidthForTitle(const QWidget& window);

class CTitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void widenForTitle();
};

} // namespace tarnwick
