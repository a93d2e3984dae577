#include "core/ShellServices.h"
#include "core/WorkFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <csignal>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tarnwick;

namespace {
const std::regex kGuidName("[0-9A-F]{8}");
}

TEST(WorkFiles, GuidNamesAreEightHexDigits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string name = NewGuidName();
        EXPECT_TRUE(std::regex_match(name, kGuidName)) << name;
        seen.insert(name);
    }
    EXPECT_GT(seen.size(), 195u);
}

TEST(WorkFiles, WorkFileNameUsesTheWorkFolder)
{
    SetFolderSetting(kFolderWork, "/var/tmp/work");
    const std::string name = MakeWorkFileName("MDB");
    EXPECT_TRUE(std::regex_match(name, std::regex("/var/tmp/work/[0-9A-F]{8}\\.MDB"))) << name;
    SetFolderSetting(kFolderWork, "");
    EXPECT_TRUE(std::regex_match(MakeWorkFileName("PGX"), std::regex("[0-9A-F]{8}\\.PGX")));
}

TEST(WorkFiles, UniqueFileNameNeedsAnExistingFolder)
{
    testsupport::TempDir dir;
    std::string out = "unchanged";
    EXPECT_FALSE(MakeUniqueFileName(out, "XML", "", false));
    EXPECT_FALSE(MakeUniqueFileName(out, "XML", dir.file("missing").string(), false));
    dir.write("plain", "x");
    EXPECT_FALSE(MakeUniqueFileName(out, "XML", dir.file("plain").string(), false));
    EXPECT_EQ(out, "unchanged");
    ASSERT_TRUE(MakeUniqueFileName(out, "XML", dir.path().string(), true));
    EXPECT_TRUE(std::regex_match(out, std::regex(std::regex_replace(dir.path().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "/[0-9A-F]{8}\\.XML"))) << out;
    if (::geteuid() != 0) {
        const auto ro = dir.file("ro");
        std::filesystem::create_directory(ro);
        ::chmod(ro.c_str(), 0500);
        EXPECT_FALSE(MakeUniqueFileName(out, "XML", ro.string(), true));
        EXPECT_TRUE(MakeUniqueFileName(out, "XML", ro.string(), false));
        ::chmod(ro.c_str(), 0700);
    }
}

TEST(WorkFiles, ExclusiveCreationNeverReusesOrFollowsLinks)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("a.TXT").string();
    UniqueFd first = CreateFileExclusive(path);
    ASSERT_TRUE(first);
    EXPECT_FALSE(CreateFileExclusive(path));
    const auto target = dir.write("target", "secret");
    const std::string link = dir.file("link.TXT").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(CreateFileExclusive(link));
    EXPECT_EQ(testsupport::readFile(target), "secret");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WorkFiles, PrivateFolderIsMode0700AndRemovedAtTheEnd)
{
    testsupport::TempDir parent;
    std::string folder;
    {
        PrivateWorkFolder work(parent.path().string());
        ASSERT_TRUE(work.valid());
        folder = work.path();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(GetWorkFolder(), folder);
        PrivateWorkFolder second(parent.path().string());
        EXPECT_FALSE(second.valid()); // one per process
        UniqueFd fd;
        auto file = CreateWorkFile("TXT", &fd);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(fd);
        EXPECT_EQ(file->substr(0, folder.size() + 1), folder + "/");
        EXPECT_TRUE(std::filesystem::exists(*file));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_NE(GetWorkFolder(), folder);
}

TEST(WorkFiles, PrivateFolderInAMissingParentFails)
{
    testsupport::TempDir parent;
    PrivateWorkFolder work(parent.file("missing").string());
    EXPECT_FALSE(work.valid());
}

namespace {

// A program's run as far as its work folder goes: a child process that makes
// its private work folder in the parent, writes a work file there and waits
// until it is killed, as a program is, in the middle of its work.
class WorkingProgram {
public:
    explicit WorkingProgram(const std::filesystem::path& parent)
    {
        int pipe[2] = {-1, -1};
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipe[0]);
            PrivateWorkFolder work(parent.string());
            std::string said = work.valid() ? work.path() : std::string();
            if (work.valid()) {
                const UniqueFd database = CreateFileExclusive(work.path() + "/0000CAFE.db");
                const std::string pages(64 * 1024, 'w');
                if (!database || ::write(database.get(), pages.data(), pages.size()) != static_cast<ssize_t>(pages.size()))
                    said.clear();
            }
            said += '\n';
            if (::write(pipe[1], said.data(), said.size()) != static_cast<ssize_t>(said.size()))
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(pipe[1]);
        char c = 0;
        while (m_pid > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            m_folder.push_back(c);
        ::close(pipe[0]);
    }
    ~WorkingProgram() { Kill(); }
    WorkingProgram(const WorkingProgram&) = delete;
    WorkingProgram& operator=(const WorkingProgram&) = delete;

    // kill -9: the program removes nothing.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    const std::string& Folder() const { return m_folder; }

private:
    pid_t m_pid = -1;
    std::string m_folder;
};

bool Exists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// A folder whose program was killed goes at the next start, with the work
// files in it; a folder whose program still runs stays, and so does this
// process's own.
TEST(WorkFiles, AFolderLeftByAKilledProgramGoesAndOneInUseStays)
{
    testsupport::TempDir parent;
    WorkingProgram killed(parent.path());
    WorkingProgram running(parent.path());
    ASSERT_FALSE(killed.Folder().empty());
    ASSERT_FALSE(running.Folder().empty());
    killed.Kill();
    ASSERT_TRUE(Exists(killed.Folder() + "/0000CAFE.db"));
    PrivateWorkFolder own(parent.path().string());
    ASSERT_TRUE(own.valid());

    EXPECT_EQ(RemoveAbandonedWorkFolders(parent.path().string()), 1);
    EXPECT_FALSE(Exists(killed.Folder()));
    EXPECT_TRUE(Exists(running.Folder() + "/0000CAFE.db"));
    EXPECT_TRUE(Exists(own.path()));
    EXPECT_EQ(RemoveAbandonedWorkFolders(parent.path().string()), 0);

    running.Kill();
    EXPECT_EQ(RemoveAbandonedWorkFolders(parent.path().string()), 1);
    EXPECT_FALSE(Exists(running.Folder()));
    EXPECT_TRUE(Exists(own.path()));
}

// Only a folder the program makes is ever removed: one of its name, a
// folder and no link, of this user, mode 0700. What a link inside it names
// stays.
TEST(WorkFiles, OnlyFoldersAsTheProgramMakesThemAreRemovedAndNoLinkIsFollowed)
{
    testsupport::TempDir parent, outside;
    const std::filesystem::path kept = outside.write("kept.txt", "kept");
    std::filesystem::create_directory(outside.file("keptfolder"));
    outside.write("keptfolder/inside.txt", "inside");
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Makes the case from a folder left by a killed program; returns what
        // the parent holds to look at afterwards.
        std::function<fs::path(const fs::path& left)> make;
        bool removed;
    };
    const std::string parentPath = parent.path().string();
    const auto renamed = [&](const fs::path& left, const char* name) {
        const fs::path to = parent.file(name);
        fs::rename(left, to);
        return to;
    };
    const Case cases[] = {
        {"as the program left it", [](const fs::path& left) { return left; }, true},
        {"holding links to a file and a folder outside",
         [&](const fs::path& left) {
             fs::create_symlink(kept, left / "file-link");
             fs::create_directory_symlink(outside.file("keptfolder"), left / "folder-link");
             fs::create_directory(left / "sub");
             fs::create_directory_symlink(outside.path(), left / "sub" / "deeper-link");
             return left;
         },
         true},
        {"a link of its name to such a folder",
         [&](const fs::path& left) {
             const fs::path moved = outside.file(left.filename().string());
             fs::rename(left, moved);
             fs::create_directory_symlink(moved, left);
             return moved;
         },
         false},
        {"a name too short", [&](const fs::path& left) { return renamed(left, "tarnwick-work-abc12"); }, false},
        {"a name too long", [&](const fs::path& left) { return renamed(left, "tarnwick-work-abc1234"); }, false},
        {"another prefix", [&](const fs::path& left) { return renamed(left, "tarnwick-workXabc123"); }, false},
        {"a dot in the name", [&](const fs::path& left) { return renamed(left, "tarnwick-work-ab.123"); }, false},
        {"the name an older build gave", [&](const fs::path& left) { return renamed(left, "tarnwick-abc123"); }, false},
        {"the name of one being made", [&](const fs::path& left) { return renamed(left, ".tarnwick-work-abc123"); },
         false},
        {"mode 0755",
         [](const fs::path& left) {
             ::chmod(left.c_str(), 0755);
             return left;
         },
         false},
        {"of another user",
         [](const fs::path& left) {
             if (::chown(left.c_str(), 65534, 65534) != 0)
                 return fs::path(); // only root can give it away
             return left;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingProgram program(parent.path());
        ASSERT_FALSE(program.Folder().empty());
        program.Kill();
        const fs::path looked = c.make(program.Folder());
        if (looked.empty())
            continue;
        EXPECT_EQ(RemoveAbandonedWorkFolders(parentPath), c.removed ? 1 : 0);
        EXPECT_EQ(Exists(looked), !c.removed);
        if (!c.removed) {
            EXPECT_TRUE(Exists(looked / "0000CAFE.db"));
        }
        EXPECT_EQ(testsupport::readFile(kept), "kept");
        EXPECT_EQ(testsupport::readFile(outside.file("keptfolder/inside.txt")), "inside");
        fs::remove_all(looked);
        fs::remove(program.Folder());
    }
}

// A tree inside a left folder goes however deep it is: its removal holds
// neither a descriptor nor a stack frame per level (here the descriptors
// allowed are far fewer than the levels).
TEST(WorkFiles, AFolderLeftWithATreeDeeperThanTheDescriptorsAllowedGoes)
{
    testsupport::TempDir parent;
    WorkingProgram program(parent.path());
    ASSERT_FALSE(program.Folder().empty());
    program.Kill();
    constexpr int kLevels = 2000;
    {
        UniqueFd level(::open(program.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int i = 0; i < kLevels && level; ++i) {
            ASSERT_EQ(::mkdirat(level.get(), "d", 0700), 0) << i;
            const UniqueFd file(::openat(level.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_TRUE(file) << i;
            level = UniqueFd(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        ASSERT_TRUE(level);
    }
    rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit few = was;
    few.rlim_cur = std::min<rlim_t>(was.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const int removed = RemoveAbandonedWorkFolders(parent.path().string());
    ::setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(Exists(program.Folder()));
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `body` in a child process with a mount namespace of its own (through a
// user namespace where this user may not make one), so that what it mounts is
// seen by no one else and goes with it. The child's verdict: empty when all
// held, else what failed; nothing when no namespace could be had.
std::optional<std::string> InOwnMountNamespace(const std::function<std::string()>& body)
{
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::string("no pipe");
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("no fork");
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        bool inside = ::unshare(CLONE_NEWNS) == 0;
        if (!inside && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            const auto put = [](const char* file, const std::string& text) {
                const UniqueFd fd(::open(file, O_WRONLY | O_CLOEXEC));
                return fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
            };
            inside = put("/proc/self/setgroups", "deny") &&
                     put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                     put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        if (!inside || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            said = "\x01";
        else
            said = body();
        if (::write(pipe[1], said.data(), said.size()) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (said == "\x01")
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return said + " (the child ended badly)";
    return said;
}

} // namespace

// A folder mounted inside a work folder, from another file system or bound
// from a folder of the same one, is never entered, whether the folder is a
// killed program's found at start-up or this program's own at its end: the
// mounted folder keeps its files and stays, with the work folder that holds
// it, however many times removal runs; what else the work folder held goes.
TEST(WorkFiles, RemovalNeverEntersAFolderMountedInside)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool tmpfs; // else a bind mount of a folder of the same file system
        bool ownFolder; // else a killed program's folder found at start-up
    };
    const Case cases[] = {
        {"bind mount, left folder", false, false},
        {"bind mount, own folder", false, true},
        {"other file system, left folder", true, false},
        {"other file system, own folder", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir parent;
        testsupport::TempDir outside;
        const std::optional<std::string> verdict = InOwnMountNamespace([&]() -> std::string {
            const fs::path source = outside.path() / "kept";
            std::error_code error;
            fs::create_directories(source / "deeper", error);
            WriteText(source / "data.txt", "kept");
            WriteText(source / "deeper" / "more.txt", "more");
            auto work = std::optional<PrivateWorkFolder>();
            fs::path folder;
            if (c.ownFolder) {
                work.emplace(parent.path().string());
                if (!work->valid())
                    return "no own folder";
                folder = work->path();
            } else {
                folder = parent.path() / "tarnwick-work-Ab12Cd";
                if (::mkdir(folder.c_str(), 0700) != 0)
                    return "no left folder";
            }
            const fs::path mountPoint = folder / "sub" / "mounted";
            fs::create_directories(mountPoint, error);
            WriteText(folder / "0000CAFE.db", "work");
            const int mounted = c.tmpfs ? ::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", 0, "size=1m")
                                        : ::mount(source.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr);
            if (mounted != 0)
                return std::string("cannot mount: ") + std::strerror(errno);
            if (c.tmpfs) {
                fs::create_directories(mountPoint / "deeper", error);
                WriteText(mountPoint / "data.txt", "kept");
                WriteText(mountPoint / "deeper" / "more.txt", "more");
            }
            for (int round = 0; round < 2; ++round) {
                if (c.ownFolder)
                    work.reset();
                else
                    RemoveAbandonedWorkFolders(parent.path().string());
            }
            std::string failed;
            if (!Exists(mountPoint / "data.txt") || !Exists(mountPoint / "deeper" / "more.txt"))
                failed += "the mounted folder's files were removed; ";
            if (!Exists(folder))
                failed += "the work folder holding the mount went; ";
            if (Exists(folder / "0000CAFE.db"))
                failed += "the work folder's own file stayed; ";
            ::umount2(mountPoint.c_str(), MNT_DETACH);
            return failed;
        });
        if (!verdict)
            GTEST_SKIP() << "no mount namespace can be had here";
        EXPECT_EQ(*verdict, "");
    }
}

// A work folder that is itself a mount point (a folder of the user's bound
// onto it, a file system mounted there, or the folder bound onto itself) is
// left whole, whether it is a killed program's found at start-up or this
// program's own at its end, however many times removal runs: what the mount
// shows keeps its files, and the folder under the mount keeps its own. Once
// nothing is mounted there, the next start removes the folder.
TEST(WorkFiles, AWorkFolderThatIsItselfAMountPointIsLeftWhole)
{
    namespace fs = std::filesystem;
    enum class Mount { UsersFolder, OtherFileSystem, ItsOwnFolder };
    struct Case {
        const char* name;
        Mount mount;
        bool ownFolder; // else a killed program's folder found at start-up
    };
    const Case cases[] = {
        {"a folder of the user's bound onto a left folder", Mount::UsersFolder, false},
        {"a folder of the user's bound onto the own folder", Mount::UsersFolder, true},
        {"a file system mounted on a left folder", Mount::OtherFileSystem, false},
        {"a file system mounted on the own folder", Mount::OtherFileSystem, true},
        {"a left folder bound onto itself", Mount::ItsOwnFolder, false},
        {"the own folder bound onto itself", Mount::ItsOwnFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir parent;
        testsupport::TempDir outside;
        const std::optional<std::string> verdict = InOwnMountNamespace([&]() -> std::string {
            // The user's folder looks as a work folder does: mode 0700, the user's.
            const fs::path users = outside.path() / "mine";
            std::error_code error;
            fs::create_directories(users / "deeper", error);
            if (::chmod(users.c_str(), 0700) != 0)
                return "no folder of the user's";
            WriteText(users / "data.txt", "kept");
            WriteText(users / "deeper" / "more.txt", "more");
            auto work = std::optional<PrivateWorkFolder>();
            fs::path folder;
            if (c.ownFolder) {
                work.emplace(parent.path().string());
                if (!work->valid())
                    return "no own folder";
                folder = work->path();
            } else {
                folder = parent.path() / "tarnwick-work-Ab12Cd";
                if (::mkdir(folder.c_str(), 0700) != 0)
                    return "no left folder";
            }
            WriteText(folder / "0000CAFE.db", "work");
            int mounted = -1;
            switch (c.mount) {
            case Mount::UsersFolder:
                mounted = ::mount(users.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
                break;
            case Mount::OtherFileSystem:
                mounted = ::mount("tarnwick-test", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700");
                break;
            case Mount::ItsOwnFolder:
                mounted = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
                break;
            }
            if (mounted != 0)
                return std::string("cannot mount: ") + std::strerror(errno);
            std::vector<fs::path> shown = {"0000CAFE.db"};
            if (c.mount == Mount::OtherFileSystem) {
                fs::create_directories(folder / "deeper", error);
                WriteText(folder / "data.txt", "kept");
                WriteText(folder / "deeper" / "more.txt", "more");
            }
            if (c.mount != Mount::ItsOwnFolder)
                shown = {"data.txt", fs::path("deeper") / "more.txt"};

            int removed = 0;
            if (c.ownFolder)
                work.reset(); // the program's end
            for (int round = 0; round < 2; ++round) // later starts
                removed += RemoveAbandonedWorkFolders(parent.path().string());
            std::string failed;
            for (const fs::path& file : shown)
                if (!Exists(folder / file))
                    failed += "the mounted folder's " + file.string() + " was removed; ";
            if (!Exists(folder))
                failed += "the work folder went; ";
            if (removed != 0)
                failed += "removal counted " + std::to_string(removed) + " folders; ";
            ::umount2(folder.c_str(), MNT_DETACH);

            if (c.mount == Mount::UsersFolder &&
                (!Exists(users / "data.txt") || !Exists(users / "deeper" / "more.txt")))
                failed += "the user's folder lost its files; ";
            if (!Exists(folder / "0000CAFE.db"))
                failed += "the folder under the mount lost its file; ";
            if (RemoveAbandonedWorkFolders(parent.path().string()) != 1 || Exists(folder))
                failed += "the folder stayed once nothing was mounted there; ";
            return failed;
        });
        if (!verdict)
            GTEST_SKIP() << "no mount namespace can be had here";
        EXPECT_EQ(*verdict, "");
    }
}

// A program the work folder's owner starts (a helper, a browser) does not
// inherit the folder's lock: once the owner is killed, its folder goes while
// the started program still runs.
TEST(WorkFiles, AProgramStartedByTheOwnerDoesNotKeepItsFolder)
{
    testsupport::TempDir parent;
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::close(pipe[0]);
        PrivateWorkFolder work(parent.path().string());
        const pid_t started = work.valid() ? ::fork() : -1;
        if (started == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const std::string said = std::to_string(started) + " " + work.path() + "\n";
        if (::write(pipe[1], said.data(), said.size()) != static_cast<ssize_t>(said.size()))
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(pipe[1]);
    std::string said;
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n')
        said.push_back(c);
    ::close(pipe[0]);
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    const std::string::size_type blank = said.find(' ');
    ASSERT_NE(blank, std::string::npos) << said;
    const pid_t started = static_cast<pid_t>(std::stol(said.substr(0, blank)));
    const std::string folder = said.substr(blank + 1);
    ASSERT_GT(started, 0);
    // The started program has run its exec once its name is sleep. The
    // descriptors its exec drops are closed a little later (the kernel
    // renames it first, and lets a lock go only on the way back to the
    // program), so the removal is tried until the lock is free: a lock the
    // program inherited would hold for its whole minute.
    std::string comm;
    for (int waited = 0; waited < 10000 && comm != "sleep\n"; waited += 10) {
        comm = testsupport::readFile("/proc/" + std::to_string(started) + "/comm");
        if (comm != "sleep\n")
            ::usleep(10000);
    }
    EXPECT_EQ(comm, "sleep\n");
    ASSERT_EQ(::kill(started, 0), 0);

    int removed = 0;
    for (int waited = 0; waited < 10000 && removed == 0; waited += 10) {
        removed = RemoveAbandonedWorkFolders(parent.path().string());
        if (removed == 0)
            ::usleep(10000);
    }
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(::kill(started, 0), 0) << "the started program ended before the check";
    ::kill(started, SIGKILL);
}
