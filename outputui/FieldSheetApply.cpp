/*
 * Applies what a field sheet closed with OK leaves, in a fixed order: first the field change
 * through the application's table, then the mapping change under the field's resulting level and
 * name. A new field is added directly. An existing one goes through ApplyFieldChange only when it
 * differs from the edited copy, and a refusal returns before the mappings.
 */
#include "outputui/FieldSheetApply.h"

#include "core/Messages.h"
#include "engine/DisplayField.h"
#include "engine/FieldChangeHost.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/FieldPropertiesSheet.h"
#include "schema/ElementTree.h"

#include <memory>
#include <string>

namespace tarnwick {

FieldSheetResult ApplyFieldSheet(CFieldPropertiesSheet& sheet, const CDisplayField* old, IFieldChangeHost* host)
{
    FieldSheetResult result;
    CDisplayField* edited = sheet.GetField();
    if (!edited || !edited->GetField())
        return result;
    CReportDB& app = sheet.GetAppFieldTable();
    if (!old) {
        result.fieldChanged = app.ApplyFieldChange(nullptr, edited, true);
        result.refused = !result.fieldChanged;
    } else if (DisplayFieldsDiffer(old, edited) != 0) {
        // The old field is cloned first because applying the change may replace old. The clone
        // supplies the old name for the rename and the field for the limit message.
        const std::unique_ptr<CTableField> before = old->GetField() ? old->GetField()->Clone() : nullptr;
        const std::string oldName = before ? before->GetName() : std::string();
        result.fieldChanged = ApplyFieldChange(app, GetLevelArray(), old, edited, host);
        result.refused = !result.fieldChanged;
        if (result.refused && before) {
            if (const unsigned message = FieldChangeLimitMessage(app, *before, *edited->GetField()))
                ShowMessage(MB_ICONSTOP, message);
        }
        // The sheet's tree may not be the one the program forwards renames to.
        const std::string& newName = edited->GetField()->GetName();
        if (result.fieldChanged && sheet.GetElementTree() && !oldName.empty() && oldName != newName)
            RenameFieldInElementTree(*sheet.GetElementTree(), oldName, newName);
    }
    if (result.refused)
        return result;
    // Also reached when an existing field did not differ. The level and name come from the edited
    // copy.
    result.mappingsChanged = sheet.ApplyMappings(edited->GetField()->GetLevel(), edited->GetField()->GetName());
    if (result.mappingsChanged && host) {
        host->MarkXmlPreviewOutOfDate();
        host->SetProfileModified();
    }
    return result;
}

} // namespace tarnwick
