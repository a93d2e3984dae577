// The program's HTML pages live in this library's Qt resources under
// ":/tarnwick/pages/"; this names the folder for the code that serves them.

#include "resources/pages/ProgramPages.h"

namespace resources {

QString ProgramPagePath(const QString& name) { return QStringLiteral(":/tarnwick/pages/") + name; }

} // namespace resources
