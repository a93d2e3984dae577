/*
 * Tests a markup tokenizer in which CToken::Read takes one token at a time from a CMarkupStream
 * and returns false at the end. A flag picks markup mode, for names, strings, reserved words and
 * delimiters inside tags and declarations, or content mode, where runs of text split around entity
 * references. Each token reports a type, a subtype, its text without delimiters and byte offsets
 * into the stream. Helpers decode character references, look up predefined entities, format a
 * token log, and open file or string streams.
 */
#include "schema/MarkupToken.h"

#include "support/TempDir.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace tarnwick;

namespace {

// A comparable copy of a token's type, subtype and text; the printer lets a failing EXPECT_EQ show
// names rather than numbers.
struct Tok {
    TokenType type;
    TokenSubtype subtype;
    std::string text;
    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << GetTokenTypeName(t.type, false) << "/" << GetTokenSubtypeName(t.subtype, false) << " '" << t.text
              << "'";
}

// Reads tokens until Read returns false; the cap stops after 101 tokens, so a Read that keeps
// succeeding without reaching the end cannot hang the test.
std::vector<Tok> tokens(std::string_view text, bool markup)
{
    CMarkupStream in{std::string(text)};
    std::vector<Tok> out;
    CToken token;
    while (token.Read(in, markup)) {
        out.push_back({token.type, token.subtype, token.text});
        if (out.size() > 100)
            break;
    }
    return out;
}

// Most cases need only the first token; input with no token at all compares as NONE with empty
// text.
Tok first(std::string_view text, bool markup = true)
{
    const auto all = tokens(text, markup);
    return all.empty() ? Tok{tt_NONE, tst_NONE, ""} : all.front();
}

} // namespace

