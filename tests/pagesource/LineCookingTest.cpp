/*
 * Tests how CPageSourceFile turns raw report lines into cooked text: tab expansion, overprint by
 * carriage return, form feed and control-byte handling, dropping leading columns, header padding,
 * character conversion and cutting to the maximum line size. A table of CookCase rows runs twice,
 * once reading lines by index straight away and once after a GoToPage(1) scan, whose kept lines
 * must give the same results, texts and positions. GetLine returns 1 for a line, 2 for a line that
 * starts a page and 0 at the end. LineRulesTest then checks page-start rules, the header callback,
 * re-cooking after a setting changes, the long-line message and the bounds on settings and
 * buffers.
 */
#include "support/TempDir.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/PageSourceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using pagefeed::CPageSourceFile;

namespace {

struct Settings {
    int lead = 0;
    bool ignoreFormFeeds = false;
    bool ignoreControl = false;
    int headerLength = 0;
    int maxPageSize = 100;
    int holeLines = 1000;
    bool ansi = true;
    int maxLineSize = 256;
};

// The outcome of one GetLine call: its result and the cooked text, compared as a pair.
struct Line {
    int result;
    std::string text;
    bool operator==(const Line&) const = default;
};

// Lets gtest print a Line in failure messages.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << "{" << line.result << ", \"" << line.text << "\"}";
}

struct CookCase {
    const char* name;
    std::string bytes;
    Settings settings;
    std::vector<int> indexes; // the line index of each call
    std::vector<Line> expected;
};

class LineCookingTest : public ::testing::TestWithParam<CookCase> {
protected:
    testsupport::TempDir dir;
};

// The case's bytes as a report, opened with the case's settings.
std::unique_ptr<CPageSourceFile> Open(const testsupport::TempDir& dir, const CookCase& c)
{
    const auto path = dir.write("report.prn", c.bytes);
    // The maximum line size goes to the constructor; the other settings go through setters after
    // Open. Batch mode keeps the long-line message from being shown.
    auto file = std::make_unique<CPageSourceFile>(c.settings.maxLineSize);
    // The second argument of Open is the size of the path buffer, including its NUL.
    EXPECT_TRUE(file->Open(path.c_str(), static_cast<std::uint32_t>(path.string().size() + 1)));
    file->SetCtrlCharInfo(c.settings.lead, c.settings.ignoreFormFeeds, c.settings.ignoreControl);
    file->SetPageHeaderLength(c.settings.headerLength);
    file->SetMaxPageSize(c.settings.maxPageSize);
    file->SetHolePageLines(c.settings.holeLines);
    file->SetFileIsAnsi(c.settings.ansi);
    file->SetBatchMode(true);
    return file;
}

std::vector<Line> Cook(const testsupport::TempDir& dir, const CookCase& c)
{
    const auto opened = Open(dir, c);
    CPageSourceFile& file = *opened;
    std::vector<Line> lines;
    for (const int index : c.indexes) {
        const int result = file.GetLine(index);
        // The text is taken by TextLength, so blanks and padding count. When the result is 0, no
        // text is read.
        lines.push_back({result, result ? std::string(file.Text(), file.TextLength()) : std::string()});
    }
    return lines;
}

TEST_P(LineCookingTest, CooksLines)
{
    EXPECT_EQ(Cook(dir, GetParam()), GetParam().expected);
}

// Every line's result, text and positions, read with or without a scan of page 1
// first (which keeps the cooked lines for the read that follows).
std::vector<std::string> Trace(const testsupport::TempDir& dir, const CookCase& c, bool scanFirst)
{
    const auto opened = Open(dir, c);
    CPageSourceFile& file = *opened;
    if (scanFirst) {
        EXPECT_TRUE(file.GoToPage(1));
    }
    std::vector<std::string> trace;
    for (const int index : c.indexes) {
        const int result = file.GetLine(index);
        // The page start counts only where a line starts a page (the scan found others).
        trace.push_back(std::to_string(result) + " [" + std::string(file.Text(), result ? file.TextLength() : 0) +
                        "] line " + std::to_string(file.LineStart()) + " next " + std::to_string(file.ReadPosition()) +
                        (result == 2 ? " page " + std::to_string(file.PageStart()) : std::string()));
    }
    return trace;
}

