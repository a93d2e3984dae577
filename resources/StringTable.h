#pragma once
// Every user-visible text of the program, by numeric id, in Windows-1252.
// Texts may hold printf placeholders; the caller formats them.

#include <optional>
#include <string_view>

namespace resources {

// The text of a string id, or nothing when the table has no such id.
std::optional<std::string_view> lookupString(unsigned id);

// True when the ids are in strictly ascending order (the lookup relies on it).
bool stringTableIsSorted();

} // namespace resources
