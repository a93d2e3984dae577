#pragma once
// Which help page explains a help context (a dialog id or a message id).

#include <string_view>

namespace resources {

// The page shown when no context is given or a context has no page of its own.
inline constexpr std::string_view kDefaultHelpPage = "index.htm";

// The help page of a context id; kDefaultHelpPage for 0 and unknown ids.
std::string_view helpPageFor(unsigned contextId);

} // namespace resources
