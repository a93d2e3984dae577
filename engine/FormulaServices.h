#pragma once
// The formula language's side of the field table: parse contexts over a
// table, new filter fields and the token-stream rewriters. The field table
// uses them from the start; InstallFormulaServices puts them back after a test
// installed others.

#include "engine/ReportDB.h"

#include <memory>

namespace tarnwick {

class CFormulaServices : public IFieldTableServices {
public:
    std::shared_ptr<CParseContext> CreateParseContext(CReportDB& table) override;
    std::unique_ptr<CCalcField> CreateFilterField(std::string_view name) override;
    bool ExpressionMentionsName(std::string_view expression, std::string_view name) override;
    bool ExpressionMentionsNameIn(std::string_view expression, std::string_view name, CReportDB& table) override;
    bool RenameFieldInExpression(std::string& expression, std::string_view oldName, std::string_view newName,
                                 CReportDB& table) override;
};

// Installs CFormulaServices as the field table's services.
void InstallFormulaServices();

} // namespace tarnwick
