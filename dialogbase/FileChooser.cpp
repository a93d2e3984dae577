/*
 * Turns the program's bar-joined filter text into the file dialog's name filters. It then runs
 * that dialog for one existing file and passes the filter the user ended on back through the
 * request's 1-based index.
 */
#include "dialogbase/FileChooser.h"

#include "core/Win1252.h"

#include <QFileDialog>

namespace tarnwick {

QStringList FileDialogNameFilters(const std::string& joined)
{
    QStringList filters;
    const QStringList parts = cp1252::toQString(joined).split(QLatin1Char('|'));
    // Parts come in pairs of description and patterns. An empty description, as at the closing
    // double bar, ends the list, and so does an unpaired last part. For example, "Text
    // (*.a;*.b)|*.a;*.b||" gives "Text (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i].section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns +
                       QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> ChooseExistingFile(QWidget* parent, COpenFileRequest& request, const QString& objectName)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilters(request.nameFilters);
    // An index outside the list leaves the choice of filter to the dialog.
    if (request.filterIndex >= 1 && request.filterIndex <= request.nameFilters.size())
        dialog.selectNameFilter(request.nameFilters.at(request.filterIndex - 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The index changes only when a file was accepted, and only when the final filter is one of
    // the request's own.
    if (const qsizetype chosen = request.nameFilters.indexOf(dialog.selectedNameFilter()); chosen >= 0)
        request.filterIndex = static_cast<int>(chosen) + 1;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace tarnwick
