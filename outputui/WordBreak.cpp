/*
 * Answers the edit control's word-break queries for a formula. A default rule sorts Windows-1252
 * bytes into blanks, punctuation and other, then walks runs of one class: left to a word's start,
 * or right past a word and its trailing blanks. FormulaWordBreak instead finds the passed text
 * inside the token list's expression and turns the position into an absolute index. It then asks
 * GetTokenWordBounds for the token's word, which splits string and date constants into delimiter,
 * body and delimiter, and comments into their two-character delimiters and default-rule words. Any
 * text or position it cannot place falls back to the default rule.
 */
#include "outputui/WordBreak.h"

#include "core/Win1252.h"
#include "engine/FormulaTokens.h"

#include <algorithm>

namespace tarnwick {

using namespace formula;

namespace {

// These class numbers are also the low bits of the default rule's kWbClassify answer.
constexpr int kClassOther = 0;
constexpr int kClassSpace = 1;
constexpr int kClassPunct = 2;
constexpr int kNoClass = -1;

int CharClass(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (cp1252::isSpace(byte))
        return kClassSpace;
    if (cp1252::isPunct(byte) && c != '\'' && c != '-')
        return kClassPunct;
    return kClassOther;
}

// The class at a position of the text; kNoClass outside it.
int ClassAt(const char* text, int length, int position)
{
    return position >= 0 && position < length ? CharClass(text[position]) : kNoClass;
}

// The position is clamped to [0, length]; at length the class is kNoClass, so the last run is
// entered. Example on "ab  cd" from 4: the byte before is a blank, so p steps to 3, the blank run
// ends at 2, and the word before it is taken too, giving 0. From 5 the answer is 4.
int DefaultLeft(const char* text, int position, int length)
{
    int p = std::clamp(position, 0, std::max(length, 0));
    if (p == 0)
        return 0;
    int cls = ClassAt(text, length, p);
    if (ClassAt(text, length, p - 1) != cls) {
        --p;
        cls = ClassAt(text, length, p);
    }
    while (p > 0 && ClassAt(text, length, p - 1) == cls)
        --p;
    if (cls == kClassSpace && p > 0) {
        const int before = ClassAt(text, length, p - 1);
        while (p > 0 && ClassAt(text, length, p - 1) == before)
            --p;
    }
    return p;
}

int DefaultRight(const char* text, int position, int length)
{
    // A position on the last byte or beyond is returned unchanged.
    if (position < 0 || position >= length - 1)
        return position;
    int p = position;
    const int cls = ClassAt(text, length, p);
    while (p + 1 < length && ClassAt(text, length, p + 1) == cls)
        ++p;
    // On "ab  cd" from 0 the run ends at 1 and the blanks at 3, so the answer is 4. From a blank
    // only the blank run is crossed.
    if (cls != kClassSpace)
        while (p + 1 < length && ClassAt(text, length, p + 1) == kClassSpace)
            ++p;
    return p + 1;
}

bool IsSplitConstant(const FormulaTokenInfo& token)
{
    // Longer than two characters means at least one character between the one-character
    // delimiters.
    return token.tokenClass == kClassOperand && (token.code == kTokString || token.code == kTokDate)
           && token.length > 2;
}

bool IsComment(const FormulaTokenInfo& token)
{
    return token.tokenClass == kClassBlank && token.code == kTokComment;
}

TokenWords CommentWords(const std::string& expression, const FormulaTokenInfo& token, int i)
{
    // The caller passes only comments of four or more characters, so two delimiter characters at
    // each end leave textStart <= textEnd.
    const int textStart = token.start + 2;
    const int textEnd = token.End() - 2;
    const int textLength = std::max(textEnd - textStart, 0);
    const char* text = expression.data() + textStart;
    if (i < textStart)
        return {{token.start, textStart}, {}};
    // With no inner text, the word before the closing delimiter is the opening one (token.start to
    // textEnd).
    if (i >= textEnd) {
        WordSpan before{token.start, textEnd};
        if (textLength > 0)
            before.start = textStart + FindWordAround(text, textLength, textLength - 1).start;
        return {{textEnd, token.End()}, before};
    }
    const WordSpan local = FindWordAround(text, textLength, i - textStart);
    const WordSpan word{textStart + local.start, textStart + local.end};
    if (local.start == 0)
        return {word, {token.start, textStart}};
    // When the previous byte is a blank, FindWordAround returns the word before the blanks
    // together with them.
    const WordSpan previous = FindWordAround(text, textLength, local.start - 1);
    return {word, {textStart + previous.start, textStart + previous.end}};
}

} // namespace

WordSpan FindWordAround(const char* text, int length, int position)
{
    if (length <= 0)
        return {0, 0};
    // Example on "ab  cd": positions 1 and 2 both give {0, 4}, and position 4 gives {4, 6}. An
    // empty text gives {0, 0}.
    const int p = std::clamp(position, 0, length - 1);
    const int cls = ClassAt(text, length, p);
    int start = p;
    while (start > 0 && ClassAt(text, length, start - 1) == cls)
        --start;
    if (cls == kClassSpace && start > 0) {
        const int before = ClassAt(text, length, start - 1);
        while (start > 0 && ClassAt(text, length, start - 1) == before)
            --start;
    }
    int end = p + 1;
    while (end < length && ClassAt(text, length, end) == cls)
        ++end;
    if (cls != kClassSpace)
        while (end < length && ClassAt(text, length, end) == kClassSpace)
            ++end;
    return {start, end};
}

int DefaultWordBreak(const char* text, int position, int length, int action)
{
    switch (action) {
    case kWbLeft:
    case kWbMoveWordLeft:
    case kWbLeftBreak:
        return DefaultLeft(text, position, length);
    case kWbRight:
    case kWbMoveWordRight:
    case kWbRightBreak:
        return DefaultRight(text, position, length);
    case kWbClassify:
        // The class number is returned with the system's flags; other characters classify as 0.
        switch (ClassAt(text, length, position)) {
        case kClassSpace: return kWbClassWhiteSpace | kWbClassBreakLine | kClassSpace;
        case kClassPunct: return kWbClassBreakLine | kClassPunct;
        default: return 0;
        }
    default:
        return 0;
    }
}

TokenWords GetTokenWordBounds(const CFormulaTokenList& tokens, int tokenIndex, int i)
{
    const FormulaTokenInfo& token = tokens.Tokens()[static_cast<std::size_t>(tokenIndex)];
    // Example for a constant with start 5 and End() 11: index 5 gives {5, 6}. Index 7 gives the
    // body {6, 10} with the opening delimiter before it. Index 10 gives {10, 11} with the body
    // before it.
    if (IsSplitConstant(token)) {
        if (i <= token.start)
            return {{token.start, token.start + 1}, {}};
        if (i >= token.End() - 1)
            return {{token.End() - 1, token.End()}, {token.start + 1, token.End() - 1}};
        return {{token.start + 1, token.End() - 1}, {token.start, token.start + 1}};
    }
    if (IsComment(token) && token.length >= 4)
        return CommentWords(tokens.Text(), token, i);
    return {{token.start, token.End()}, {}};
}

int FormulaWordBreak(const CFormulaTokenList& tokens, const char* text, int position, int length, int action)
{
    if (length <= 0 || text == nullptr || tokens.IsEmpty())
        return DefaultWordBreak(text, position, length, action);
    // A line end closing the passed text is left out of the search, so a line passed with CR LF,
    // CR or LF still matches the expression.
    std::string_view passed(text, static_cast<std::size_t>(length));
    if (passed.ends_with("\r\n"))
        passed.remove_suffix(2);
    else if (passed.ends_with('\r') || passed.ends_with('\n'))
        passed.remove_suffix(1);
    // When the text appears more than once, the first occurrence decides. The position may equal
    // length, the caret after the last character.
    const std::size_t offset = tokens.Text().find(passed);
    if (offset == std::string::npos || position < 0 || position > length)
        return DefaultWordBreak(text, position, length, action);
    int i = static_cast<int>(offset) + position;
    const int index = tokens.FindTokenAt(i);
    if (index < 0)
        return DefaultWordBreak(text, position, length, action);
    const FormulaTokenInfo& token = tokens.Tokens()[static_cast<std::size_t>(index)];

    switch (action) {
    // No character is a delimiter: the tokens alone decide the words.
    case kWbIsDelimiter:
        return 0;
    case kWbClassify:
        if (token.tokenClass == kClassOperator)
            return kWbClassBreakLine | kClassOperator;
        if (token.tokenClass == kClassBlank)
            return kWbClassWhiteSpace | kClassBlank;
        return token.tokenClass;
    case kWbRight:
    case kWbMoveWordRight:
    case kWbRightBreak: {
        const WordSpan word = GetTokenWordBounds(tokens, index, i).word;
        // To the word's last character, never past the text's, and one more.
        const int last = std::min(word.end - 1, static_cast<int>(offset) + length - 1);
        return last < i ? position : position + (last - i) + 1;
    }
    case kWbLeft:
    case kWbMoveWordLeft:
    case kWbLeftBreak: {
        TokenWords words = GetTokenWordBounds(tokens, index, i);
        WordSpan word = words.word;
        int p = position;
        // At a word's start the previous word is used: the split part before it in the same token,
        // or else the word of the token at i - 1. The walk back then stops at that word's start or
        // at the passed text's start.
        if (p > 0 && i == word.start) {
            if (words.before.end > words.before.start)
                word = words.before;
            else if (const int previous = tokens.FindTokenAt(i - 1); previous >= 0)
                word = GetTokenWordBounds(tokens, previous, i - 1).word;
            --i;
            --p;
        }
        while (p > 0 && i > word.start) {
            --i;
            --p;
        }
        return p;
    }
    default:
        return 0;
    }
}

} // namespace tarnwick
