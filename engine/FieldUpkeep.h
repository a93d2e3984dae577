#pragma once
// Keeping what refers to a field consistent when an editor (the trap bar,
// the field sheet's callers, the object lists) changes one: the change
// itself with its consequences, postal templates' aligned widths, and moving
// a template's number everywhere. No widget: every window may call it.

namespace tarnwick {

class CDisplayField;
class CLevelArray;
class CReportDB;
class CTableField;
class IFieldChangeHost;

// 0 when both describe the same field (two nulls are equal), 1 otherwise.
int DisplayFieldsDiffer(const CDisplayField* a, const CDisplayField* b);

// One field change on the application's table with all its consequences:
// default type and length, the table's change (add, replace, remove), the
// postal widths, the template field lists, renames in address blocks, the
// element tree and the template filters (a deleted field's name leaves the
// address blocks), the profile marked modified. Every window that deletes a
// field deletes it here.
// False when the two describe the same field or the table refused.
bool ApplyFieldChange(CReportDB& app, CLevelArray& levels, const CDisplayField* oldField,
                      const CDisplayField* newField, IFieldChangeHost* host);

// After the table refused a change from `before` to `after`: the message of
// the record limit the change would break (the field sheet checks the limits
// only on some pages, the table always), or 0 when none explains it.
unsigned FieldChangeLimitMessage(CReportDB& table, const CTableField& before, const CTableField& after);

// In a postal template the fields of the same start column on the other
// lines get this field's width.
void AlignPostalFieldWidths(CReportDB& app, const CDisplayField& field);

// Element references and template parents of oldLevel go to newLevel.
void RenumberTemplate(CLevelArray& levels, int oldLevel, int newLevel, IFieldChangeHost* host);

// Every field of the template leaves the application's table.
void RemoveTemplateFields(CReportDB& app, int level);
// Every address block of the template is unlinked and deleted.
void RemoveTemplateAddressBlocks(int level);

} // namespace tarnwick
