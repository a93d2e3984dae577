#pragma once
// "Register" and "Unregister": a per-user desktop entry for the program and
// the MIME type of its profiles (*.pz), under the XDG data folder.

#include <string>

namespace tarnwick {

// The XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
std::string DataHome();
// Writes the desktop entry and the MIME type; false when a file cannot be written.
bool RegisterDesktopEntry(const std::string& programPath);
// Removes both files; true when neither is left.
bool UnregisterDesktopEntry();

} // namespace tarnwick
