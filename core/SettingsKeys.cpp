/*
 * Reads and writes single values of the program's INI file. Each call opens its own QSettings
 * through open() and addresses the value as "section/key" built by keyPath. The readers share
 * readRaw, which yields nothing only when the key is absent, so the caller's default applies.
 * Texts pass through Windows-1252, paths through UTF-8, and integers are parsed strictly.
 */
#include "core/SettingsKeys.h"

#include "core/Win1252.h"

#include <QStringList>

#include <charconv>
#include <optional>

namespace tarnwick {

namespace settings {

namespace {

// An empty section puts the key at the top level. ("Export/OLEDB", "UseSQLInsert") becomes
// "Export/OLEDB/UseSQLInsert", and ("", "Font") becomes "Font".
QString keyPath(std::string_view section, std::string_view key)
{
    QString path = QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()));
    if (!path.isEmpty())
        path += QLatin1Char('/');
    path += QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    return path;
}

// A stored value comes back as text even when the INI reader made a list of it, so "0,255,255"
// stays "0,255,255". Only an absent key gives nullopt.
std::optional<QString> readRaw(std::string_view section, std::string_view key)
{
    auto s = open();
    QVariant v = s->value(keyPath(section, key));
    if (!v.isValid())
        return std::nullopt;
    return commaListText(v);
}

} // namespace

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(keys::kOrganization),
                                       QString::fromLatin1(keys::kApplication));
}

QString commaListText(const QVariant& value)
{
    // The INI reader splits an unquoted value at its commas. Joining the parts with "," turns that
    // list back into one text.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

std::string readText(std::string_view section, std::string_view key, std::string_view defaultText)
{
    auto raw = readRaw(section, key);
    if (!raw)
        return std::string(defaultText);
    // The stored text is turned into Windows-1252 bytes. readPath keeps it as UTF-8 instead.
    return cp1252::fromQString(*raw);
}

std::string readPath(std::string_view section, std::string_view key, std::string_view defaultPath)
{
    auto raw = readRaw(section, key);
    if (!raw)
        return std::string(defaultPath);
    return raw->toStdString();
}

int readInt(std::string_view section, std::string_view key, int defaultValue)
{
    auto raw = readRaw(section, key);
    if (!raw)
        return defaultValue;
    // Surrounding blanks are dropped and one leading '+' is skipped, since from_chars does not
    // take it. " +42 " gives 42, while "42x", an empty text or a value beyond int gives
    // defaultValue.
    const std::string text = raw->trimmed().toStdString();
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        return defaultValue;
    return value;
}

bool contains(std::string_view section, std::string_view key)
{
    // Asks the file as it is now, through a fresh QSettings.
    return open()->contains(keyPath(section, key));
}

void writeText(std::string_view section, std::string_view key, std::string_view text)
{
    open()->setValue(keyPath(section, key), cp1252::toQString(text));
}

void writePath(std::string_view section, std::string_view key, std::string_view path)
{
    open()->setValue(keyPath(section, key), QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

void writeInt(std::string_view section, std::string_view key, int value)
{
    open()->setValue(keyPath(section, key), value);
}

void remove(std::string_view section, std::string_view key)
{
    open()->remove(keyPath(section, key));
}

} // namespace settings

} // namespace tarnwick
