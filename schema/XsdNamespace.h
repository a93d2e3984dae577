/*
 * Names the XML Schema namespace that schema nodes are matched against.
 */
#pragma once

namespace tarnwick {

// Compared byte for byte with each node's namespace href.
inline constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

} // namespace tarnwick
