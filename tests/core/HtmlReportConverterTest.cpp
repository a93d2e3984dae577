// Conversion of HTML reports to marked-up text.

#include "core/HtmlReportConverter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

// Each HTML text is written to a freshly numbered input and output file, because the converter
// refuses an output file that already exists.
class HtmlConversion : public testing::Test {
protected:
    // Converted text with CR LF turned back into LF for easy comparison.
    std::string Convert(const std::string& html)
    {
        const auto in = dir.write("in" + std::to_string(++count) + ".htm", html);
        const auto out = dir.file("out" + std::to_string(count) + ".txt");
        EXPECT_TRUE(ConvertHtmlReport(in.string(), out.string()));
        std::string text = testsupport::readFile(out);
        std::string lf;
        // Drops only a CR that directly precedes an LF; any other CR is kept.
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                lf += text[i];
        return lf;
    }
    testsupport::TempDir dir;
    int count = 0;
};

TEST_F(HtmlConversion, TableCellsGetMarkerLines)
{
    const std::string text =
        Convert("<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table>");
    // Each cell opens with a marker line. TABLE is the index of the opening tag, NEST is the
    // depth, ROW and COL count from 1, and ID numbers the cells through the whole document.
    EXPECT_EQ(text, "<TABLE=000 NEST=01 ROW=001 COL=01 ID=0001>\na1\n"
                    "<TABLE=000 NEST=01 ROW=001 COL=02 ID=0002>\nb1\n"
                    "<TABLE=000 NEST=01 ROW=002 COL=01 ID=0003>\na2\n"
                    "<TABLE=000 NEST=01 ROW=002 COL=02 ID=0004>\nb2\n");
}

TEST_F(HtmlConversion, EmptyCellStillGivesALine)
{
    const std::string text = Convert("<table><tr><td></td><td>x</td></tr></table>");
    // An empty cell is written as a single blank, so its marker is still followed by a line.
    EXPECT_EQ(text, "<TABLE=000 NEST=01 ROW=001 COL=01 ID=0001>\n \n"
                    "<TABLE=000 NEST=01 ROW=001 COL=02 ID=0002>\nx\n");
}

TEST_F(HtmlConversion, IdenticalTableTagsShareAnId)
{
    // Opening tags are compared ignoring case, so the third table reuses the first tag's index 000
    // while cell ids keep counting.
    const std::string text = Convert("<table border=1><tr><td>a</td></tr></table>"
                                     "<table width=5><tr><td>b</td></tr></table>"
                                     "<TABLE BORDER=1><tr><td>c</td></tr></table>");
    EXPECT_NE(text.find("<TABLE=000 NEST=01 ROW=001 COL=01 ID=0001>\na"), std::string::npos) << text;
    EXPECT_NE(text.find("<TABLE=001 NEST=01 ROW=001 COL=01 ID=0002>\nb"), std::string::npos) << text;
    EXPECT_NE(text.find("<TABLE=000 NEST=01 ROW=001 COL=01 ID=0003>\nc"), std::string::npos) << text;
}

struct TextCase {
    const char* name;
    std::string html;
    std::string text;
};

class HtmlText : public HtmlConversion, public testing::WithParamInterface<TextCase> {};

TEST_P(HtmlText, Converts) { EXPECT_EQ(Convert(GetParam().html), GetParam().text) << GetParam().name; }

