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

// The Exec key quotes its argument: blanks, quotes, backslashes and "$" escaped.
QByteArray quotedExec(const std::string& path)
{
    QByteArray out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += "\\\\";
        out += c;
    }
    out += '"';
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
