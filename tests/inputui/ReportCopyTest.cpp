// Copying report text from the report view: the rows and columns of the
// selection as clipboard text, the row and byte bounds with message 1221,
// copying twice, and Ctrl+click in the selection offering it to a drag.

#include "ViewFixture.h"

#include "core/SettingsKeys.h"
#include "core/Win1252.h"
#include "inputui/ClipCopy.h"
#include "inputui/ReportCommandIds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace {

// The settings section and key for the clipboard row limit. Each test removes them before and
// after it runs, so a stored limit cannot carry over into another test.
constexpr char kExport[] = "Export";
constexpr char kMaxRows[] = "MaxClipboardRows";

class ReportCopyTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        settings::remove(kExport, kMaxRows);
        // Each test starts with no current copy object and an empty clipboard; the checks for
        // empty clipboard text and for a null Current() depend on this.
        CClipCopyObject::DeleteCurrent();
        QGuiApplication::clipboard()->clear();
        // Line 2 is 7 characters long; line 3 holds a character beyond ASCII.
        Open(dir.write("copy.txt", "first line here\r\nABCDEFG\r\nCaf\xE9 au lait\r\nfourth line\r\nfifth line\r\n")
                 .string());
        CountAll();
    }
    void TearDown() override
    {
        settings::remove(kExport, kMaxRows);
        CClipCopyObject::DeleteCurrent();
        ViewFixture::TearDown();
    }

    // The clipboard's text as Windows-1252 bytes.
    static std::string ClipboardBytes() { return cp1252::fromQString(QGuiApplication::clipboard()->text()); }
    // Counts every truncation box shown so far in the test; callers compare counts before and
    // after a copy to see new ones.
    int TruncationMessages() const
    {
        int n = 0;
        for (const MessageRequest& box : messages->boxes())
            n += box.stringId == CClipCopyObject::kMsgTruncated ? 1 : 0;
        return n;
    }
    // Selects lines line1 to line2 and columns column1 to column2, both inclusive, on page 1 only,
    // then runs the copy command.
    void Copy(int line1, int line2, int column1, int column2)
    {
        view->SetSelection(1, 1, line1, line2, column1, column2);
        ASSERT_TRUE(view->HandleCommand(reportcmd::kCopy));
    }
    QPoint Cell(int column, int row) const
    {
        return {view->LeftMargin() + column * view->CharWidth() + view->CharWidth() / 2,
                row * view->LineHeight() + view->LineHeight() / 2};
    }
};

} // namespace

TEST_F(ReportCopyTest, TheSelectionsRowsAndColumnsBecomeClipboardTextByteForByte)
{
    struct Case {
        const char* what;
        int line1, line2, column1, column2;
        std::string text;
    };
    const Case cases[] = {
        {"one line, columns 5 to 9 of a 7 character line", 2, 2, 5, 9, "FG   "},
        {"three lines: three rows, two line ends", 1, 3, 0, 3, "firs\nABCD\nCaf\xE9"},
        {"a character beyond ASCII reaches the clipboard as itself", 3, 3, 0, 11, "Caf\xE9 au lait"},
        {"columns past every line's end are blanks", 4, 5, 9, 12, "ne  \ne   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Copy(c.line1, c.line2, c.column1, c.column2);
        // Lines end as Linux ends them (LF), byte for byte.
        EXPECT_EQ(ClipboardBytes(), c.text);
        const std::shared_ptr<CClipCopyObject> clip = CClipCopyObject::Current();
        ASSERT_NE(clip, nullptr);
        // A plain copy is not a drag-drop object.
        EXPECT_FALSE(clip->IsDragDrop());
        // Plain text only: the terminating zero of the Windows format is no part of it.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
        EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QChar(0)));
    }
    EXPECT_EQ(TruncationMessages(), 0);
}

