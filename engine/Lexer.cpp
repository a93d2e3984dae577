/*
 * Splits formula text into tokens, one per call. SetText must come first: it fixes the source, cut
 * at its first NUL, and the decimal character for the whole text. Each NextToken call then resumes
 * right after the previous token's span. It fills in the position, length, class and code, plus
 * the field or date for field and date tokens. A 256-entry class table sorts characters and the
 * class picks the scanning rule; names become function tokens when "(" follows and are otherwise
 * looked up as fields through the parse context.
 */
#include "engine/Lexer.h"

#include "core/ParseDate.h"
#include "core/ShellServices.h"
#include "engine/FormulaTokens.h"
#include "engine/KeywordTable.h"
#include "engine/ParseContext.h"

#include <array>
#include <cstring>

namespace tarnwick {

using namespace formula;

namespace {

constexpr int kCharInvalid = 0;
constexpr int kCharEnd = 1;
constexpr int kCharQuote1 = 20;
constexpr int kCharQuote2 = 21;
constexpr int kCharBrace = 22;
constexpr int kCharDigit = 25;
constexpr int kCharDot = 95;
constexpr int kCharHash = 96;
constexpr int kCharLetter = 97;
constexpr int kCharBracket = 100;

constexpr std::array<int, 256> makeClassTable()
{
    // Zero-initialised, so any byte not set below is kCharInvalid and becomes a one-character
    // invalid token.
    std::array<int, 256> t{};   // everything invalid to begin with
    t[0] = kCharEnd;
    // Classes 2..15 double as token codes for the operators that reach NextToken's default case.
    // ",", "*", "<" and ">" have their own cases instead.
    t[','] = 2;
    t[';'] = 3;
    t['('] = 4;
    t[')'] = 5;
    t['+'] = 6;
    t['-'] = 7;
    t['*'] = 8;
    t['/'] = 9;
    t['^'] = 10;
    t['<'] = 11;
    t['>'] = 13;
    t['='] = 15;
    t['\''] = kCharQuote1;
    t['"'] = kCharQuote2;
    t['{'] = kCharBrace;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kCharDigit;
    t['.'] = kCharDot;
    t['#'] = kCharHash;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kCharLetter;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kCharLetter;
    t['_'] = kCharLetter;
    // Bytes from 0xC0 upward count as letters in names, except 0xD7 and 0xF7.
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7)
            t[c] = kCharLetter;
    t['['] = kCharBracket;
    return t;
}

constexpr std::array<int, 256> kClassTable = makeClassTable();

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }
bool isNameChar(char c)
{
    const int cls = kClassTable[static_cast<unsigned char>(c)];
    return cls == kCharLetter || cls == kCharDigit;
}

// Longest number token; a longer digit run is invalid and cut here.
constexpr std::size_t kMaxNumberLength = 30;

} // namespace

int FormulaCharClass(unsigned char c)
{
    return kClassTable[c];
}

void dbtoken::SetText(const char* source)
{
    // A null source leaves the token without text, so NextToken returns -1 until text is set
    // again.
    if (source == nullptr) {
        m_source = {};
        m_hasText = false;
    } else {
        SetText(std::string_view(source));
        return;
    }
    text = nullptr;
    length = position = tokenClass = code = 0;
    field = nullptr;
    date = COleDateTime();
}

void dbtoken::SetText(std::string_view source)
{
    // An embedded NUL ends the source at that point.
    const auto nul = source.find('\0');
    m_source = nul == std::string_view::npos ? source : source.substr(0, nul);
    m_hasText = true;
    // The decimal character is read once per text. It decides whether "," separates or starts a
    // number, and whether "." can start one.
    m_decimal = GetDecimalChar();
    text = m_source.data();
    // Zero position and length make the first NextToken start at offset 0.
    length = position = tokenClass = code = 0;
    field = nullptr;
    date = COleDateTime();
}

// Both helpers record the span so the next call resumes after it, even after an invalid token.
// invalid returns -1 and valid returns 0.
int dbtoken::invalid(std::size_t start, std::size_t end)
{
    position = static_cast<int>(start);
    text = m_source.data() + start;
    length = static_cast<int>(end - start);
    tokenClass = kClassInvalid;
    code = kTokInvalid;
    return -1;
}