// Semicolons of unknown entities are dropped. References above 255 go through the code page, and
// one with no byte there becomes a question mark. A pre block gets a marker at depth 00. Form
// fields write a value and a blank: a checkbox is written as value=N, or value=Y when checked. The
// name generator turns every non-alphanumeric character into an underscore for the gtest case
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlText,
    testing::Values(
        TextCase{"entities", "A B &amp; C", "A B & C"},
        TextCase{"unknown entity written without semicolon", "x &foo; y", "x &foo y"},
        TextCase{"named Latin-1 entity", "caf&eacute;", "caf\xE9"},
        TextCase{"numeric reference", "&#65;&#233;", "A\xE9"},
        TextCase{"reference above 255 through the code page", "&#8364; &#8212;", "\x80 \x97"},
        TextCase{"reference with no 1252 byte", "&#1046;", "?"},
        TextCase{"huge reference", "&#99999999999999;", "?"},
        TextCase{"white space collapses", "a  \t\n b", "a b"},
        TextCase{"comment writes nothing", "a<!-- <b>x</b> -->b", "ab"},
        TextCase{"script body writes nothing", "a<script>var s = \"<td>\";</script>b", "ab"},
        TextCase{"pre keeps blanks and line ends", "<pre>a  b\nc</pre>",
                 "<TABLE=000 NEST=00 ROW=000 COL=00 ID=0001>\na  b\nc\n"},
        TextCase{"br breaks without marker", "a<br>b", "a\nb"},
        TextCase{"selected option", "<select><option value=1>one<option selected value=\"2\">two</select>", "2 "},
        TextCase{"selected option without value", "<option selected>x</option>y", " y"},
        TextCase{"checkbox", "<input type=checkbox value=ok>", "ok=N "},
        TextCase{"checked radio", "<input type='radio' value=r CHECKED>", "r=Y "},
        TextCase{"text input", "<input value=\"abc\">", "abc "},
        TextCase{"style is not written", "<style>p {}</style>x", "x"}),
    [](const testing::TestParamInfo<TextCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(HtmlConversion, LongLinesBreakAtBlankAfter99OrAt120)
{
    // Thirty five-character words make 150 characters with no line end, so the first break falls
    // at a blank between 95 and 100. A 150-character run with no blank is cut after 119
    // characters.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word ";
    const std::string text = Convert(words);
    const auto firstBreak = text.find('\n');
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_LE(firstBreak, 100u);
    EXPECT_GE(firstBreak, 95u);
    const std::string solid(150, 'x');
    const std::string cut = Convert(solid);
    EXPECT_EQ(cut.find('\n'), 119u);
}

// Every distinct opening tag is a table key: a page of many differently
// tagged tables must neither slow the conversion down per table nor lose the
// ids of earlier tags, whatever their case.
TEST_F(HtmlConversion, ManyDistinctTableTagsKeepTheirIds)
{
    std::string html;
    // 60000 distinct tags exceed three-digit table indexes and four-digit ids, which must top out
    // at 999 and 9999. The last tag equals the second one apart from case, so it must get index
    // 001.
    constexpr int kTables = 60000;
    for (int i = 0; i < kTables; ++i)
        html += "<table id=t" + std::to_string(i) + "><tr><td>x</td></tr></table>";
    html += "<TABLE ID=T1><tr><td>again</td></tr></table>";
    const std::string text = Convert(html);
    EXPECT_NE(text.find("<TABLE=001 NEST=01 ROW=001 COL=01 ID=9999>\nagain\n"), std::string::npos)
        << text.substr(text.size() - 200);
    EXPECT_NE(text.find("<TABLE=999 NEST=01"), std::string::npos);
}

TEST_F(HtmlConversion, DeepNestingNeitherCrashesNorLosesLevels)
{
    // Eighty nested tables close completely, so the table that follows must be back at depth 01.
    std::string html;
    for (int i = 0; i < 80; ++i)
        html += "<table><tr><td>";
    html += "deep";
    for (int i = 0; i < 80; ++i)
        html += "</td></tr></table>";
    html += "<table><tr><td>after</td></tr></table>";
    const std::string text = Convert(html);
    EXPECT_NE(text.find("deep"), std::string::npos);
    EXPECT_NE(text.find("NEST=01 ROW=001 COL=01 ID="), std::string::npos);
    EXPECT_NE(text.find("\nafter\n"), std::string::npos) << text.substr(text.size() - 200);
}

TEST_F(HtmlConversion, LineEndsAreCrLf)
{
    // The file is read directly rather than through the fixture, so the CR LF written for the
    // break appears as it is.
    const auto in = dir.write("crlf.htm", "a<br>b");
    const auto out = dir.file("crlf.txt");
    ASSERT_TRUE(ConvertHtmlReport(in.string(), out.string()));
    EXPECT_EQ(testsupport::readFile(out), "a\r\nb");
}

TEST_F(HtmlConversion, FailsForMissingInputOrExistingOutput)
{
    // A missing input, an empty input path or an existing output all fail, and the existing file
    // keeps its content.
    EXPECT_FALSE(ConvertHtmlReport(dir.file("missing.htm").string(), dir.file("x.txt").string()));
    const auto in = dir.write("a.htm", "x");
    const auto existing = dir.write("taken.txt", "old");
    EXPECT_FALSE(ConvertHtmlReport(in.string(), existing.string()));
    EXPECT_EQ(testsupport::readFile(existing), "old");
    EXPECT_FALSE(ConvertHtmlReport("", dir.file("y.txt").string()));
}

} // namespace
