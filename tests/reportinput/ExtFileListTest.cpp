// The input file list, its two open slots, HTML reports and bookmarks.

#include "ReportFixture.h"

#include "core/ExtFileList.h"

#include <filesystem>

using namespace tarnwick;

namespace {

// Each test gets a fresh CExtFileList, while ReportFixture provides the folder, the report maker,
// the captured message boxes and the input settings.
class ExtFileListTest : public ReportFixture {
protected:
    CExtFileList list;
};

// Entries are keyed by exact path. Adding the same path again gives back the same id. A path that
// differs only in letter case gets a new id, so the list holds two files.
TEST_F(ExtFileListTest, SamePathKeepsOneEntryOtherCaseIsAnotherFile)
{
    const std::string a = MakeReport(2, 3, "a.txt");
    const std::string upper = MakeReport(2, 3, "A.txt");
    std::uint16_t id1 = 0, id2 = 0, id3 = 0;
    ASSERT_TRUE(list.AddFile(a, id1));
    ASSERT_TRUE(list.AddFile(a, id2));
    EXPECT_EQ(id1, id2);
    ASSERT_TRUE(list.AddFile(upper, id3));
    EXPECT_NE(id1, id3);
    EXPECT_EQ(list.GetFileCount(), 2);
    EXPECT_FALSE(list.GetFileName(1).has_value());
    EXPECT_EQ(list.GetFirstFileName().value(), a);
    // A path that does not exist is refused, and the count stays at two.
    EXPECT_FALSE(list.AddFile(dir.file("missing.txt").string(), id1));
    EXPECT_EQ(list.GetFileCount(), 2);
}

// GetPagesBefore(i) sums the page counts of the entries before index i. It gives 0 before the
// first entry and 2 before the second, which skips the two-page report. An index past the end
// gives the whole sum, 2 + 1 = 3, the same as GetTotalPages.
TEST_F(ExtFileListTest, PageEstimatesAddUp)
{
    std::uint16_t id = 0;
    ASSERT_TRUE(list.AddFile(MakeReport(2, 3, "two.txt"), id));
    ASSERT_TRUE(list.AddFile(MakeReport(1, 3, "one.txt"), id));
    EXPECT_EQ(list.GetInfo(0)->pageCount, 2);
    EXPECT_EQ(list.GetPagesBefore(0), 0);
    EXPECT_EQ(list.GetPagesBefore(1), 2);
    EXPECT_EQ(list.GetPagesBefore(99), 3);
    EXPECT_EQ(list.GetTotalPages(), 3);
}

TEST_F(ExtFileListTest, CanAddFileRefusesWithItsMessages)
{
    // Each refusal here leaves exactly one box. A .MOD report gives box 1210, whose text names the
    // extension. A missing file gives box 1202. An ordinary report passes.
    const std::string mod = MakeReport(1, 1, "REPORT.MOD");
    EXPECT_FALSE(list.CanAddFile(mod, true));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1210u);
    EXPECT_NE(messages->boxes()[0].text.find("MOD"), std::string::npos);
    EXPECT_FALSE(list.CanAddFile(dir.file("none.txt").string(), true));
    EXPECT_EQ(messages->boxes().back().stringId, 1202u);
    EXPECT_TRUE(list.CanAddFile(MakeReport(1, 1), true));
}

// The list treats each symbolic link as a new path to the same report, so kMaxFiles entries can be
// made from one file. One more is then refused. AddFile stays silent, and only CanAddFile shows
// box 1267.
TEST_F(ExtFileListTest, The1025thFileIsRefused)
{
    const std::string path = MakeReport(1, 1, "base.txt");
    std::uint16_t id = 0;
    for (int i = 0; i < CExtFileList::kMaxFiles; ++i) {
        const std::string link = dir.file("r" + std::to_string(i) + ".txt").string();
        std::filesystem::create_symlink(path, link);
        ASSERT_TRUE(list.AddFile(link, id)) << i;
    }
    const std::string last = MakeReport(1, 1, "last.txt");
    EXPECT_FALSE(list.AddFile(last, id));
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_FALSE(list.CanAddFile(last, true));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1267u);
}

