#pragma once
// Work files: the private work folder (made at start-up inside the "WorkPath"
// folder, mode 0700, removed at exit) and the names of the files in it: eight
// upper-case hexadecimal digits of a new GUID, a dot and an extension.

#include "core/UniqueFd.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// "%08X" of the first 32 bits of a new GUID.
std::string NewGuidName();

// The folder work files go into: the private work folder when one is made,
// else the "WorkPath" folder setting (empty: the current directory).
std::string GetWorkFolder();

// Work folder + "/" (nothing when the folder is empty) + NewGuidName() + "." + extension.
// No test is made that the file does not exist; see CreateWorkFile.
std::string MakeWorkFileName(std::string_view extension);

// False when the folder does not exist or is not a folder, or, with needWrite,
// is not writable; else out = folder + "/" (unless it ends in one) + a GUID name
// with the extension.
bool MakeUniqueFileName(std::string& out, std::string_view extension, std::string_view folder, bool needWrite);

// Creates a new file exclusively (never following a link, close-on-exec,
// mode 0600). Invalid descriptor when the path exists or cannot be made.
UniqueFd CreateFileExclusive(const std::string& path);

// Makes a new, empty work file with the extension and returns its path
// (and its open descriptor when fd is given); nothing when none could be made.
std::optional<std::string> CreateWorkFile(std::string_view extension, UniqueFd* fd = nullptr);

// The private work folder of the process, for the life of the object: made
// inside the parent (the "WorkPath" folder setting when parent is empty) and
// removed with everything in it at the end (never entering a folder mounted
// inside it; left whole when something is mounted on the folder itself).
// Only one exists at a time.
// Its name is "tarnwick-work-" and six letters or digits. The folder itself
// is locked (flock, exclusive) for the life of the object, through a
// descriptor no started program inherits: the lock goes only when its
// process ends, however it ends.
class PrivateWorkFolder {
public:
    explicit PrivateWorkFolder(std::string_view parent = {});
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    UniqueFd m_lock;
};

// True for the names private work folders are made with.
bool IsWorkFolderName(std::string_view name);

// Removes the private work folders inside the parent (as PrivateWorkFolder
// takes it) whose programs no longer run: a folder of that name, a folder
// and no link, of this user, mode 0700, on the parent's mount (not itself a
// mount point), that no one holds locked. Anything else is left alone.
// Links inside are removed, never followed, and a folder mounted inside
// (another file system or a bind mount) is never entered: it stays, and so
// does the work folder that holds it. A tree of any depth inside goes with
// a bounded stack and few descriptors. Returns how many folders went.
int RemoveAbandonedWorkFolders(std::string_view parent = {});

} // namespace tarnwick
