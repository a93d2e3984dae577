/*
 * Splits an in-memory byte stream of XML or DTD text into typed tokens. CToken::Read picks a path
 * from the next byte: a leading less-than sign goes to ReadAfterLessThan; otherwise it goes to
 * ReadMarkup inside markup or to ReadContent in character data. These leave the token's text,
 * type, subtype and byte span. Name characters are matched byte by byte, or as whole UTF-8
 * sequences when the stream says it is UTF-8. Helpers open streams from files or strings, turn
 * type codes into names for a token log, and decode character references and the five predefined
 * entities.
 */
#include "schema/MarkupToken.h"

#include "core/ResourceLoader.h"
#include "core/XmlText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace tarnwick {

namespace {

// One row of the tables below, pairing a token code with its display name.
struct CodeName {
    int code;
    const char* name;
};

constexpr CodeName kTypeNames[] = {
    {tt_BAD, "tt_BAD"},
    {tt_NONE, "tt_NONE"},
    {tt_NAME, "tt_NAME"},
    {tt_NMTOKEN, "tt_NMTOKEN"},
    {tt_WHITESPACE, "tt_WHITESPACE"},
    {tt_START_TAG, "tt_START_TAG"},
    {tt_END_OF_TAG, "tt_END_OF_TAG"},
    {tt_END_OF_EMPTY_TAG, "tt_END_OF_EMPTY_TAG"},
    {tt_END_TAG, "tt_END_TAG"},
    {tt_COMMENT, "tt_COMMENT"},
    {tt_DECLARATION, "tt_DECLARATION"},
    {tt_DOCTYPE, "tt_DOCTYPE"},
    {tt_PI, "tt_PI"},
    {tt_CDATA, "tt_CDATA"},
    {tt_PARSED_CDATA, "tt_PARSED_CDATA"},
    {tt_STRING, "tt_STRING"},
    {tt_ENTITY_REF, "tt_ENTITY_REF"},
    {tt_RESERVED_WORD, "tt_RESERVED_WORD"},
    {tt_SYNTAX_CHAR, "tt_SYNTAX_CHAR"},
    {tt_START_SECTION, "tt_START_SECTION"},
    {tt_END_SECTION, "tt_END_SECTION"},
};

constexpr CodeName kSubtypeNames[] = {
    {tst_NONE, "tst_NONE"},
    {tst_UNKNOWN, "tst_UNKNOWN"},
    {tst_BAD_END_TAG, "tst_BAD_END_TAG"},
    {tst_BAD_COMMENT, "tst_BAD_COMMENT"},
    {tst_BAD_DECLARATION, "tst_BAD_DECLARATION"},
    {tst_BAD_RESERVED_WORD, "tst_BAD_RESERVED_WORD"},
    {tst_UNCLOSED_STRING, "tst_UNCLOSED_STRING"},
    {tst_UNCLOSED_END_TAG, "tst_UNCLOSED_END_TAG"},
    {tst_UNCLOSED_COMMENT, "tst_UNCLOSED_COMMENT"},
    {tst_UNCLOSED_PI, "tst_UNCLOSED_PI"},
    {tst_UNCLOSED_CDATA, "tst_UNCLOSED_CDATA"},
    {tst_UNCLOSED_ENTITY_REF, "tst_UNCLOSED_ENTITY_REF"},
    {tst_DTD_ELEMENT, "tst_DTD_ELEMENT"},
    {tst_DTD_ATTLIST, "tst_DTD_ATTLIST"},
    {tst_DTD_ENTITY, "tst_DTD_ENTITY"},
    {tst_DTD_NOTATION, "tst_DTD_NOTATION"},
    {tst_DELIM_QUOTE, "tst_DELIM_QUOTE"},
    {tst_DELIM_APOS, "tst_DELIM_APOS"},
    {tst_ENT_GENERAL, "tst_ENT_GENERAL"},
    {tst_ENT_PARM, "tst_ENT_PARM"},
    {tst_ALL_WHITESPACE, "tst_ALL_WHITESPACE"},
    {tst_RW_PCDATA, "tst_RW_PCDATA"},
    {tst_RW_REQUIRED, "tst_RW_REQUIRED"},
    {tst_RW_IMPLIED, "tst_RW_IMPLIED"},
    {tst_RW_FIXED, "tst_RW_FIXED"},
    {tst_LEFT_PAREN, "tst_LEFT_PAREN"},
    {tst_RIGHT_PAREN, "tst_RIGHT_PAREN"},
    {tst_COMMA, "tst_COMMA"},
    {tst_PLUS_SIGN, "tst_PLUS_SIGN"},
    {tst_EQUALS, "tst_EQUALS"},
    {tst_QUESTION_MARK, "tst_QUESTION_MARK"},
    {tst_ASTERISK, "tst_ASTERISK"},
    {tst_VERTICAL_BAR, "tst_VERTICAL_BAR"},
    {tst_PERCENT_SIGN, "tst_PERCENT_SIGN"},
    {tst_LEFT_SQ_BRACKET, "tst_LEFT_SQ_BRACKET"},
    {tst_RIGHT_SQ_BRACKET, "tst_RIGHT_SQ_BRACKET"},
};

// Sorted for the binary search.
constexpr CodeName kReservedWords[] = {
    {tst_RW_FIXED, "#FIXED"},
    {tst_RW_IMPLIED, "#IMPLIED"},
    {tst_RW_PCDATA, "#PCDATA"},
    {tst_RW_REQUIRED, "#REQUIRED"},
};

// The table is searched linearly. A code missing from it yields "(unknown)".
template <std::size_t N>
std::string lookUpCodeName(const CodeName (&table)[N], int code, bool withPrefix)
{
    for (const auto& row : table) {
        if (row.code == code) {
            if (withPrefix)
                return row.name;
            // Without the prefix, the name starts after the first underscore, so "tt_START_TAG"
            // becomes "START_TAG". A name without an underscore is returned whole.
            const char* underscore = std::strchr(row.name, '_');
            return underscore ? underscore + 1 : row.name;
        }
    }
    return "(unknown)";
}

bool isLetter(int c)
{
    // This accepts the ASCII letters plus the single-byte ranges listed here, tested as raw byte
    // values.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
           (c >= 0xF8 && c <= 0xFF);
}

// The character of a well-formed UTF-8 sequence at the read position and its
// length; length 0 for a byte that begins none.
std::size_t utf8CharAhead(const CMarkupStream& in, char32_t& c)
{
    // Only Peek and PeekAt are used, so the stream position does not move. The caller consumes the
    // returned number of bytes itself.
    const int lead = in.Peek();
    std::size_t length = 0;
    char32_t min = 0;
    // The lead byte fixes the sequence length and supplies the top bits of the character. min is
    // the smallest value that needs that length, so an overlong form can be refused below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = static_cast<char32_t>(lead & 0x1F);
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = static_cast<char32_t>(lead & 0x0F);
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = static_cast<char32_t>(lead & 0x07);
        min = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const int next = in.PeekAt(i);
        // Each following byte must have the form 10xxxxxx and adds six bits. The bytes C3 A9 give
        // (0x03 << 6) | 0x29 = 0xE9, with length 2.
        if (next == CMarkupStream::kEnd || (next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | static_cast<char32_t>(next & 0x3F);
    }
    // Values below the length's minimum, above 0x10FFFF, or in the surrogate range D800 to DFFF
    // are not taken as characters.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// The length in bytes of the name (or name-start) character at the read
// position; 0 when there is none.
std::size_t nameCharAhead(const CMarkupStream& in, bool start, bool allowColon)
{
    const int c = in.Peek();
    if (c == CMarkupStream::kEnd)
        return 0;
    // A stream not marked UTF-8, or any byte below 0x80, is judged as a single byte.
    if (!in.IsUtf8() || c < 0x80)
        return (start ? IsNameStartChar(c, allowColon) : IsNameChar(c, allowColon)) ? 1 : 0;
    char32_t character = 0;
    const std::size_t length = utf8CharAhead(in, character);
    if (length == 0)
        return 0;
    return (start ? IsUnicodeNameStartChar(character, allowColon) : IsUnicodeNameChar(character, allowColon))
               ? length
               : 0;
}

TokenSubtype syntaxSubtype(int c)
{
    switch (c) {
    case '(': return tst_LEFT_PAREN;
    case ')': return tst_RIGHT_PAREN;
    case ',': return tst_COMMA;
    case '+': return tst_PLUS_SIGN;
    case '=': return tst_EQUALS;
    case '?': return tst_QUESTION_MARK;
    case '*': return tst_ASTERISK;
    case '|': return tst_VERTICAL_BAR;
    case '[': return tst_LEFT_SQ_BRACKET;
    default: return tst_NONE;
    }
}

} // namespace

std::string CMarkupStream::Excerpt(StreamPos pos, std::size_t count) const
{
    // A negative position or one past the end gives an empty string. substr itself shortens count
    // at the end of the bytes.
    if (pos < 0 || static_cast<std::size_t>(pos) >= m_bytes.size())
        return {};
    return m_bytes.substr(static_cast<std::size_t>(pos), count);
}

int CMarkupStream::LineAt(StreamPos pos) const
{
    if (pos < 0)
        return 0;
    // Positions beyond the end are clamped, so they report the last line.
    const auto end = m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(pos), m_bytes.size()));
    // A lone CR ends a line as well as LF and CR LF do.
    int line = 1;
    for (auto it = m_bytes.begin(); it != end; ++it) {
        if (*it == '\n' || (*it == '\r' && (it + 1 == m_bytes.end() || *(it + 1) != '\n')))
            ++line;
    }
    return line;
}

