#pragma once
// Names of a template's objects in the work database.

#include <string>

namespace tarnwick {

// "L3": the table of template 3.
std::string FormatLevelTableName(int level);
// "L3VIEW": the view over it.
std::string FormatLevelViewName(int level);

} // namespace tarnwick
