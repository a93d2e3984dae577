// The page-source binding and ExternalFile over the real library.

#include "ReportFixture.h"

#include "core/ExternalFile.h"
#include "core/PathUtils.h"
#include "core/SettingsKeys.h"

#include <filesystem>

#include <QString>

using namespace tarnwick;

namespace {

// ReportFixture supplies the folders, the captured messages and, through SetUpTestSuite, the
// loaded page-source library.
class ExternalFileTest : public ReportFixture {};

// Returns an empty string when GetLine returns 0, so the buffer is never read after a failed call.
// The raw return value goes to result when one is given.
std::string ReadLine(ExternalFile& file, int index, int* result = nullptr)
{
    char buffer[kLineBufferSize];
    const int r = file.GetLine(buffer, sizeof buffer, index);
    if (result)
        *result = r;
    return r ? std::string(buffer) : std::string();
}

TEST_F(ExternalFileTest, ReadsPagesAndLines)
{
    const std::string path = MakeReport(3, 4, "Report.TXT");
    ExternalFile file;
    ASSERT_TRUE(file.Open(path)) << file.GetErrorText();
    EXPECT_TRUE(file.IsOpen());
    std::string shortName = path;
    AbbreviatePath(shortName, 25);
    // GetName is the path shortened to 25 characters by AbbreviatePath and lowercased, and it
    // still ends in the file name.
    EXPECT_EQ(file.GetName(), QString::fromStdString(shortName).toLower().toStdString());
    EXPECT_LE(file.GetName().size(), 25u);
    EXPECT_NE(file.GetName().find("report.txt"), std::string::npos);
    ASSERT_TRUE(file.GoToPage(2));
    int result = 0;
    EXPECT_EQ(ReadLine(file, 0, &result), "P2 L1");
    EXPECT_EQ(ReadLine(file, 1), "P2 L2");
    EXPECT_EQ(file.GetLinesInPage(3), 4);
    // Asking for page 4 of three fails but completes the index. The widest line, "P1 L1", is 5
    // characters.
    EXPECT_FALSE(file.GoToPage(4));
    EXPECT_TRUE(file.IsIndexComplete());
    EXPECT_EQ(file.GetTotalPages(), 3);
    EXPECT_EQ(file.GetPagesIndexed(), 3);
    EXPECT_EQ(file.GetWidestLine(), 5u);
    int found = 0;
    EXPECT_FALSE(file.FindPageWithString("P3 L2", 1, 1, true, 1, true, found)); // pages 1 and 2 only
    // Only the fifth argument changes, from 1 to 2, and that brings page 3 into the searched
    // range.
    EXPECT_TRUE(file.FindPageWithString("P3 L2", 1, 1, true, 2, true, found));
    EXPECT_EQ(found, 3);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // After Close, the object answers 0 lines for any page instead of failing.
    EXPECT_EQ(file.GetLinesInPage(1), 0);
}

TEST_F(ExternalFileTest, MissingReportFailsWithSourceAndCode)
{
    ExternalFile file;
    EXPECT_FALSE(file.Open(dir.file("nothing.txt").string()));
    EXPECT_EQ(file.GetErrorText(), "EXTFILE 232");
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ExternalFileTest, FailedHeaderSetupLeavesNoHandleOpen)
{
    const std::string path = MakeReport(1, 2);
    std::uint16_t lastHandle = 0;
    {
        ExternalFile probe;
        ASSERT_TRUE(probe.Open(path));
        // A successful open and close records the last handle the library gave out.
        lastHandle = probe.GetHandle();
    }
    // SetPageHeaderTemplate returns the previous template. It is kept here and put back after the
    // failing Open.
    IPageHeaderTemplate* saved = SetPageHeaderTemplate(nullptr);
    ExternalFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_EQ(file.GetErrorText(), "EXTFILE 156");
    SetPageHeaderTemplate(saved);
    // Handles count up: the failed open had the next one, and the library no longer knows it.
    const auto& lib = GetPageSourceLibrary();
    EXPECT_EQ(lib.GetTotalPages(static_cast<std::uint16_t>(lastHandle + 1)), 0);
    EXPECT_EQ(lib.Close(static_cast<std::uint16_t>(lastHandle + 1)), 0);
}

TEST_F(ExternalFileTest, PageHeaderTemplateSplitsPagesUntilItsTrapIsRemoved)
{
    std::string text;
    for (int p = 1; p <= 4; ++p) {
        text += "PAGE " + std::to_string(p) + "\n";
        for (int l = 0; l < 3; ++l)
            text += "line\n";
    }
    const std::string path = dir.write("headers.txt", text).string();
    // A level-0 header trap on "PAGE" starts each page, giving 4 pages of one header and three
    // lines. After Clear and RebuildIndex, all 16 lines fall on one page.
    GetLevelArray()[0].SetDefinition(0, "Header", "PAGE", 1, {}, 0, false, 0, 0);
    ExternalFile file;
    ASSERT_TRUE(file.Open(path));
    // GoToPage(10) fails, but it runs the index through the report so the totals are final.
    file.GoToPage(10);
    EXPECT_EQ(file.GetTotalPages(), 4);
    EXPECT_EQ(file.GetLinesInPage(2), 4);
    GetLevelArray()[0].Clear();
    file.RebuildIndex();
    file.GoToPage(10);
    EXPECT_EQ(file.GetTotalPages(), 1);
}

TEST_F(ExternalFileTest, IndexFileIsMadeOnceAndReused)
{
    const std::string path = MakeReport(5, 3);
    std::string holder;
    {
        ExternalFile file;
        ASSERT_TRUE(file.Open(path, &holder));
        // The index file has a .PGX name in the work folder and outlives the ExternalFile. A
        // second Open of the same report gets the same name back.
        EXPECT_EQ(std::filesystem::path(holder).parent_path().string(), work->path());
        EXPECT_EQ(std::filesystem::path(holder).extension(), ".PGX");
        file.GoToPage(6);
    }
    ASSERT_TRUE(std::filesystem::exists(holder));
    const std::string first = holder;
    ExternalFile again;
    ASSERT_TRUE(again.Open(path, &holder));
    EXPECT_EQ(holder, first);
    EXPECT_EQ(again.GetLinesInPage(5), 3);
}

TEST_F(ExternalFileTest, OemConversionFollowsSettingsUnlessTheFileIsAnsi)
{
    const std::string path = dir.write("oem.txt", "caf\x82\n").string();
    // With oemInput on, 0x82 is read as 0xE9. SetFileIsAnsi(true) on the second object keeps the
    // raw byte.
    GetInputSettings().oemInput = true;
    {
        ExternalFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.GoToPage(1));
        EXPECT_EQ(ReadLine(file, 0), "caf\xE9");
    }
    ExternalFile ansi;
    ansi.SetFileIsAnsi(true);
    ASSERT_TRUE(ansi.Open(path));
    ASSERT_TRUE(ansi.GoToPage(1));
    EXPECT_EQ(ReadLine(ansi, 0), "caf\x82");
}

