// The line index of a text file and the reader of its lines: every line of
// files of many shapes (short lines, lines longer than a checkpoint's
// distance, CR LF, no last line end, an empty file) is read back as the file
// has it, from any first line, with the XML lexer's state the whole text
// gives at its start; the index stays small; a file changed since it was
// indexed, also in place as long as it was, is told; the finder finds what a plain
// search finds, either way, across its blocks, with and without case, and
// without case every letter that folds as the one sought does.

#include "core/TextFind.h"
#include "core/TextLineIndex.h"
#include "core/XmlSyntax.h"
#include "support/RewriteInPlace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;
namespace xs = tarnwick::xmlsyntax;

namespace {

// The lines of text as the index counts them: split at LF, CR before LF dropped.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines{""};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (!lines.back().empty() && lines.back().back() == '\r')
                lines.back().pop_back();
            if (i + 1 < text.size())
                lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

std::string ManyShortLines(int count)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<list>\r\n";
    for (int i = 0; i < count; ++i)
        text += "  <item n=\"" + std::to_string(i) + "\">value " + std::to_string(i * 7) + "</item>\r\n";
    return text + "</list>\r\n";
}

// Lines around and far beyond the distance between checkpoints, with markup
// whose state runs across line ends.
std::string LongLines()
{
    std::string text = "<root>\n<!-- a comment\nover lines -->\n<a b=\"value\nover lines\">";
    text += std::string(CTextLineIndex::kBytesPerCheckpoint * 3, 'x') + "</a>\n";
    text += "<![CDATA[" + std::string(CTextLineIndex::kBytesPerCheckpoint - 5, 'y') + "\n]]>\n";
    for (int i = 0; i < 200; ++i)
        text += "<c>" + std::string(static_cast<std::size_t>(i * 997 % 90000), 'z') + "</c>\n";
    return text + "</root>";
}

// Lines of one byte each, with markup that runs across their ends.
std::string OneByteLines(int count)
{
    std::string text;
    static const char kBytes[] = "<a\nb\n=\n'\nv\n'\n>\nx\n<\n/\na\n>\n";
    while (static_cast<int>(text.size() / 2) < count)
        text += kBytes;
    return text;
}

struct Shape {
    const char* what;
    std::string text;
};

std::vector<Shape> Shapes()
{
    return {
        {"short lines with CR LF", ManyShortLines(5000)},
        {"long lines and markup over line ends", LongLines()},
        {"one-byte lines", OneByteLines(40000)},
        {"no line end at the end", "<a>\n<b/>\n</a>"},
        {"an empty file", ""},
        {"only line ends", "\n\n\n"},
        {"one line", "<only/>"},
        {"long lines with CR LF, the last one too",
         "<a>\r\n" + std::string(CTextLineIndex::kBytesPerCheckpoint + 10, 'x') + "\r\n<b/>\r\n" +
             std::string(CTextLineIndex::kBytesPerCheckpoint * 2, 'y') + "\r\n"},
        {"a long last line without a line end", "<a>\n" + std::string(CTextLineIndex::kBytesPerCheckpoint * 2, 'z')},
    };
}

class TextLineIndexTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) { return dir.write("file.xml", text).string(); }
    testsupport::TempDir dir;
};

