#pragma once
// The program's bundled icons, drawn from SVG files in its resources.

#include <QIcon>
#include <QString>

namespace tarnwick {

// The resource path of a bundled icon: folder "toolbar" or "trapbar", name
// without the ".svg".
QString ProgramIconPath(const QString& folder, const QString& name);

// The bundled icon, or a null icon when there is no such file.
QIcon ProgramIcon(const QString& folder, const QString& name);

} // namespace tarnwick
