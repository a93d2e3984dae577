#pragma once
// The words a field's type and source are shown with in the template pane's
// field list and the table view's column descriptions.

#include <array>
#include <string>

namespace tarnwick {

class CDisplayField;

namespace fieldnametext {
inline constexpr unsigned kNumeric = 4002;
inline constexpr unsigned kDate = 2032;
inline constexpr unsigned kCharacter = 4000;
inline constexpr unsigned kOriginal = 2067;
inline constexpr unsigned kCalculated = 2027;
inline constexpr std::array kAll{kNumeric, kDate, kCharacter, kOriginal, kCalculated};
} // namespace fieldnametext

// "Numeric", "Date" or "Character" (memo fields too); empty for other types
// and without a field.
std::string GetFieldTypeName(const CDisplayField* field);
// "Original" for a report field, "Calculated" for a calculated one, else empty.
std::string GetFieldKindName(const CDisplayField* field);

} // namespace tarnwick
