#pragma once
// The documents of one load, location -> bytes. A file named under several
// spellings is one string, shared by each of them and by everything made
// from the load, never a copy per spelling.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

using SharedBytes = std::shared_ptr<const std::string>;
using SharedDocuments = std::map<std::string, SharedBytes>;

// A part a load refused to read though it is there (larger than the
// loader's limit) is held under this key, the reason as its bytes: a parse
// that reaches the part is refused with that reason, one that never reaches
// it (libxml2 skips a namespace imported already) takes the rest.
inline constexpr std::string_view kRefusedPartPrefix = "\x01refused\x01";

inline std::string RefusedPartKey(std::string_view location)
{
    return std::string(kRefusedPartPrefix) + std::string(location);
}

// Documents held as plain strings, moved into shared ones.
inline SharedDocuments ShareDocuments(std::map<std::string, std::string> documents)
{
    SharedDocuments shared;
    for (auto& [location, bytes] : documents)
        shared.emplace(location, std::make_shared<const std::string>(std::move(bytes)));
    return shared;
}

} // namespace tarnwick
