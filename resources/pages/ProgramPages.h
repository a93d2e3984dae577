#pragma once
// Where the program's HTML pages (splash, no analysis, help) are among its resources.

#include <QString>

namespace resources {

// ":/tarnwick/pages/<name>".
QString ProgramPagePath(const QString& name);

} // namespace resources
