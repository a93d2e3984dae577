#pragma once
// The work-table side of renaming a report field: its column in its template's
// table "L<level>" gets the new name. Names reach SQL only through the work
// database client's one quoting helper.

#include <string>

namespace tarnwick {

// False when the database cannot be opened or has no such table or column.
bool RenameWorkTableColumn(int level, const std::string& oldName, const std::string& newName,
                           const std::string& connectionString);

} // namespace tarnwick
