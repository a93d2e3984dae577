/*
 * Wraps a name in double quotes, doubling each embedded quote and dropping NUL bytes: a"b becomes
 * "a""b".
 */
#include "buildengine/SqlName.h"

namespace tarnwick {

std::string QuoteSqlName(std::string_view name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (char ch : name) {
        if (ch == '\0')
            continue;
        if (ch == '"')
            quoted.push_back('"');
        quoted.push_back(ch);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace tarnwick
