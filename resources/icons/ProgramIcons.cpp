/*
 * Joins a folder and an icon name into a Qt resource path, then loads the SVG there only when that
 * resource exists.
 */
#include "resources/icons/ProgramIcons.h"

#include <QFile>

namespace tarnwick {

QString ProgramIconPath(const QString& folder, const QString& name)
{
    return QStringLiteral(":/tarnwick/icons/%1/%2.svg").arg(folder, name);
}

QIcon ProgramIcon(const QString& folder, const QString& name)
{
    const QString path = ProgramIconPath(folder, name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace tarnwick
