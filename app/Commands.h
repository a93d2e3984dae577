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
    const char* icon;      // freedesktop icon name, empty for none
};

std::span<const CommandInfo> CommandTable();
const CommandInfo* FindCommand(int id);

} // namespace tarnwick
