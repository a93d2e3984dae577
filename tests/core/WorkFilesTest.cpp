#include "core/ShellServices.h"
#include "core/WorkFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/stat.h>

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
