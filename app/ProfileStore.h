#pragma once
// How the document reads and writes a profile file. The program's store goes
// through the profile reader and writer; tests use one of their own.

#include "schema/Profile.h"

#include <string>

namespace tarnwick {

class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    // kProfileOpenOk, kProfileCannotOpen (message shown), kProfileNotAProfile or kProfileWrongRoot.
    virtual int Open(const std::string& path) = 0;
    // Reads the opened profile into the mapping and the output options; false
    // when its contents cannot be read.
    virtual bool Load(ProfileOutputOptions& output) = 0;
    // Writes the whole profile; false (the old file left as it was) when it cannot be written.
    virtual bool Save(const std::string& path, const ProfileOutputOptions& output) = 0;
    // What was wrong with the last Load.
    virtual std::string LoadError() const = 0;
    // The line of the profile where that was found; 0 when unknown.
    virtual int LoadErrorLine() const { return 0; }
};

} // namespace tarnwick