TEST_F(TextLineIndexTest, EveryLineIsReadBackWithTheStateTheWholeTextGivesAtItsStart)
{
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.what);
        const std::string path = Write(shape.text);
        CTextLineIndex index(path);
        index.WaitComplete();
        ASSERT_TRUE(index.IsComplete());
        ASSERT_FALSE(index.Failed());
        const std::vector<std::string> expected = SplitLines(shape.text);
        ASSERT_EQ(index.LineCount(), expected.size());

        // The state at each line's start, from the whole text lexed at once.
        std::vector<xs::State> states;
        xs::State state;
        std::size_t at = 0;
        for (const std::string& line : expected) {
            states.push_back(state);
            const std::size_t end = shape.text.find('\n', at);
            const std::size_t next = end == std::string::npos ? shape.text.size() : end + 1;
            state = xs::Scan(std::string_view(shape.text).substr(at, next - at), state);
            at = next;
            (void)line;
        }

        CTextLineReader reader(index);
        const std::size_t maxBytes = 20000;
        for (std::uint64_t first : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{63}, std::uint64_t{64},
                                    std::uint64_t{65}, std::uint64_t{expected.size() / 2}, std::uint64_t{expected.size() - 1}}) {
            if (first >= expected.size())
                continue;
            SCOPED_TRACE(first);
            const std::vector<TextLine> lines = reader.Read(first, 70, maxBytes);
            ASSERT_EQ(lines.size(), std::min<std::size_t>(70, expected.size() - first));
            for (const TextLine& line : lines) {
                const std::string& want = expected[line.number];
                ASSERT_EQ(line.number, first + (&line - lines.data()));
                EXPECT_EQ(line.length, want.size());
                EXPECT_EQ(line.text, want.substr(0, maxBytes));
                EXPECT_EQ(line.cut, want.size() > maxBytes);
                EXPECT_EQ(line.state, states[line.number]) << "line " << line.number;
                EXPECT_EQ(shape.text.compare(line.offset, want.size(), want), 0);
                // And back from any byte of the line to the line.
                const auto [number, start] = reader.LineOf(line.offset + want.size() / 2);
                EXPECT_EQ(number, line.number);
                EXPECT_EQ(start, line.offset);
            }
        }
        EXPECT_TRUE(reader.Read(expected.size(), 5, maxBytes).empty());
        EXPECT_FALSE(reader.FoundChanged()) << "a file as it was indexed told as changed";
    }
}

TEST_F(TextLineIndexTest, ALongLineIsCutAtACharactersStartAndItsNeighboursStillFollow)
{
    // Two-byte letters: a cut at an odd byte would split one.
    std::string letters;
    for (int i = 0; i < 300000; ++i)
        letters += "\xC3\xBC";
    const std::string path = Write("before\n" + letters + "\nafter\n");
    CTextLineIndex index(path);
    index.WaitComplete();
    CTextLineReader reader(index);
    const std::vector<TextLine> lines = reader.Read(0, 3, 1001);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].length, letters.size());
    EXPECT_TRUE(lines[1].cut);
    EXPECT_EQ(lines[1].text.size(), 1000u);
    EXPECT_EQ(lines[2].text, "after");
}

TEST_F(TextLineIndexTest, TheIndexOfManyLinesStaysSmall)
{
    const std::string text = ManyShortLines(200000);
    const std::string path = Write(text);
    CTextLineIndex index(path);
    index.WaitComplete();
    EXPECT_EQ(index.LineCount(), SplitLines(text).size());
    // A checkpoint for every 64 lines: far less than a start for each line.
    EXPECT_LT(index.MemoryBytes(), index.LineCount() * sizeof(std::uint64_t) / 8);
}

// However short the lines, the checkpoints grow with the file's bytes, not
// its lines: a file of one-byte lines costs no more than one of long lines.
TEST_F(TextLineIndexTest, TheIndexOfOneByteLinesGrowsWithTheBytesNotTheLines)
{
    const std::string text = OneByteLines(4 << 20);
    const std::string path = Write(text);
    CTextLineIndex index(path);
    index.WaitComplete();
    EXPECT_EQ(index.LineCount(), SplitLines(text).size());
    const std::uint64_t most = text.size() / CTextLineIndex::kLeastBytesPerCheckpoint + 1;
    EXPECT_LE(index.MemoryBytes(), 2 * most * sizeof(CTextLineIndex::Checkpoint));
    CTextLineReader reader(index);
    const std::vector<TextLine> lines = reader.Read(index.LineCount() - 3, 3, 10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "/");
    EXPECT_EQ(lines[2].text, ">");
    EXPECT_EQ(lines[2].state, xs::Scan(text.substr(0, lines[2].offset), {}));
}

