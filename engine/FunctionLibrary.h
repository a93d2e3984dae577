#pragma once
// The operators and functions of the formula language: one handler per token
// number, reached through the evaluation walk's dispatch table. A handler
// reads its already evaluated children and stores the node's own value; it
// returns 0, or -1 on failure with the formula error code in the context.

namespace tarnwick {

class CEvaluationContext;
class parsenode;

using FormulaHandler = int (*)(CEvaluationContext&, parsenode&);

// The handler of a token number (0 to 100); an error-9 handler for codes
// that have none.
FormulaHandler GetFormulaHandler(int code);

// True for the tokens whose handlers evaluate their own arguments
// (".and.", ".or.", if/iif and isnull).
bool EvaluatesOwnArguments(int code);

} // namespace tarnwick
