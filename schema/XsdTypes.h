#pragma once
// The built-in XML Schema datatypes the program knows, in five categories for
// the datatype picker, with their schema-object-model codes.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Categories.
inline constexpr int kXsdStrings = 0;
inline constexpr int kXsdNumbers = 1;
inline constexpr int kXsdDates = 2;
inline constexpr int kXsdIdentifiers = 3;
inline constexpr int kXsdOthers = 4;
inline constexpr int kXsdCategoryCount = 5;

// Codes: the built-in types take 8450-8493; "anySimpleType" is 8703.
inline constexpr int kXsdFirstCode = 8450;
inline constexpr int kXsdAnySimpleTypeCode = 8703;

// Appends the category's names in listing order (category 4 ends with
// "anySimpleType"); another category appends nothing.
void GetXsdTypeNames(std::vector<std::string>& names, int category);
// A built-in type name or "anySimpleType" (exact case); false for empty text.
bool IsXsdTypeName(std::string_view name);
// The name of a code: 8703 "anySimpleType", 8450-8549 the built-in type of
// that code (empty where none); empty for any other code.
std::string_view XsdTypeNameFromCode(int code);
// The category of a type name; -1 for a name that is not a built-in type.
int XsdTypeCategory(std::string_view name);

} // namespace tarnwick
