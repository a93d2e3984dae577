/*
 * Keeps the recent-file names in memory, newest first, and moves them to and from the settings.
 * ReadList and WriteList map entry i to the key that the entry format makes from i + 1. Add puts a
 * name at the front and trims the list to its size. Display and menu texts are built from an entry
 * when asked for. Both Add and ReadList strip a URL's user info before keeping an entry.
 */
#include "app/RecentFileList.h"

#include "core/PathUtils.h"
#include "core/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace tarnwick {

namespace {

bool looksLikeUrl(std::string_view name)
{
    const auto colon = name.find("://");
    return colon != std::string_view::npos && colon > 1;
}

// A local name becomes a cleaned absolute path, resolved from the current folder; a URL is kept as
// given.
std::string fullPath(std::string_view name)
{
    if (looksLikeUrl(name))
        return std::string(name);
    const QString path = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
}

} // namespace

std::string StripUrlCredentials(std::string_view name)
{
    if (!looksLikeUrl(name))
        return std::string(name);
    QUrl url(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // An invalid URL, or one without a user name and password, is returned exactly as given rather
    // than re-encoded by QUrl.
    if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()))
        return std::string(name);
    url.setUserInfo(QString());
    return url.toString().toStdString();
}

// A size below 1 becomes 1.
COvRecentFileList::COvRecentFileList(int firstCommand, std::string section, std::string entryFormat, int size,
                                     int displayLength)
    : m_firstCommand(firstCommand), m_section(std::move(section)), m_entryFormat(std::move(entryFormat)),
      m_size(size < 1 ? 1 : size), m_displayLength(displayLength)
{
}

void COvRecentFileList::Add(std::string_view name, bool makeFullPath)
{
    if (name.empty())
        return;
    // A password in a settings file would be kept in clear: never store one.
    std::string entry = StripUrlCredentials(makeFullPath ? fullPath(name) : std::string(name));

    // Paths compare case-sensitively on this system.
    std::size_t found = m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i] == entry) {
            found = i;
            break;
        }
    }
    // An equal entry is removed before the insert, so it moves to the front instead of appearing
    // twice. Only then is the list cut to m_size, which drops the oldest entry.
    if (found < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(found));
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (static_cast<int>(m_entries.size()) > m_size)
        m_entries.resize(static_cast<std::size_t>(m_size));
}

void COvRecentFileList::Remove(int index)
{
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries.erase(m_entries.begin() + index);
}

std::string COvRecentFileList::GetDisplayName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return {};
    std::string name = m_entries[static_cast<std::size_t>(index)];
    if (!looksLikeUrl(name)) {
        // Shown relative to the current folder when it lies inside it.
        const QString relative = QDir::current().relativeFilePath(QString::fromStdString(name));
        // A relative path that starts with ".." lies outside the current folder, so the full path
        // is kept.
        if (!relative.startsWith(QLatin1String("..")))
            name = relative.toStdString();
    }
    AbbreviatePath(name, m_displayLength);
    return name;
}

std::string COvRecentFileList::MenuText(int index) const
{
    std::string shown;
    for (char c : GetDisplayName(index)) {
        shown.push_back(c);
        // A single "&" would mark a menu mnemonic, so it is doubled.
        if (c == '&')
            shown.push_back('&');
    }
    // The tenth entry gets mnemonic 0: index 9 gives (9 + 1) % 10 = 0.
    const int number = (index + 1) % 10;
    return "&" + std::to_string(number) + " " + shown;
}

void COvRecentFileList::ReadList()
{
    m_entries.clear();
    for (int i = 0; i < m_size; ++i) {
        char key[32];
        // The entry format is a printf format that takes one int, written into a 32-byte key.
        std::snprintf(key, sizeof key, m_entryFormat.c_str(), i + 1);
        std::string value = settings::readPath(m_section, key);
        // Empty values are skipped, so later entries move up and the list has no gaps.
        if (value.empty())
            continue;
        m_entries.push_back(StripUrlCredentials(value));
    }
}

void COvRecentFileList::WriteList() const
{
    for (int i = 0; i < m_size; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, m_entryFormat.c_str(), i + 1);
        // Keys past the last entry are removed, so a shorter list leaves no stale names in the
        // settings.
        if (i < static_cast<int>(m_entries.size()))
            settings::writePath(m_section, key, m_entries[static_cast<std::size_t>(i)]);
        else
            settings::remove(m_section, key);
    }
}

} // namespace tarnwick
