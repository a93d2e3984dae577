#include "app/SaveFileDialog.h"

#include "core/Messages.h"
#include "resources/StringIds.h"

#include <QFileInfo>

namespace tarnwick {

namespace {

constexpr unsigned kNotAFolder = 1296; // "%s is not a folder."

// The nearest of the folder and the folders above it that is there, as a
// file or a folder; empty when none is.
QString nearestExisting(const QString& folder)
{
    QString path = folder;
    while (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return path;
        const QString above = info.absolutePath();
        if (above == path)
            break;
        path = above;
    }
    return {};
}

} // namespace

CSaveFileDialog::CSaveFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter)
    : QFileDialog(parent, caption, folder, filter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void CSaveFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.front());
        // A folder's name opens that folder, as the dialog itself does.
        const QString folder = chosen.absolutePath();
        if (!chosen.isDir() && !QFileInfo(folder).isDir()) {
            // A file standing where a folder of the name should be is named
            // as what it is: saying the folder is missing would send the user
            // looking for one.
            const QString there = nearestExisting(folder);
            if (!there.isEmpty() && !QFileInfo(there).isDir())
                ShowMessagePath(MB_OK | MB_ICONEXCLAMATION, kNotAFolder, there.toStdString());
            else
                ShowMessagePath(MB_OK | MB_ICONEXCLAMATION, ids::kFolderMissing, folder.toStdString());
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace tarnwick
