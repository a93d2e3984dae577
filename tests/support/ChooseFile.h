#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

namespace testsupport {

// Chooses a file in a shown (non-native) file dialog as a user typing its name
// would. QFileDialog::selectFile leaves the name box alone while that box has
// the focus, and whether it has it yet depends on how soon the window manager
// activated the dialog: the name is written into the box as well, so accept()
// always finds it.
inline void ChooseFile(QFileDialog& dialog, const QString& path)
{
    dialog.selectFile(path);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QFileInfo(path).fileName());
}

} // namespace testsupport
