// The text view of an XML file: its scroll bar reaches the first and the
// last line whether it stands for lines one to one or for a share of them,
// the keys move by lines and screens, a selection far down comes into view
// and is copied as the file has it, and a line marked before the index has
// reached it comes into view once it has; a long line's cut mark is within
// the range across, and a selection beyond its part first shown shows the
// part that holds it, with the range across of that part; a file changed on
// disk, also in place and with its time put back, shows none of its lines.

#include "outputui/XmlTextView.h"
#include "support/RewriteInPlace.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace tarnwick;

namespace {

constexpr int kWaitMs = 20000;

std::string Lines(int count)
{
    std::string text = "<list>\n";
    for (int i = 1; i < count - 1; ++i)
        text += "  <item n=\"" + std::to_string(i) + "\">M\xC3\xBCller " + std::to_string(i) + "</item>\n";
    return text + "</list>\n";
}

// The text as long, with every other line end a blank: half the lines.
std::string EveryOtherLineEndABlank(std::string text)
{
    bool odd = false;
    for (char& c : text)
        if (c == '\n' && (odd = !odd))
            c = ' ';
    return text;
}

class XmlTextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.write("list.xml", Lines(kCount)).string();
        view.resize(600, 400);
        view.show();
    }
    void Open()
    {
        ASSERT_TRUE(view.Open(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
        QApplication::processEvents();
        ASSERT_EQ(view.LineCount(), static_cast<std::uint64_t>(kCount));
    }
    std::uint64_t Last() { return view.VisibleLines().back().number; }
    // Whether anything is drawn in the row of the view's line in view `row`.
    bool RowDrawn(int row)
    {
        const QImage image = view.viewport()->grab().toImage();
        const QRgb base = view.viewport()->palette().color(QPalette::Base).rgb();
        const qreal scale = image.devicePixelRatio();
        const int height = view.fontMetrics().lineSpacing();
        const int bottom = std::min(image.height(), static_cast<int>((row + 1) * height * scale));
        for (int y = static_cast<int>(row * height * scale); y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != base)
                    return true;
        return false;
    }

    static constexpr int kCount = 20000;
    testsupport::TempDir dir;
    std::string path;
    CXmlTextView view;
};

TEST_F(XmlTextViewTest, TheScrollBarReachesEveryLineOneToOneOrByShares)
{
    struct Case {
        const char* what;
        std::uint64_t units;
    };
    const Case cases[] = {{"one to one", std::uint64_t{1} << 30}, {"by shares", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetScrollUnits(c.units);
        ASSERT_NO_FATAL_FAILURE(Open());
        QScrollBar* bar = view.verticalScrollBar();
        const auto page = static_cast<std::uint64_t>(view.LinesPerPage());
        const std::uint64_t maxTop = kCount - page;
        EXPECT_EQ(static_cast<std::uint64_t>(bar->maximum()), std::min(maxTop, c.units));

        bar->setValue(bar->maximum());
        EXPECT_EQ(view.TopLine(), maxTop);
        EXPECT_EQ(Last(), kCount - 1u);
        EXPECT_EQ(view.VisibleLines().back().text, "</list>");
        bar->setValue(bar->maximum() / 2);
        EXPECT_NEAR(static_cast<double>(view.TopLine()), maxTop / 2.0, maxTop / static_cast<double>(bar->maximum()) + 1);
        bar->setValue(0);
        EXPECT_EQ(view.TopLine(), 0u);
        EXPECT_EQ(view.VisibleLines().front().text, "<list>");

        // Keys move by lines and screens, finer than a share of the bar.
        QTest::keyClick(&view, Qt::Key_Down);
        EXPECT_EQ(view.TopLine(), 1u);
        QTest::keyClick(&view, Qt::Key_PageDown);
        EXPECT_EQ(view.TopLine(), 1u + page);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(Last(), kCount - 1u);
        EXPECT_EQ(bar->value(), bar->maximum());
        QTest::keyClick(&view, Qt::Key_PageDown);
        EXPECT_EQ(view.TopLine(), maxTop) << "nothing beyond the last screen";
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(view.TopLine(), 0u);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(XmlTextViewTest, ASelectionFarDownComesIntoViewAndIsCopiedAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string text = Lines(kCount);
    const std::string wanted = "M\xC3\xBCller 15000<";
    const std::size_t at = text.find(wanted);
    ASSERT_NE(at, std::string::npos);
    view.Select(at, wanted.size());
    const std::vector<TextLine> shown = view.VisibleLines();
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.front().number, 15000u);
    EXPECT_GE(shown.back().number, 15000u);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(wanted.c_str()));
}

// Ctrl+A selects the whole file; Ctrl+C of a selection beyond the copy's
// bound puts only its first bytes on the clipboard, ending on a whole
// character, and says how much it copied of how much.
TEST_F(XmlTextViewTest, SelectAllAndCopyOfALargeFileCopiesABoundedPieceAndSaysSo)
{
    // Two-byte characters from an odd offset: the bound falls after the
    // first byte of one of them.
    std::string text = "<a>";
    while (text.size() < 3 * CXmlTextView::kLargestCopy)
        text += "\xC3\xBC";
    text += "</a>\n";
    path = dir.write("large.xml", text).string();
    ASSERT_TRUE(view.Open(path));
    QSignalSpy cut(&view, &CXmlTextView::copyCut);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(view.Selection().has_value());
    EXPECT_EQ(view.Selection()->first, 0u);
    EXPECT_EQ(view.Selection()->second, text.size());
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const QByteArray copied = QApplication::clipboard()->text().toUtf8();
    EXPECT_EQ(static_cast<std::uint64_t>(copied.size()), CXmlTextView::kLargestCopy - 1);
    EXPECT_TRUE(copied.toStdString() == text.substr(0, CXmlTextView::kLargestCopy - 1)) << "not the file's first bytes";
    ASSERT_EQ(cut.count(), 1);
    EXPECT_EQ(cut.front().at(0).value<std::uint64_t>(), CXmlTextView::kLargestCopy - 1);
    EXPECT_EQ(cut.front().at(1).value<std::uint64_t>(), text.size());
    // A selection within the bound is copied whole, and nothing is said.
    view.Select(0, 9);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("<a>\xC3\xBC\xC3\xBC\xC3\xBC"));
    EXPECT_EQ(cut.count(), 1);
}

// A drag with the mouse selects from where it began to where it is; a
// click alone selects nothing.
TEST_F(XmlTextViewTest, DraggingTheMouseSelectsTheLinesItCrosses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::vector<TextLine> lines = view.VisibleLines();
    ASSERT_GE(lines.size(), 5u);
    const int height = view.fontMetrics().lineSpacing();
    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(0, height + height / 2));
    EXPECT_FALSE(view.Selection().has_value());
    QMouseEvent move(QEvent::MouseMove, QPointF(port->width() - 1, 3 * height + height / 2),
                     port->mapToGlobal(QPointF(port->width() - 1, 3 * height + height / 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(port->width() - 1, 3 * height + height / 2));
    ASSERT_TRUE(view.Selection().has_value());
    EXPECT_EQ(view.Selection()->first, lines[1].offset);
    EXPECT_GT(view.Selection()->second, lines[3].offset);
    EXPECT_LE(view.Selection()->second, lines[3].offset + lines[3].length);
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(0, height / 2));
    EXPECT_FALSE(view.Selection().has_value());
}

// A line longer than the view shows ends in a mark that says so: the range
// across takes the mark in, so that at the range's end it is in view.
TEST_F(XmlTextViewTest, TheRangeAcrossTakesInTheMarkOfACutLine)
{
    const std::string line(CXmlTextView::kShownLineBytes + 2000, 'x');
    path = dir.write("long.xml", "<a>\n" + line + "\n</a>\n").string();
    ASSERT_TRUE(view.Open(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
    QScrollBar* across = view.horizontalScrollBar();
    // The view measures the lines as it draws them: End until the range stops growing.
    int last = -1;
    for (int i = 0; i < 100000 && across->maximum() != last; ++i) {
        last = across->maximum();
        QTest::keyClick(&view, Qt::Key_End);
        (void)view.viewport()->grab();
    }
    ASSERT_EQ(across->value(), across->maximum());
    const QFontMetrics metrics = view.fontMetrics();
    const int text =
        metrics.horizontalAdvance(QString(static_cast<qsizetype>(CXmlTextView::kShownLineBytes), QLatin1Char('x')));
    const int mark = metrics.horizontalAdvance(QStringLiteral(" \u2026"));
    EXPECT_GE(across->maximum() + view.viewport()->width(), text + mark)
        << "the range ends " << text + mark - across->maximum() - view.viewport()->width() << " px short of the mark";
}

// A selection beyond the part of a long line first shown shows the part of
// the line that holds it; the mouse then selects in that part as drawn.
TEST_F(XmlTextViewTest, ASelectionBeyondTheShownPartOfALineShowsThePartThatHoldsIt)
{
    std::string line;
    for (int i = 0; line.size() < 3 * CXmlTextView::kShownLineBytes; ++i)
        line += "<v n=\"" + std::to_string(i) + "\">M\xC3\xBCller</v>";
    const std::string text = "<a>\n" + line + "\n</a>\n";
    path = dir.write("long.xml", text).string();
    ASSERT_TRUE(view.Open(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
    const std::string wanted = "<v n=\"" + std::to_string(1500) + "\">";
    const std::size_t at = text.find(wanted);
    ASSERT_GT(at, 4 + CXmlTextView::kShownLineBytes);
    view.Select(at, wanted.size());
    const std::vector<TextLine> lines = view.VisibleLines();
    ASSERT_GE(lines.size(), 2u);
    const TextLine& shown = lines[1];
    ASSERT_LE(shown.offset, at);
    ASSERT_GE(shown.offset + shown.text.size(), at + wanted.size());
    EXPECT_EQ(shown.text, text.substr(shown.offset, shown.text.size())) << "the line's bytes as the file has them";

    // A drag over the line from its left edge selects from where the part shown begins.
    const int height = view.fontMetrics().lineSpacing();
    QWidget* port = view.viewport();
    view.horizontalScrollBar()->setValue(0);
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(0, height + height / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(port->width() - 1, height + height / 2),
                     port->mapToGlobal(QPointF(port->width() - 1, height + height / 2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(port->width() - 1, height + height / 2));
    ASSERT_TRUE(view.Selection().has_value());
    EXPECT_EQ(view.Selection()->first, shown.offset);
    EXPECT_GT(view.Selection()->second, shown.offset);
    EXPECT_LT(view.Selection()->second, shown.offset + shown.text.size());
    // A selection within the part first shown shows the line from its start again.
    view.Select(4, 3);
    EXPECT_EQ(view.VisibleLines()[1].offset, 4u);
}

// A long line whose part beyond the bytes first drawn is shown for a
// selection there: the range across is that of the part, so that wherever
// the bar is put the line shows some of its text, rather than a blank view
// in a range as wide as the bytes first drawn; back at a selection in the
// line's first bytes, the range is that of the line from its start again.
TEST_F(XmlTextViewTest, TheRangeAcrossIsThatOfThePartOfALongLineShown)
{
    const std::string before = "<a>\n";
    std::string comment = "<!-- " + std::string(18000, 'x') + " -->";
    const std::size_t early = CXmlTextView::kShownLineBytes - 600; // far across the bytes first drawn
    const std::size_t late = comment.size() - 600;                  // beyond them
    comment.replace(early, 4, "seek");
    comment.replace(late, 4, "seek");
    path = dir.write("long.xml", before + comment + "\n<b>short</b>\n</a>\n").string();
    ASSERT_TRUE(view.Open(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
    QScrollBar* across = view.horizontalScrollBar();
    struct Step {
        const char* what;
        std::size_t at;
        bool part; // the line is shown from a later byte than its first
    };
    const Step steps[] = {{"within the bytes first drawn", early, false},
                          {"beyond them", late, true},
                          {"back within them", early, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view.Select(before.size() + step.at, 4);
        (void)view.viewport()->grab(); // drawn once, as the user sees it: the lines are measured
        const std::vector<TextLine> lines = view.VisibleLines();
        ASSERT_GE(lines.size(), 2u);
        const TextLine& shown = lines[1];
        ASSERT_EQ(shown.number, 1u);
        EXPECT_EQ(shown.offset > before.size(), step.part);
        const int max = across->maximum();
        ASSERT_GT(max, 0);
        // The range takes in the whole of what is drawn of the line ...
        EXPECT_GE(max + view.viewport()->width(),
                  view.fontMetrics().horizontalAdvance(QString::fromStdString(shown.text)));
        // ... and no more: the line shows wherever the bar is.
        constexpr int kPlaces = 24;
        for (int i = 0; i <= kPlaces; ++i) {
            across->setSliderPosition(static_cast<int>(static_cast<long long>(max) * i / kPlaces));
            EXPECT_TRUE(RowDrawn(1)) << "nothing drawn at " << across->value() << " of " << max;
        }
    }
}

TEST_F(XmlTextViewTest, ALineMarkedBeforeTheIndexReachesItShowsOnceItHas)
{
    ASSERT_TRUE(view.Open(path));
    view.MarkLine(kCount - 10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<TextLine> shown = view.VisibleLines();
            return !shown.empty() && shown.front().number <= kCount - 10u && shown.back().number >= kCount - 10u;
        },
        kWaitMs));
    EXPECT_EQ(view.MarkedLine(), std::optional<std::uint64_t>(kCount - 10));
    // A file that cannot be opened shows nothing.
    EXPECT_FALSE(view.Open(dir.file("none.xml").string()));
    EXPECT_EQ(view.LineCount(), 0u);
    EXPECT_TRUE(view.VisibleLines().empty());
}

// A file changed on disk while it is shown, however it changed (also in
// place, as long as it was, with its modification time put back): the next
// read of its lines (a jump to its end, a screen up, a new screen) finds it
// no longer as indexed, says so once, and shows none of its lines, rather
// than blank screens in the old scroll range or lines of another file.
TEST_F(XmlTextViewTest, AFileChangedOnDiskWhileShownIsToldAndNoneOfItIsShown)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        bool fromEnd; // the view at the file's end when it changes, else at its start
        std::function<void()> look;
    };
    const auto cut = [this] { std::filesystem::resize_file(path, 1000); };
    const auto toEnd = [this] { QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier); };
    const auto pageUp = [this] { QTest::keyClick(&view, Qt::Key_PageUp); };
    const auto nextScreen = [this] { QTest::keyClick(&view, Qt::Key_PageDown); };
    const Case cases[] = {
        {"cut short, then Ctrl+End", cut, false, toEnd},
        {"cut short at its end, then Page Up", cut, true, pageUp},
        {"grown", [this] { dir.write("list.xml", Lines(kCount) + Lines(10)); }, false, nextScreen},
        {"written anew under its name, as long as it was",
         [this] {
             const std::string other = dir.write("other.xml", Lines(kCount)).string();
             std::filesystem::rename(other, path);
         },
         true, pageUp},
        {"rewritten in place as long as it was, its line ends moved, its time put back",
         [this] { ASSERT_TRUE(testsupport::RewriteInPlace(path, EveryOtherLineEndABlank(Lines(kCount)))); }, false,
         toEnd},
        {"rewritten in place with other letters, its time put back",
         [this] {
             std::string other = Lines(kCount);
             std::replace(other.begin(), other.end(), 'M', 'N');
             ASSERT_TRUE(testsupport::RewriteInPlace(path, other));
         },
         true, pageUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path = dir.write("list.xml", Lines(kCount)).string();
        ASSERT_NO_FATAL_FAILURE(Open());
        if (c.fromEnd)
            QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_FALSE(view.VisibleLines().empty());
        QSignalSpy changed(&view, &CXmlTextView::fileChanged);
        c.change();
        c.look();
        EXPECT_TRUE(view.VisibleLines().empty()) << "lines shown of a file no longer as indexed";
        EXPECT_TRUE(view.FileChanged());
        EXPECT_EQ(changed.count(), 1);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_TRUE(view.VisibleLines().empty());
        EXPECT_EQ(changed.count(), 1) << "said once";
        // Opened again, the file is shown as it is now.
        ASSERT_TRUE(view.Open(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
        EXPECT_FALSE(view.FileChanged());
        EXPECT_FALSE(view.VisibleLines().empty());
    }
}

// A read of the index that fails part way (here: every read 4 MB or more
// into the file fails with EIO, in a process of its own) leaves the view
// showing none of the file, with the reason, rather than the lines found
// before as if they were the whole file.
TEST_F(XmlTextViewTest, AFileWhoseReadFailsPartWayIsNotShownAsTheLinesFoundBefore)
{
    constexpr char kChild[] = "TARNWICK_VIEW_READ_FAILS";
    constexpr int kNoFilter = 77;
    constexpr std::uint32_t kFailFrom = 4u << 20;
    if (std::getenv(kChild)) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pread64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            // The offset: its high word, then its low word.
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3]) + 4),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),
            BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kFailFrom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(kNoFilter);
        std::string text = Lines(kCount);
        while (text.size() < 2 * kFailFrom)
            text += text;
        path = dir.write("large.xml", text).string();
        QSignalSpy failed(&view, &CXmlTextView::readFailed);
        const bool opened = view.Open(path);
        const bool done = QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs);
        QApplication::processEvents();
        const bool ok = opened && done && view.VisibleLines().empty() && view.ReadFailed() &&
                        view.ErrorNumber() == EIO && failed.count() == 1;
        if (!ok)
            std::fprintf(stderr, "opened %d, complete %d, lines shown %zu of %llu, failed %d, errno %d\n", opened,
                         done, view.VisibleLines().size(), static_cast<unsigned long long>(view.LineCount()),
                         view.ReadFailed(), view.ErrorNumber());
        std::fflush(stderr);
        // _exit runs no destructor: the index's threads are stopped and
        // joined here, as the view's end would, before the process goes.
        view.Close();
        ::_exit(ok ? 0 : 1);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kChild, "1", 1);
        char filter[] = "--gtest_filter=XmlTextViewTest.AFileWhoseReadFailsPartWayIsNotShownAsTheLinesFoundBefore";
        char* argv[] = {const_cast<char*>("test_outputui"), filter, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoFilter)
        GTEST_SKIP() << "no system call filter to be had here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the file was shown as the lines read before the failure; other: what the child's stderr says";
}

} // namespace
