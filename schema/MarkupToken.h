#pragma once
// The markup tokenizer shared by the DTD parser and the profile reader: one
// CToken per call, read from a seekable byte stream in markup mode (inside a
// tag or a DTD) or content mode (element text). Nothing is skipped silently:
// white space, comments, processing instructions and text come back as
// tokens; lexical problems come back as tt_BAD tokens with the reason in the
// subtype. Also here: the two reference decoders, the opening of input
// streams and the token log format.

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

enum TokenType : std::int32_t {
    tt_BAD = -1,
    tt_NONE = 0,
    tt_NAME = 1,
    tt_NMTOKEN = 2,
    tt_WHITESPACE = 3,
    tt_START_TAG = 4,
    tt_END_OF_TAG = 5,
    tt_END_OF_EMPTY_TAG = 6,
    tt_END_TAG = 7,
    tt_COMMENT = 8,
    tt_DECLARATION = 9,
    tt_DOCTYPE = 10,
    tt_PI = 11,
    tt_CDATA = 12,
    tt_PARSED_CDATA = 13,
    tt_STRING = 14,
    tt_ENTITY_REF = 15,
    tt_RESERVED_WORD = 16,
    tt_SYNTAX_CHAR = 17,
    tt_START_SECTION = 18,
    tt_END_SECTION = 19,
};

enum TokenSubtype : std::int32_t {
    tst_NONE = 0,
    tst_UNKNOWN = 1,
    tst_BAD_END_TAG = 2,
    tst_BAD_COMMENT = 3,
    tst_BAD_DECLARATION = 4,
    tst_BAD_RESERVED_WORD = 5,
    tst_UNCLOSED_STRING = 20,
    tst_UNCLOSED_END_TAG = 21,
    tst_UNCLOSED_COMMENT = 22,
    tst_UNCLOSED_PI = 23,
    tst_UNCLOSED_CDATA = 24,
    tst_UNCLOSED_ENTITY_REF = 25,
    tst_DTD_ELEMENT = 40,
    tst_DTD_ATTLIST = 41,
    tst_DTD_ENTITY = 42,
    tst_DTD_NOTATION = 43,
    tst_DELIM_QUOTE = 44,
    tst_DELIM_APOS = 45,
    tst_ENT_GENERAL = 46,
    tst_ENT_PARM = 47,
    tst_ALL_WHITESPACE = 48,
    tst_RW_PCDATA = 60,
    tst_RW_REQUIRED = 61,
    tst_RW_IMPLIED = 62,
    tst_RW_FIXED = 63,
    tst_LEFT_PAREN = 80,
    tst_RIGHT_PAREN = 81,
    tst_COMMA = 82,
    tst_PLUS_SIGN = 83,
    tst_EQUALS = 84,
    tst_QUESTION_MARK = 85,
    tst_ASTERISK = 86,
    tst_VERTICAL_BAR = 87,
    tst_PERCENT_SIGN = 88,
    tst_LEFT_SQ_BRACKET = 89,
    tst_RIGHT_SQ_BRACKET = 90,
};

using StreamPos = std::int64_t;
inline constexpr StreamPos kInvalidPos = -1;

// A read-only byte stream with look-ahead and positions that can be sought
// back to. Every byte value is a character; only the end is the end. The
// bytes are Windows-1252 unless the stream says they are UTF-8: then the
// tokenizer takes a character of several bytes whole and tests it as a name
// character by its Unicode class.
class CMarkupStream {
public:
    explicit CMarkupStream(std::string bytes, bool utf8 = false) : m_bytes(std::move(bytes)), m_utf8(utf8) {}

    static constexpr int kEnd = -1;
    bool IsUtf8() const { return m_utf8; }
    int Peek() const { return m_pos < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_pos]) : kEnd; }
    // The byte offset bytes after the read position, or kEnd.
    int PeekAt(std::size_t offset) const
    {
        return offset < m_bytes.size() - std::min(m_pos, m_bytes.size())
                   ? static_cast<unsigned char>(m_bytes[m_pos + offset])
                   : kEnd;
    }
    int Get() { return m_pos < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_pos++]) : kEnd; }
    void Skip()
    {
        if (m_pos < m_bytes.size())
            ++m_pos;
    }
    StreamPos Tell() const { return static_cast<StreamPos>(m_pos); }
    void Seek(StreamPos pos) { m_pos = pos < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pos), m_bytes.size()); }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    std::size_t Size() const { return m_bytes.size(); }
    // Up to count bytes from pos, without moving the read position.
    std::string Excerpt(StreamPos pos, std::size_t count) const;
    // The line (from 1) that holds the byte at pos; 0 for no position.
    int LineAt(StreamPos pos) const;

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
    bool m_utf8 = false;
};

// Opens a file for byte reading after trimming white space from both ends of
// the path; null when it cannot be opened or is larger than maxBytes.
std::unique_ptr<CMarkupStream> OpenFileStream(std::string_view path, std::size_t maxBytes = 32u * 1024 * 1024);
// A stream over a copy of the text (UTF-8 with utf8, else Windows-1252).
std::unique_ptr<CMarkupStream> OpenStringStream(std::string_view text, bool utf8 = false);

// Windows-1252 bytes.
bool IsNameStartChar(int c, bool allowColon);
bool IsNameChar(int c, bool allowColon);
// Unicode characters, as XML 1.0 classes them.
bool IsUnicodeNameStartChar(char32_t c, bool allowColon);
bool IsUnicodeNameChar(char32_t c, bool allowColon);
bool IsMarkupWhitespace(int c);

class CToken {
public:
    std::string text;
    TokenType type = tt_NONE;
    TokenSubtype subtype = tst_NONE;
    StreamPos start = kInvalidPos;
    StreamPos end = kInvalidPos;

    // Reads the next token; false only at the end of input (type tt_NONE).
    bool Read(CMarkupStream& in, bool inMarkup);
    void Reset();
    // One line of the token log; nothing without a log.
    void WriteLogLine(std::ostream* log) const;

private:
    void ReadMarkup(CMarkupStream& in, int c);
    void ReadContent(CMarkupStream& in, int c);
    void ReadAfterLessThan(CMarkupStream& in);
    bool ReadCommentBody(CMarkupStream& in);
    bool ReadPiBody(CMarkupStream& in);
    bool ReadCDataBody(CMarkupStream& in);
    void AppendNameChars(CMarkupStream& in);
};

void WriteTokenLogHeader(std::ostream* log);
std::string GetTokenTypeName(int type, bool withPrefix);
std::string GetTokenSubtypeName(int subtype, bool withPrefix);

// "#65", "#x41" -> the Windows-1252 byte (through UnicodeToCp1252). False for
// a text not starting with '#', an upper-case 'X', or a character that is no
// digit; false as well for an empty digit run or the value 0, which would be a
// NUL byte, and for values beyond Unicode. A character that Windows-1252
// cannot show gives '?'.
bool DecodeCharacterReference(std::string_view text, char& out);
// The same reference as its Unicode character (false as above).
bool DecodeCharacterReference(std::string_view text, char32_t& out);
// "lt", "&gt;" ... -> the character; '&' and ';' removed, at most four
// characters compared.
bool LookUpPredefinedEntity(std::string_view name, char& out);

} // namespace tarnwick
