#include "outputui/CaretAnalysis.h"

#include "engine/FormulaTokens.h"

namespace tarnwick {

using namespace formula;

namespace {

class CaretScan {
public:
    CaretScan(const std::vector<FormulaTokenInfo>& tokens, int caret) : m_tokens(tokens), m_caret(caret) {}

    // One argument, or the whole expression at the top level; returns the
    // index of the token where the argument ended (a separator or the ")"
    // that closes the call) or the one after the last token scanned.
    std::size_t ScanArgument(std::size_t i, int depth)
    {
        int parentheses = 0;
        while (i < m_tokens.size() && !m_result.found) {
            const FormulaTokenInfo& token = m_tokens[i];
            if (token.Contains(m_caret)) {
                m_result.found = true;
                // After the first letter of a name the caret is in that call;
                // on its first letter it still belongs to the call around it.
                if (token.tokenClass == kClassFunction && m_caret > token.start) {
                    m_result.functionCode = token.code;
                    m_result.argument = 0;
                }
                return i + 1;
            }
            if (token.tokenClass == kClassFunction) {
                i = ScanCall(i, depth + 1);
                continue;
            }
            if (token.tokenClass == kClassOperator) {
                if ((token.code == kTokComma || token.code == kTokSemicolon) && parentheses == 0)
                    return i;
                if (token.code == kTokOpen)
                    ++parentheses;
                else if (token.code == kTokClose && --parentheses < 0)
                    return i;
            }
            ++i;
        }
        return i;
    }

    // The arguments of the call whose name is token i; returns the index after
    // the call's ")" (or where the scan ended).
    std::size_t ScanCall(std::size_t nameIndex, int depth)
    {
        if (depth > kMaxCaretCallDepth) {
            m_tooDeep = true;
            m_result = {true, 0, 0};
            return m_tokens.size();
        }
        const int code = m_tokens[nameIndex].code;
        int count = 0;
        std::size_t i = nameIndex + 1;
        while (i < m_tokens.size() && !m_result.found) {
            const FormulaTokenInfo& token = m_tokens[i];
            if (token.Contains(m_caret)) {
                // The call's "(", a separator or its ")".
                m_result = {true, code, count};
                return i + 1;
            }
            if (token.tokenClass != kClassOperator) {
                ++i;
                continue;
            }
            if (token.code == kTokOpen || token.code == kTokComma || token.code == kTokSemicolon) {
                ++count;
                const std::size_t end = ScanArgument(i + 1, depth);
                if (m_result.found) {
                    if (m_result.functionCode == 0 && !m_tooDeep)
                        m_result = {true, code, count};
                    return end;
                }
                i = end;
                continue;
            }
            if (token.code == kTokClose)
                return i + 1;
            ++i;
        }
        return i;
    }

    CaretCall Result() const { return m_result; }

private:
    const std::vector<FormulaTokenInfo>& m_tokens;
    int m_caret;
    CaretCall m_result;
    bool m_tooDeep = false;
};

} // namespace

CaretCall FindCallAtCaret(const std::vector<FormulaTokenInfo>& tokens, int caret)
{
    CaretScan scan(tokens, caret);
    scan.ScanArgument(0, 0);
    return scan.Result();
}

} // namespace tarnwick
