#pragma once
// The formula lexer: scans a formula text one token at a time. The text is
// owned by the caller and must outlive the scanner; a NUL byte ends it.

#include "core/OleDate.h"

#include <string_view>

namespace tarnwick {

class CParseContext;
class CTableField;

class dbtoken {
public:
    dbtoken() = default;
    explicit dbtoken(const char* text) { SetText(text); }
    explicit dbtoken(std::string_view text) { SetText(text); }

    // Starts scanning at the beginning of the text (null: no text, every
    // NextToken fails). The decimal character becomes the process-wide one.
    void SetText(const char* text);
    void SetText(std::string_view text);

    // Scans the next token; 0 for a valid token, -1 for an invalid one (class
    // and code 0, length = the characters of the bad token) or without a text.
    // Without a context every field reference is invalid. With keepBlanks,
    // blank runs and comments come back as class-4 tokens.
    int NextToken(const CParseContext* context, bool keepBlanks);

    // The decimal character numbers are scanned with ('.' or ',').
    char DecimalChar() const { return m_decimal; }
    void SetDecimalChar(char decimal) { m_decimal = decimal; }

    // The characters of the current token.
    std::string_view Text() const { return {text ? text : "", static_cast<std::size_t>(length)}; }
    bool IsValid() const { return tokenClass != 0; }

    const char* text = nullptr;    // start of the current token inside the formula text
    int length = 0;                // characters of the current token (0 at the end)
    int position = 0;              // offset of the token from the start of the text
    int tokenClass = 0;            // 0 invalid, 1 operand, 2 function, 3 operator, 4 blank or comment
    int code = 0;                  // token number; 0 for an invalid token
    COleDateTime date{};           // value of a date constant
    CTableField* field = nullptr;  // the field a field reference resolves to

private:
    bool atEnd(std::size_t index) const { return index >= m_source.size(); }
    char at(std::size_t index) const { return atEnd(index) ? '\0' : m_source[index]; }
    int invalid(std::size_t start, std::size_t end);
    int valid(std::size_t start, std::size_t end, int cls, int tokenCode);
    std::size_t scanNumber(std::size_t index) const;

    std::string_view m_source;   // the whole text, cut at its first NUL
    bool m_hasText = false;
    char m_decimal = '.';
};

// The class of a character that decides how a token starts.
int FormulaCharClass(unsigned char c);

} // namespace tarnwick