// Lines read while the index still reads the file are the file's lines,
// also those past what the index has published, which the reader finds
// itself: a screen is whole at once.
TEST_F(TextLineIndexTest, LinesReadWhileTheIndexGrowsAreTheFilesLines)
{
    const auto lineText = [](std::uint64_t n) {
        char text[32];
        std::snprintf(text, sizeof text, "<l n=\"%09llu\"/>", static_cast<unsigned long long>(n));
        return std::string(text);
    };
    std::string text;
    const std::uint64_t count = 2000000;
    for (std::uint64_t n = 0; n < count; ++n)
        text += lineText(n) + "\n";
    const std::string path = Write(text);
    text.clear();
    text.shrink_to_fit();
    CTextLineIndex index(path);
    CTextLineReader reader(index);
    int reads = 0;
    std::uint64_t seen = 0;
    while (!index.IsComplete() || reads == 0) {
        const std::uint64_t known = index.LineCount();
        ASSERT_GE(known, seen) << "the count only grows";
        seen = known;
        const std::uint64_t first = known > 20 ? known - 20 : 0;
        const std::vector<TextLine> lines = reader.Read(first, 40, 100);
        ASSERT_EQ(lines.size(), std::min<std::uint64_t>(40, count - first));
        for (const TextLine& line : lines) {
            ASSERT_EQ(line.text, lineText(line.number));
            ASSERT_EQ(line.offset, line.number * 19);
        }
        ++reads;
    }
    EXPECT_EQ(index.LineCount(), count);
    EXPECT_FALSE(reader.FoundChanged()) << "lines read while the index grows told as changed";
}

// A file cut short or made longer after it was indexed: its lines are read
// as far as the file still has them, nothing past the indexed size, and
// nothing fails.
TEST_F(TextLineIndexTest, AFileThatChangesSizeAfterIndexingIsReadAsFarAsItGoes)
{
    const std::string text = ManyShortLines(20000) + LongLines();
    const std::string path = Write(text);
    const std::vector<std::string> expected = SplitLines(text);
    for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{text.size() / 2},
                                     std::uint64_t{text.size() + 100000}}) {
        SCOPED_TRACE(size);
        Write(text);
        CTextLineIndex index(path);
        index.WaitComplete();
        ASSERT_EQ(index.LineCount(), expected.size());
        EXPECT_FALSE(index.FileChanged());
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        EXPECT_TRUE(index.FileChanged());
        CTextLineReader reader(index);
        for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{expected.size() / 2},
                                          std::uint64_t{expected.size() - 3}}) {
            for (const TextLine& line : reader.Read(first, 70, 100000)) {
                ASSERT_LT(line.number, expected.size());
                ASSERT_LE(line.text.size(), line.length);
                // What the text holds is the file's, as it was where the file still has it.
                const std::uint64_t kept = line.offset < size ? std::min<std::uint64_t>(size - line.offset, line.text.size()) : 0;
                EXPECT_EQ(text.compare(line.offset, kept, line.text, 0, kept), 0) << "line " << line.number;
            }
            const auto [number, start] = reader.LineOf(text.size() - 1);
            EXPECT_LE(start, text.size());
            EXPECT_LT(number, expected.size());
        }
        // A read where the index has bytes the file no longer has says so.
        EXPECT_EQ(reader.FoundChanged(), size < text.size());
    }
}

