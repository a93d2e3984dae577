#pragma once
// A message box wide enough for the window manager to show its whole title.
// Qt sizes a box by its text and buttons and leaves little room for the title
// bar's icon and buttons, so that a short message ("Missing term") cuts even
// the program's name down to a few letters.

#include <QMessageBox>

class QShowEvent;

namespace tarnwick {

class CTitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void holdTitleWidth();
};

} // namespace tarnwick
