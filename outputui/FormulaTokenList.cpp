/*
 * Scans an expression once into a vector of token positions, keeping its own copy of the text that
 * those positions refer to.
 */
#include "outputui/FormulaTokenList.h"

#include "engine/FormulaTokens.h"
#include "engine/Lexer.h"

namespace tarnwick {

void CFormulaTokenList::Tokenize(std::string_view text, const CParseContext* context)
{
    m_tokens.clear();
    // The text is copied first and the token reads a view of that copy, so positions index m_text,
    // not the caller's buffer.
    m_text.assign(text);
    dbtoken token{std::string_view(m_text)};
    for (;;) {
        token.NextToken(context, true);
        m_tokens.push_back({token.position, token.length, token.tokenClass, token.code});
        // Every token but the last consumes a character, so this ends.
        if (token.code == formula::kTokEnd && token.tokenClass == formula::kClassOperator)
            break;
    }
}

void CFormulaTokenList::Clear()
{
    m_tokens.clear();
    m_text.clear();
}

int CFormulaTokenList::FindTokenAt(int position) const
{
    for (std::size_t i = 0; i < m_tokens.size(); ++i)
        if (m_tokens[i].Contains(position))
            return static_cast<int>(i);
    return -1;
}

} // namespace tarnwick
