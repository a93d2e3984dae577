/*
 * Looks up the resource text for the type and the kind of a display field's table field. Both
 * functions return an empty string for a null display field, for one without a table field, or for
 * a type or kind they have no text for.
 */
#include "outputui/FieldPropertiesNames.h"

#include "core/Messages.h"
#include "engine/DisplayField.h"
#include "engine/TableField.h"

namespace tarnwick {

std::string GetFieldTypeName(const CDisplayField* field)
{
    const CTableField* table = field ? field->GetField() : nullptr;
    if (!table)
        return {};
    switch (table->GetType()) {
    case kFieldNumeric: return LoadResString(fieldnametext::kNumeric);
    case kFieldDate: return LoadResString(fieldnametext::kDate);
    case kFieldCharacter:
    case kFieldMemo: return LoadResString(fieldnametext::kCharacter);
    default: return {};
    }
}

std::string GetFieldKindName(const CDisplayField* field)
{
    const CTableField* table = field ? field->GetField() : nullptr;
    if (!table)
        return {};
    // Real is tested before calculated, so a field that answers both gets the Original text.
    if (table->IsReal())
        return LoadResString(fieldnametext::kOriginal);
    if (table->IsCalculated())
        return LoadResString(fieldnametext::kCalculated);
    return {};
}

} // namespace tarnwick
