#pragma once
// Which field table the report view shows, and the per-template lists the page
// analysis and the extraction walk: the variable-length rules of each template
// and how many record lines its fixed fields reach.

#include <functional>

namespace tarnwick {

class CLevelArray;
class CReportDB;

// The field table whose fields the report view shows (the trap bar's working
// copy while a template is edited, else the application's); installed by the
// application, null until then.
void SetFieldTableInUseProvider(std::function<CReportDB*()> provider);
CReportDB* GetFieldTableInUse();

// True when some template has a variable-length field (kept by the rebuild).
bool HasVariableFields();

// Empties every template's rule list and reach, then enters the report fields
// of templates 0..49: rules go to their template's list (owner set), other
// fields raise the reach to their line + 1. Returns HasVariableFields().
bool RebuildTemplateFieldLists(CLevelArray& levels, const CReportDB* fields);
// With the process-wide levels and the field table in use.
bool RebuildTemplateFieldLists();

} // namespace tarnwick
