#include "core/WorkFiles.h"

#include "core/ShellServices.h"

#include <QUuid>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace tarnwick {

namespace {

std::mutex g_folderMutex;
std::string g_privateFolder;

constexpr std::string_view kFolderPrefix = "tarnwick-work-";

std::string joinFolder(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

std::string workFolderParent(std::string_view parent)
{
    std::string base = parent.empty() ? GetFolderSettingByName("WorkPath") : std::string(parent);
    return base.empty() ? std::string(".") : base;
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where an open folder is mounted: its file system and, where the kernel
// tells it, its mount. The device alone misses a bind mount of a folder of
// the same file system, which a mount's id tells apart.
struct MountPlace {
    dev_t device = 0;
    std::uint64_t mount = 0;
    bool knowsMount = false;
    bool valid = false;

    bool operator==(const MountPlace& other) const
    {
        return valid && other.valid && device == other.device &&
               (!knowsMount || !other.knowsMount || mount == other.mount);
    }
};

// Where the name in an open folder is mounted now (a folder mounted on that
// name gives the mounted one's place), never following a link; an empty
// name stands for the open folder itself.
MountPlace mountAt(int folder, const char* name)
{
    MountPlace place;
    struct statx st {};
    if (::statx(folder, name, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &st) == 0) {
        place.device = makedev(st.stx_dev_major, st.stx_dev_minor);
        place.knowsMount = (st.stx_mask & STATX_MNT_ID) != 0;
        place.mount = st.stx_mnt_id;
        place.valid = true;
        return place;
    }
    struct stat plain {};
    if (::fstatat(folder, name, &plain, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0) {
        place.device = plain.st_dev;
        place.valid = true;
    }
    return place;
}

MountPlace mountOf(int folder) { return mountAt(folder, ""); }

// True when the folder of that name in the parent, open as `folder`, is on
// the parent's own mount. A work folder that is a mount point itself (a
// folder of the user's bound onto it, a file system mounted there, even the
// folder bound onto itself) shows what is not the work folder's: it is left
// whole, and so is what lies under the mount.
bool onParentsMount(int parent, const std::string& name, int folder)
{
    const MountPlace parentPlace = mountOf(parent);
    return mountAt(parent, name.c_str()) == parentPlace && mountOf(folder) == parentPlace;
}

// How deep removeContents goes at once: a folder below it is first moved up
// to the top, so neither the stack nor the descriptors held open grow with
// the depth of a tree, however deep, inside a work folder.
constexpr int kRemoveDepth = 32;

// Moves the folder of that name up into `top` under a name nothing there has.
bool moveUp(int folder, const std::string& name, int top, unsigned& counter)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string to = ".deep-" + std::to_string(counter++);
        if (::renameat2(folder, name.c_str(), top, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Removes what it can of an open folder `depth` levels below `top`; a link
// is removed, never followed, and a folder mounted from elsewhere (another
// file system, or a bind mount) is never entered: what it holds is not the
// work folder's. A folder too deep to enter is moved up to the top and
// `moved` set: it is removed on the next pass.
bool removeContentsAt(int top, const MountPlace& topPlace, int folder, int depth, bool& moved, unsigned& counter)
{
    bool removed = true;
    for (const std::string& name : namesIn(folder)) {
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            removed = false;
            continue;
        }
        if (depth + 1 >= kRemoveDepth) {
            if (moveUp(folder, name, top, counter))
                moved = true;
            removed = false;
            continue;
        }
        const UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner || !(mountOf(inner.get()) == topPlace)) {
            removed = false;
            continue;
        }
        if (!removeContentsAt(top, topPlace, inner.get(), depth + 1, moved, counter) ||
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
            removed = false;
    }
    return removed;
}

// Removes everything in an open folder, in passes until nothing deep is left
// to move up: each move takes a subtree at least kRemoveDepth - 1 levels up,
// so the passes end.
bool removeContents(int folder)
{
    const MountPlace place = mountOf(folder);
    if (!place.valid)
        return false;
    unsigned counter = 0;
    for (;;) {
        bool moved = false;
        const bool removed = removeContentsAt(folder, place, folder, 0, moved, counter);
        if (!moved)
            return removed;
    }
}

// Removes the folder of that name in the parent with everything in it, as
// long as the name still stands for the folder open as `folder` and is on
// the parent's mount (no mount point).
bool removeFolder(int parent, const std::string& name, int folder)
{
    struct stat opened {}, named {};
    if (::fstat(folder, &opened) != 0 || ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(opened, named) || !onParentsMount(parent, name, folder))
        return false;
    removeContents(folder);
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Removes the folder of that name in the parent when it is a work folder
// whose owner has gone: the lock its program held on it is free.
bool removeIfAbandoned(int parent, const std::string& name)
{
    struct stat named {};
    if (::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) ||
        named.st_uid != ::geteuid() || (named.st_mode & 07777) != 0700)
        return false;
    const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder || ::fstat(folder.get(), &opened) != 0 || !sameFile(opened, named) ||
        !onParentsMount(parent, name, folder.get()))
        return false; // a mount point is not even locked: it may show a folder of the user's
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
        return false; // its program still runs
    // Removed while this lock is held, and only while the name still stands
    // for the folder locked: another start may have removed it meanwhile.
    return removeFolder(parent, name, folder.get());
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
    std::lock_guard lock(g_folderMutex);
    if (!g_privateFolder.empty())
        return;
    const std::string base = workFolderParent(parent);
    const UniqueFd parentFolder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder)
        return;
    // Made under a hidden name and locked before it takes the name others
    // look for, so no start ever finds it unlocked while this process runs.
    // A name taken meanwhile is tried again with a new one.
    for (int attempt = 0; attempt < 16 && m_path.empty(); ++attempt) {
        const std::string pattern = joinFolder(base, "." + std::string(kFolderPrefix) + "XXXXXX");
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp makes the folder with mode 0700 and a name no one else holds.
        if (!::mkdtemp(buffer.data()))
            return;
        const std::string made = buffer.data();
        const std::string hidden = made.substr(made.rfind('/') + 1);
        const std::string name = hidden.substr(1);
        UniqueFd folder(::openat(parentFolder.get(), hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            ::unlinkat(parentFolder.get(), hidden.c_str(), AT_REMOVEDIR);
            return;
        }
        if (::renameat2(parentFolder.get(), hidden.c_str(), parentFolder.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
            m_path = joinFolder(base, name);
        } else if (errno == EEXIST) {
            ::unlinkat(parentFolder.get(), hidden.c_str(), AT_REMOVEDIR);
            continue;
        } else {
            // A file system that cannot rename without replacing: the folder
            // keeps its hidden name, which no start removes.
            m_path = made;
        }
        m_lock = std::move(folder);
    }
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
    // Removed while the lock is still held; the lock goes with the object.
    const std::string::size_type slash = m_path.rfind('/');
    const std::string parentPath = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                              : m_path.substr(0, slash);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    const UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent)
        removeFolder(parent.get(), name, m_lock.get());
}

bool IsWorkFolderName(std::string_view name)
{
    if (name.size() != kFolderPrefix.size() + 6 || name.substr(0, kFolderPrefix.size()) != kFolderPrefix)
        return false;
    for (const char c : name.substr(kFolderPrefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

int RemoveAbandonedWorkFolders(std::string_view parent)
{
    const UniqueFd folder(::open(workFolderParent(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return 0;
    int removed = 0;
    for (const std::string& name : namesIn(folder.get()))
        if (IsWorkFolderName(name) && removeIfAbandoned(folder.get(), name))
            ++removed;
    return removed;
}

} // namespace tarnwick
