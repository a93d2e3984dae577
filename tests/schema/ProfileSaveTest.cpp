// Saving: the old profile is replaced only by a complete new one. A write
// that fails (a full disk, a read-only folder, a path that cannot take a
// file) reports failure and leaves the old file and no partial file.

#include "ProfileTestSupport.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace profiletest;

namespace {

// Adds a folder-listing helper to the shared fixture.
class ProfileSave : public ProfileFixture {
protected:
    // Returns the sorted file names in folder, so listings compare equal whatever order the
    // directory reports.
    static std::vector<std::string> Names(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProfileSave, ReplacesTheOldFileAndKeepsNoTemporaryFile)
{
    testsupport::TempDir dir;
    // The folder already holds an old profile to be replaced.
    const auto path = dir.write("orders.pz", "old contents");
    BuildFullMapping();
    // The path carries leading and trailing spaces, which must be trimmed before the file is
    // opened.
    ASSERT_TRUE(CProfile(Targets()).Save("  " + path.string() + " "));   // the path is trimmed
    EXPECT_EQ(ReadFileBytes(path.string()).rfind("<profile>\r\n", 0), 0u);
    // Only orders.pz remains: no temporary or partial file is left beside it.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"orders.pz"}));
}

TEST_F(ProfileSave, AFailedWriteKeepsTheOldProfile)
{
    testsupport::TempDir dir;
    const auto path = dir.write("orders.pz", "old contents");
    BuildFullMapping();
    // A file size limit makes the write fail part-way, as a full disk does.
    struct rlimit saved {};
    // The current file size limit is kept so it can be restored after the save.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
    // ending the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 512-byte soft limit is well below the size of the full mapping, so the write stops
    // part-way.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored, and the limit and signal handler are restored before any check runs.
    const bool saved_ok = CProfile(Targets()).Save(path.string());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(ReadFileBytes(path.string()), "old contents");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"orders.pz"}));
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    // One message box with string id 1212 is expected.
    EXPECT_EQ(m_messages->boxes()[0].stringId, 1212u);
}

TEST_F(ProfileSave, APathThatCannotTakeAFileReportsFailure)
{
    testsupport::TempDir dir;
    // A folder takes the place where the file should go.
    std::filesystem::create_directory(dir.file("taken"));
    EXPECT_FALSE(CProfile(Targets()).Save(dir.file("taken").string()));
    // The failed save must not remove or replace the folder.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
    // Neither parent folder exists, so the file cannot be created.
    const std::string missing = dir.file("missing/folder/x.pz").string();
    EXPECT_FALSE(CProfile(Targets()).Save(missing));
    ASSERT_EQ(m_messages->boxes().size(), 2u);
    // Each is told with the file and the system's reason.
    EXPECT_EQ(m_messages->boxes()[0].stringId, 1405u);
    EXPECT_EQ(m_messages->boxes()[1].stringId, 1405u);
    // The shown text quotes the path and ends with the system's text for ENOENT.
    EXPECT_EQ(ShownText(m_messages->boxes()[1]).toStdString(),
              "Cannot write the profile \"" + missing + "\".\n\n" + std::strerror(ENOENT));
}

TEST_F(ProfileSave, AReadOnlyFolderShowsCannotOpenAndKeepsTheFile)
{
    // Root ignores permission bits, so the write could not be made to fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write everywhere";
    testsupport::TempDir dir;
    const auto path = dir.write("orders.pz", "old contents");
    ::chmod(dir.path().c_str(), 0500);
    const bool ok = CProfile(Targets()).Save(path.string());
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(path.string()), "old contents");
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    // The expected message is string id 1202, not the 1405 of the unwritable-path test.
    EXPECT_EQ(m_messages->boxes()[0].stringId, 1202u);
}

// A file saved to a new path opens and loads, and a template name comes back.
TEST_F(ProfileSave, TheSavedFileOpensAgain)
{
    testsupport::TempDir dir;
    BuildFullMapping();
    const std::string path = dir.file("again.pz").string();
    ASSERT_TRUE(CProfile(Targets()).Save(path));
    ClearLive();
    CProfile profile(Targets());
    ASSERT_EQ(profile.Open(path), kProfileOpenOk);
    ASSERT_TRUE(profile.Load()) << profile.GetErrorMessage();
    EXPECT_EQ(GetLevelArray()[1].GetName(), "Invoice");
}

} // namespace
