#pragma once
// The constant lists of the formula editors: the function categories, the
// operators and the 58 functions, each with its help string.

#include <span>
#include <string_view>

namespace tarnwick {

// Category bits of the functions.
inline constexpr unsigned kFnCatDate = 1;
inline constexpr unsigned kFnCatString = 2;
inline constexpr unsigned kFnCatNumeric = 4;
inline constexpr unsigned kFnCatConversion = 8;
inline constexpr unsigned kFnCatSpecial = 16;

struct FormulaCategory {
    unsigned stringId; // the category's name
    unsigned mask;     // 0: every function
};

struct FormulaOperator {
    std::string_view text; // as listed, leading blanks included
    unsigned helpId;
};

struct FormulaFunction {
    std::string_view text; // with "," between the argument places
    unsigned helpId;
    unsigned categories;
};

std::span<const FormulaCategory> FormulaCategories();
std::span<const FormulaOperator> FormulaOperators();
std::span<const FormulaFunction> FormulaFunctions();

// The help strings of the field types in the fields list: 7 numeric 4002,
// 8 date 4001, 10 character 4000, 12 memo 4003; 0 otherwise.
unsigned FieldTypeHelpId(int fieldType);

} // namespace tarnwick
