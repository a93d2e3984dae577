/*
 * Tests the path helpers: extensions, trailing separators, drive numbers, folder splitting, folder
 * creation, UTF-8-aware abbreviation, file-dialog filters, disk space and read-only folders. Tests
 * whose calls can show a message box install a `RecordingMessageService` through
 * `SetMessageService`. They clear it before inspecting the recorded boxes.
 */
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/RecordingMessageService.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

TEST(PathUtils, ExtensionsAndSeparators)
{
    bool has = false;
    // The extension comes from the last path component only, so the dot in "/a.d" is ignored. A
    // trailing dot sets `has` true with an empty extension. Backslash also separates components,
    // and only the last dot counts ("tar.gz" gives "gz").
    EXPECT_EQ(GetFileExtension("/a/b/report.prn", &has), "prn");
    EXPECT_TRUE(has);
    EXPECT_EQ(GetFileExtension("/a.d/noext", &has), "");
    EXPECT_FALSE(has);
    EXPECT_EQ(GetFileExtension("C:\\dir.x\\file.tar.gz", nullptr), "gz");
    EXPECT_EQ(GetFileExtension("name.", &has), "");
    EXPECT_TRUE(has);
    std::string p = "/tmp";
    // A separator is added only when missing, so a second call changes nothing, and a path already
    // ending in a backslash is left alone.
    AppendBackslash(p);
    EXPECT_EQ(p, "/tmp/");
    AppendBackslash(p);
    EXPECT_EQ(p, "/tmp/");
    std::string empty;
    // An empty string stays empty rather than becoming a lone separator.
    AppendBackslashToString(empty);
    EXPECT_EQ(empty, "");
    std::string windows = "C:\\x\\";
    AppendBackslash(windows);
    EXPECT_EQ(windows, "C:\\x\\");
}

TEST(PathUtils, DriveNumbers)
{
    // The drive letter maps to its position in the alphabet regardless of case (A is 1, c is 3).
    // UNC, relative, POSIX-absolute and bare-colon paths all give 0.
    EXPECT_EQ(GetDriveNumber("c:\\x"), 3);
    EXPECT_EQ(GetDriveNumber("A:"), 1);
    EXPECT_EQ(GetDriveNumber("\\\\srv\\share"), 0);
    EXPECT_EQ(GetDriveNumber("relative\\x"), 0);
    EXPECT_EQ(GetDriveNumber("/abs"), 0);
    EXPECT_EQ(GetDriveNumber(":"), 0);
}

TEST(PathUtils, SplitIntoFolders)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitPathIntoFolders("C:\\a\\b\\f.txt"), (V{"C:", "a", "b", "f.txt"}));
    // A leading '/' becomes its own "/" element and "//" keeps an empty segment, but a trailing
    // separator adds no empty last element.
    EXPECT_EQ(SplitPathIntoFolders("/a//b/"), (V{"/", "a", "", "b"}));
    EXPECT_EQ(SplitPathIntoFolders("rel/x"), (V{"rel", "x"}));
    EXPECT_EQ(SplitPathIntoFolders(""), V{});
}

TEST(PathUtils, CreateFolderPath)
{
    testsupport::TempDir dir;
    const std::string target = (dir.path() / "a" / "b").string();
    EXPECT_TRUE(CreateFolderPath(target));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // Creating folders that already exist, or an empty path, counts as success.
    EXPECT_TRUE(CreateFolderPath(target)); // existing folders are fine
    EXPECT_TRUE(CreateFolderPath(""));
    // A backslash is a letter of a folder's name.
    const std::string backslash = (dir.path() / "back\\slash" / "x").string();
    EXPECT_TRUE(CreateFolderPath(backslash));
    EXPECT_TRUE(std::filesystem::is_directory(backslash));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "back"));
    dir.write("file", "x");
    // A regular file standing where a folder is needed makes creation fail.
    EXPECT_FALSE(CreateFolderPath((dir.path() / "file" / "sub").string()));
}

TEST(PathUtils, Abbreviate)
{
    struct Case { std::string path; int max; std::string want; };
    // The root and as many trailing folders as fit are kept, with the middle folders replaced by
    // "...". Here "averyveryverylongfilename.txt" at 10 becomes 7 letters plus "..." and max 3
    // leaves the bare file name. A max of 0 leaves the path unchanged.
    const Case cases[] = {
        {"C:\\Program Files\\Common\\Product\\Data\\file.dtd", 30, "C:\\...\\Product\\Data\\file.dtd"},
        {"/home/user/projects/tarnwick/data/file.dtd", 25, "/.../data/file.dtd"},
        {"/short/path.txt", 30, "/short/path.txt"},
        {"/some/long/folder/name.txt", 3, "name.txt"},
        {"/some/long/folder/name.txt", 0, "/some/long/folder/name.txt"},
        {"http://www.example.com/schemas/deep/path/file.xsd", 35, "http://.../deep/path/file.xsd"},
        {"/a/averyveryverylongfilename.txt", 10, "averyve..."},
    };
    for (const auto& c : cases) {
        std::string p = c.path;
        AbbreviatePath(p, c.max);
        EXPECT_EQ(p, c.want) << c.path << " " << c.max;
        // The size bound is checked only above 3, since max 3 returned "name.txt" of 8 letters.
        if (c.max > 3) {
            EXPECT_LE(p.size(), static_cast<std::size_t>(c.max));
        }
    }
}

