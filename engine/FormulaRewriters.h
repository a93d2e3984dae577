#pragma once
// Rewriters that work on a formula's token stream rather than its tree, so
// that they also handle formulas that no longer parse.

#include <string>
#include <string_view>

namespace tarnwick {

class CParseContext;

// Replaces references to the old name (bare or bracketed, also one that no
// longer resolves) by the new name, bracketed when it is not a bare name.
// False, with an empty output, when the formula holds any other invalid token.
bool RenameFieldInExpression(const CParseContext* context, std::string_view oldName, std::string_view newName,
                             std::string_view expression, std::string& out);

// Rewrites a formula written with oldDecimal for the other decimal character:
// list separators become listSeparator and numbers take the new decimal
// character. The new decimal character becomes the process-wide one.
bool ConvertExpressionSeparators(const CParseContext* context, char listSeparator, char oldDecimal,
                                 std::string_view expression, std::string& out);

// The formula names the field (bare or bracketed), even when the name no longer resolves.
bool ExpressionMentionsName(const CParseContext* context, std::string_view name, std::string_view expression);

} // namespace tarnwick