TEST_F(ExternalFileTest, LoadingAMissingLibraryShows1277AndLeavesNothingBound)
{
    const std::string bad = dir.file("libpagefeed.so").string();
    // A failed load shows box 1277 with the path and binds nothing, so an ExternalFile cannot
    // open.
    EXPECT_FALSE(LoadPageSourceLibrary(bad));
    EXPECT_FALSE(GetPageSourceLibrary().IsLoaded());
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1277u);
    EXPECT_NE(ShownText(messages->boxes()[0]).toStdString().find(bad), std::string::npos);
    ExternalFile file;
    EXPECT_FALSE(file.Open(MakeReport(1, 1)));
    // A library without the entry points is refused the same way.
    for (const char* other : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"}) {
        if (std::filesystem::exists(other)) {
            EXPECT_FALSE(LoadPageSourceLibrary(other));
            EXPECT_FALSE(GetPageSourceLibrary().IsLoaded());
            break;
        }
    }
    // Unloading reports false because nothing is loaded. SetUpTestSuite then loads the real
    // library again for the tests that follow.
    EXPECT_FALSE(UnloadPageSourceLibrary());
    SetUpTestSuite();
    EXPECT_TRUE(GetPageSourceLibrary().IsLoaded());
    EXPECT_NE(GetPageSourceLibrary().SetFileIsAnsi, nullptr);
}

TEST_F(ExternalFileTest, LibraryPathFromDllPathSetting)
{
    // A dllPath setting gives the folder that holds libpagefeed.so. An empty setting gives a path
    // ending in /../lib/libpagefeed.so, and that file must exist.
    settings::writePath(keys::kSettings, keys::kDllPath, "/opt/tarnwick");
    EXPECT_EQ(PageSourceLibraryPath(), "/opt/tarnwick/libpagefeed.so");
    settings::writePath(keys::kSettings, keys::kDllPath, "");
    const std::string path = PageSourceLibraryPath();
    EXPECT_EQ(path.substr(path.size() - 22), "/../lib/libpagefeed.so");
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
