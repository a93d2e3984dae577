#pragma once
// Which function call the caret of a formula editor is in, and which of its
// arguments: the help pane shows that function with that argument in bold.

#include "outputui/FormulaTokenList.h"

#include <vector>

namespace tarnwick {

struct CaretCall {
    bool found = false;   // a token holds the caret
    int functionCode = 0; // the call around the caret; 0 when none
    int argument = 0;     // 0 in the name or on "(", k in argument k or on the separator after it
};

// The caret analysis over the whole token list from its first token. Calls
// nested deeper than kMaxCaretCallDepth give no call, so no expression can
// exhaust the stack.
CaretCall FindCallAtCaret(const std::vector<FormulaTokenInfo>& tokens, int caret);

inline constexpr int kMaxCaretCallDepth = 256;

} // namespace tarnwick