std::unique_ptr<CMarkupStream> OpenFileStream(std::string_view path, std::size_t maxBytes)
{
    // Markup whitespace at either end of the path is trimmed first. A path that is empty or only
    // whitespace yields null.
    while (!path.empty() && IsMarkupWhitespace(static_cast<unsigned char>(path.front())))
        path.remove_prefix(1);
    while (!path.empty() && IsMarkupWhitespace(static_cast<unsigned char>(path.back())))
        path.remove_suffix(1);
    if (path.empty())
        return nullptr;
    std::string bytes, error;
    // Any read failure yields null. The error text from ReadLocalFile is dropped.
    if (!ReadLocalFile(std::string(path), bytes, error, maxBytes))
        return nullptr;
    return std::make_unique<CMarkupStream>(std::move(bytes));
}

std::unique_ptr<CMarkupStream> OpenStringStream(std::string_view text, bool utf8)
{
    return std::make_unique<CMarkupStream>(std::string(text), utf8);
}

bool IsNameStartChar(int c, bool allowColon)
{
    // This test is for single bytes only. The colon is accepted only when the caller allows it;
    // digits, '.', '-' and 0xB7 may follow a start but not begin a name.
    return isLetter(c) || c == '_' || (allowColon && c == ':');
}

bool IsNameChar(int c, bool allowColon)
{
    return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == 0xB7 ||
           (allowColon && c == ':');
}

