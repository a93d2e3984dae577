#pragma once
// Per-template lists kept from the field table: the variable-length field rules
// and how far the fixed fields reach into the record.

namespace tarnwick {

class CLevelArray;

// Whether any report field has variable-length rules.
bool HasVariableFields();
void SetHasVariableFields(bool has);

// The first half of rebuilding the lists: clears the flag, every template's
// variable-field rules and its fixed-field reach. The field table then adds
// its fields' rules and reaches (RaiseFixedFieldReach).
void ResetTemplateFieldLists(CLevelArray& levels);

// A fixed field on line `line` of template level's record: the reach becomes
// line + 1 when it is below line.
void RaiseFixedFieldReach(CLevelArray& levels, int level, int line);

} // namespace tarnwick
