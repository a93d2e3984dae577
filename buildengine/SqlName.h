#pragma once
// The one way an identifier (table, column, index or view name) enters SQL text
// for the work database. Names come from templates and user-named fields, so
// they are always quoted: the name stays one identifier whatever it contains.

#include <string>
#include <string_view>

namespace tarnwick {

// "name" with every embedded double quote doubled; a dot is part of the name,
// never a separator. NUL bytes, which no field name can hold, are dropped so
// that the text cannot end early.
std::string QuoteSqlName(std::string_view name);

} // namespace tarnwick
