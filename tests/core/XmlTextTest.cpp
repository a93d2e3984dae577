/*
 * Tests the XML text helpers: escaping text and single bytes, encoding Windows-1252 bytes as UTF-8
 * and mapping code points both ways, checking XML names and name paths, building valid names, and
 * formatting values for display. The escaping tests back each other up, since escaped output must
 * be pure ASCII and must read back through libxml2 as the UTF-8 form of the input.
 */
#include "core/XmlText.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

using namespace tarnwick;

TEST(XmlEscape, MarkupCharactersAndLineBreaks)
{
    EXPECT_EQ(EscapeXmlText("a<b & c>d"), "a&lt;b &amp; c&gt;d");
    EXPECT_EQ(EscapeXmlText("'\""), "&apos;&quot;");
    // A CR LF pair collapses to LF while a lone CR stays, so "\r\r\n" gives "\r\n"; this undoes
    // ExpandLineBreaks below.
    EXPECT_EQ(EscapeXmlText("x\r\ny\rz"), "x\ny\rz");
    EXPECT_EQ(EscapeXmlText("end\r"), "end\r");
    EXPECT_EQ(EscapeXmlText("\r\r\n"), "\r\n");
    // Tab and other control bytes pass through unescaped, and removing them is left to
    // DropXmlInvalidBytes.
    EXPECT_EQ(EscapeXmlText("tab\there\x01"), "tab\there\x01");
    EXPECT_EQ(EscapeXmlText(""), "");
}

TEST(XmlEscape, HighBytesBecomeCharacterReferences)
{
    // Even DEL is written as a reference, while a high byte becomes the reference of its
    // Windows-1252 code point rather than its byte value, except 0x81, which keeps its own value.
    EXPECT_EQ(EscapeXmlChar(0x7F), "&#127;");
    EXPECT_EQ(EscapeXmlChar(0x80), "&#8364;");
    EXPECT_EQ(EscapeXmlChar(0xE9), "&#233;");
    EXPECT_EQ(EscapeXmlChar(0x81), "&#129;");
    EXPECT_EQ(EscapeXmlChar('<'), "&lt;");
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Byte 0 is left out, and every other byte must come out as pure ASCII.
    const std::string escaped = EscapeXmlText(all);
    for (char c : escaped)
        EXPECT_LT(static_cast<unsigned char>(c), 128);
}

TEST(XmlEscape, ReadsBackThroughAnXmlParser)
{
    // Every printable byte (controls other than TAB/LF are not XML) survives a round trip.
    std::string value = "a\tb\nc";
    for (int b = 0x20; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            value.push_back(static_cast<char>(b));
    std::string doc = "<r a=\"" + EscapeXmlText("x\"'<&") + "\">" + EscapeXmlText(value) + "</r>";
    // Declaring US-ASCII makes the parser reject any raw high byte left in the text, and
    // XML_PARSE_NONET keeps libxml2 off the network.
    xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, "US-ASCII", XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr);
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(parsed));
    // libxml2 hands back content as UTF-8, so it is compared with EncodeUtf8 applied to the
    // unescaped input.
    std::string utf8 = reinterpret_cast<const char*>(content);
    xmlFree(content);
    xmlChar* attr = xmlGetProp(xmlDocGetRootElement(parsed), BAD_CAST "a");
    EXPECT_STREQ(reinterpret_cast<const char*>(attr), "x\"'<&");
    xmlFree(attr);
    xmlFreeDoc(parsed);
    std::string expected = value;
    EncodeUtf8(expected);
    EXPECT_EQ(utf8, expected);
}

TEST(XmlUtf8, EncodesWindows1252)
{
    EXPECT_EQ(EncodeUtf8Char(0x80), "\xE2\x82\xAC");
    EXPECT_EQ(EncodeUtf8Char(0xE9), "\xC3\xA9");
    EXPECT_EQ(EncodeUtf8Char(0x81), "\xC2\x81");
    EXPECT_EQ(EncodeUtf8Char('a'), "a");
    std::string ascii = "plain text";
    const char* before = ascii.data();
    EncodeUtf8(ascii);
    EXPECT_EQ(ascii, "plain text");
    // A pure ASCII string keeps its buffer, so nothing is reallocated.
    EXPECT_EQ(ascii.data(), before); // untouched, not copied
    std::string cafe = "caf\xE9!";
    EncodeUtf8(cafe);
    EXPECT_EQ(cafe, "caf\xC3\xA9!");
}

