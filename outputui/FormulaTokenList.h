#pragma once
// The token list a formula editor keeps of its expression: the whole text
// scanned with blanks and comments kept, up to and including the end-of-text
// token. Colouring, the caret analysis and word breaking read it.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CParseContext;

struct FormulaTokenInfo {
    int start = 0;      // position in the text
    int length = 0;     // characters (0 for the end-of-text token)
    int tokenClass = 0; // 0 invalid, 1 operand, 2 function, 3 operator, 4 blank or comment
    int code = 0;       // token number

    // start <= p < start + length, or a token of length 0 at or before p.
    bool Contains(int p) const { return length == 0 ? p >= start : p >= start && p < start + length; }
    int End() const { return start + length; }
};

class CFormulaTokenList {
public:
    // Scans the whole text (names resolve through the context, which may be
    // null: every name is then invalid) and remembers it.
    void Tokenize(std::string_view text, const CParseContext* context);
    void Clear();

    const std::string& Text() const { return m_text; }
    const std::vector<FormulaTokenInfo>& Tokens() const { return m_tokens; }
    bool IsEmpty() const { return m_tokens.empty(); }
    // The index of the first token that contains the position, or -1.
    int FindTokenAt(int position) const;

private:
    std::string m_text;
    std::vector<FormulaTokenInfo> m_tokens;
};

} // namespace tarnwick
