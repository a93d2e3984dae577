// The report document: opening, counting pages with progress, scroll arithmetic, selection.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "core/ReportServices.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "engine/PelicorDoc.h"

#include <QSettings>

#include <atomic>
#include <thread>

using namespace tarnwick;

namespace {

// Records each call the document makes on its view so the tests can count reloads, scrolls and
// dialog closes.
struct RecordingView : IReportView {
    void ReloadReport(bool reset) override { reloads.push_back(reset); }
    void ScrollFullyLeft() override { ++leftScrolls; }
    void ShowPosition(int page, int, int, int, bool, int) override { shownPage = page; }
    void SetScrollBarPosition(int position) override { scrollBar = position; }
    CReportDB* GetReportDB() override { return nullptr; }
    void DestroyFindReplaceDialog() override { ++findClosed; }
    // Only turning the cursor on is counted, so waitCursors is how many times it was switched on.
    void SetWaitCursor(bool on) override { waitCursors += on ? 1 : 0; }
    std::vector<bool> reloads;
    int leftScrolls = 0, shownPage = 0, scrollBar = -1, findClosed = 0, waitCursors = 0;
};

// A cancelAt of 0 never cancels; otherwise the first record progress at or above it sets
// cancelled, which IsCancelled then reports.
struct Progress : IProgressDialog {
    void Start(int total, std::string_view text, bool, bool) override
    {
        started = total;
        startText = text;
    }
    void SetRecordCount(int) override {}
    void UpdatePageProgress() override {}
    void UpdateRecordProgress(int done, bool) override
    {
        last = done;
        if (cancelAt > 0 && done >= cancelAt)
            cancelled = true;
    }
    int GetRangeUpper() const override { return range; }
    void SetRangeUpper(int upper) override { range = upper; }
    bool IsCancelled() const override { return cancelled; }
    int started = -1, last = 0, range = 0, cancelAt = 0;
    bool cancelled = false;
    std::string startText;
};

// Each dialog it hands out takes the shell's cancelAt at the moment of creation, so a test sets
// cancelAt before the count that should be cancelled.
struct Shell : IShellUi {
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view name) override
    {
        ++dialogs;
        dialogName = name;
        auto p = std::make_unique<Progress>();
        p->cancelAt = cancelAt;
        lastProgress = p.get();
        return p;
    }
    int ConfirmOverwrite(std::string_view) override { return kOverwriteNo; }
    IBrowserWrapper& Browser() override { return *static_cast<IBrowserWrapper*>(nullptr); }
    int dialogs = 0, cancelAt = 0;
    std::string dialogName;
    Progress* lastProgress = nullptr;
};

class PelicorDocTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        SetReportView(&view);
        shell = std::make_shared<Shell>();
        // InstallShellUi returns the shell it replaces; TearDown puts it back before clearing the
        // view, the reverse of this order.
        previousShell = InstallShellUi(shell);
    }
    void TearDown() override
    {
        InstallShellUi(previousShell);
        SetReportView(nullptr);
        ReportFixture::TearDown();
    }
    RecordingView view;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<IShellUi> previousShell;
    CExtFileList list;
};

TEST_F(PelicorDocTest, ThreePagesCountedWithTheWaitCursorOnly)
{
    CPelicorDoc doc(&list);
    // Constructing a document registers it as the current report document.
    EXPECT_EQ(GetReportDoc(), &doc);
    ASSERT_TRUE(doc.OpenReport(MakeReport(3, 5)));
    // Opening reloads the view once with reset set, scrolls it fully left once and closes the find
    // dialog once.
    EXPECT_EQ(view.reloads, std::vector<bool>{true});
    EXPECT_EQ(view.leftScrolls, 1);
    EXPECT_EQ(view.findClosed, 1);
    int stoppedAt = 0;
    EXPECT_FALSE(doc.CountPages(stoppedAt));
    EXPECT_EQ(doc.GetPageCount(), 3);
    EXPECT_TRUE(doc.IsCountingFinished());
    EXPECT_EQ(doc.GetLinesPerPage(), 100);
    // The range is the page count times lines per page: 3 pages at 100 lines give 300.
    EXPECT_EQ(doc.GetScrollRange(), 300);
    // A count this short runs under the wait cursor and never creates a progress dialog.
    EXPECT_EQ(shell->dialogs, 0);
    EXPECT_GE(view.waitCursors, 1);
    EXPECT_FALSE(doc.CountPages(stoppedAt));
    // Counting a finished report again returns false and reports the last page, 3, as where it
    // stopped.
    EXPECT_EQ(stoppedAt, 3);
    EXPECT_FALSE(doc.RequestScrollToPage(2, 0, 0));
}

