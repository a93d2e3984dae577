#pragma once
// Parsing of work-database connection strings ("Provider=SQLite;Data Source=...").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One name=value pair of a connection string.
struct CSetting {
    std::string name;
    std::string value;
};

// The pairs in order, or nothing when the text is not a valid connection string.
// An empty text is valid and has no pairs. "==" in a name stands for "=", a
// quoted value may hold ";" and doubles its quote character.
std::optional<std::vector<CSetting>> ParseConnectionString(std::string_view text);

// A value as a connection string holds it whatever its characters: in double
// quotes, each double quote doubled (a work folder may hold ";" or "=").
std::string QuoteConnectionValue(std::string_view value);

// The value of the last pair whose name equals name without regard to ASCII case.
std::string FindConnectionSetting(const std::vector<CSetting>& settings, std::string_view name);

} // namespace tarnwick