// Paths are UTF-8: lengths count letters, not bytes, and a cut never falls
// inside a letter.
TEST(PathUtils, AbbreviateCountsAndCutsLetters)
{
    struct Case { std::string path; int max; std::string want; };
    // Counted in letters, the first path is exactly 36 long (10 + 16 + 10) and is kept whole,
    // although its byte length is larger. "ÉtéΩÉtéΩÉtéΩ.pz" at 10 is cut to 7 whole letters plus
    // "...".
    const Case cases[] = {
        {"/home/ana/Données du café/Größe Ω.pz", 36, "/home/ana/Données du café/Größe Ω.pz"},
        {"/home/ana/Données du café/Größe Ω.pz", 32, "/.../Données du café/Größe Ω.pz"},
        {"Ωmega/Données du café/Größe Ω.pz", 22, "Ω.../Größe Ω.pz"},
        {"/a/ÉtéΩÉtéΩÉtéΩ.pz", 10, "ÉtéΩÉté..."},
    };
    for (const auto& c : cases) {
        std::string p = c.path;
        AbbreviatePath(p, c.max);
        EXPECT_EQ(p, c.want) << c.path << " " << c.max;
    }
}

TEST(PathUtils, FileDialogFilter)
{
    // The result joins description and pattern pairs with '|' and ends with "||". A list whose
    // only id is 60000 gives nothing, as does a null list.
    const unsigned ids[] = {234, 60000, 236};
    EXPECT_EQ(BuildFileDialogFilter(ids, 3), "Report Files (*.prn;*.txt)|*.prn;*.txt|All Files (*.*)|*.*||");
    const unsigned none[] = {60000};
    EXPECT_EQ(BuildFileDialogFilter(none, 1), "");
    EXPECT_EQ(BuildFileDialogFilter(nullptr, 0), "");
}

TEST(PathUtils, DiskSpace)
{
    testsupport::TempDir dir;
    std::uint64_t freeBytes = 0, total = 0;
    ASSERT_TRUE(GetDiskSpace(dir.path().string(), &freeBytes, &total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    // A path that does not exist yet still yields its free space, and the total pointer may be
    // null.
    EXPECT_TRUE(GetDiskSpace((dir.path() / "not" / "yet.pz").string(), &freeBytes, nullptr));
    auto service = std::make_shared<RecordingMessageService>();
    SetMessageService(service);
    EXPECT_FALSE(IsDiskSpaceLow(4, dir.path().string()));
    // Only this call, for 0xFFFFFFFF bytes, reports low space. The single recorded box shows that
    // the 4-byte check showed none, and it carries the stop icon.
    EXPECT_TRUE(IsDiskSpaceLow(0xFFFFFFFFu, dir.path().string()));
    SetMessageService(nullptr);
    ASSERT_EQ(service->boxes().size(), 1u);
    EXPECT_EQ(service->boxes()[0].text, "Insufficient room on disk for file.");
    EXPECT_EQ(service->boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
}

TEST(PathUtils, ReadOnlyFolder)
{
    // Root ignores permission bits, so a 0500 folder would not look read-only.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write everywhere";
    testsupport::TempDir dir;
    const auto ro = dir.path() / "ro";
    std::filesystem::create_directory(ro);
    ::chmod(ro.c_str(), 0500);
    auto service = std::make_shared<RecordingMessageService>();
    SetMessageService(service);
    // A file in a folder without write permission counts as read-only, and this is the case that
    // shows the "Cannot open file" box checked below.
    EXPECT_TRUE(IsFolderReadOnly((ro / "profile.pz").string()));
    EXPECT_FALSE(IsFolderReadOnly((dir.path() / "profile.pz").string()));
    EXPECT_FALSE(IsFolderReadOnly("/profile.pz")); // no parent folder to test
    SetMessageService(nullptr);
    ::chmod(ro.c_str(), 0700);
    ASSERT_EQ(service->boxes().size(), 1u);
    EXPECT_EQ(ShownText(service->boxes()[0]).toStdString(), "Cannot open file " + (ro / "profile.pz").string() + ".");
    // The final false argument is passed to both attribute queries: the temporary folder has the
    // directory attribute but not the read-only one.
    EXPECT_TRUE(HasPathAttributes(dir.path().string(), kAttrDirectory, false));
    EXPECT_FALSE(HasPathAttributes(dir.path().string(), kAttrReadOnly, false));
}
