#pragma once
// A recent-file list: up to eight names, newest first, kept in its own
// settings section as "File1".."File8", shown in menus shortened and numbered.

#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QAction;

namespace tarnwick {

class COvRecentFileList {
public:
    // firstCommand: the command id of the first menu entry (or 0 when the list has no menu).
    COvRecentFileList(int firstCommand, std::string section, std::string entryFormat, int size, int displayLength);

    // Puts the name first: an entry equal to it (paths compared without regard
    // to case) moves up, else the oldest drops out. With makeFullPath a local
    // name becomes an absolute path; otherwise it is kept as given. A URL is
    // kept without its user name and password.
    void Add(std::string_view name, bool makeFullPath = true);
    void Remove(int index);

    const std::vector<std::string>& Entries() const { return m_entries; }
    int Size() const { return m_size; }
    bool IsEmpty() const { return m_entries.empty() || m_entries.front().empty(); }
    const std::string& Section() const { return m_section; }
    int FirstCommand() const { return m_firstCommand; }

    // The menu text of entry i: "&n " and the display name with "&" doubled;
    // UTF-8, like the entries.
    std::string MenuText(int index) const;
    // The entry shortened to the display length (in characters), relative to the current folder.
    std::string GetDisplayName(int index) const;

    void ReadList();
    void WriteList() const;

private:
    int m_firstCommand;
    std::string m_section;
    std::string m_entryFormat;
    int m_size;
    int m_displayLength;
    std::vector<std::string> m_entries; // newest first, never more than m_size
};

// A URL's text without user name and password; other names unchanged.
std::string StripUrlCredentials(std::string_view name);

} // namespace tarnwick