// The index tells a file that is no longer the one it read, however it
// changed: written anew under its name, touched, rewritten in place with its
// time put back (its change time tells), or cut short while the index still
// read it (the index then ends where the file did).
TEST_F(TextLineIndexTest, AFileThatIsNoLongerTheOneIndexedIsToldApart)
{
    const std::string text = ManyShortLines(2000);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    const Case cases[] = {
        {"written anew under its name",
         [&](const std::string& path) {
             const std::string other = dir.write("other.xml", text).string();
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         }},
        {"touched",
         [](const std::string& path) {
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
        {"rewritten in place as long as it was, its time put back",
         [&](const std::string& path) {
             std::string other = text;
             std::replace(other.begin(), other.end(), 'v', 'w');
             ASSERT_TRUE(testsupport::RewriteInPlace(path, other));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(text);
        CTextLineIndex index(path);
        index.WaitComplete();
        ASSERT_FALSE(index.FileChanged());
        c.change(path);
        EXPECT_TRUE(index.FileChanged());
    }
    // Cut short before the index got there: the index sees the file end
    // early, fails nothing, and tells the file changed.
    const std::string path = Write(ManyShortLines(400000));
    CTextLineIndex index(path);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    index.WaitComplete();
    EXPECT_FALSE(index.Failed());
    EXPECT_TRUE(index.FileChanged());
}

// A file rewritten in place as long as it was, within one step of the file
// system's clock, so that its stat tells nothing: a read tells it wherever
// the file's lines no longer fall where the index has them (across a
// checkpoint, or at the file's end), rather than giving fewer lines than the
// index counts, which the view would show blank. Between two checkpoints
// (here: before the first) the file's lines are read as it has them now. A
// rewrite that leaves every line end where it was cannot be told by reading
// lines.
TEST_F(TextLineIndexTest, AFileRewrittenInPlaceIsToldByTheReadsOfLinesThatMoved)
{
    const std::string text = ManyShortLines(2000);
    std::string fewer = text;
    bool odd = false;
    for (char& c : fewer)
        if (c == '\n' && (odd = !odd))
            c = ' ';
    std::string more = text;
    for (std::size_t at = more.find("\n  <"); at != std::string::npos; at = more.find("\n  <", at + 2))
        more[at + 1] = '\n';
    const Shape cases[] = {
        {"every other line end a blank", fewer},
        {"a blank made a line end in every line", more},
        {"every line end a byte earlier", text.substr(1) + " "},
    };
    for (const Shape& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.text.size(), text.size());
        const std::string path = Write(text);
        CTextLineIndex index(path);
        index.WaitComplete();
        const std::uint64_t count = index.LineCount();
        ASSERT_EQ(count, SplitLines(text).size());
        // Lines across a checkpoint, and the last lines.
        const std::uint64_t across = index.AtOrBeforeLine(count / 2).line - 5;
        ASSERT_GT(across, 0u);
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), out), c.text.size());
        ASSERT_EQ(std::fclose(out), 0);
        for (const std::uint64_t first : {std::uint64_t{0}, across, count - 40}) {
            SCOPED_TRACE(first);
            CTextLineReader reader(index);
            const std::vector<TextLine> lines = reader.Read(first, 40, 1000);
            if (first > 0)
                EXPECT_TRUE(reader.FoundChanged()) << lines.size() << " lines read as if the file were as indexed";
            else
                EXPECT_EQ(lines.size(), 40u);
            for (const TextLine& line : lines)
                EXPECT_EQ(line.text, c.text.substr(line.offset, line.text.size())) << "line " << line.number;
        }
    }
}

// An index given up at any moment stops its threads: while the file is
// still read, while the lexer waits for the reader, and once all is done.
// A thread left waiting would hang the destructor's join.
TEST_F(TextLineIndexTest, AnIndexGivenUpAtAnyMomentStopsItsThreads)
{
    const std::string path = Write(ManyShortLines(400000));
    for (int i = 0; i < 50; ++i) {
        CTextLineIndex index(path);
        CTextLineReader reader(index);
        if (i % 2)
            (void)reader.Read(index.LineCount() / 2, 10, 100);
    }
    const std::string small = dir.write("small.xml", "<a>\n</a>\n").string();
    for (int i = 0; i < 50; ++i) {
        CTextLineIndex index(small);
        if (i % 2)
            index.WaitComplete();
    }
    CTextLineIndex done(path);
    done.WaitComplete();
    EXPECT_TRUE(done.IsComplete());
    EXPECT_TRUE(done.IsLexed());
}