TEST_P(LineCookingTest, LinesKeptFromAPageScanReadTheSame)
{
    // Each run opens its own reader, so the scan in the first run leaves the second run untouched.
    EXPECT_EQ(Trace(dir, GetParam(), true), Trace(dir, GetParam(), false));
}

// Builds Settings from the defaults with one change applied, for the table rows.
Settings With(void (*change)(Settings&))
{
    Settings s;
    change(s);
    return s;
}

// Worked rows: a tab at column 1 pads to column 8, so "A\tB" gives A, seven blanks and B, while a
// tab at column 7 is one blank. In "ABCD\r__\rx" each carriage-return part lies over the one
// before and underscores keep what is under them, which gives xBCD. "ABC\fDEF" breaks at the form
// feed, so DEF returns 2. With maxLineSize 1000, a 3008-byte raw line gives 1000 x's, and B still
// follows as the next line.
const CookCase kCases[] = {
    {"TabToTheNextMultipleOfEight", "A\tB\n", {}, {0}, {{1, "A       B"}}},
    {"TabAtColumnSevenIsOneBlank", "1234567\tX\n", {}, {0}, {{1, "1234567 X"}}},
    {"OverprintKeepsUnderscoredCharacters", "ABCD\r__\rx\n", {}, {0}, {{1, "xBCD"}}},
    {"OverprintReplacesShorterText", "AB\rCDEF\n", {}, {0}, {{1, "CDEF"}}},
    {"FormFeedOnlyLineStartsAPage", "A\n\f\nB\n", {}, {0, 1, 0}, {{1, "A"}, {2, ""}, {1, "B"}}},
    {"FormFeedInsideALineBreaksItThere", "ABC\fDEF\n", {}, {0, 1, 2}, {{1, "ABC"}, {2, "DEF"}, {0, ""}}},
    {"RunOfFormFeedsIsOneBreak", "AB\f\f\fCD\n", {}, {0, 1, 2}, {{1, "AB"}, {2, "CD"}, {0, ""}}},
    {"CarriageReturnBeforeFormFeed", "AB\r\fCD\n", {}, {0, 1}, {{1, "AB"}, {2, "CD"}}},
    {"IgnoredFormFeedsAreDropped", "AB\fCD\n\fEF\n", With([](Settings& s) { s.ignoreFormFeeds = true; }), {0, 1},
     {{1, "ABCD"}, {1, "EF"}}},
    {"LeadingColumnsAreDropped", "1 HEADER\n", With([](Settings& s) { s.lead = 2; }), {0}, {{1, "HEADER"}}},
    {"ControlCharacterEndsTheLine", "AB\aCD\n", {}, {0}, {{1, "AB"}}},
    {"ControlCharacterAfterLongText", "0123456789abcdefgh\aij\n", {}, {0}, {{1, "0123456789abcdefgh"}}},
    {"TabAfterLongText", "0123456789abcdef\tX\n", {}, {0}, {{1, "0123456789abcdef        X"}}},
    {"HighBytesAndByte21AreText", "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xFF\x80\x15\x7F\xA0\xE9\xE9\xE9\xE9\n", {}, {0},
     {{1, "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xFF\x80\x15\x7F\xA0\xE9\xE9\xE9\xE9"}}},
    {"IgnoredControlCharacterIsDropped", "AB\aCD\n", With([](Settings& s) { s.ignoreControl = true; }), {0},
     {{1, "ABCD"}}},
    {"EscapeEndsTheLine", "A\x1b" "BC\n", {}, {0}, {{1, "A"}}},
    {"IgnoredEscapeDropsTheNextByteToo", "A\x1b" "BC\n", With([](Settings& s) { s.ignoreControl = true; }), {0},
     {{1, "AC"}}},
    {"LeadingControlCharactersArePassedOver", "\x01\x02" "ABC\n", {}, {0}, {{1, "ABC"}}},
    {"EmptyLastLineIsNotReturned", "X\n\n", {}, {0, 1}, {{1, "X"}, {0, ""}}},
    {"LastLineOfNulBytesIsNotReturned", std::string("X\n\0\0", 4), {}, {0, 1}, {{1, "X"}, {0, ""}}},
    {"NulInsideALineIsABlank", std::string("A\0B\nC\n", 6), {}, {0, 1}, {{1, "A B"}, {1, "C"}}},
    {"LastLineWithoutLineFeed", "A\nB", {}, {0, 1, 2}, {{1, "A"}, {1, "B"}, {0, ""}}},
    {"CarriageReturnLineFeedEndsTheLine", "AB\r\nCD\r\n", {}, {0, 1}, {{1, "AB"}, {1, "CD"}}},
    {"LineIndexAtTheMaximumPageSizeStartsAPage", "A\nB\n", With([](Settings& s) { s.maxPageSize = 1; }), {0, 1},
     {{1, "A"}, {2, "B"}}},
    {"HeaderLengthPadsWithBlanks", "ABC\n", With([](Settings& s) { s.headerLength = 10; }), {0},
     {{1, "ABC       "}}},
    {"HeaderLengthTurnsOffFormFeedBreaks", "A\n\fB\n", With([](Settings& s) { s.headerLength = 2; }), {0, 1},
     {{1, "A "}, {1, "B "}}},
    {"OemBytesAreConverted", "\x81\xE1\xC4\n", With([](Settings& s) { s.ansi = false; }), {0},
     {{1, "\xFC\xDF-"}}},
    {"AnsiBytesStayAsTheyAre", "\x81\xE1\n", {}, {0}, {{1, "\x81\xE1"}}},
    {"LongLinesAreCut", "ABCDEFGHIJ\nK\n", With([](Settings& s) { s.maxLineSize = 4; }), {0, 1},
     {{1, "ABCD"}, {1, "K"}}},
    {"TabStopsAtTheMaximumLineSize", "AB\tCD\n", With([](Settings& s) { s.maxLineSize = 5; }), {0},
     {{1, "AB   "}}},
    // A raw line longer than the read buffer (maximum line size + 259 bytes) is
    // still one line: what does not fit is dropped, never read as further lines.
    {"RawLineLongerThanTheBufferIsOneLine", "A\n" + std::string(3008, 'x') + "\nB\n",
     With([](Settings& s) { s.maxLineSize = 1000; }), {0, 1, 2, 3},
     {{1, "A"}, {1, std::string(1000, 'x')}, {1, "B"}, {0, ""}}},
    {"RawLineLongerThanTheBufferEndingInCarriageReturnLineFeed",
     "A\r\n" + std::string(300, 'x') + "\r\nB\r\n", With([](Settings& s) { s.maxLineSize = 8; }), {0, 1, 2, 3},
     {{1, "A"}, {1, "xxxxxxxx"}, {1, "B"}, {0, ""}}},
    {"RawLineOneByteLongerThanTheBuffer", "A\n" + std::string(8 + 259, 'x') + "y\nB\n",
     With([](Settings& s) { s.maxLineSize = 8; }), {0, 1, 2},
     {{1, "A"}, {1, "xxxxxxxx"}, {1, "B"}}},
    // Form feeds and line-like bytes in the dropped part start nothing.
    {"FormFeedsInTheDroppedPartAreDropped", std::string(400, 'x') + "\f\fPAGE\r" + std::string(300, 'z') + "\nB\n",
     With([](Settings& s) { s.maxLineSize = 8; }), {0, 1, 2},
     {{1, "xxxxxxxx"}, {1, "B"}, {0, ""}}},
    {"LastRawLineLongerThanTheBufferWithoutLineFeed", "A\n" + std::string(600, 'x'),
     With([](Settings& s) { s.maxLineSize = 8; }), {0, 1, 2}, {{1, "A"}, {1, "xxxxxxxx"}, {0, ""}}},
    // The text ends early, at a control character: the rest of the raw line goes too.
    {"ControlCharacterEarlyInAnOverlongRawLine", "AB\a" + std::string(600, 'x') + "\nC\n", {}, {0, 1, 2},
     {{1, "AB"}, {1, "C"}, {0, ""}}},
    // A form feed inside the part read still breaks the page where it stands.
    {"FormFeedInsideTheReadPartOfAnOverlongLine", "AB\fCD" + std::string(600, 'x') + "\nE\n",
     With([](Settings& s) { s.maxLineSize = 8; }), {0, 1, 2},
     {{1, "AB"}, {2, "CDxxxxxx"}, {1, "E"}}},
};

