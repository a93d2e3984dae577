/*
 * Walks a formula token by token with dbtoken and rebuilds or scans its text piece by piece, so
 * only the tokens of interest change and every other token's text is copied unchanged. Each
 * function makes its own dbtoken over the expression, loops until the end token and never builds a
 * parse tree, which lets it work on formulas that no longer parse.
 */
#include "engine/FormulaRewriters.h"

#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/FormulaTokens.h"
#include "engine/Lexer.h"
#include "engine/TableField.h"

namespace tarnwick {

using namespace formula;

namespace {

// Compares case-insensitively under Windows-1252 against both the plain name and its bracketed
// form, so either spelling of a reference counts as the same field.
bool namesField(std::string_view tokenText, std::string_view name)
{
    return cp1252::equalsNoCase(tokenText, name) || cp1252::equalsNoCase(tokenText, BracketFieldName(name));
}

} // namespace

bool RenameFieldInExpression(const CParseContext* context, std::string_view oldName, std::string_view newName,
                             std::string_view expression, std::string& out)
{
    const std::string replacement = IsBareFieldName(newName) ? std::string(newName) : BracketFieldName(newName);
    std::string result;
    dbtoken token(expression);
    for (;;) {
        token.NextToken(context, true);
        if (token.code == kTokEnd)
            break;
        const std::string_view piece = token.Text();
        // A token naming the old field is replaced even when it is invalid, which is how a
        // reference that no longer resolves still gets renamed; any other invalid token aborts the
        // whole rename.
        if ((token.code == kTokField || token.tokenClass == kClassInvalid) && namesField(piece, oldName)) {
            result.append(replacement);
        } else if (token.tokenClass == kClassInvalid) {
            out.clear();
            return false;
        } else {
            result.append(piece);
        }
    }
    out = std::move(result);
    return true;
}

bool ConvertExpressionSeparators(const CParseContext* context, char listSeparator, char oldDecimal,
                                 std::string_view expression, std::string& out)
{
    // Only two decimal characters exist here: a period turns into a comma, and any other old
    // character turns into a period.
    const char newDecimal = oldDecimal == '.' ? ',' : '.';
    std::string result;
    dbtoken token(expression);
    token.SetDecimalChar(oldDecimal);
    for (;;) {
        token.NextToken(context, true);
        if (token.code == kTokEnd)
            break;
        const std::string_view piece = token.Text();
        if (token.code == kTokComma || token.code == kTokSemicolon) {
            result.push_back(listSeparator);
        } else if (token.code == kTokNumber) {
            // Only number tokens have their decimal character swapped, e.g. with oldDecimal ','
            // the text 3,5 becomes 3.5, while the same character inside a string literal is kept.
            for (char c : piece)
                result.push_back(c == oldDecimal ? newDecimal : c);
        } else {
            result.append(piece);
        }
    }
    // Side effect on the process-wide settings: they take the new decimal character, written only
    // when it differs from the current one.
    NumberDateSettings settings = GetNumberDateSettings();
    if (settings.decimal != newDecimal) {
        settings.decimal = newDecimal;
        SetNumberDateSettings(settings);
    }
    out = std::move(result);
    return true;
}

bool ExpressionMentionsName(const CParseContext* context, std::string_view name, std::string_view expression)
{
    dbtoken token(expression);
    for (;;) {
        token.NextToken(context, false);
        if (token.code == kTokEnd)
            return false;
        if (token.code == kTokField || token.tokenClass == kClassInvalid) {
            if (namesField(token.Text(), name))
                return true;
            // A non-matching invalid token ends the scan with false, so any mention after it is
            // not looked for.
            if (token.tokenClass == kClassInvalid)
                return false;
        }
    }
}

} // namespace tarnwick
