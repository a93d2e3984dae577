#pragma once
// Per-template lists kept from the field table: the variable-length field rules
// and how far the fixed fields reach into the record; and which field table the
// report view shows.

#include <functional>

namespace tarnwick {

class CLevelArray;
class CReportDB;

// Whether any report field has variable-length rules.
bool HasVariableFields();
void SetHasVariableFields(bool has);

// The first half of rebuilding the lists: clears the flag, every template's
// variable-field rules and its fixed-field reach.
void ResetTemplateFieldLists(CLevelArray& levels);

// A fixed field on line `line` of template level's record: the reach becomes
// line + 1 when it is lower (one more than the highest line of a fixed field).
void RaiseFixedFieldReach(CLevelArray& levels, int level, int line);

// Both halves: resets the lists, then enters the report fields of templates
// 0..49 (rules go to their template's list with their owner set, other fields
// raise the reach). Returns HasVariableFields().
bool RebuildTemplateFieldLists(CLevelArray& levels, const CReportDB* fields);
// With the process-wide levels and the field table in use.
bool RebuildTemplateFieldLists();

// The field table whose fields the report view shows (the trap bar's working
// copy while a template is edited, else the application's); installed by the
// application, null until then.
void SetFieldTableInUseProvider(std::function<CReportDB*()> provider);
CReportDB* GetFieldTableInUse();

} // namespace tarnwick
