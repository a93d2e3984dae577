#pragma once
// The Windows-1252 character classes and upper-case map as trap matching needs
// them, laid out as flat tables so that building a column test is a loop.

#include <array>

namespace tarnwick {

struct TrapCharClasses {
    std::array<bool, 256> letter{};
    std::array<bool, 256> digit{};
    std::array<bool, 256> space{};
    std::array<unsigned char, 256> upper{};
};

// Built once from the program's own Windows-1252 tables.
const TrapCharClasses& GetTrapCharClasses();

} // namespace tarnwick
