#pragma once
// Entity and notation declarations of the schema model (plain records).

#include <string>

namespace tarnwick {

struct CEntity {
    std::string name;
    bool parameter = false; // declared with '%'
    bool external = false;  // SYSTEM or PUBLIC
    bool isPublic = false;  // the external identifier was PUBLIC
    bool unparsed = false;  // NDATA given
    // The quoted value of an internal entity, as written.
    std::string literal;
    // The literal with references resolved; a parameter entity's text has a
    // blank at each end.
    std::string replacementText;
    std::string system;
    std::string publicId;
    // NDATA notation name.
    std::string notation;
    // Path or URL of the input that declared the entity; the system literal
    // resolves against it.
    std::string base;

    bool operator==(const CEntity&) const = default;
};

struct CNotation {
    std::string name;
    bool isPublic = false;
    std::string system;
    std::string publicId;

    bool operator==(const CNotation&) const = default;
};

} // namespace tarnwick
