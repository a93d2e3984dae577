/*
 * Keeps a filter's formula in step with field renames and checks its hidden filter field against
 * the table.
 */
#include "engine/CriteriaObject.h"

#include "engine/ReportDB.h"

namespace tarnwick {

bool CCriteriaObject::RenameField(std::string_view oldName, std::string_view newName, CReportDB* fields)
{
    if (!fields)
        return false;
    const auto services = GetFieldTableServices();
    if (!services)
        return false;
    std::string expression = m_expression;
    // Edits a copy, so a failed rewrite or one that leaves the text as it was keeps the formula
    // and reports false.
    if (!services->RenameFieldInExpression(expression, oldName, newName, *fields) || expression == m_expression)
        return false;
    m_expression = std::move(expression);
    return true;
}

bool CCriteriaObject::Validate(const CReportDB* fields) const
{
    return fields && fields->IsFilterUsable(GetFilterFieldName());
}

} // namespace tarnwick
