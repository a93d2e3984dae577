#pragma once
// The folder a DTD or schema name leaves as the DTD folder when it is loaded.

#include <optional>
#include <string>

namespace tarnwick {

// A local file's folder (a name, or a file: URL), ending in "/"; nothing for
// any other URL, which is never fetched just to find a folder, nor for a name
// that is no local file.
std::optional<std::string> SchemaFolderOf(const std::string& name);

} // namespace tarnwick
