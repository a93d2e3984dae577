#pragma once
// The collation of work-database texts: stored as UTF-8, ordered and compared
// as their Windows-1252 bytes without regard to case, as the program compares
// text everywhere else.

#include <sqlite3.h>

#include <string_view>

namespace tarnwick {

inline constexpr char kWin1252NoCase[] = "WIN1252_NOCASE";

// <0, 0 or >0. Characters without a Windows-1252 byte and invalid UTF-8 count
// as the replacement byte, as they would after conversion.
int CompareUtf8As1252NoCase(std::string_view a, std::string_view b);

// Registers kWin1252NoCase on a connection; the SQLite result code.
int RegisterWin1252Collation(sqlite3* db);

} // namespace tarnwick
