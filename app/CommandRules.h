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
    // The template tree's selection.
    bool templateSelected = false;
    bool templateSelectionIsRoot = false;
    bool templateParentIsRoot = false;   // the selection stands directly under the root
    int templateSiblings = 0;            // the other children of the selection's parent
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
// Load Report (32775): not while a template is edited, nor while a build
// reads the report that loading another would close.
CommandUpdate LoadReport(const CommandState& s);
// Delete (32852) and Rename (32857) of a template: a selection that is not the
// root; no build reads the templates and none is being edited.
CommandUpdate TemplateSelectionCommand(const CommandState& s);
// Promote (32861): as Delete, and the selection's parent is not the root.
CommandUpdate PromoteTemplate(const CommandState& s);
// The demote entries 32864-32879: as Delete, and the selection has siblings.
CommandUpdate DemoteTemplate(const CommandState& s);
// Input Options (32773): not while a build reads the report its OK re-pages.
CommandUpdate InputOptions(const CommandState& s);
// Commands that are always there: About, Help, Print Setup, Save, Save As, Exit.
CommandUpdate Always(const CommandState& s);
// Commands whose work belongs to a part of the program not built yet.
CommandUpdate NotYetAvailable(const CommandState& s);

} // namespace rules

// The rule of a command id (NotYetAvailable for ids the frame does not serve yet).
CommandUpdate UpdateCommand(int id, const CommandState& s);

} // namespace tarnwick
