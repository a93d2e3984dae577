#include "buildengine/WorkTableRename.h"

#include "buildengine/OleDbWrapper.h"

namespace tarnwick {

bool RenameWorkTableColumn(int level, const std::string& oldName, const std::string& newName,
                           const std::string& connectionString)
{
    if (oldName == newName)
        return true;
    COleDbWrapper db;
    if (!db.Open(connectionString))
        return false;
    // RenameColumn quotes the table and both column names (QuoteSqlName).
    return db.RenameColumn("L" + std::to_string(level), oldName, newName);
}

} // namespace tarnwick