TEST_F(ReportCopyTest, TheRowLimitKeepsTheFirstRowsWithTheirLineEndsAndSaysSo)
{
    struct Case {
        std::optional<int> limit; // "MaxClipboardRows"; none: the default 8192
        std::string text;
        bool message;
    };
    // Each row holds two characters (columns 0 to 1). When the limit cuts the text, every kept row
    // keeps its line end, as in "fi\nAB\n". The uncut text has no final LF. Limits of 0 and -5 are
    // raised to 1.
    const Case cases[] = {
        {std::nullopt, "fi\nAB\nCa\nfo\nfi", false},
        {5, "fi\nAB\nCa\nfo\nfi", false},
        {2, "fi\nAB\n", true},
        {0, "fi\n", true}, // below 1 counts as 1
        {-5, "fi\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit.value_or(8192));
        if (c.limit)
            settings::writeInt(kExport, kMaxRows, *c.limit);
        else
            settings::remove(kExport, kMaxRows);
        const int before = TruncationMessages();
        Copy(1, 5, 0, 1);
        EXPECT_EQ(ClipboardBytes(), c.text);
        EXPECT_EQ(TruncationMessages() - before, c.message ? 1 : 0);
        EXPECT_EQ(CClipCopyObject::Current()->RowLimit(), std::max(1, c.limit.value_or(8192)));
    }
    const std::vector<MessageRequest> boxes = messages->boxes();
    ASSERT_FALSE(boxes.empty());
    // The last box shows the truncation text with a stop icon.
    EXPECT_EQ(boxes.back().text, "The entire selection did not fit in clipboard.");
    EXPECT_EQ(boxes.back().style & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(ReportCopyTest, TheByteBoundEndsTheTextAtWholeRowsAndSaysSo)
{
    // Rows of 6 bytes and their line ends: two fit in 17 bytes, a third does not.
    view->SetClipboardByteLimit(17);
    // Each row is 6 bytes plus an LF, so 7 bytes. Two rows take 14 bytes, a third would make 21,
    // which is more than 17. The text therefore stops after two whole rows and WriteFailed is set.
    Copy(1, 5, 0, 5);
    EXPECT_EQ(ClipboardBytes(), "first \nABCDEF\n");
    EXPECT_TRUE(CClipCopyObject::Current()->WriteFailed());
    EXPECT_EQ(TruncationMessages(), 1);
    // The usual bound holds the whole selection.
    view->SetClipboardByteLimit(0);
    Copy(1, 5, 0, 5);
    EXPECT_EQ(ClipboardBytes(), "first \nABCDEF\nCaf\xE9 a\nfourth\nfifth ");
    EXPECT_EQ(TruncationMessages(), 1);
    EXPECT_EQ(CClipCopyObject::kMaxTextBytes, std::size_t{16} * 1024 * 1024);
}

TEST_F(ReportCopyTest, CopyingTwiceReplacesTheObjectButNotTheClipboardsData)
{
    Copy(1, 1, 0, 4);
    std::weak_ptr<CClipCopyObject> first = CClipCopyObject::Current();
    ASSERT_FALSE(first.expired());
    const QPointer<const QMimeData> firstData = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(firstData);
    // The clipboard owns what the first copy gave it, whatever becomes of the object.
    CClipCopyObject::DeleteCurrent();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstData);
    EXPECT_EQ(ClipboardBytes(), "first");

    Copy(2, 2, 0, 2);
    std::weak_ptr<CClipCopyObject> second = CClipCopyObject::Current();
    Copy(4, 4, 0, 5);
    // Each copy replaces the current object, so the second one has expired by the time the third
    // copy is made.
    EXPECT_TRUE(second.expired()) << "a new copy replaces the current object";
    EXPECT_EQ(ClipboardBytes(), "fourth");
}

TEST_F(ReportCopyTest, PagesOutsideTheCacheAreReadThroughTheSparePage)
{
    CClipCopyObject::DeleteCurrent();
    view->Doc().CloseInputFiles();
    std::string text;
    // Builds 25 pages separated by form feeds, each holding "page N" and "rest".
    for (int p = 1; p <= 25; ++p)
        text += std::string(p > 1 ? "\f" : "") + "page " + std::to_string(p) + "\r\nrest\r\n";
    Open(dir.write("long.txt", text).string());
    CountAll();
    ASSERT_EQ(view->Doc().GetPageCount(), 25);
    view->SetSelection(3, 24, 1, 1, 0, 6);
    ASSERT_TRUE(view->HandleCommand(reportcmd::kEditCopy));
    std::string expected;
    for (int p = 3; p <= 24; ++p) {
        std::string row = "page " + std::to_string(p);
        row.resize(7, ' ');
        expected += row + "\n";
        if (p < 24)
            expected += "rest   \n";
    }
    expected.pop_back(); // the selection's last row has no line end
    EXPECT_EQ(ClipboardBytes(), expected);
}

TEST_F(ReportCopyTest, CtrlClickInTheSelectionOffersItToADrag)
{
    view->SetSelection(1, 1, 2, 3, 0, 3);
    view->viewport()->update();
    QApplication::processEvents();
    // Ctrl+press and release inside the selection make a drag-drop object whose published text is
    // the selection. The clipboard stays empty and the selection is kept.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, 1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, 1));
    const std::shared_ptr<CClipCopyObject> clip = CClipCopyObject::Current();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsDragDrop());
    EXPECT_EQ(cp1252::fromQString(clip->PublishedText()), "ABCD\nCaf\xE9");
    EXPECT_FALSE(view->IsCopyDrag()) << "the flag holds for the drag only";
    EXPECT_EQ(ClipboardBytes(), "") << "a drag leaves the clipboard alone";
    PBox selection = view->Selection();
    selection.Normalize();
    EXPECT_EQ(selection.startLine, 2) << "the selection stays";
    EXPECT_EQ(selection.endLine, 3);
    EXPECT_EQ(selection.rightColumn, 3);

    // Ctrl+click outside the selection selects anew, and copies nothing.
    CClipCopyObject::DeleteCurrent();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(8, 4));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(8, 4));
    EXPECT_EQ(CClipCopyObject::Current(), nullptr);
    EXPECT_EQ(view->Selection().anchorLine, 5) << "the caret went to the click";
    EXPECT_EQ(view->Selection().anchorColumn, 8);
}

TEST_F(ReportCopyTest, WithoutASelectionCopyMakesNoObject)
{
    view->ClearSelection();
    // The command is still handled without a selection, but it makes no object and leaves the
    // clipboard empty.
    ASSERT_TRUE(view->HandleCommand(reportcmd::kCopy));
    EXPECT_EQ(CClipCopyObject::Current(), nullptr);
    EXPECT_EQ(ClipboardBytes(), "");
}

TEST(ClipCopySlice, ColumnsBeyondTheLineAreBlanks)
{
    struct Case {
        std::string line;
        int first, last;
        std::string out;
    };
    const Case cases[] = {
        {"ABCDEFG", 5, 9, "FG   "}, {"ABC", 0, 2, "ABC"}, {"", 0, 3, "    "}, {"ABC", 4, 4, " "}, {"ABC", 3, 2, ""},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that SliceColumns replaces out rather than appending to it.
        // A last column before the first gives empty text.
        std::string out = "stale";
        CClipCopyObject::SliceColumns(c.line, c.first, c.last, out);
        EXPECT_EQ(out, c.out) << c.line << " " << c.first << ".." << c.last;
    }
}