// Names each instantiated case after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, LineCookingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches library messages through SetMessageSink for the whole test, and TearDown clears the
// sink. Open replaces the reader on every call, so a reference from an earlier Open must not be
// used afterwards.
class LineRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagefeed::SetMessageSink([this](int id, const std::string& text) { messages.emplace_back(id, text); });
    }
    void TearDown() override { pagefeed::SetMessageSink({}); }

    CPageSourceFile& Open(const std::string& bytes, int maxLineSize = 256)
    {
        const auto path = dir.write("report.prn", bytes);
        file = std::make_unique<CPageSourceFile>(maxLineSize);
        EXPECT_TRUE(file->Open(path.c_str(), static_cast<std::uint32_t>(path.string().size() + 1)));
        file->SetFileIsAnsi(true);
        file->SetMaxPageSize(100);
        return *file;
    }

    testsupport::TempDir dir;
    std::unique_ptr<CPageSourceFile> file;
    std::vector<std::pair<int, std::string>> messages;
};

// Plain text is skipped a block at a time with the last piece overlapping the
// one before it: a control byte, a tab or byte 21 at any place of lines of any
// length is met where it stands.
TEST_F(LineRulesTest, ABytePlacedAnywhereInARunIsMetWhereItStands)
{
    std::string bytes;
    std::vector<std::string> expected;
    // For each length n from 1 to 40 and each place in the line, one copy gets a bell, one a tab
    // and one byte 21 there. A bell at place 0 is passed over and elsewhere ends the line. A tab
    // pads to the next multiple of eight, for example three blanks at place 5. Byte 21 stays as
    // text.
    for (std::size_t n = 1; n <= 40; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            std::string text;
            for (std::size_t i = 0; i < n; ++i)
                text += static_cast<char>('A' + (i * 7 + n) % 26);
            for (const char c : {'\a', '\t', '\x15'}) {
                std::string line = text;
                line[at] = c;
                bytes += line + "\n";
                if (c == '\a') {
                    expected.push_back(at == 0 ? line.substr(1) : line.substr(0, at)); // passed over at the start
                } else if (c == '\t') {
                    const std::size_t next = (at / 8 + 1) * 8;
                    expected.push_back(line.substr(0, at) + std::string(next - at, ' ') + line.substr(at + 1));
                } else {
                    expected.push_back(line);
                }
            }
        }
    }
    CPageSourceFile& lines = Open(bytes);
    // A page size of 100000 keeps the many lines on one page; the line index restarts every 1000
    // lines.
    lines.SetMaxPageSize(100000);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(lines.GetLine(static_cast<int>(k % 1000)), 1) << k;
        ASSERT_EQ(std::string(lines.Text(), lines.TextLength()), expected[k]) << "line " << k;
    }
}

