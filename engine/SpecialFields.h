#pragma once
// The two internal report fields every profile starts with: "S_YNC", whose
// text the extraction fills for each record, and "count", whose text is
// always "1". Neither has a display column.

#include <string>

namespace tarnwick {

class CReportDB;

inline constexpr char kSyncFieldName[] = "S_YNC";
inline constexpr int kSyncFieldLength = 26;
inline constexpr int kSyncFieldLevel = 51;
inline constexpr char kCountFieldName[] = "count";

// The process-wide text of "S_YNC" (26 bytes; the extraction clears it when
// it starts) and of "count" ("1").
std::string& SyncFieldText();
const std::string& CountFieldText();

// Adds the two internal fields to a table that has neither.
void AddSpecialFields(CReportDB& fields);

// Empties the table (stopping any processing first, and taking the
// variable-length rules off every report field so no template list keeps
// them) and adds the two internal fields; the tables are then out of date.
void RecreateSpecialFields(CReportDB& fields);

} // namespace tarnwick
