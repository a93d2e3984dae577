#pragma once
// Choosing an existing file with the file dialog, from the program's joined
// filter texts ("Text (*.a;*.b)|*.a;*.b|...||"), remembering the filter the
// user ended on. Dialogs take the chooser as a function so tests can answer it.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

namespace tarnwick {

struct COpenFileRequest {
    QString title;
    QString folder;            // where the dialog opens
    QStringList nameFilters;   // "Description (*.a *.b)"
    int filterIndex = 1;       // 1-based; the chooser sets the one the user ended on
    QString defaultSuffix;
};

// The joined filter text as the file dialog's name filters "Text (*.a *.b)".
QStringList FileDialogNameFilters(const std::string& joined);

// The chosen file (native path), or nothing when cancelled; only existing files
// are accepted. The dialog carries objectName, so tests can find it.
std::optional<std::string> ChooseExistingFile(QWidget* parent, COpenFileRequest& request, const QString& objectName);

} // namespace tarnwick