TEST(MarkupToken, BracketedConstructs)
{
    struct Case {
        const char* input;
        Tok expected;
    };
    // Text drops the delimiters of well-formed comments, sections and PIs. A "--" inside a comment
    // ends it as bad with the text read so far. CDATA ends at the last "]]>" of a run and keeps
    // the extra ']'. A bad declaration keeps "<!" and at most ten letters of its word, and an end
    // tag allows only spaces after its name.
    const Case cases[] = {
        {"<!--a-b-->", {tt_COMMENT, tst_NONE, "a-b"}},
        {"<!--a--b-->", {tt_BAD, tst_UNCLOSED_COMMENT, "a"}},
        {"<!--open", {tt_BAD, tst_UNCLOSED_COMMENT, "open"}},
        {"<!-x", {tt_BAD, tst_BAD_COMMENT, "<!-"}},
        {"<![CDATA[x]]]>", {tt_CDATA, tst_NONE, "x]"}},
        {"<![CDATA[a]>b]]>", {tt_CDATA, tst_NONE, "a]>b"}},
        {"<![CDATA[open", {tt_BAD, tst_UNCLOSED_CDATA, "open"}},
        {"<![INCLUDE[", {tt_START_SECTION, tst_NONE, "<!["}},
        {"<!ELEMENT a>", {tt_DECLARATION, tst_DTD_ELEMENT, "ELEMENT"}},
        {"<!ATTLIST a>", {tt_DECLARATION, tst_DTD_ATTLIST, "ATTLIST"}},
        {"<!ENTITY a>", {tt_DECLARATION, tst_DTD_ENTITY, "ENTITY"}},
        {"<!NOTATION a>", {tt_DECLARATION, tst_DTD_NOTATION, "NOTATION"}},
        {"<!DOCTYPE a>", {tt_DOCTYPE, tst_NONE, "DOCTYPE"}},
        {"<!ELEMENTS a>", {tt_BAD, tst_BAD_DECLARATION, "<!ELEMENTS"}},
        {"<!ABCDEFGHIJKLMN", {tt_BAD, tst_BAD_DECLARATION, "<!ABCDEFGHIJ"}},
        {"</a  >", {tt_END_TAG, tst_NONE, "a"}},
        {"</a b>", {tt_BAD, tst_UNCLOSED_END_TAG, "a"}},
        {"</ a>", {tt_BAD, tst_BAD_END_TAG, "</"}},
        {"<?pi data?>", {tt_PI, tst_NONE, "pi data"}},
        {"<?a?b?>", {tt_PI, tst_NONE, "a?b"}},
        {"<?open", {tt_BAD, tst_UNCLOSED_PI, "open"}},
        {"<x:tag a='1'>", {tt_START_TAG, tst_NONE, "x:tag"}},
        {"<1", {tt_BAD, tst_UNKNOWN, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first(c.input), c.expected) << c.input;
}

TEST(MarkupToken, BadDeclarationSeeksBackAfterTheBang)
{
    CMarkupStream in{std::string("<!ELEMENTS a>")};
    CToken token;
    ASSERT_TRUE(token.Read(in, true));
    EXPECT_EQ(token.type, tt_BAD);
    EXPECT_EQ(token.start, 0);
    // The bad token still starts at 0, but the stream is put back to offset 2, just after "<!", so
    // the word is read again as ordinary tokens.
    EXPECT_EQ(in.Tell(), 2);
}

TEST(MarkupToken, MarkupMode)
{
    struct Case {
        const char* input;
        Tok expected;
    };
    // A leading digit makes an NMTOKEN rather than a NAME, and reserved words must be upper case.
    // '%' is a parameter reference only when a name follows, and it then needs ';'. A string's
    // subtype records which quote delimited it.
    const Case cases[] = {
        {"1abc", {tt_NMTOKEN, tst_NONE, "1abc"}},
        {"xs:int", {tt_NAME, tst_NONE, "xs:int"}},
        {"\xFF\xC0x", {tt_NAME, tst_NONE, "\xFF\xC0x"}},
        {"#pcdata", {tt_BAD, tst_BAD_RESERVED_WORD, "#pcdata"}},
        {"#PCDATA", {tt_RESERVED_WORD, tst_RW_PCDATA, "#PCDATA"}},
        {"#REQUIRED", {tt_RESERVED_WORD, tst_RW_REQUIRED, "#REQUIRED"}},
        {"#IMPLIED", {tt_RESERVED_WORD, tst_RW_IMPLIED, "#IMPLIED"}},
        {"#FIXED", {tt_RESERVED_WORD, tst_RW_FIXED, "#FIXED"}},
        {"#1", {tt_BAD, tst_UNKNOWN, "#"}},
        {"% x", {tt_SYNTAX_CHAR, tst_PERCENT_SIGN, "%"}},
        {"%p;", {tt_ENTITY_REF, tst_ENT_PARM, "p"}},
        {"%p", {tt_BAD, tst_UNCLOSED_ENTITY_REF, "p"}},
        {"\"a'b\"", {tt_STRING, tst_DELIM_QUOTE, "a'b"}},
        {"'a\"b'", {tt_STRING, tst_DELIM_APOS, "a\"b"}},
        {"'open", {tt_BAD, tst_UNCLOSED_STRING, "open"}},
        {" \t\r\n x", {tt_WHITESPACE, tst_NONE, " \t\r\n "}},
        {"/>", {tt_END_OF_EMPTY_TAG, tst_NONE, "/>"}},
        {"/x", {tt_BAD, tst_UNKNOWN, "/"}},
        {">", {tt_END_OF_TAG, tst_NONE, ">"}},
        {"]]>", {tt_END_SECTION, tst_NONE, "]]>"}},
        {"&", {tt_BAD, tst_UNKNOWN, "&"}},
        {"|", {tt_SYNTAX_CHAR, tst_VERTICAL_BAR, "|"}},
        {"[", {tt_SYNTAX_CHAR, tst_LEFT_SQ_BRACKET, "["}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first(c.input), c.expected) << c.input;

    // "]]" before anything but '>' gives one ']' and leaves the second for the next call.
    const auto brackets = tokens("]]x", true);
    ASSERT_EQ(brackets.size(), 3u);
    EXPECT_EQ(brackets[0], (Tok{tt_SYNTAX_CHAR, tst_RIGHT_SQ_BRACKET, "]"}));
    EXPECT_EQ(brackets[1], (Tok{tt_SYNTAX_CHAR, tst_RIGHT_SQ_BRACKET, "]"}));
    EXPECT_EQ(brackets[2], (Tok{tt_NAME, tst_NONE, "x"}));

    // After "<![", the keyword and the opening bracket come back as separate tokens: a name, then
    // a syntax char.
    const auto section = tokens("<![INCLUDE[", true);
    ASSERT_EQ(section.size(), 3u);
    EXPECT_EQ(section[1], (Tok{tt_NAME, tst_NONE, "INCLUDE"}));
    EXPECT_EQ(section[2], (Tok{tt_SYNTAX_CHAR, tst_LEFT_SQ_BRACKET, "["}));
}

TEST(MarkupToken, ContentMode)
{
    // Content mode splits text around "&...;", keeping the spaces on either side in the text
    // tokens, and gives an entity reference only its name.
    const auto text = tokens("a &amp; b", false);
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], (Tok{tt_PARSED_CDATA, tst_NONE, "a "}));
    EXPECT_EQ(text[1], (Tok{tt_ENTITY_REF, tst_ENT_GENERAL, "amp"}));
    EXPECT_EQ(text[2], (Tok{tt_PARSED_CDATA, tst_NONE, " b"}));
    // A run of only whitespace is still text but gets its own subtype; a character reference comes
    // back undecoded, with its '#'.
    EXPECT_EQ(first("   ", false), (Tok{tt_PARSED_CDATA, tst_ALL_WHITESPACE, "   "}));
    EXPECT_EQ(first("&#38;", false), (Tok{tt_ENTITY_REF, tst_ENT_GENERAL, "#38"}));
    EXPECT_EQ(first("&open", false), (Tok{tt_BAD, tst_UNCLOSED_ENTITY_REF, "open"}));
}

TEST(MarkupToken, PositionsAndLog)
{
    CMarkupStream in{std::string("ab  <!--c-->")};
    CToken token;
    ASSERT_TRUE(token.Read(in, true));
    // Offsets are byte positions with an exclusive end: "ab" spans 0 to 2, the spaces 2 to 4, and
    // the eight-byte comment 4 to 12.
    EXPECT_EQ(token.start, 0);
    EXPECT_EQ(token.end, 2);
    ASSERT_TRUE(token.Read(in, true));
    ASSERT_TRUE(token.Read(in, true));
    EXPECT_EQ(token.start, 4);
    EXPECT_EQ(token.end, 12);
    // At the end, Read returns false and resets the type to NONE.
    EXPECT_FALSE(token.Read(in, true));
    EXPECT_EQ(token.type, tt_NONE);

    std::ostringstream log;
    WriteTokenLogHeader(&log);
    CToken line;
    line.type = tt_STRING;
    line.subtype = tst_DELIM_QUOTE;
    line.start = 3;
    line.end = 10;
    line.text = "a\tb";
    // Columns are fixed width, and a tab in the text is written as the two characters "\t".
    line.WriteLogLine(&log);
    EXPECT_EQ(log.str(), "Type              SubType               Start   End     Token\n"
                         "----------------  --------------------  ------  ------  ------------------------------\n"
                         "STRING            DELIM_QUOTE                3      10  a\\tb\n");
    line.WriteLogLine(nullptr);
    // A type past the known names gives "(unknown)"; the true flag gives the prefixed spelling,
    // such as "tst_ENT_PARM".
    EXPECT_EQ(GetTokenTypeName(99, true), "(unknown)");
    EXPECT_EQ(GetTokenSubtypeName(tst_ENT_PARM, true), "tst_ENT_PARM");
}

TEST(MarkupToken, CharacterReferences)
{
    struct Case {
        const char* text;
        bool ok;
        char ch;
    };
    // Decimal and lowercase "x" hex references are accepted. An uppercase "X", a letter in a
    // decimal, a missing '#' and an overflowing number are refused, and a code point above one
    // byte still yields one char.
    const Case cases[] = {
        {"#65", true, 'A'},    {"#x41", true, 'A'},    {"#xe9", true, '\xE9'}, {"#x20AC", true, '\x80'},
        {"#X41", false, 0},    {"#6a", false, 0},      {"65", false, 0},       {"#x4E00", true, '?'},
        // An empty or zero reference never makes a NUL byte.
        {"#", false, 0},       {"#x", false, 0},       {"#0", false, 0},       {"#x0", false, 0},
        {"#99999999999", false, 0},
    };
    for (const auto& c : cases) {
        char out = 'z';
        // out starts as 'z' and is checked only when decoding succeeds.
        EXPECT_EQ(DecodeCharacterReference(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.ch) << c.text;
        }
    }
}

TEST(MarkupToken, PredefinedEntities)
{
    char out = 0;
    // The name is accepted with or without its "&" and ";", and "quotation" is one of the accepted
    // names; unknown and empty names are refused.
    EXPECT_TRUE(LookUpPredefinedEntity("&lt;", out));
    EXPECT_EQ(out, '<');
    EXPECT_TRUE(LookUpPredefinedEntity("lt", out));
    EXPECT_EQ(out, '<');
    EXPECT_TRUE(LookUpPredefinedEntity("quotation", out));
    EXPECT_EQ(out, '"');
    EXPECT_TRUE(LookUpPredefinedEntity("apos", out));
    EXPECT_EQ(out, '\'');
    EXPECT_FALSE(LookUpPredefinedEntity("nbsp", out));
    EXPECT_FALSE(LookUpPredefinedEntity("", out));
}

TEST(MarkupToken, Streams)
{
    testsupport::TempDir dir;
    const auto path = dir.write("a.dtd", "<!ELEMENT a EMPTY>");
    // The path is trimmed of surrounding blanks and its newline before the file is opened.
    auto stream = OpenFileStream("  " + path.string() + "\n");
    ASSERT_TRUE(stream);
    // Size is the byte count, 18 for this text, and Excerpt takes an offset and a length.
    EXPECT_EQ(stream->Size(), 18u);
    EXPECT_EQ(stream->Excerpt(2, 7), "ELEMENT");
    // A missing file and a directory both give null, as does a file larger than the size bound.
    EXPECT_FALSE(OpenFileStream(dir.file("missing.dtd").string()));
    EXPECT_FALSE(OpenFileStream(dir.path().string()));
    EXPECT_FALSE(OpenFileStream(path.string(), 10)); // larger than the bound
    auto text = OpenStringStream("xy");
    // Get consumes a character, while Peek only looks at the next one.
    EXPECT_EQ(text->Get(), 'x');
    EXPECT_EQ(text->Peek(), 'y');
}

TEST(MarkupToken, FileStreamRefusesAPipeWithoutWaiting)
{
    testsupport::TempDir dir;
    const testsupport::TestFifo fifo(dir.file("pipe.dtd"));
    ASSERT_TRUE(fifo.made());
    bool opened = true;
    // Opening a named pipe must give up instead of blocking while it waits for a writer;
    // endsWithin fails if the call takes longer than two seconds, and opened starts true, so only
    // a returned null passes.
    EXPECT_TRUE(fifo.endsWithin(std::chrono::seconds(2),
                                [&] { opened = OpenFileStream(fifo.path().string()) != nullptr; }));
    EXPECT_FALSE(opened);
}
