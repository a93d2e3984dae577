/*
 * Adapts the token-stream rewriters to the field table's services interface, giving each
 * table-bound call its own parse context over that table so field names resolve against it.
 */
#include "engine/FormulaServices.h"

#include "engine/FormulaField.h"
#include "engine/FormulaRewriters.h"
#include "engine/ParseContext.h"

namespace tarnwick {

std::shared_ptr<CParseContext> CFormulaServices::CreateParseContext(CReportDB& table)
{
    // Shared ownership lets the caller keep the context after this call returns.
    return std::make_shared<CParseContext>(&table);
}

std::unique_ptr<CCalcField> CFormulaServices::CreateFilterField(std::string_view name)
{
    return std::make_unique<CFilterField>(name);
}

bool CFormulaServices::ExpressionMentionsName(std::string_view expression, std::string_view name)
{
    // Without a context every name is an invalid token, which the test counts
    // as a mention when its text is the name.
    return tarnwick::ExpressionMentionsName(nullptr, name, expression);
}

bool CFormulaServices::ExpressionMentionsNameIn(std::string_view expression, std::string_view name, CReportDB& table)
{
    // A stack context that lives only for this single query.
    CParseContext context(&table);
    return tarnwick::ExpressionMentionsName(&context, name, expression);
}

bool CFormulaServices::RenameFieldInExpression(std::string& expression, std::string_view oldName,
                                               std::string_view newName, CReportDB& table)
{
    CParseContext context(&table);
    std::string renamed;
    // On failure the caller's expression is left as it was; it is replaced only by a complete
    // rewrite.
    if (!tarnwick::RenameFieldInExpression(&context, oldName, newName, expression, renamed))
        return false;
    expression = std::move(renamed);
    return true;
}

void InstallFormulaServices()
{
    // Each call installs a fresh instance in place of whatever services were set before.
    SetFieldTableServices(std::make_shared<CFormulaServices>());
}

} // namespace tarnwick
