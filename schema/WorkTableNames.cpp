/*
 * Names a template's table and view in the work database: "L" followed by the level number.
 */
#include "schema/WorkTableNames.h"

namespace tarnwick {

std::string FormatLevelTableName(int level)
{
    return "L" + std::to_string(level);
}

std::string FormatLevelViewName(int level)
{
    return "L" + std::to_string(level) + "VIEW";
}

} // namespace tarnwick