TEST_F(TextLineIndexTest, AFileThatCannotBeOpenedFails)
{
    CTextLineIndex missing(dir.file("none.xml").string());
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(missing.Failed());
    EXPECT_TRUE(missing.IsComplete());
    CTextLineIndex folder(dir.path().string());
    EXPECT_TRUE(folder.Failed());
}

// ---- The lexer ------------------------------------------------------------------------------

TEST(XmlSyntaxTest, EachPartOfTheMarkupHasItsKind)
{
    struct Case {
        const char* text;
        const char* part;
        xs::Kind kind;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>", "version", xs::Kind::Declaration},
        {"<?xml-stylesheet href=\"a.xsl\"?>", "href", xs::Kind::Instruction},
        {"<!DOCTYPE order SYSTEM \"order.dtd\">", "SYSTEM", xs::Kind::Declaration},
        {"<order n=\"1\">text</order>", "order", xs::Kind::ElementName},
        {"<order n=\"1\">text</order>", "n", xs::Kind::AttributeName},
        {"<order n=\"1\">text</order>", "\"1\"", xs::Kind::AttributeValue},
        {"<order n='1'>text</order>", "'1'", xs::Kind::AttributeValue},
        {"<order n=\"1\">text</order>", "text", xs::Kind::Text},
        {"<order n=\"1\">text</order>", "</", xs::Kind::Markup},
        {"<a><!-- note --></a>", "<!-- note -->", xs::Kind::Comment},
        {"<a><![CDATA[ <b> ]]></a>", "<![CDATA[ <b> ]]>", xs::Kind::Cdata},
        {"1 < 2", "< 2", xs::Kind::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view text(c.text);
        const std::size_t at = text.find(c.part);
        ASSERT_NE(at, std::string_view::npos);
        std::vector<xs::Kind> kinds(text.size());
        xs::Scan(text, {}, kinds.data());
        for (std::size_t i = at; i < at + std::strlen(c.part); ++i)
            EXPECT_EQ(static_cast<int>(kinds[i]), static_cast<int>(c.kind)) << "byte " << i;
    }
}

TEST(XmlSyntaxTest, ScanningInPiecesGivesTheStateAndKindsOfScanningAtOnce)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ELEMENT a ANY>]>\n<a x=\"1\" y='2'>t<!-- c - -- -->"
                             "<![CDATA[ ] ]] ]]><?pi x?><b/></a>";
    std::vector<xs::Kind> whole(text.size());
    const xs::State end = xs::Scan(text, {}, whole.data());
    EXPECT_EQ(end, xs::State{});
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        SCOPED_TRACE(piece);
        std::vector<xs::Kind> kinds(text.size());
        xs::State state;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::size_t n = std::min(piece, text.size() - at);
            state = xs::Scan(std::string_view(text).substr(at, n), state, kinds.data() + at);
        }
        EXPECT_EQ(state, end);
        // Kinds decided late cannot reach back into an earlier piece; all others agree.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const bool late = c == '<' || c == '!' || c == '-' || c == '[' || c == '?' || std::isupper(c) || c == 'x' ||
                              c == 'm' || c == 'l';
            if (!late) {
                EXPECT_EQ(static_cast<int>(kinds[i]), static_cast<int>(whole[i])) << "byte " << i;
            }
        }
    }
}

// ---- Finding ---------------------------------------------------------------------------------

class TextFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Matches on either side of the finder's block boundaries, and across them.
        text.assign(CTextFinder::kBlock * 2 + 1000, '.');
        for (std::size_t at : {std::size_t{10}, CTextFinder::kBlock - 3, CTextFinder::kBlock * 2 - 1, text.size() - 8})
            text.replace(at, 6, "M\xC3\xBCller");
        text.replace(CTextFinder::kBlock + 50, 7, "m\xC3\x9CLLER");
        path = dir.write("find.xml", text).string();
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { ::close(fd); }

    // Every start of a match, as a plain search finds them.
    std::vector<std::size_t> Expected(bool matchCase) const
    {
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; (at = text.find("M\xC3\xBCller", at)) != std::string::npos; ++at)
            starts.push_back(at);
        if (!matchCase)
            starts.push_back(CTextFinder::kBlock + 50);
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    testsupport::TempDir dir;
    std::string text;
    std::string path;
    int fd = -1;
};

TEST_F(TextFindTest, ForwardAndBackwardFindEveryMatchInTurn)
{
    for (const bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase);
        CTextFinder finder("m\xC3\xBCller", matchCase);
        CTextFinder exact("M\xC3\xBCller", matchCase);
        CTextFinder& used = matchCase ? exact : finder;
        const std::vector<std::size_t> expected = Expected(matchCase);
        std::vector<std::size_t> found;
        for (std::uint64_t from = 0;;) {
            const auto match = used.Forward(fd, text.size(), from);
            if (!match)
                break;
            found.push_back(match->offset);
            from = match->offset + 1;
        }
        EXPECT_EQ(found, expected);
        std::vector<std::size_t> back;
        for (std::uint64_t before = text.size();;) {
            const auto match = used.Backward(fd, text.size(), before);
            if (!match)
                break;
            back.push_back(match->offset);
            before = match->offset;
        }
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, expected);
    }
}

TEST_F(TextFindTest, TheProbeStopsTheSearchBetweenBlocks)
{
    CTextFinder finder("absent", false);
    int asked = 0;
    EXPECT_FALSE(finder.Forward(fd, text.size(), 0, [&](std::uint64_t) { return ++asked < 2; }));
    EXPECT_TRUE(finder.Stopped());
    EXPECT_EQ(asked, 2);
    EXPECT_LE(finder.BytesRead(), 2 * CTextFinder::kBlock + 100) << "stopped before the rest was read";
    EXPECT_FALSE(finder.Forward(fd, text.size(), 0));
    EXPECT_FALSE(finder.Stopped());
    EXPECT_TRUE(CTextFinder("", false).IsEmpty());
}

