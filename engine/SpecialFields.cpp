/*
 * Holds the process-wide texts that the two internal fields point at and builds those fields into
 * a table.
 */
#include "engine/SpecialFields.h"

#include "engine/LevelTypes.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <memory>

namespace tarnwick {

std::string& SyncFieldText()
{
    // The text is static, so its address stays fixed for the field's text pointer; it starts as 26
    // blanks.
    static std::string text(kSyncFieldLength, ' ');
    return text;
}

const std::string& CountFieldText()
{
    static std::string text = "1";
    return text;
}

void RecreateSpecialFields(CReportDB& fields)
{
    // Processing is stopped with the abort flag raised before the fields are freed.
    fields.StopProcessing(true);
    for (int i = 0; i < fields.GetFieldCount(); ++i) {
        CTableField* field = fields.GetField(i);
        if (field->IsReal() && field->HasVariableInfo())
            static_cast<CRealField*>(field)->SetVariableInfo(nullptr);
    }
    fields.RemoveAllFields();
    AddSpecialFields(fields);
    fields.SetTablesOutOfDate(true);
}

void AddSpecialFields(CReportDB& fields)
{
    std::unique_ptr<CTableField> sync = std::make_unique<CRealField>(
        kSyncFieldName, kFieldCharacter, kSyncFieldLength, 0, false, kSyncFieldLevel, 0, 0, kSyncFieldLength,
        &SyncFieldText(), false, nullptr, false);
    // The result is not checked; if the add fails, the unique_ptr keeps the field and frees it at
    // the end of the scope.
    fields.AddField(sync);
    std::unique_ptr<CTableField> count = std::make_unique<CRealField>(
        kCountFieldName, kFieldNumeric, 1, 0, false, kNoLevel, 0, 0, 1, &CountFieldText(), false, nullptr, false);
    fields.AddField(count);
}

} // namespace tarnwick
