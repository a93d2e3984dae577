#include "core/WorkFiles.h"

#include "core/ShellServices.h"

#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace tarnwick {

namespace {

std::mutex g_folderMutex;
std::string g_privateFolder;

std::string joinFolder(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

} // namespace

std::string NewGuidName()
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(QUuid::createUuid().data1));
    return text;
}

std::string GetWorkFolder()
{
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_privateFolder.empty())
            return g_privateFolder;
    }
    return GetFolderSettingByName("WorkPath");
}

std::string MakeWorkFileName(std::string_view extension)
{
    std::string name = NewGuidName();
    name.push_back('.');
    name.append(extension);
    return joinFolder(GetWorkFolder(), name);
}

bool MakeUniqueFileName(std::string& out, std::string_view extension, std::string_view folder, bool needWrite)
{
    const std::string dir(folder);
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (needWrite && ::access(dir.c_str(), W_OK) != 0)
        return false;
    std::string name = NewGuidName();
    name.push_back('.');
    name.append(extension);
    out = joinFolder(dir, name);
    return true;
}

UniqueFd CreateFileExclusive(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
}

std::optional<std::string> CreateWorkFile(std::string_view extension, UniqueFd* fd)
{
    // A GUID name is rarely taken; a few tries cover the rare case.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = MakeWorkFileName(extension);
        UniqueFd file = CreateFileExclusive(path);
        if (file) {
            if (fd)
                *fd = std::move(file);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

PrivateWorkFolder::PrivateWorkFolder(std::string_view parent)
{
    std::string base = parent.empty() ? GetFolderSettingByName("WorkPath") : std::string(parent);
    if (base.empty())
        base = ".";
    std::string pattern = joinFolder(base, "tarnwick-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and a name no one else holds.
    if (!::mkdtemp(buffer.data()))
        return;
    std::lock_guard lock(g_folderMutex);
    if (!g_privateFolder.empty()) {
        ::rmdir(buffer.data());
        return;
    }
    m_path = buffer.data();
    g_privateFolder = m_path;
}

PrivateWorkFolder::~PrivateWorkFolder()
{
    if (m_path.empty())
        return;
    {
        std::lock_guard lock(g_folderMutex);
        g_privateFolder.clear();
    }
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace tarnwick
