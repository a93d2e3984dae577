#pragma once
// The output element tree lives above the engine; the engine reaches it for
// field renames through a function the application installs.

#include <functional>
#include <string_view>

namespace tarnwick {

using ElementTreeRenamer = std::function<void(std::string_view oldName, std::string_view newName)>;

// Null removes it. Returns the previous one.
ElementTreeRenamer SetElementTreeRenamer(ElementTreeRenamer renamer);

// Passes the rename to the installed function (nothing without one), which
// is the tree's own RenameFieldInElementTree: it acts only when both names
// are set and differ.
void ForwardFieldRenameToElementTree(std::string_view oldName, std::string_view newName);

} // namespace tarnwick
