#pragma once
// The documents of one load, location -> bytes. A file named under several
// spellings is one string, shared by each of them and by everything made
// from the load, never a copy per spelling.

#include <map>
#include <memory>
#include <string>

namespace tarnwick {

using SharedBytes = std::shared_ptr<const std::string>;
using SharedDocuments = std::map<std::string, SharedBytes>;

// Documents held as plain strings, moved into shared ones.
inline SharedDocuments ShareDocuments(std::map<std::string, std::string> documents)
{
    SharedDocuments shared;
    for (auto& [location, bytes] : documents)
        shared.emplace(location, std::make_shared<const std::string>(std::move(bytes)));
    return shared;
}

} // namespace tarnwick
