#pragma once
// The string-table texts the template property pane and the template
// context dialog load.

#include <array>

namespace tarnwick::templatepanetext {

inline constexpr unsigned kNameColumn = 212;
inline constexpr unsigned kSourceColumn = 213;
inline constexpr unsigned kRoot = 218;
inline constexpr unsigned kTypeColumn = 244;
inline constexpr unsigned kNotFiltered = 245;
inline constexpr unsigned kDeleteField = 253;
// "<child> precedes <parent> in input" and the other relation texts.
inline constexpr unsigned kPrecedes = 403;
inline constexpr unsigned kFollows = 404;
inline constexpr unsigned kOneForEach = 405;
inline constexpr unsigned kManyForEach = 406;
inline constexpr unsigned kOneForMany = 407;
// Without a template, and for a template whose parent is the root.
inline constexpr unsigned kRootDirection = 412;
inline constexpr unsigned kRootRelationship = 413;
inline constexpr unsigned kNoParentDirection = 414;
inline constexpr unsigned kNoParentRelationship = 415;
inline constexpr unsigned kRootDuplicates = 456;
inline constexpr unsigned kSuppressed = 457;
inline constexpr unsigned kNotSuppressed = 458;

inline constexpr std::array kAll{kNameColumn,        kSourceColumn,         kRoot,        kTypeColumn,
                                 kNotFiltered,       kDeleteField,          kPrecedes,    kFollows,
                                 kOneForEach,        kManyForEach,          kOneForMany,  kRootDirection,
                                 kRootRelationship,  kNoParentDirection,    kNoParentRelationship,
                                 kRootDuplicates,    kSuppressed,           kNotSuppressed};

} // namespace tarnwick::templatepanetext
