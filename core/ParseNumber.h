#pragma once
// Reads numbers written for people: thousands separators, currency signs,
// negative amounts in parentheses, with a trailing minus or the marks CR
// (credit) and DB/DR (debit), and, with a decimal comma, S and H. The decimal
// character is the program's own setting, never the process locale.

#include <string_view>

namespace tarnwick {

// With the process-wide decimal character (GetDecimalChar()).
bool ParseNumberText(std::string_view text, double& out);
bool ParseNumberText(std::string_view text, double& out, char decimal);
// As ParseNumberText, and times 0.01 when the last non-blank character is "%".
bool ParseNumberOrPercent(std::string_view text, double& out);
bool ParseNumberOrPercent(std::string_view text, double& out, char decimal);

} // namespace tarnwick
