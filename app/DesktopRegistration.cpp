#include "app/DesktopRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarnwick {

namespace {

constexpr char kDesktopFile[] = "applications/tarnwick.desktop";
constexpr char kMimeFile[] = "mime/packages/tarnwick-profile.xml";
constexpr char kMimeType[] = "application/x-tarnwick-profile";

bool writeFile(const QString& path, const QByteArray& text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

QString underDataHome(const char* relative) { return QString::fromStdString(DataHome()) + QLatin1Char('/') + QLatin1String(relative); }

// The program's path as the Exec key's first argument. The argument is
// quoted, a backslash before each '"', '`', '$' and backslash in it, and each
// "%" doubled, since a single one starts a field code. The key's value is a
// string whose own escapes come on top: each backslash doubled, a line break,
// tab or carriage return written as "\n", "\t", "\r".
QByteArray quotedExec(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    QByteArray out;
    for (char c : quoted) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string DataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg.toStdString();
    return (QDir::homePath() + QStringLiteral("/.local/share")).toStdString();
}

bool RegisterDesktopEntry(const std::string& programPath)
{
    QByteArray desktop = "[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Tarnwick\n"
                         "Comment=Turn text reports into XML\n"
                         "Exec=" + quotedExec(programPath) + " %f\n"
                         "Terminal=false\n"
                         "Categories=Office;Development;\n"
                         "MimeType=" + QByteArray(kMimeType) + ";\n";
    QByteArray mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"" + QByteArray(kMimeType) + "\">\n"
                      "    <comment>Tarnwick Profile</comment>\n"
                      "    <glob pattern=\"*.pz\"/>\n"
                      "  </mime-type>\n"
                      "</mime-info>\n";
    return writeFile(underDataHome(kDesktopFile), desktop) && writeFile(underDataHome(kMimeFile), mime);
}

bool UnregisterDesktopEntry()
{
    for (const char* file : {kDesktopFile, kMimeFile}) {
        const QString path = underDataHome(file);
        if (QFile::exists(path) && !QFile::remove(path))
            return false;
    }
    return true;
}

} // namespace tarnwick