bool IsUnicodeNameStartChar(char32_t c, bool allowColon)
{
    // ASCII goes through the single-byte rule; anything else is matched against these code point
    // ranges.
    if (c < 0x80)
        return IsNameStartChar(static_cast<int>(c), allowColon);
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsUnicodeNameChar(char32_t c, bool allowColon)
{
    if (c < 0x80)
        return IsNameChar(static_cast<int>(c), allowColon);
    return IsUnicodeNameStartChar(c, allowColon) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

bool IsMarkupWhitespace(int c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

void CToken::Reset()
{
    text.clear();
    type = tt_NONE;
    subtype = tst_NONE;
    // Both ends go back to kInvalidPos, so a reset token has no span.
    start = kInvalidPos;
    end = kInvalidPos;
}

void CToken::AppendNameChars(CMarkupStream& in)
{
    // Each round consumes one whole name character, which may be several UTF-8 bytes. The colon is
    // allowed, and the loop ends at the first byte that is not a name character.
    while (std::size_t length = nameCharAhead(in, false, true)) {
        for (; length > 0; --length)
            text.push_back(static_cast<char>(in.Get()));
    }
}

bool CToken::Read(CMarkupStream& in, bool inMarkup)
{
    text.clear();
    subtype = tst_NONE;
    // start is taken before anything is consumed, and end is taken after the reader returns, so
    // the pair covers exactly the bytes this token used.
    start = in.Tell();
    const int c = in.Peek();
    // End of stream is the only case that returns false; type is then tt_NONE and the span is
    // empty.
    if (c == CMarkupStream::kEnd) {
        type = tt_NONE;
        end = in.Tell();
        return false;
    }
    if (c == '<')
        ReadAfterLessThan(in);
    else if (inMarkup)
        ReadMarkup(in, c);
    else
        ReadContent(in, c);
    end = in.Tell();
    return true;
}

void CToken::ReadAfterLessThan(CMarkupStream& in)
{
    in.Skip();
    const int d = in.Peek();
    // A name start right after the less-than sign makes a start tag. text holds the name only, and
    // the rest of the tag is read later as markup tokens.
    if (nameCharAhead(in, true, true) != 0) {
        type = tt_START_TAG;
        AppendNameChars(in);
        return;
    }
    if (d == '!') {
        in.Skip();
        const StreamPos afterBang = in.Tell();
        const int e = in.Peek();
        if (e == '-') {
            in.Skip();
            if (in.Peek() == '-') {
                in.Skip();
                // A comment needs both dashes of its opener; the body is read up to the closing
                // dashes and greater-than sign.
                if (ReadCommentBody(in)) {
                    type = tt_COMMENT;
                } else {
                    type = tt_BAD;
                    subtype = tst_UNCLOSED_COMMENT;
                }
            } else {
                text = "<!-";
                type = tt_BAD;
                subtype = tst_BAD_COMMENT;
            }
            return;
        }
        if (e == '[') {
            static constexpr std::string_view kCData = "[CDATA[";
            // The opener is matched byte by byte. At the first mismatch the bytes matched so far
            // stay consumed, and a section start is reported; for "<![INCLUDE[" that happens at
            // the I, with the stream just after the bracket.
            for (char expected : kCData) {
                if (in.Peek() != static_cast<unsigned char>(expected)) {
                    text = "<![";
                    type = tt_START_SECTION;
                    return;
                }
                in.Skip();
            }
            if (ReadCDataBody(in)) {
                type = tt_CDATA;
            } else {
                type = tt_BAD;
                subtype = tst_UNCLOSED_CDATA;
            }
            return;
        }
        std::string word;
        // At most ten bytes are read, stopping at whitespace or end of stream, which is enough for
        // the longest keyword tested below.
        while (word.size() < 10) {
            const int w = in.Peek();
            if (w == CMarkupStream::kEnd || IsMarkupWhitespace(w))
                break;
            word.push_back(static_cast<char>(in.Get()));
        }
        if (word == "ELEMENT" || word == "ATTLIST" || word == "ENTITY" || word == "NOTATION") {
            type = tt_DECLARATION;
            subtype = word == "ELEMENT"   ? tst_DTD_ELEMENT
                      : word == "ATTLIST" ? tst_DTD_ATTLIST
                      : word == "ENTITY"  ? tst_DTD_ENTITY
                                          : tst_DTD_NOTATION;
            text = word;
        } else if (word == "DOCTYPE") {
            type = tt_DOCTYPE;
            text = word;
        } else {
            // For an unknown keyword the stream goes back to just after the exclamation mark, so
            // the word's bytes are read again as later tokens; text still shows the word for
            // reporting.
            in.Seek(afterBang);
            text = "<!" + word;
            type = tt_BAD;
            subtype = tst_BAD_DECLARATION;
        }
        return;
    }
    if (d == '/') {
        in.Skip();
        if (nameCharAhead(in, true, true) != 0) {
            AppendNameChars(in);
            // Whitespace is allowed between the end tag's name and its closing greater-than sign.
            // Without that sign the token keeps the name but is marked unclosed.
            while (IsMarkupWhitespace(in.Peek()))
                in.Skip();
            if (in.Peek() == '>') {
                in.Skip();
                type = tt_END_TAG;
            } else {
                type = tt_BAD;
                subtype = tst_UNCLOSED_END_TAG;
            }
        } else {
            text = "</";
            type = tt_BAD;
            subtype = tst_BAD_END_TAG;
        }
        return;
    }
    if (d == '?') {
        in.Skip();
        // text receives the whole processing instruction between the question marks, target
        // included.
        if (ReadPiBody(in)) {
            type = tt_PI;
        } else {
            type = tt_BAD;
            subtype = tst_UNCLOSED_PI;
        }
        return;
    }
    type = tt_BAD;
    subtype = tst_UNKNOWN;
}

bool CToken::ReadCommentBody(CMarkupStream& in)
{
    for (;;) {
        const int c = in.Get();
        if (c == CMarkupStream::kEnd)
            return false;
        if (c != '-') {
            text.push_back(static_cast<char>(c));
            continue;
        }
        // Inside a comment, two dashes must be followed by a greater-than sign. Otherwise the
        // comment counts as unclosed. A single dash is kept as text, so "a-b-->" gives "a-b".
        if (in.Peek() == '-') {
            in.Skip();
            if (in.Peek() == '>') {
                in.Skip();
                return true;
            }
            return false;
        }
        text.push_back('-');
    }
}

bool CToken::ReadPiBody(CMarkupStream& in)
{
    for (;;) {
        const int c = in.Get();
        if (c == CMarkupStream::kEnd)
            return false;
        if (c == '?' && in.Peek() == '>') {
            in.Skip();
            return true;
        }
        text.push_back(static_cast<char>(c));
    }
}

bool CToken::ReadCDataBody(CMarkupStream& in)
{
    std::size_t brackets = 0;
    for (;;) {
        const int c = in.Get();
        if (c == CMarkupStream::kEnd)
            return false;
        if (c == ']') {
            ++brackets;
            continue;
        }
        // Brackets are held back until it is known whether they start the terminator. For "x]]]>"
        // three are counted, and at the greater-than sign the extra one is appended, giving "x]".
        // For "a]b" the one bracket is written back before b.
        if (c == '>' && brackets >= 2) {
            text.append(brackets - 2, ']');
            return true;
        }
        text.append(brackets, ']');
        brackets = 0;
        text.push_back(static_cast<char>(c));
    }
}

void CToken::ReadMarkup(CMarkupStream& in, int c)
{
    if (IsMarkupWhitespace(c)) {
        type = tt_WHITESPACE;
        while (IsMarkupWhitespace(in.Peek()))
            text.push_back(static_cast<char>(in.Get()));
        return;
    }
    if (nameCharAhead(in, false, true) != 0) {
        // A token that may continue a name but cannot begin one, such as one starting with a
        // digit, is a name token and not a name.
        type = nameCharAhead(in, true, true) != 0 ? tt_NAME : tt_NMTOKEN;
        AppendNameChars(in);
        return;
    }
    // The text between the quotes is taken as is, with no escapes. The closing quote must match
    // the opening one.
    if (c == '"' || c == '\'') {
        in.Skip();
        for (;;) {
            const int s = in.Get();
            if (s == CMarkupStream::kEnd) {
                type = tt_BAD;
                subtype = tst_UNCLOSED_STRING;
                return;
            }
            if (s == c)
                break;
            text.push_back(static_cast<char>(s));
        }
        type = tt_STRING;
        subtype = c == '"' ? tst_DELIM_QUOTE : tst_DELIM_APOS;
        return;
    }

    in.Skip();
    text.push_back(static_cast<char>(c));
    switch (c) {
    case '#':
        // The colon is not allowed here. text keeps the number sign, so "#PCDATA" is looked up
        // whole.
        if (nameCharAhead(in, true, false) != 0) {
            AppendNameChars(in);
            // lower_bound with a strcmp comparison needs kReservedWords sorted by name. The exact
            // comparison after it rejects a mere neighbour, such as "#FIX".
            const auto* found = std::lower_bound(std::begin(kReservedWords), std::end(kReservedWords), text,
                                                 [](const CodeName& row, const std::string& key) {
                                                     return std::strcmp(row.name, key.c_str()) < 0;
                                                 });
            if (found != std::end(kReservedWords) && text == found->name) {
                type = tt_RESERVED_WORD;
                subtype = static_cast<TokenSubtype>(found->code);
            } else {
                type = tt_BAD;
                subtype = tst_BAD_RESERVED_WORD;
            }
        } else {
            type = tt_BAD;
            subtype = tst_UNKNOWN;
        }
        return;
    case '%':
        if (nameCharAhead(in, true, false) != 0) {
            // text is cleared, so a parameter entity reference holds only the name between the
            // percent sign and the semicolon.
            text.clear();
            for (;;) {
                const int r = in.Get();
                if (r == CMarkupStream::kEnd) {
                    type = tt_BAD;
                    subtype = tst_UNCLOSED_ENTITY_REF;
                    return;
                }
                if (r == ';')
                    break;
                text.push_back(static_cast<char>(r));
            }
            type = tt_ENTITY_REF;
            subtype = tst_ENT_PARM;
        } else {
            // A percent sign not followed by a name start stands alone as a syntax character.
            type = tt_SYNTAX_CHAR;
            subtype = tst_PERCENT_SIGN;
        }
        return;
    case '(':
    case ')':
    case ',':
    case '+':
    case '=':
    case '?':
    case '*':
    case '|':
    case '[':
        type = tt_SYNTAX_CHAR;
        subtype = syntaxSubtype(c);
        return;
    case '/':
        if (in.Peek() == '>') {
            text.push_back(static_cast<char>(in.Get()));
            type = tt_END_OF_EMPTY_TAG;
        } else {
            type = tt_BAD;
            subtype = tst_UNKNOWN;
        }
        return;
    case '>':
        type = tt_END_OF_TAG;
        return;
    case ']':
        // Two closing brackets followed by a greater-than sign end a section. Otherwise the stream
        // goes back to the second bracket, which is then read as its own token.
        if (in.Peek() == ']') {
            const StreamPos second = in.Tell();
            in.Skip();
            if (in.Peek() == '>') {
                in.Skip();
                text = "]]>";
                type = tt_END_SECTION;
                return;
            }
            in.Seek(second);
        }
        type = tt_SYNTAX_CHAR;
        subtype = tst_RIGHT_SQ_BRACKET;
        return;
    default:
        // A character of several bytes is told whole.
        if (in.IsUtf8() && c >= 0xC2) {
            // Continuation bytes are taken up to four bytes in all, so one unknown UTF-8 character
            // yields one bad token rather than several.
            while (text.size() < 4 && (in.Peek() & 0xC0) == 0x80)
                text.push_back(static_cast<char>(in.Get()));
        }
        type = tt_BAD;
        subtype = tst_UNKNOWN;
        return;
    }
}

void CToken::ReadContent(CMarkupStream& in, int c)
{
    // Everything between the ampersand and the semicolon becomes text, so "&#38;" gives "#38" and
    // "&lt;" gives "lt", the forms that DecodeCharacterReference and LookUpPredefinedEntity take.
    if (c == '&') {
        in.Skip();
        for (;;) {
            const int r = in.Get();
            if (r == CMarkupStream::kEnd) {
                type = tt_BAD;
                subtype = tst_UNCLOSED_ENTITY_REF;
                return;
            }
            if (r == ';')
                break;
            text.push_back(static_cast<char>(r));
        }
        type = tt_ENTITY_REF;
        subtype = tst_ENT_GENERAL;
        return;
    }
    type = tt_PARSED_CDATA;
    bool allWhite = true;
    // Character data runs up to the next ampersand, less-than sign or end of stream. allWhite
    // tells apart runs made only of markup whitespace.
    for (int b = in.Peek(); b != CMarkupStream::kEnd && b != '&' && b != '<'; b = in.Peek()) {
        allWhite = allWhite && IsMarkupWhitespace(b);
        text.push_back(static_cast<char>(in.Get()));
    }
    subtype = allWhite ? tst_ALL_WHITESPACE : tst_NONE;
}

void CToken::WriteLogLine(std::ostream* log) const
{
    // A null log makes this a no-op; WriteTokenLogHeader behaves the same.
    if (log == nullptr)
        return;
    char head[128];
    // Names are printed without their prefix. The fields are padded to the header's column widths,
    // and snprintf keeps the line within the buffer.
    std::snprintf(head, sizeof head, "%-16s  %-20s  %6ld  %6ld  ", GetTokenTypeName(type, false).c_str(),
                  GetTokenSubtypeName(subtype, false).c_str(), static_cast<long>(start), static_cast<long>(end));
    *log << head << EscapeControlChars(text) << '\n';
}

void WriteTokenLogHeader(std::ostream* log)
{
    if (log == nullptr)
        return;
    *log << "Type              SubType               Start   End     Token\n"
         << "----------------  --------------------  ------  ------  ------------------------------\n";
}

std::string GetTokenTypeName(int type, bool withPrefix)
{
    return lookUpCodeName(kTypeNames, type, withPrefix);
}

std::string GetTokenSubtypeName(int subtype, bool withPrefix)
{
    return lookUpCodeName(kSubtypeNames, subtype, withPrefix);
}

bool DecodeCharacterReference(std::string_view text, char& out)
{
    char32_t value = 0;
    // A reference that does not decode leaves out untouched and returns false.
    if (!DecodeCharacterReference(text, value))
        return false;
    // A character Windows-1252 cannot show becomes '?', never a cut-off byte.
    const unsigned byte = UnicodeToCp1252(static_cast<unsigned>(value));
    out = byte <= 0xFF ? static_cast<char>(byte) : '?';
    return true;
}

bool DecodeCharacterReference(std::string_view text, char32_t& out)
{
    // Only the number-sign form is decoded, and only a lowercase x selects hexadecimal. "#x41" and
    // "#65" both give 0x41.
    if (text.empty() || text.front() != '#')
        return false;
    text.remove_prefix(1);
    unsigned base = 10;
    if (!text.empty() && text.front() == 'x') {
        base = 16;
        text.remove_prefix(1);
    }
    // An empty digit run or the value 0 would make a NUL byte: not a character.
    if (text.empty())
        return false;
    unsigned long value = 0;
    for (char ch : text) {
        unsigned digit = 0;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<unsigned>(ch - '0');
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = static_cast<unsigned>(ch - 'A' + 10);
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = static_cast<unsigned>(ch - 'a' + 10);
        else
            return false;
        value = value * base + digit;
        // The value is checked after every digit, so it cannot overflow however many digits
        // follow. Anything above 0x10FFFF is refused.
        if (value > 0x10FFFF)
            return false;
    }
    if (value == 0)
        return false;
    out = static_cast<char32_t>(value);
    return true;
}

bool LookUpPredefinedEntity(std::string_view name, char& out)
{
    std::string key;
    for (char ch : name) {
        // Ampersands and semicolons are skipped wherever they appear, so "&lt;" and "lt" both give
        // '<'. Other characters are kept up to four, the length of the longest name in the table.
        if (ch == '&' || ch == ';')
            continue;
        if (key.size() < 4)
            key.push_back(ch);
    }
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
    };
    for (const auto& [entity, ch] : kEntities) {
        if (key == entity) {
            out = ch;
            return true;
        }
    }
    return false;
}

} // namespace tarnwick
