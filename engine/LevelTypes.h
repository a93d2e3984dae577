#pragma once
// Fixed capacities and codes shared by the template records, trap matching and
// the page analysis.

#include <cstdint>

namespace tarnwick {

inline constexpr int kLevelCount = 50;        // template records 0..49
inline constexpr int kPageHeaderLevel = 0;    // the page header template
inline constexpr int kNoLevel = 52;           // "no template" for fields and elements
inline constexpr int kMaxLineColumns = 1000;  // longest line the page source delivers
inline constexpr int kMaxMaskColumns = 999;   // skip table and match offsets hold 1000 entries
inline constexpr int kMatchOffsetCount = 1000;
inline constexpr int kMaxTrapLine = 98;       // 0-based; the trap bar offers 1..99
inline constexpr int kMaxRecordLines = 999;   // 999 and above mean "not in a record"
inline constexpr int kRecordCounterCap = 11000;

// Results of the postal trap test and line codes of the page analysis.
inline constexpr int kPostalLastLine = 1;
inline constexpr int kPostalBlank = 11997;
inline constexpr int kPostalNotAddress = 11998;
inline constexpr int kPageHeaderLineCode = 11999;
inline constexpr int kLineNeverSet = 9999;
inline constexpr int kNoRecordYet = 999;

// One bit per template, bit i for template i.
using LevelMask = std::uint64_t;

constexpr bool IsValidLevel(int level) { return level >= 0 && level < kLevelCount; }
constexpr LevelMask LevelBit(int level) { return LevelMask{1} << level; }

} // namespace tarnwick