TEST_F(ExtFileListTest, HtmlReportIsConvertedAndReadAsAnsiWithoutChangingOthers)
{
    // OEM input is on for the whole test, so the HTML report keeping its 0xE9 byte shows that
    // converted input is read as ANSI.
    GetInputSettings().oemInput = true;
    const std::string html = dir.write("page.htm", "  <table><tr><td>caf&eacute;</td></tr></table>").string();
    const std::string notHtml = dir.write("plain.html", "just text \x82").string();
    const std::string oem = dir.write("oem.txt", "caf\x82\n").string();
    // IsHtmlReport gives 1 for HTML content even behind leading blanks. It gives 0 for plain text,
    // even with an .html name, and -1 for a file that does not exist.
    EXPECT_EQ(CExtFileList::IsHtmlReport(html), 1);
    EXPECT_EQ(CExtFileList::IsHtmlReport(notHtml), 0);
    EXPECT_EQ(CExtFileList::IsHtmlReport(oem), 0);
    EXPECT_EQ(CExtFileList::IsHtmlReport(dir.file("gone.htm").string()), -1);

    bool wasOpen = false;
    ExternalFile* file = list.OpenCurrentFile(html, wasOpen);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(list.GetHtmlMode(), 1);
    // The HTML is turned into a separate .TXT file recorded as convertedName, and CloseAll deletes
    // that file.
    const std::string converted = list.FindFile(html)->convertedName;
    EXPECT_EQ(std::filesystem::path(converted).extension(), ".TXT");
    char buffer[kLineBufferSize];
    ASSERT_TRUE(file->GoToPage(1));
    ASSERT_NE(file->GetLine(buffer, sizeof buffer, 0), 0);
    EXPECT_TRUE(list.IsHtmlMarkerLine(buffer));
    ASSERT_NE(file->GetLine(buffer, sizeof buffer, 1), 0);
    EXPECT_STREQ(buffer, "caf\xE9"); // not OEM-converted

    // A later plain report is still read as OEM text.
    std::uint16_t id = 0;
    // A plain report opened afterwards still gets OEM translation, here 0x82 to 0xE9, and the
    // oemInput setting is left on.
    ExternalFile* other = list.OpenFile(oem, id);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->GoToPage(1));
    ASSERT_NE(other->GetLine(buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "caf\xE9");
    EXPECT_TRUE(GetInputSettings().oemInput);

    list.CloseAll();
    EXPECT_FALSE(std::filesystem::exists(converted));
}

TEST_F(ExtFileListTest, TwoSlotsForViewAndExtraction)
{
    const std::string a = MakeReport(2, 2, "a.txt");
    const std::string b = MakeReport(2, 2, "b.txt");
    const std::string c = MakeReport(2, 2, "c.txt");
    // wasOpen starts as true to show that OpenCurrentFile resets it for a report that is not yet
    // open.
    bool wasOpen = true;
    ExternalFile* view = list.OpenCurrentFile(a, wasOpen);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(wasOpen);
    std::uint16_t extractionId = 0;
    ExternalFile* extraction = list.OpenFile(b, extractionId);
    ASSERT_NE(extraction, nullptr);
    EXPECT_EQ(list.GetExtractionFile(), extraction);
    EXPECT_EQ(list.GetFile(extractionId), extraction);

    // A new view report replaces the old one; the extraction keeps reading.
    ExternalFile* view2 = list.OpenCurrentFile(c, wasOpen);
    ASSERT_NE(view2, nullptr);
    EXPECT_EQ(list.GetExtractionFile(), extraction);
    EXPECT_EQ(list.FindFile(a), nullptr);
    EXPECT_EQ(list.GetCurrentFile(), view2);
    EXPECT_EQ(list.GetFile(list.GetCurrentFileId()), view2);

    // Opening the view's report again finds it open.
    EXPECT_EQ(list.OpenCurrentFile(c, wasOpen), view2);
    EXPECT_TRUE(wasOpen);

    // The extraction asking for the view's report shares it.
    std::uint16_t id = 0;
    // OpenFile on the path the view holds returns the view's object and id instead of opening a
    // second copy.
    EXPECT_EQ(list.OpenFile(c, id), view2);
    EXPECT_EQ(list.GetCurrentFileId(), id);
}

