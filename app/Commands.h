#pragma once
// The table of the frame's commands: id, menu text, accelerator, status-bar
// prompt and icon. The frame makes one QAction from each row, once.

#include <span>

namespace tarnwick {

struct CommandInfo {
    int id;
    const char* text;      // menu text with its "&" mnemonic
    const char* shortcut;  // QKeySequence text, empty for none
    const char* prompt;    // status-bar prompt and tooltip
    const char* icon;      // freedesktop icon name, empty for none; toolbar
                           // icons have a bundled fallback of the same name
};

std::span<const CommandInfo> CommandTable();
const CommandInfo* FindCommand(int id);
// Commands reached by a key or from other windows only: no menu or toolbar
// entry, always available.
std::span<const CommandInfo> KeyOnlyCommandTable();

} // namespace tarnwick
