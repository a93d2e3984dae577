#include "engine/FieldReferences.h"

#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

#include <mutex>
#include <vector>

namespace tarnwick {

void SetDefaultDisplayWidth(CDisplayField* display)
{
    CTableField* field = display ? display->GetField() : nullptr;
    if (!field)
        return;
    switch (field->GetType()) {
    case kFieldNumeric:
        field->SetLength(18);
        break;
    case kFieldDate:
        field->SetLength(8);
        break;
    case kFieldLogical:
        field->SetLength(1);
        break;
    case kFieldCharacter:
    case kFieldMemo:
        if (field->IsCalculated()) {
            field->SetType(kFieldCharacter);
        } else {
            // A memo field's data length is 0 (its text lives apart from the
            // record), so measure it by its rules or width: applied again to
            // a field it already made memo, the default keeps it memo.
            const CVariableInfo* rules =
                field->IsReal() ? static_cast<const CRealField*>(field)->GetVariableInfo() : nullptr;
            const int length = rules                                ? rules->GetMaxWidth()
                               : field->GetType() == kFieldMemo ? field->GetDisplayWidth()
                                                                 : field->GetDataLength();
            if (rules && length == 254) {
                field->SetType(kFieldMemo);
                field->SetLength(10);
            } else {
                field->SetType(kFieldCharacter);
                field->SetLength(length);
            }
        }
        break;
    default:
        break;
    }
}

bool ReparseAllFormulas(CReportDB& table)
{
    const auto services = GetFieldTableServices();
    const auto context = services ? services->CreateParseContext(table) : nullptr;
    std::lock_guard lock(table.GetLock());
    std::vector<CCalcField*> calcs;
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        CTableField* field = table.GetField(i);
        if (field && field->IsCalculated())
            calcs.push_back(static_cast<CCalcField*>(field));
    }
    std::vector<bool> valid(calcs.size());
    for (size_t i = 0; i < calcs.size(); ++i) {
        calcs[i]->Recompile(context.get());
        valid[i] = calcs[i]->IsValid();
    }
    // A formula naming a calculated field compiled after it may only become
    // valid on a later pass; each pass that changes anything makes at least
    // one more field valid, so there are at most as many passes as fields.
    for (size_t pass = 0; pass < calcs.size(); ++pass) {
        bool changed = false;
        for (size_t i = 0; i < calcs.size(); ++i) {
            if (valid[i])
                continue;
            calcs[i]->Recompile(context.get());
            if (calcs[i]->IsValid()) {
                valid[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    for (const bool ok : valid) {
        if (!ok)
            return false;
    }
    return true;
}

void RenameFieldInTemplateFilters(CLevelArray& levels, std::string_view oldName, std::string_view newName,
                                  CReportDB* fields)
{
    if (oldName.empty() || newName.empty() || oldName == newName)
        return;
    for (int i = 0; i < CLevelArray::GetSize(); ++i) {
        CCriteriaObject& criteria = levels[i].GetCriteria();
        if (!criteria.GetExpression().empty())
            criteria.RenameField(oldName, newName, fields);
    }
}

} // namespace tarnwick
