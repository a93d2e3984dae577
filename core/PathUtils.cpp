/*
 * Path helpers for text that separates folders with "/" or "\" and may start with a drive letter.
 * splitPath cuts a path into drive, folder, name and extension, and both GetFileExtension and
 * AbbreviatePath build on it. For a path that does not exist yet, nearestExistingFolder walks up
 * to a folder that stat can see, so the disk-space checks still work. HasPathAttributes resolves
 * the path and may step up to its parent before pathHas tests it. IsDiskSpaceLow and
 * IsFolderReadOnly show a stop message whenever they return true.
 */
#include "core/PathUtils.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "resources/StringIds.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarnwick {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(std::string_view path)
{
    // cp1252::isAlpha also accepts accented letters, so the check below 0x80 limits a drive to the
    // ASCII letters A–Z and a–z.
    return path.size() >= 2 && path[1] == ':' && cp1252::isAlpha(static_cast<unsigned char>(path[0])) &&
           static_cast<unsigned char>(path[0]) < 0x80;
}

struct PathParts {
    std::string_view drive;
    std::string_view folder; // up to and including the last separator
    std::string_view name;
    std::string_view extension; // with its dot
};

PathParts splitPath(std::string_view path)
{
    PathParts p;
    if (hasDrive(path)) {
        p.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t lastSep = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (isSeparator(path[i]))
            lastSep = i;
    const std::size_t nameStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
    p.folder = path.substr(0, nameStart);
    std::string_view file = path.substr(nameStart);
    // Only the file part is searched, so a dot in a folder name never makes an extension: "a.b/c"
    // has none. ".profile" gives an empty name and the extension ".profile".
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        p.name = file.substr(0, dot);
        p.extension = file.substr(dot);
    } else {
        p.name = file;
    }
    return p;
}

std::string nearestExistingFolder(std::string_view path)
{
    std::string current(path.empty() ? "." : path);
    struct stat st {};
    // Drops the last "/" part until stat succeeds: "data/new/out.txt" goes to "data/new", then to
    // "data". When no slash is left the result is "."; "/x" gives "/". Only "/" counts as a
    // separator here.
    while (::stat(current.c_str(), &st) != 0) {
        const auto slash = current.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        if (slash == 0)
            return "/";
        current.resize(slash);
    }
    return current;
}

bool pathHas(const std::string& path, unsigned mask)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((mask & kAttrDirectory) && !S_ISDIR(st.st_mode))
        return false;
    // Read-only means the process cannot write the path, as access reports it, whatever the mode
    // bits say.
    if ((mask & kAttrReadOnly) && ::access(path.c_str(), W_OK) == 0)
        return false;
    return true;
}

} // namespace

std::string GetFileExtension(std::string_view path, bool* hasExtension)
{
    const PathParts p = splitPath(path);
    if (hasExtension)
        *hasExtension = !p.extension.empty();
    // "file." still counts as having an extension, and the result is an empty string.
    return p.extension.empty() ? std::string() : std::string(p.extension.substr(1));
}

void AppendBackslash(std::string& path)
{
    if (!path.empty() && !isSeparator(path.back()))
        path.push_back('/');
}

int GetDriveNumber(std::string_view path)
{
    if (!hasDrive(path))
        return 0;
    // "c:/x" gives 'C' - 'A' + 1 = 3.
    return cp1252::toUpper(static_cast<unsigned char>(path[0])) - 'A' + 1;
}

bool GetDiskSpace(std::string_view path, std::uint64_t* freeToCaller, std::uint64_t* total)
{
    const std::string folder = nearestExistingFolder(path);
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0)
        return false;
    if (freeToCaller)
        *freeToCaller = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (total)
        *total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    return true;
}

bool IsDiskSpaceLow(unsigned minimumFreeBlocks, std::string_view path)
{
    const std::string folder = nearestExistingFolder(path);
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0)
        return false;
    // The comparison is in file-system blocks (f_bavail), not in bytes.
    if (static_cast<std::uint64_t>(vfs.f_bavail) >= minimumFreeBlocks)
        return false;
    ShowMessage(MB_ICONSTOP, ids::kInsufficientRoom);
    return true;
}

bool HasPathAttributes(std::string_view path, unsigned mask, bool testParentFolder)
{
    std::string full(path);
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the text is then tested as given.
    if (::realpath(full.c_str(), resolved))
        full = resolved;
    // The size check keeps the root "/" whole.
    if (full.size() > 1 && isSeparator(full.back()))
        full.pop_back();
    if (testParentFolder) {
        const auto sep = full.find_last_of("/\\");
        // A bare name, or a file directly under "/", has no parent to test and gives false.
        if (sep == std::string::npos || sep == 0)
            return false;
        full.resize(sep);
    }
    return pathHas(full, mask);
}

bool IsFolderReadOnly(std::string_view filePath)
{
    // Both bits must hold: the parent exists, is a folder, and cannot be written.
    if (!HasPathAttributes(filePath, kAttrReadOnly | kAttrDirectory, true))
        return false;
    ShowMessagePath(MB_ICONSTOP, ids::kCannotOpenFile, filePath);
    return true;
}