// Without match case a letter matches every letter that folds as it does,
// as Qt's case-blind comparison has it, whatever their bytes: final sigma,
// the Kelvin and Angstrom signs, long s, capital sharp s, title-case
// digraphs, letters beyond the first plane. A fold that turns one letter into
// two (sharp s and "ss") is no match there, nor here. A match whose bytes
// outnumber the text's is found across the seam of two blocks either way.
TEST(TextFindCaseTest, WithoutMatchCaseLettersMatchAsTheyFold)
{
    struct Case {
        const char* what;
        const char* needle;
        bool matchCase;
        std::string before; // the file: before + candidate + " end"
        const char* candidate;
        bool matches;
    };
    const std::string seam(CTextFinder::kBlock - 2, '.');
    const Case cases[] = {
        {"small sigma finds final sigma", "\xCF\x83", false, "x ", "\xCF\x82", true},
        {"capital sigma finds final sigma", "\xCE\xA3", false, "x ", "\xCF\x82", true},
        {"final sigma finds capital sigma", "\xCF\x82", false, "x ", "\xCE\xA3", true},
        {"k finds the Kelvin sign", "k", false, "x ", "\xE2\x84\xAA", true},
        {"the Kelvin sign finds K", "\xE2\x84\xAA", false, "x ", "K", true},
        {"s finds long s", "s", false, "x ", "\xC5\xBF", true},
        {"long s finds S", "\xC5\xBF", false, "x ", "S", true},
        {"a with ring finds the Angstrom sign", "\xC3\xA5", false, "x ", "\xE2\x84\xAB", true},
        {"sharp s finds capital sharp s", "stra\xC3\x9F" "e", false, "x ", "STRA\xE1\xBA\x9E" "E", true},
        {"dz finds its title case", "\xC7\x86", false, "x ", "\xC7\x85", true},
        {"micro sign finds capital mu", "\xC2\xB5", false, "x ", "\xCE\x9C", true},
        {"a letter beyond the first plane", "\xF0\x90\x90\xA8", false, "x ", "\xF0\x90\x90\x80", true},
        {"longer in the file than in the text", "sky", false, "x ", "\xC5\xBF\xE2\x84\xAAY", true},
        {"sharp s is not ss", "\xC3\x9F", false, "x ", "ss", false},
        {"dotted capital I is not i", "i", false, "x ", "\xC4\xB0", false},
        {"match case keeps sigmas apart", "\xCF\x83", true, "x ", "\xCF\x82", false},
        {"match case keeps the Kelvin sign apart", "k", true, "x ", "\xE2\x84\xAA", false},
        {"across the seam of two blocks", "sky", false, seam, "\xC5\xBF\xE2\x84\xAAY", true},
        {"across the seam, ascii", "sky", false, seam, "SKY", true},
    };
    // The finder looks for letters that fold alike in the first two planes:
    // Qt folds no letter beyond them.
    for (char32_t code = 0x20000; code <= 0x10FFFF; ++code)
        ASSERT_EQ(QChar::toCaseFolded(code), code) << std::hex << static_cast<std::uint32_t>(code);
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString needle = QString::fromUtf8(c.needle);
        const QString candidate = QString::fromUtf8(c.candidate);
        // Qt's comparison agrees with what the table says.
        ASSERT_EQ(QString::compare(needle, candidate, c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0,
                  c.matches);
        const std::string text = c.before + c.candidate + " end";
        const std::string path = dir.write("case.xml", text).string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        CTextFinder finder(c.needle, c.matchCase);
        const auto forward = finder.Forward(fd, text.size(), 0);
        const auto backward = finder.Backward(fd, text.size(), text.size());
        ::close(fd);
        if (!c.matches) {
            EXPECT_FALSE(forward.has_value());
            EXPECT_FALSE(backward.has_value());
            continue;
        }
        for (const bool down : {true, false}) {
            const auto& match = down ? forward : backward;
            EXPECT_TRUE(match.has_value()) << (down ? "forward" : "backward");
            if (!match)
                continue;
            EXPECT_EQ(match->offset, c.before.size());
            EXPECT_EQ(match->length, std::strlen(c.candidate));
        }
    }
}

} // namespace

// Without a thread to be had (the address space too small for a thread's
// stack), the index fails as a file that cannot be read does: the program
// goes on instead of ending with a thread left running. The bound is set in
// a fresh process running this test alone, where no stack of a thread that
// ended is kept for the next.
TEST_F(TextLineIndexTest, AnIndexWithoutThreadsFailsAndTheProgramGoesOn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    constexpr char kChild[] = "TARNWICK_INDEX_WITHOUT_THREADS";
    if (const char* file = std::getenv(kChild)) {
        long sizeKb = 0;
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %ld kB", &sizeKb) == 1)
                break;
        if (status)
            std::fclose(status);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(sizeKb + 1024) * 1024; // no room for 8 MB of stack
        ::setrlimit(RLIMIT_AS, &limit);
        bool failed = false;
        {
            CTextLineIndex index(file);
            // Not open: nothing shows it as a file of the lines it got (none past the first).
            failed = index.Failed() && !index.IsOpen() && index.IsComplete() && index.ErrorNumber() != 0;
        }
        ::_exit(failed ? 0 : 1);
    }
    const std::string path = Write("<a>\n</a>\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kChild, path.c_str(), 1);
        char filter[] = "--gtest_filter=TextLineIndexTest.AnIndexWithoutThreadsFailsAndTheProgramGoesOn";
        char* argv[] = {const_cast<char*>("test_core"), filter, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the index did not fail, or threads were had after all";
#endif
}