int dbtoken::valid(std::size_t start, std::size_t end, int cls, int tokenCode)
{
    position = static_cast<int>(start);
    text = m_source.data() + start;
    length = static_cast<int>(end - start);
    tokenClass = cls;
    code = tokenCode;
    return 0;
}

// Digits, then the decimal character and more digits when a digit follows it.
std::size_t dbtoken::scanNumber(std::size_t i) const
{
    while (isDigit(at(i)))
        ++i;
    // The decimal character counts only when a digit follows it. With ",", "12,5" is one
    // 4-character number, while in "12," the number ends at 2 and the comma is scanned next.
    if (at(i) == m_decimal && isDigit(at(i + 1))) {
        ++i;
        while (isDigit(at(i)))
            ++i;
    }
    return i;
}

int dbtoken::NextToken(const CParseContext* context, bool keepBlanks)
{
    if (!m_hasText)
        return -1;
    // Resumes at the end of the previous token, clamped to the source length.
    std::size_t i = static_cast<std::size_t>(position) + static_cast<std::size_t>(length);
    if (i > m_source.size())
        i = m_source.size();
    length = tokenClass = code = 0;
    field = nullptr;
    position = static_cast<int>(i);
    text = m_source.data() + i;

    for (;;) {
        // Blank runs (blank, CR and LF).
        const std::size_t blankStart = i;
        // Blanks and comments may alternate. Without keepBlanks both are skipped together; with
        // it, each blank run or comment comes back as its own token.
        while (at(i) == ' ' || isLineBreak(at(i)))
            ++i;
        if (i > blankStart && keepBlanks)
            return valid(blankStart, i, kClassBlank, kTokBlanks);
        // Comments.
        if (at(i) == '/' && at(i + 1) == '*') {
            const auto close = m_source.find("*/", i + 2);
            // An unclosed comment makes the rest of the source one invalid token.
            if (close == std::string_view::npos)
                return invalid(i, m_source.size());
            if (keepBlanks)
                return valid(i, close + 2, kClassBlank, kTokComment);
            i = close + 2;
            continue;
        }
        break;
    }

    const std::size_t start = i;
    const char c = at(i);
    const int cls = atEnd(i) ? kCharEnd : kClassTable[static_cast<unsigned char>(c)];
    switch (cls) {
    case kCharEnd:
        // End of text yields an empty end token. Since its length is 0, repeated calls keep
        // returning it.
        return valid(start, start, kClassOperator, kTokEnd);
    case 2:   // ","
        // With "." as the decimal character, a comma is a separator. Otherwise it can only start a
        // number such as ",5", and a lone comma is invalid.
        if (m_decimal == '.')
            return valid(start, start + 1, kClassOperator, kTokComma);
        if (isDigit(at(i + 1)))
            return valid(start, scanNumber(i), kClassOperand, kTokNumber);
        return invalid(start, start + 1);
    case 8:   // "*" or "**"
        if (at(i + 1) == '*')
            return valid(start, start + 2, kClassOperator, kTokPower);
        return valid(start, start + 1, kClassOperator, kTokTimes);
    case 11:   // "<", "<=", "<>"
        if (at(i + 1) == '=')
            return valid(start, start + 2, kClassOperator, kTokLessEqual);
        if (at(i + 1) == '>')
            return valid(start, start + 2, kClassOperator, kTokNotEqual);
        return valid(start, start + 1, kClassOperator, kTokLess);
    case 13:   // ">", ">="
        if (at(i + 1) == '=')
            return valid(start, start + 2, kClassOperator, kTokGreaterEqual);
        return valid(start, start + 1, kClassOperator, kTokGreater);
    case kCharQuote1:
    case kCharQuote2: {
        std::size_t j = i + 1;
        // There is no escape: the string runs to the next matching quote. A line break or the end
        // of text coming first gives an invalid token up to that point.
        while (!atEnd(j) && m_source[j] != c && !isLineBreak(m_source[j]))
            ++j;
        if (atEnd(j) || m_source[j] != c)
            return invalid(start, j);
        return valid(start, j + 1, kClassOperand, kTokString);
    }
    case kCharBrace: {
        const auto close = m_source.find('}', i + 1);
        if (close == std::string_view::npos)
            return invalid(start, m_source.size());
        COleDateTime value;
        // The date literal is the text between the braces. An unclosed brace is invalid to the end
        // of the source; unparsable text is invalid through the closing brace.
        if (!ParseDateText(m_source.substr(i + 1, close - i - 1), value, nullptr, nullptr, '}'))
            return invalid(start, close + 1);
        date = value;
        return valid(start, close + 1, kClassOperand, kTokDate);
    }
    case kCharDigit: {
        const std::size_t end = scanNumber(i);
        // A longer digit run yields a 30-character invalid token, and scanning resumes inside the
        // digits.
        if (end - start > kMaxNumberLength)
            return invalid(start, start + kMaxNumberLength);
        return valid(start, end, kClassOperand, kTokNumber);
    }
    case kCharDot: {
        if (isDigit(at(i + 1))) {
            // ".5" is a number only when "." is the decimal character.
            if (m_decimal != '.')
                return invalid(start, start + 1);
            const std::size_t end = scanNumber(i);
            if (end - start > kMaxNumberLength)
                return invalid(start, start + kMaxNumberLength);
            return valid(start, end, kClassOperand, kTokNumber);
        }
        // The candidate runs to the next "." inclusive; no keyword is longer
        // than kLongestKeyword, so the search need not look further.
        std::size_t j = i + 1;
        // For ".and.", j stops at the second dot (index 4), so end is 5 and the whole ".and." is
        // looked up.
        while (!atEnd(j) && m_source[j] != '.' && j - start <= kLongestKeyword)
            ++j;
        const std::size_t end = atEnd(j) ? j : (m_source[j] == '.' ? j + 1 : j);
        if (const Keyword* k = FindKeyword(KeywordSection::Dot, m_source.substr(start, end - start)))
            return valid(start, end, k->kind, k->code);
        return invalid(start, start + 1);
    }
    case kCharHash: {
        std::size_t j = i + 1;
        while (!atEnd(j) && m_source[j] != '#' && j - start <= kLongestKeyword)
            ++j;
        const std::size_t end = atEnd(j) ? j : (m_source[j] == '#' ? j + 1 : j);
        if (const Keyword* k = FindKeyword(KeywordSection::Hash, m_source.substr(start, end - start)))
            return valid(start, end, k->kind, k->code);
        // A "#" that starts no hash keyword is the not-equal operator on its own. In "a#b" the
        // candidate "#b" fails, so only "#" is taken.
        return valid(start, start + 1, kClassOperator, kTokNotEqual);
    }
    case kCharLetter: {
        std::size_t end = i + 1;
        while (!atEnd(end) && isNameChar(m_source[end]))
            ++end;
        std::size_t look = end;
        while (at(look) == ' ')
            ++look;
        const std::string_view name = m_source.substr(start, end - start);
        // Blanks between a name and "(" are allowed. A name followed by "(" must be a known
        // function, otherwise it is invalid.
        if (at(look) == '(') {
            if (const Keyword* k = FindKeyword(KeywordSection::Function, name))
                return valid(start, end, k->kind, k->code);
            return invalid(start, end);
        }
        // Other names need a context that knows the field. valid() leaves field untouched, so it
        // is set afterwards.
        if (context == nullptr)
            return invalid(start, end);
        CTableField* found = context->FindField(name);
        if (found == nullptr)
            return invalid(start, end);
        valid(start, end, kClassOperand, kTokField);
        field = found;
        return 0;
    }
    case kCharBracket: {
        std::size_t j = i + 1;
        while (!atEnd(j) && m_source[j] != ']' && !isLineBreak(m_source[j]))
            ++j;
        if (atEnd(j) || m_source[j] != ']')
            return invalid(start, j);
        if (context == nullptr)
            return invalid(start, j + 1);
        // A bracketed name may hold any characters except "]" and line breaks; only the text
        // between the brackets is looked up.
        CTableField* found = context->FindField(m_source.substr(i + 1, j - i - 1));
        if (found == nullptr)
            return invalid(start, j + 1);
        valid(start, j + 1, kClassOperand, kTokField);
        field = found;
        return 0;
    }
    case kCharInvalid:
        return invalid(start, start + 1);
    default:   // one-character operators: the class is the token number
        return valid(start, start + 1, kClassOperator, cls);
    }
}

} // namespace tarnwick
