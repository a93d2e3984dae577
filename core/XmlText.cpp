/*
 * Turns Windows-1252 program text into the forms XML needs and tests and builds XML names. All
 * escaping goes through appendEscapedChar: AppendEscapedXmlText copies runs of plain bytes in one
 * piece and hands it only the bytes its table rejects, and EscapeXmlChar hands it single bytes.
 * Bytes from 127 up become character references through the shared cp1252 table. The name tests
 * build on IsXmlNameStartChar, and MakeXmlName uses the same tests to repair any text into a name.
 * The display helpers and DropXmlInvalidBytes share no state with the rest.
 */
#include "core/XmlText.h"

#include "core/Win1252.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarnwick {

namespace {

// One of the five markup characters and the name written for it between '&' and ';'.
struct Entity {
    char ch;
    std::string_view name;
};

constexpr Entity kEntities[] = {{'<', "lt"}, {'>', "gt"}, {'&', "amp"}, {'\'', "apos"}, {'"', "quot"}};

void appendEscapedChar(std::string& out, unsigned char byte)
{
    // Only bytes up to 126 can be markup or pass as they are; 127 and every byte above become a
    // decimal reference to their code point.
    if (byte <= 126) {
        for (const auto& e : kEntities) {
            if (e.ch == static_cast<char>(byte)) {
                out.push_back('&');
                out.append(e.name);
                out.push_back(';');
                return;
            }
        }
        // Any other byte below 127 is copied unchanged, control characters and a lone CR included.
        out.push_back(static_cast<char>(byte));
        return;
    }
    char digits[16];
    // The decimal digits of an unsigned fit well within 16 bytes, so the result code is not looked
    // at.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, CodePointOf1252(byte));
    (void)ec;
    out += "&#";
    out.append(digits, end);
    out.push_back(';');
}

} // namespace

unsigned CodePointOf1252(unsigned char byte)
{
    return static_cast<unsigned>(cp1252::toUnicode(byte));
}

unsigned UnicodeToCp1252(unsigned codePoint)
{
    if (codePoint < 256)
        return codePoint;
    auto byte = cp1252::fromUnicode(codePoint);
    return byte ? *byte : codePoint;
}

void AppendEscapedXmlText(std::string& out, std::string_view text)
{
    // Runs of bytes that stay as they are are copied in one piece.
    static constexpr auto kPlain = [] {
        std::array<bool, 256> t{};
        // Bytes 0 to 126 are plain except the five markup characters and CR; every byte from 127
        // up stays false and goes through appendEscapedChar.
        for (int c = 0; c < 127; ++c)
            t[c] = c != '<' && c != '>' && c != '&' && c != '\'' && c != '"' && c != '\r';
        return t;
    }();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && kPlain[static_cast<unsigned char>(text[run])])
            ++run;
        out.append(text.data() + i, run - i);
        if (run == n)
            break;
        const auto byte = static_cast<unsigned char>(text[run]);
        // A CR right before an LF is skipped, so "a\r\nb" becomes "a\nb"; a CR anywhere else
        // reaches appendEscapedChar and is kept.
        if (!(byte == '\r' && run + 1 < n && text[run + 1] == '\n'))
            appendEscapedChar(out, byte);
        i = run + 1;
    }
}

std::string EscapeXmlText(std::string_view text)
{
    std::string out;
    // One eighth more than the input leaves room for some growth from escapes before a
    // reallocation.
    out.reserve(text.size() + text.size() / 8);
    AppendEscapedXmlText(out, text);
    return out;
}

std::string EscapeXmlChar(unsigned char byte)
{
    std::string out;
    appendEscapedChar(out, byte);
    return out;
}

std::string EncodeUtf8Char(unsigned char byte)
{
    const char ch = static_cast<char>(byte);
    return cp1252::toUtf8(std::string_view(&ch, 1));
}

