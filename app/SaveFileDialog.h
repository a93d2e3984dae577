#pragma once
// The program's save dialog: it takes a file only in a folder that exists.
// Enter on a name in a missing folder says so (or that a file stands where
// one of its folders should be) and leaves the dialog open, so that no
// command is handed a path it cannot write. The dialog is always the widget
// one, where that check runs before it closes.

#include <QFileDialog>

namespace tarnwick {

class CSaveFileDialog final : public QFileDialog {
public:
    CSaveFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

protected:
    void accept() override;
};

} // namespace tarnwick
