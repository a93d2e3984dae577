#pragma once
// The one way DTDs, schemas and their external parts are reached: a name is
// resolved against the location of the document that names it; local files
// are read directly, http and https resources through FetchUrl with its time
// and size limits, and nothing else. A remote document may only name remote
// resources: a file: reference (or a plain path) from it is refused.

#include "core/Url.h"

#include <string>
#include <string_view>

namespace tarnwick {

struct ResolvedResource {
    // A native path for a local file, the full URL for a remote resource.
    std::string location;
    bool local = true;
};

// True when the base is an http or https URL.
bool IsRemoteLocation(std::string_view base);

// Resolves name against base (a local path or folder, a file: URL or an
// http(s) URL; empty: the current folder). False with a short reason when the
// result cannot be parsed, has another scheme, names a file on another host,
// or is local while the base is remote.
bool ResolveResource(std::string_view base, std::string_view name, ResolvedResource& out, std::string& error);

// Reads a resolved resource whole. Local files larger than the limit's byte
// bound are refused as remote ones are.
bool ReadResource(const ResolvedResource& resource, std::string& bytes, std::string& error,
                  const FetchLimits& limits = {});

} // namespace tarnwick