TEST_F(LineRulesTest, BlankLineNearThePageEndStartsAPage)
{
    // hole page lines 90, maximum page size 100, no header test
    auto& f = Open(std::string(20, '\n'));
    f.SetHolePageLines(90);
    for (int index = 88; index <= 101; ++index) {
        // Rewinding before each call makes every index be tried on the first blank line.
        f.Seek(0, 0);
        // Result 2 is expected for indexes 91 to 98 and for 100; 88 to 90, 99 and 101 give 1.
        const int expected = (index >= 91 && index <= 98) || index == 100 ? 2 : 1;
        EXPECT_EQ(f.GetLine(index), expected) << "line index " << index;
    }
}

// Counts calls and keeps the last line seen, so a test can check what the library passes in. Lines
// starting with PAGE are headers.
int g_headerCalls = 0;
std::string g_lastHeaderLine;
int32_t IsHeader(const char* line)
{
    ++g_headerCalls;
    g_lastHeaderLine = line;
    return std::string(line).rfind("PAGE", 0) == 0;
}

TEST_F(LineRulesTest, HeaderTestSeesThePaddedLineAndStartsPages)
{
    auto& f = Open("xx\nPAGE 2\nyy\n");
    f.SetPageHeaderLength(8);
    f.SetHeaderTest(IsHeader);
    g_headerCalls = 0;
    EXPECT_EQ(f.GetLine(0), 1);
    // With header length 8, the callback sees "xx" padded to eight characters.
    EXPECT_EQ(g_lastHeaderLine, "xx      ");
    EXPECT_EQ(f.GetLine(1), 2);
    // The PAGE line starts a page at byte 3, the offset just after "xx\n".
    EXPECT_EQ(f.PageStart(), 3u);
    EXPECT_EQ(f.GetLine(2), 1);
    // The callback ran once for each of the three lines read.
    EXPECT_EQ(g_headerCalls, 3);
}