TEST(XmlUtf8, CodePointTable)
{
    EXPECT_EQ(UnicodeToCp1252(0x20AC), 0x80u);
    EXPECT_EQ(UnicodeToCp1252(0x178), 0x9Fu);
    EXPECT_EQ(UnicodeToCp1252(0xE9), 0xE9u);
    // A code point with no table entry comes back unchanged.
    EXPECT_EQ(UnicodeToCp1252(0x4E2D), 0x4E2Du);
    EXPECT_EQ(CodePointOf1252(0x9F), 0x178u);
}

TEST(XmlText, ExpandLineBreaks)
{
    // Every LF gets a CR in front, even one already after a CR, so EscapeXmlText applied to the
    // result gives back the input.
    EXPECT_EQ(ExpandLineBreaks("a\nb\r\nc"), "a\r\nb\r\r\nc");
}

TEST(XmlNames, Tests)
{
    struct Case { const char* text; bool name; bool qname; bool path; };
    const Case cases[] = {
        {"xsd:element", false, true, true},
        {"_a.b-c", true, true, true},
        {":a", false, false, true},
        {"a:", false, false, true},
        {"a:b:c", false, false, true},
        {"1a", false, false, true},
        {"", false, false, false},
        {"a/b/c", false, false, true},
        {"caf\xE9", true, true, true},
        {"a b", false, false, false},
        {"\xD7x", false, false, false},
        {"x\xB7y", true, true, true},
    };
    for (const auto& c : cases) {
        // IsXmlName takes no colon, IsValidQName takes one colon between nonempty parts, and
        // IsValidNamePath takes slashes, stray colons and a leading digit but rejects empty text,
        // a space and the 0xD7 byte.
        EXPECT_EQ(IsXmlName(c.text), c.name) << c.text;
        EXPECT_EQ(IsValidQName(c.text), c.qname) << c.text;
        EXPECT_EQ(IsValidNamePath(c.text), c.path) << c.text;
    }
}

TEST(XmlNames, MakeXmlName)
{
    struct Case { std::string_view in; const char* out; };
    const Case cases[] = {
        {"", "A"}, {"-x", "_x"}, {"XMLish", "_XMLish"}, {"xmlData", "_xmlData"},
        {"1st Name", "_st_Name"}, {"a:b", "a_b"}, {"Xm", "Xm"}, {"ok", "ok"},
    };
    for (const auto& c : cases) {
        // Empty input gives "A", other bad characters including a leading digit become "_", and a
        // name starting with "xml" in any case gets "_" in front; every result passes IsXmlName.
        EXPECT_EQ(MakeXmlName(c.in), c.out) << c.in;
        EXPECT_TRUE(IsXmlName(MakeXmlName(c.in)));
    }
}

TEST(XmlDisplay, EscapeControlChars)
{
    // Lengths are given so the NUL byte is kept; named controls use their C escapes, others get
    // two uppercase hex digits, backslash is doubled and high bytes stay.
    EXPECT_EQ(EscapeControlChars(std::string_view("\a\b\t\n\v\f\r", 7)), "\\a\\b\\t\\n\\v\\f\\r");
    EXPECT_EQ(EscapeControlChars(std::string_view("\x01\x7F\\\xE9", 4)), "\\x01\\x7F\\\\\xE9");
    EXPECT_EQ(EscapeControlChars(std::string_view("\0", 1)), "\\x00");
}

TEST(XmlDisplay, QuoteValue)
{
    // Double quotes are the default, text holding a double quote goes in single quotes, and text
    // holding both kinds goes in braces.
    EXPECT_EQ(QuoteValue(static_cast<const char*>(nullptr)), "\"\"");
    EXPECT_EQ(QuoteValue("plain"), "\"plain\"");
    EXPECT_EQ(QuoteValue("He said \"hi\""), "'He said \"hi\"'");
    EXPECT_EQ(QuoteValue("it's \"x\""), "{it's \"x\"}");
    EXPECT_EQ(QuoteValue("it's"), "\"it's\"");
}

TEST(XmlText, DropXmlInvalidBytes)
{
    // 0x01 and 0x1F are dropped, while tab, LF, CR and 0x7F stay.
    std::string text("a\x01\tb\n\x1F\rc\x7F", 9);
    DropXmlInvalidBytes(text);
    EXPECT_EQ(text, "a\tb\n\rc\x7F");
}