std::vector<std::string> SplitPathIntoFolders(std::string_view path)
{
    std::vector<std::string> items;
    if (hasDrive(path)) {
        items.emplace_back(path.substr(0, 2));
        path.remove_prefix(2);
        if (!path.empty() && isSeparator(path.front()))
            path.remove_prefix(1);
    } else if (!path.empty() && isSeparator(path.front())) {
        items.emplace_back("/");
        path.remove_prefix(1);
    }
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        items.emplace_back(path.substr(start, end - start));
        // Stepping past the separator means a trailing one adds no item, while "a//b" gives "a",
        // "", "b".
        start = end + 1;
    }
    return items;
}

bool CreateFolderPath(std::string_view folderPath)
{
    // The path is native: "/" alone separates its folders, and a backslash
    // is a letter of a folder's name. The root is taken as existing; a relative
    // path's first folder is made too.
    std::size_t from = !folderPath.empty() && folderPath.front() == '/' ? 1 : 0;
    while (from < folderPath.size()) {
        std::size_t end = folderPath.find('/', from);
        if (end == std::string_view::npos)
            end = folderPath.size();
        const std::string current(folderPath.substr(0, end));
        from = end + 1;
        // For "a//b" the part that ends at index 2 follows a slash, so it is empty and is skipped.
        if (end > 0 && folderPath[end - 1] == '/')
            continue; // an empty name between two slashes
        struct stat st {};
        if (::stat(current.c_str(), &st) == 0)
            continue;
        // EEXIST is accepted because the folder may appear between stat and mkdir.
        if (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

namespace {

// Paths are UTF-8: a character is a lead byte with the bytes that continue it,
// so a shortened path is cut between characters, never inside one.
bool continuesPathCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

long pathCharacterCount(std::string_view text)
{
    long count = 0;
    for (char c : text)
        count += continuesPathCharacter(c) ? 0 : 1;
    return count;
}

// The bytes of the first n characters.
std::size_t bytesOfPathCharacters(std::string_view text, long n)
{
    std::size_t end = 0;
    // Stops on the lead byte of character n+1, so end is the byte length of the first n
    // characters. When the text is shorter, end is the whole size.
    for (long seen = 0; end < text.size(); ++end) {
        if (!continuesPathCharacter(text[end]) && seen++ == n)
            break;
    }
    return end;
}

} // namespace

void AbbreviatePath(std::string& path, int maxChars)
{
    // A path that already fits, or a limit of zero or less, is left unchanged.
    if (maxChars <= 0 || pathCharacterCount(path) <= maxChars)
        return;
    const PathParts p = splitPath(path);
    std::string drive(p.drive);
    std::string folder(p.folder);
    if (drive.empty()) {
        // A "//server" prefix is kept as the root: "//srv/share/a/" becomes the drive "//srv" and
        // the folder "/share/a/".
        if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
            std::size_t end = 2;
            while (end < folder.size() && !isSeparator(folder[end]))
                ++end;
            drive = folder.substr(0, end);
            folder.erase(0, end);
        } else if (const auto scheme = folder.find("://"); scheme != std::string::npos &&
                                                           static_cast<long>(scheme + 2) < maxChars - 12) {
            drive = folder.substr(0, scheme + 2);
            folder.erase(0, scheme + 2);
        }
    }
    const std::string file = std::string(p.name) + std::string(p.extension);
    const long room = maxChars - pathCharacterCount(drive) - pathCharacterCount(file);
    std::string result;
    // With fewer than 5 characters to spare there is no room for "x..." and a separator, so only
    // the file name is kept.
    if (room < 5 || folder.empty()) {
        result = file;
    } else {
        std::size_t cut = 0;
        while (true) {
            // Moves right from separator to separator until the tail plus 4 (one folder character
            // and "...") fits. For "/home/user/docs/report.txt" with a limit of 20, room is 10, so
            // the cut lands at "/docs/" and the result is "/.../docs/report.txt". If no tail fits,
            // the cut stays at the last separator.
            const std::size_t next = folder.find_first_of("/\\", cut + 1);
            if (next == std::string::npos)
                break;
            cut = next;
            if (pathCharacterCount(std::string_view(folder).substr(cut)) + 4 <= room)
                break;
        }
        result = drive + folder.substr(0, bytesOfPathCharacters(folder, 1)) + "..." + folder.substr(cut) + file;
    }
    // A last hard cut keeps maxChars - 3 characters and adds "...". A limit of 3 or less leaves
    // the result longer than asked.
    if (pathCharacterCount(result) > maxChars && maxChars > 3)
        result = result.substr(0, bytesOfPathCharacters(result, maxChars - 3)) + "...";
    path = result;
}

std::string BuildFileDialogFilter(const unsigned* stringIds, int count)
{
    std::string filter;
    bool any = false;
    // A null id array gives an empty filter.
    for (int i = 0; stringIds && i < count; ++i) {
        const std::string text = LoadResString(stringIds[i]);
        if (text.empty())
            continue;
        if (any)
            filter.push_back('|');
        filter += text;
        any = true;
    }
    // "A|*.a" and "B|*.b" give "A|*.a|B|*.b||". When no id has text the result is empty, with no
    // "||".
    if (any)
        filter += "||";
    return filter;
}

} // namespace tarnwick
