/*
 * Builds the Load Report file dialog and chooses where it opens. LoadReportStartFolder tries its
 * candidate folders in order and falls back to the home folder. AskLoadReportPath offers one
 * existing file and writes the filter the user ended on back into the caller's 1-based index, so
 * the next call opens on it.
 */
#include "app/LoadReportDialog.h"

#include "app/DialogPrompts.h"
#include "core/Messages.h"
#include "core/Win1252.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tarnwick {

namespace {

constexpr unsigned kTitle = 32775;
constexpr unsigned kFilters[] = {234, 247, 236}; // reports, HTML, all files

} // namespace

std::string LoadReportStartFolder(const std::string& lastReport, const std::string& reportFolder,
                                  const std::string& profilePath)
{
    auto folderOf = [](const std::string& file) {
        // An empty path gives an empty folder, which the loop skips, instead of resolving against
        // the current directory.
        return file.empty() ? QString() : QFileInfo(QString::fromStdString(file)).absolutePath();
    };
    const QString candidates[] = {folderOf(lastReport), QString::fromStdString(reportFolder), folderOf(profilePath)};
    // The first existing folder wins: with lastReport "/r/a.prn" and /r present, the result is
    // "/r" even when reportFolder is set.
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir(folder).absolutePath().toStdString();
    return QDir::homePath().toStdString();
}

std::string AskLoadReportPath(QWidget* parent, const std::string& folder, int& filterIndex)
{
    QStringList filters;
    // A filter whose text loads empty is left out, which shifts the indexes of the filters after
    // it.
    for (unsigned id : kFilters)
        if (const QString filter = DialogFilterOf(id); !filter.isEmpty())
            filters << filter;
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LoadReportDialog"));
    if (const std::string title = LoadResString(kTitle); !title.empty())
        dialog.setWindowTitle(cp1252::toQString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("prn"));
    dialog.setNameFilters(filters);
    // Index 2 selects filters.at(1); zero or an index past the list leaves the dialog's own first
    // filter.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    dialog.setDirectory(QString::fromStdString(folder));
    // A cancelled dialog leaves filterIndex as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // indexOf gives -1 for a filter not in the list, and the index is then kept.
    if (const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter()); chosen >= 0)
        filterIndex = static_cast<int>(chosen) + 1;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace tarnwick
