#pragma once
// Hash maps keyed by name that can be searched with a string_view, without
// making a string for each look-up.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwick {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

template <class T>
using NameMap = std::unordered_map<std::string, std::unique_ptr<T>, NameHash, std::equal_to<>>;

} // namespace tarnwick
