#pragma once
// When each command is enabled and checked. Every rule is one function over a
// snapshot of the state the rules read, so the frame runs them before a menu or
// toolbar shows and the tests run them on any state they like.

#include <optional>
#include <string>

namespace tarnwick {

// The child view shown by the current tab of the main view.
enum class ChildView { None, Report, Table, ElementProperties, TemplateProperties, Browse };

struct CommandState {
    int mode = 0;                   // 0 input, 1 output
    bool editingTemplate = false;   // the trap bar edits a template
    bool engineIdle = true;         // busy count and job state both 0
    bool jobExists = false;
    ChildView currentChild = ChildView::None;
    bool treeBarVisible = true;
    bool reportOpen = false;
    bool hasSchemaPath = false;
    bool hasStylesheetPath = false;
    bool validate = false;
    bool includeStylesheet = false;
    bool recentListExists = true;
    bool recentListEmpty = true;
};

struct CommandUpdate {
    bool enabled = false;
    std::optional<bool> checked;       // set: the command shows a check mark state
    std::optional<std::string> text;   // set: the command's menu text changes
};

namespace rules {

// Open Profile (57601) and Close All (57600): not while a template is edited or a build runs.
CommandUpdate FileCommand(const CommandState& s);
// The first item of a recent report or profile list (32801, 32821).
CommandUpdate RecentMenu(const CommandState& s);
// Input Mode (32783) and Output Mode (32784).
CommandUpdate InputMode(const CommandState& s);
CommandUpdate OutputMode(const CommandState& s);
// Switch to Input Mode (32854) and Switch to Output Mode (32855), with "\tCtrl+M" while enabled.
CommandUpdate SwitchToInput(const CommandState& s);
CommandUpdate SwitchToOutput(const CommandState& s);
// Tree (32781).
CommandUpdate TreeBar(const CommandState& s);
// Validate (32847) and Include Stylesheet (32881): need the path; checked only while enabled.
CommandUpdate Validate(const CommandState& s);
CommandUpdate IncludeStylesheet(const CommandState& s);
// Commands that are always there: About, Help, Print Setup, Save, Save As, Exit.
CommandUpdate Always(const CommandState& s);
// Commands whose work belongs to a part of the program not built yet.
CommandUpdate NotYetAvailable(const CommandState& s);

} // namespace rules

// The rule of a command id (NotYetAvailable for ids the frame does not serve yet).
CommandUpdate UpdateCommand(int id, const CommandState& s);

} // namespace tarnwick