TEST_F(LineRulesTest, SettingChangedAfterAPageScanCooksTheLinesAgain)
{
    const auto readAll = [](CPageSourceFile& f) {
        std::vector<Line> lines;
        f.Seek(0, 0);
        for (int index = 0;; ++index) {
            const int result = f.GetLine(index);
            if (!result)
                return lines;
            lines.push_back({result, std::string(f.Text(), f.TextLength())});
        }
    };
    auto& f = Open("1 PAGE\n2 \x81\n");
    // After each GoToPage(1) scan one setting changes, and every line must be cooked again with
    // it. Lead 2 drops "1 " and "2 ", ansi off converts the high byte, header length 4 pads to
    // four, and the header test then makes PAGE start a page.
    ASSERT_TRUE(f.GoToPage(1));
    f.SetCtrlCharInfo(2, false, false);
    EXPECT_EQ(readAll(f), (std::vector<Line>{{1, "PAGE"}, {1, "\x81"}}));

    ASSERT_TRUE(f.GoToPage(1));
    f.SetFileIsAnsi(false);
    EXPECT_EQ(readAll(f), (std::vector<Line>{{1, "PAGE"}, {1, "\xFC"}}));

    ASSERT_TRUE(f.GoToPage(1));
    f.SetPageHeaderLength(4);
    EXPECT_EQ(readAll(f), (std::vector<Line>{{1, "PAGE"}, {1, "\xFC   "}}));

    ASSERT_TRUE(f.GoToPage(1));
    f.SetHeaderTest(IsHeader);
    EXPECT_EQ(readAll(f), (std::vector<Line>{{2, "PAGE"}, {1, "\xFC   "}}));
}

TEST_F(LineRulesTest, LongLineMessageIsShownOnceAndNotInBatchMode)
{
    auto& f = Open("ABCDEFGH\nABCDEFGH\nABCD\n", 4);
    EXPECT_EQ(f.GetLine(0), 1);
    EXPECT_EQ(f.GetLine(1), 1);
    // Two lines of 8 over a maximum of 4 raise IDS_LONG_LINES once for the reader, not once per
    // line.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, pagefeed::IDS_LONG_LINES);
    EXPECT_EQ(messages[0].second, "Input file has lines longer than the 4 character maximum. They will be truncated.");

    // A line that just fills the maximum is not too long.
    auto& g = Open("ABCD\n", 4);
    messages.clear();
    EXPECT_EQ(g.GetLine(0), 1);
    EXPECT_TRUE(messages.empty());

    auto& h = Open("ABCDEFGH\n", 4);
    h.SetBatchMode(true);
    EXPECT_EQ(h.GetLine(0), 1);
    // In batch mode the line is still cut to four characters, but no message is sent.
    EXPECT_EQ(std::string(h.Text()), "ABCD");
    EXPECT_TRUE(messages.empty());
}

TEST_F(LineRulesTest, LastLineFillingTheReadBufferLeavesRoomForItsLineFeed)
{
    // The raw buffer holds the maximum line size + 259 bytes of a line; the last
    // line of the file then gets a closing line feed that must still fit.
    const int maxLine = 16;
    std::string bytes(maxLine + 259, 'x');
    auto& f = Open(bytes, maxLine);
    f.SetBatchMode(true);
    // The single 275-byte line (16 + 259) without a line feed fills the read buffer exactly. It is
    // cut to 16, and nothing follows it.
    EXPECT_EQ(f.GetLine(0), 1);
    EXPECT_EQ(f.TextLength(), std::size_t(maxLine));
    EXPECT_EQ(f.GetLine(1), 0);

    // Two bytes more: they belong to the same raw line and are dropped with its rest.
    auto& g = Open(bytes + "yz", maxLine);
    g.SetBatchMode(true);
    EXPECT_EQ(g.GetLine(0), 1);
    EXPECT_EQ(g.TextLength(), std::size_t(maxLine));
    EXPECT_EQ(g.GetLine(1), 0);
}