TEST_F(PelicorDocTest, LongCountShowsProgressAndCanBeCancelled)
{
    CPelicorDoc doc(&list);
    ASSERT_TRUE(doc.OpenReport(MakeReport(120, 2)));
    // After two pages the library estimates the whole report.
    int stoppedAt = 0;
    EXPECT_FALSE(doc.CountPagesTo(2, stoppedAt, true));
    EXPECT_EQ(shell->dialogs, 0);
    // Counting to page 2 with the last argument set already gives a page count over 100 without a
    // dialog.
    EXPECT_GT(doc.GetPageCount(), 100);
    shell->cancelAt = 30;
    // With the dialog cancelling at 30, the count returns true, stops at page 30 and removes the
    // load progress again before returning.
    EXPECT_TRUE(doc.CountPages(stoppedAt));
    EXPECT_EQ(stoppedAt, 30);
    EXPECT_EQ(shell->dialogs, 1);
    EXPECT_EQ(shell->dialogName, "CDCalcProgress");
    EXPECT_EQ(GetLoadProgress(), nullptr);
    EXPECT_FALSE(doc.IsCountingFinished());
    shell->cancelAt = 0;
    // A recount without cancelling runs to the end: counting is finished and the true count of 120
    // replaces the estimate.
    EXPECT_FALSE(doc.CountPages(stoppedAt));
    EXPECT_TRUE(doc.IsCountingFinished());
    EXPECT_EQ(doc.GetPageCount(), 120);
}

// A build's worker reports to the count's progress while the count shows it
// and takes it away again, over and over: it never reaches a dialog that is gone.
TEST_F(PelicorDocTest, AWorkerUsesTheCountsProgressOnlyWhileItIsShown)
{
    const std::string report = MakeReport(120, 2);
    std::atomic<bool> stop{false};
    std::atomic<long> reached{0};
    // The worker polls the load progress as fast as it can and uses it only when one is published,
    // racing each count's show and removal.
    std::thread worker([&] {
        while (!stop.load()) {
            if (const auto progress = GetLoadProgress()) {
                progress->UpdatePageProgress();
                ++reached;
            }
        }
    });
    // Forty documents, each counting long enough to show a dialog, so the worker gets forty
    // windows in which a progress exists.
    for (int i = 0; i < 40; ++i) {
        CPelicorDoc doc(&list);
        ASSERT_TRUE(doc.OpenReport(report));
        // After two pages the library estimates the whole report: long enough to show progress.
        int stoppedAt = 0;
        EXPECT_FALSE(doc.CountPagesTo(2, stoppedAt, true));
        EXPECT_FALSE(doc.CountPages(stoppedAt));
        EXPECT_FALSE(GetLoadProgress());
    }
    stop = true;
    // The worker is joined before the dialog count is checked, so no call from it is still
    // running.
    worker.join();
    EXPECT_EQ(shell->dialogs, 40);
}

TEST_F(PelicorDocTest, ScrollRequestCountsToThePage)
{
    CPelicorDoc doc(&list);
    ASSERT_TRUE(doc.OpenReport(MakeReport(50, 2)));
    // Scrolling to page 40 counts at least 40 pages first, then passes the given 123 to the scroll
    // bar and shows page 40.
    EXPECT_TRUE(doc.RequestScrollToPage(40, 0, 123));
    EXPECT_EQ(view.scrollBar, 123);
    EXPECT_EQ(view.shownPage, 40);
    EXPECT_GE(doc.GetPagesCounted(), 40);
}

TEST_F(PelicorDocTest, UnreadableReportShows1202)
{
    CPelicorDoc doc(&list);
    // A file that does not exist fails the open and shows exactly one message box, string 1202.
    EXPECT_FALSE(doc.OpenReport(dir.file("none.txt").string()));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1202u);
}

TEST_F(PelicorDocTest, ScrollArithmetic)
{
    CPelicorDoc doc(&list);
    // The worked values: 40000 pages scroll by page with a scale of 0.75, so page 100 maps to 75;
    // 600 pages give 50 lines per page and page 3 maps to 100; 20000 pages give 1 line per page
    // and page 7 maps to 7.
    doc.SetCountsForTest(40000, true);
    EXPECT_TRUE(doc.IsScrollByPage());
    EXPECT_DOUBLE_EQ(doc.GetScrollScale(), 0.75);
    EXPECT_EQ(doc.GetLinesPerPage(), 1);
    EXPECT_EQ(doc.GetScrollRange(), 40000);
    EXPECT_EQ(doc.ScrollPositionOf(100), 75);
    doc.SetCountsForTest(600, true);
    EXPECT_EQ(doc.GetLinesPerPage(), 50);
    EXPECT_EQ(doc.ScrollPositionOf(3), 100);
    doc.SetCountsForTest(20000, true);
    EXPECT_EQ(doc.GetLinesPerPage(), 1);
    EXPECT_EQ(doc.ScrollPositionOf(7), 7);
}

