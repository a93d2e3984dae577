#pragma once
// Word breaking of the expression control: for double-click selection and
// Ctrl+Left/Right the "words" of a formula are its tokens, with string and
// date constants and comments split into their delimiters and their text.
// A text that is not the editor's expression is broken by the default rule.
//
// The actions are those of the system's word-break procedure.

#include "outputui/FormulaTokenList.h"

#include <string_view>

namespace tarnwick {

enum WordBreakAction : int {
    kWbLeft = 0,
    kWbRight = 1,
    kWbIsDelimiter = 2,
    kWbClassify = 3,
    kWbMoveWordLeft = 4,
    kWbMoveWordRight = 5,
    kWbLeftBreak = 6,
    kWbRightBreak = 7,
};

// Classification flags of kWbClassify.
inline constexpr int kWbClassWhiteSpace = 0x10;
inline constexpr int kWbClassBreakLine = 0x20;

// The answer for the text the control passes: its characters [0, length)
// (nothing past them is read), the position in it and the action. When the
// text is found in the expression the token list was made from, its tokens
// decide; otherwise the default rule does.
int FormulaWordBreak(const CFormulaTokenList& tokens, const char* text, int position, int length, int action);

// The default rule over character classes (white space, punctuation other
// than the apostrophe and the hyphen, anything else).
int DefaultWordBreak(const char* text, int position, int length, int action);

struct WordSpan {
    int start = 0;
    int end = 0; // exclusive
};

// The word around a position by the default rule: the run of the position's
// class, with the blanks after a word or the word before blanks.
WordSpan FindWordAround(const char* text, int length, int position);

// The word of the token list at an absolute position of its text and the word
// before it inside the same token (before.start == before.end when the token
// is not split there).
struct TokenWords {
    WordSpan word;
    WordSpan before;
};
TokenWords GetTokenWordBounds(const CFormulaTokenList& tokens, int tokenIndex, int position);

} // namespace tarnwick