TEST_F(LineRulesTest, OverlongRawLinesWarnOnceAsTruncated)
{
    // The message is shown when text reaches the maximum and more follows, also
    // when that more lies beyond the read buffer.
    auto& f = Open("A\n" + std::string(600, 'x') + "\n" + std::string(900, 'y') + "\nB\n", 8);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(f.GetLine(index), 1);
    EXPECT_EQ(std::string(f.Text()), "B");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, "Input file has lines longer than the 8 character maximum. They will be truncated.");

    // Dropped control bytes fill the read buffer before the text reaches the
    // maximum: the line holds the text read, and its rest is still no line.
    messages.clear();
    // The 264 ignored bells plus "abc" make 267 bytes, the read buffer size of 8 + 259, so only
    // abc reaches the text. The rest of that raw line is dropped, and Z is the next line.
    auto& g = Open(std::string(8 + 256, '\a') + "abcdefghij" + std::string(100, 'k') + "\nZ\n", 8);
    g.SetCtrlCharInfo(0, false, true);
    EXPECT_EQ(g.GetLine(0), 1);
    EXPECT_EQ(std::string(g.Text()), "abc");
    EXPECT_EQ(g.GetLine(1), 1);
    EXPECT_EQ(std::string(g.Text()), "Z");
}

TEST_F(LineRulesTest, CallerBufferIsNeverOverrun)
{
    auto& f = Open("ABCDEFGHIJ\nXY\n");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A length of 5 gives four letters and a NUL, and byte 5 stays '#'. A length of 1 gives just
    // the NUL.
    EXPECT_EQ(f.GetLine(buffer, 5, 0), 1);
    EXPECT_STREQ(buffer, "ABCD");
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(f.GetLine(buffer, 1, 1), 1);
    EXPECT_STREQ(buffer, "");
    // At the end the buffer is left as it was.
    EXPECT_EQ(f.GetLine(buffer, sizeof buffer, 2), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(LineRulesTest, SettingsAreBoundedToTheLineBuffers)
{
    auto& f = Open(std::string(5000, 'a') + "\n");
    f.SetBatchMode(true);
    // Each setter clamps to its limit. The maximum line size goes to kLineLimit, the header length
    // keeps the text within kLineLimit, a page size of -1 goes to kMaxPageSizeLimit, and the lead
    // count goes to kLeadCountLimit or 0.
    f.SetMaxLineSize(100000);
    EXPECT_EQ(f.MaxLineSize(), pagefeed::kLineLimit);
    f.SetPageHeaderLength(100000);
    EXPECT_EQ(f.GetLine(0), 1);
    EXPECT_EQ(f.TextLength(), std::size_t(pagefeed::kLineLimit));
    f.SetMaxPageSize(-1);
    EXPECT_EQ(f.MaxPageSize(), pagefeed::kMaxPageSizeLimit);
    f.SetCtrlCharInfo(70000, false, false);
    EXPECT_EQ(f.LeadCount(), pagefeed::kLeadCountLimit);
    f.SetCtrlCharInfo(-3, false, false);
    EXPECT_EQ(f.LeadCount(), 0);
}

TEST_F(LineRulesTest, OpenRefusesAPathLongerThanItsBuffer)
{
    const auto path = dir.write("r.prn", "x\n").string();
    CPageSourceFile f;
    // The length is the size of the path buffer. One short of path plus NUL, zero, or a null path
    // all fail, and the exact size succeeds.
    EXPECT_FALSE(f.Open(path.c_str(), static_cast<std::uint32_t>(path.size())));
    EXPECT_FALSE(f.Open(path.c_str(), 0));
    EXPECT_FALSE(f.Open(nullptr, 100));
    EXPECT_TRUE(f.Open(path.c_str(), static_cast<std::uint32_t>(path.size() + 1)));
}

} // namespace