TEST_F(PelicorDocTest, SelectedLinesAcrossPages)
{
    std::string text;
    // Pages of 10, 60, 58 and 10 lines, each "x".
    const int counts[] = {10, 60, 58, 10};
    for (int p = 0; p < 4; ++p) {
        if (p)
            text += '\f';
        for (int l = 0; l < counts[p]; ++l)
            text += "x\n";
    }
    CPelicorDoc doc(&list);
    ASSERT_TRUE(doc.OpenReport(dir.write("sel.txt", text).string()));
    PBox box;
    box.SetAnchor(-1, 2, 5);
    box.SetCursor(-1, 4, 3);
    box.empty = false;
    box.Normalize();
    EXPECT_EQ(doc.CountSelectedLines(box), 56 + 58 + 3);
    PBox none;
    // A default box is empty and selects no lines.
    EXPECT_EQ(doc.CountSelectedLines(none), 0);
}

TEST(PBoxTest, NormalizeOrdersByPageAndLineOrByVerticalPosition)
{
    PBox box;
    box.empty = false;
    // A first argument of -1 leaves ordering to page and line: the anchor at 3/5 comes after the
    // cursor at 2/9, so they swap, and the negative column is clamped to 0.
    box.SetAnchor(-1, 3, 5);
    box.SetCursor(-1, 2, 9);
    box.anchorColumn = -4;
    box.cursorColumn = 7;
    box.Normalize();
    EXPECT_EQ(std::make_pair(box.startPage, box.startLine), std::make_pair(2, 9));
    EXPECT_EQ(std::make_pair(box.endPage, box.endLine), std::make_pair(3, 5));
    EXPECT_EQ(box.leftColumn, 0);
    EXPECT_EQ(box.rightColumn, 7);
    // With vertical positions given, the smaller one starts the box: the cursor at 50 starts it
    // even though its page 4 is after page 3.
    box.SetAnchor(100, 3, 5);
    box.SetCursor(50, 4, 1);
    box.Normalize();
    EXPECT_EQ(box.startPage, 4);
    EXPECT_TRUE(PBox{}.IsEmpty());
}

TEST_F(PelicorDocTest, ViewSettingsRoundTrip)
{
    // The colour text "1,2,3" is packed with the first value in the low byte, as 0x030201.
    settings::writeText(keys::kColors, keys::kGreenbarColor, "1,2,3");
    {
        CPelicorDoc doc(&list);
        doc.LoadViewSettings();
        // The other values are the defaults when no setting exists: 6 white lines, a grey of 192
        // for highlights and Courier New.
        EXPECT_EQ(doc.GetWhiteLines(), 6);
        EXPECT_EQ(doc.GetGreenBarColor(), 1u | 2u << 8 | 3u << 16);
        EXPECT_EQ(doc.GetHighlightedBkColor(), 192u | 192u << 8 | 192u << 16);
        EXPECT_EQ(doc.GetFontFace(), "Courier New");
        doc.SetViewFont("Mono", 10);
        doc.SetUseGreenBar(true);
    }
    // Destroying the document clears the current report document; the font and green bar set
    // before, with no explicit save, are still read back by the next document.
    EXPECT_EQ(GetReportDoc(), nullptr);
    CPelicorDoc again(&list);
    again.LoadViewSettings();
    EXPECT_EQ(again.GetFontPoints(), 10);
    EXPECT_EQ(again.GetFontFace(), "Mono");
    EXPECT_TRUE(again.GetUseGreenBar());
}

// A font's name is the system's (UTF-8), whatever letters it holds: read from
// the settings and written back as it stands, never through Windows-1252.
TEST_F(PelicorDocTest, TheViewFontsFaceIsKeptAsTheSystemNamesIt)
{
    // Two faces of non-ASCII UTF-8 bytes; SCOPED_TRACE tags any failure with the face being tried.
    for (const char* face : {"Schrift \xC3\xA9 Mono", "\xE7\xAD\x89\xE5\xAE\xBD Mono"}) {
        SCOPED_TRACE(face);
        // The face is written straight through QSettings as UTF-8, the form the document must read
        // without conversion.
        settings::open()->setValue(QStringLiteral("InputView/Font"), QString::fromUtf8(face));
        {
            CPelicorDoc doc(&list);
            doc.LoadViewSettings();
            EXPECT_EQ(doc.GetFontFace(), face);
            doc.SetViewFont(face, 11);
            doc.SaveViewSettings();
        }
        // After SaveViewSettings the stored value decodes from UTF-8 to the same text, so nothing
        // was re-encoded on the way out.
        EXPECT_EQ(settings::open()->value(QStringLiteral("InputView/Font")).toString(), QString::fromUtf8(face));
    }
}

} // namespace
