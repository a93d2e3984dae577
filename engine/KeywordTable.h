#pragma once
// The formula language's keyword table: the "#" words, the "." words and the
// function names, each section ordered by length and then alphabetically.

#include <string_view>

namespace tarnwick::formula {

struct Keyword {
    std::string_view word;
    int kind;   // 1 constant, 2 function, 3 logical operator: the class the token receives
    int code;   // token number
};

enum class KeywordSection { Hash, Dot, Function };

// The entry whose word equals the candidate without regard to case, or null.
const Keyword* FindKeyword(KeywordSection section, std::string_view candidate);

// Longest word of any section (the ".notin." and "secondstochar" family).
inline constexpr std::size_t kLongestKeyword = 15;

// The name a function token is written with ("iif" for 48); empty for other codes.
std::string_view FunctionName(int code);

} // namespace tarnwick::formula
