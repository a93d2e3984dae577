#include "app/SaveFileDialog.h"

#include "core/Messages.h"
#include "resources/StringIds.h"

#include <QFileInfo>

namespace tarnwick {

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
            ShowMessagePath(MB_OK | MB_ICONEXCLAMATION, ids::kFolderMissing, folder.toStdString());
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace tarnwick