void EncodeUtf8(std::string& text)
{
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Text with no byte from 0x80 up is already the same in UTF-8.
    if (first == text.end())
        return;
    const std::size_t start = static_cast<std::size_t>(first - text.begin());
    std::string out;
    // Room for each byte from the first high one on to become three bytes.
    out.reserve(text.size() + (text.size() - start) * 2);
    out.append(text, 0, start);
    cp1252::appendUtf8(out, std::string_view(text).substr(start));
    text.swap(out);
}

std::string ExpandLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        // Each LF gets a CR in front even if one is already there, so "\r\n" becomes "\r\r\n".
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

bool IsXmlNameStartChar(unsigned char c)
{
    // Skips 0xD7 and 0xF7 within the high ranges; underscore is not a start character here, so
    // callers that allow it first add it themselves.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

bool IsXmlNameChar(unsigned char c)
{
    return IsXmlNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == 0xB7;
}

bool IsXmlName(std::string_view text)
{
    if (text.empty())
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (!IsXmlNameStartChar(first) && first != '_')
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return IsXmlNameChar(static_cast<unsigned char>(c)); });
}

bool IsValidQName(std::string_view text)
{
    if (text.empty())
        return false;
    // Only the first colon splits the name, so "a:b:c" fails in its local part, and "a:" or ":a"
    // fail on their empty side.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return IsXmlName(text);
    return IsXmlName(text.substr(0, colon)) && IsXmlName(text.substr(colon + 1));
}

bool IsValidNamePath(std::string_view text)
{
    if (text.empty())
        return false;
    // Only the set of bytes is checked, not where each step starts, so "1a//b" passes as well as
    // "ns:a/b".
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '/' || c == ':' || IsXmlNameChar(static_cast<unsigned char>(c));
    });
}

std::string MakeXmlName(std::string_view text)
{
    if (text.empty())
        return "A";
    std::string out(text);
    const auto first = static_cast<unsigned char>(out[0]);
    // Bad bytes are replaced, not dropped, so the length is kept: "9 a" becomes "__a".
    if (!IsXmlNameStartChar(first) && first != '_')
        out[0] = '_';
    for (std::size_t i = 1; i < out.size(); ++i)
        if (!IsXmlNameChar(static_cast<unsigned char>(out[i])))
            out[i] = '_';
    // A name starting with "xml" in any case gets an underscore in front, so "Xml-data" becomes
    // "_Xml-data".
    if (out.size() >= 3 && cp1252::equalsNoCase(std::string_view(out).substr(0, 3), "XML"))
        out.insert(out.begin(), '_');
    return out;
}

std::string EscapeControlChars(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 32 || c == 127) {
            out.push_back('\\');
            switch (c) {
            case 7: out.push_back('a'); break;
            case 8: out.push_back('b'); break;
            case 9: out.push_back('t'); break;
            case 10: out.push_back('n'); break;
            case 11: out.push_back('v'); break;
            case 12: out.push_back('f'); break;
            case 13: out.push_back('r'); break;
            // Other controls and 127 become two upper-case hex digits: 27 gives "\x1B".
            default:
                out.push_back('x');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string QuoteValue(const char* text)
{
    // A null pointer quotes the same as an empty text.
    if (!text)
        return "\"\"";
    return QuoteValue(std::string_view(text));
}

std::string QuoteValue(std::string_view text)
{
    const bool dquote = text.find('"') != std::string_view::npos;
    const bool apos = text.find('\'') != std::string_view::npos;
    // The text inside is never escaped, so a text holding both quote kinds, a"b'c, comes out as
    // {a"b'c}.
    const char open = !dquote ? '"' : !apos ? '\'' : '{';
    const char close = !dquote ? '"' : !apos ? '\'' : '}';
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back(open);
    out.append(text);
    out.push_back(close);
    return out;
}

void DropXmlInvalidBytes(std::string& text)
{
    // Bytes from 0x7F up are kept; only C0 controls other than TAB, LF and CR are removed.
    std::erase_if(text, [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
}

} // namespace tarnwick