TEST_F(ExtFileListTest, CloseCurrentFileRemovesItAndNamesTheNewestLeft)
{
    const std::string a = MakeReport(3, 2, "a.txt");
    const std::string b = MakeReport(3, 2, "b.txt");
    std::uint16_t id = 0;
    ASSERT_TRUE(list.AddFile(a, id));
    bool wasOpen = false;
    ExternalFile* view = list.OpenCurrentFile(b, wasOpen);
    ASSERT_NE(view, nullptr);
    // Going past the last of the three pages runs the index through the whole report, so its index
    // file exists before the close.
    view->GoToPage(4);
    const std::string index = list.FindFile(b)->indexFileName;
    EXPECT_TRUE(std::filesystem::exists(index));
    // Closing the view removes its entry and its index file. It returns the path of the newest
    // entry left, here a. With no view left it returns an empty string.
    EXPECT_EQ(list.CloseCurrentFile(), a);
    EXPECT_EQ(list.GetCurrentFile(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(index));
    EXPECT_EQ(list.CloseCurrentFile(), "");
}

TEST_F(ExtFileListTest, BookmarksWrapAround)
{
    bool wasOpen = false;
    ExternalFile* file = list.OpenCurrentFile(MakeReport(5, 10), wasOpen);
    ASSERT_NE(file, nullptr);
    CReportBookmarks& marks = *list.GetCurrentBookmarks();
    int page = 1, line = 1;
    // With no bookmarks, GetNext returns false.
    EXPECT_FALSE(marks.GetNext(page, line));
    marks.Toggle(4, 1, *file);
    marks.Toggle(2, 5, *file);
    EXPECT_TRUE(marks.IsBookmarked(2, 5));
    // GetAll is kept in report order, so (2,5) comes first although it was toggled second. Its
    // absolute line is 10 + 5 = 15.
    EXPECT_EQ(marks.GetAll()[0].absoluteLine, 15);
    page = 4, line = 1;
    // From the last mark (4,1), GetNext wraps round to the first mark (2,5). GetPrevious from
    // there wraps back to (4,1).
    ASSERT_TRUE(marks.GetNext(page, line));
    EXPECT_EQ(std::make_pair(page, line), std::make_pair(2, 5));
    ASSERT_TRUE(marks.GetPrevious(page, line));
    EXPECT_EQ(std::make_pair(page, line), std::make_pair(4, 1));
    // A position past the five pages still finds the last mark as previous. From (3,1), the
    // previous mark is (2,5).
    page = 9, line = 1;
    ASSERT_TRUE(marks.GetPrevious(page, line));
    EXPECT_EQ(std::make_pair(page, line), std::make_pair(4, 1));
    page = 3, line = 1;
    ASSERT_TRUE(marks.GetPrevious(page, line));
    EXPECT_EQ(std::make_pair(page, line), std::make_pair(2, 5));
    // Toggling an existing mark removes it.
    marks.Toggle(2, 5, *file);
    EXPECT_FALSE(marks.IsBookmarked(2, 5));
}

TEST_F(ExtFileListTest, PageRulesChangeMovesBookmarks)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    const std::string path = dir.write("long.txt", text).string();
    GetInputSettings().holePageLines = 100; // no blank-line breaks
    bool wasOpen = false;
    ExternalFile* file = list.OpenCurrentFile(path, wasOpen);
    ASSERT_NE(file, nullptr);
    CReportBookmarks& marks = *list.GetCurrentBookmarks();
    marks.Toggle(2, 20, *file);
    marks.Toggle(2, 95, *file);
    EXPECT_EQ(marks.GetAll()[0].absoluteLine, 120);
    int repaged = 0;
    list.SetRepagedNotifier([&] { ++repaged; });
    GetInputSettings().pageBreakLine = 50;
    GetInputSettings().holePageLines = 50;
    list.ApplyPageSettings();
    EXPECT_EQ(repaged, 1);
    ASSERT_EQ(marks.GetAll().size(), 2u);
    EXPECT_EQ(marks.GetAll()[0].page, 3);
    EXPECT_EQ(marks.GetAll()[0].line, 20);
    EXPECT_EQ(marks.GetAll()[1].page, 4);
    EXPECT_EQ(marks.GetAll()[1].line, 45);
}

TEST_F(ExtFileListTest, AbsoluteLinesBeyondTheEndAreRefused)
{
    bool wasOpen = false;
    ExternalFile* file = list.OpenCurrentFile(MakeReport(2, 3), wasOpen);
    ASSERT_NE(file, nullptr);
    int page = 0, line = 0;
    EXPECT_TRUE(GetPageAndLine(6, page, line, *file));
    EXPECT_EQ(std::make_pair(page, line), std::make_pair(2, 3));
    EXPECT_FALSE(GetPageAndLine(7, page, line, *file));
    EXPECT_EQ(GetAbsoluteLine(2, 1, *file), 4);
}

} // namespace
