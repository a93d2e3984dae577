/*
 * Holds the frame's commands in two constant arrays. One holds the menu and toolbar commands,
 * grouped by menu. The other holds commands reached only by a key or from other windows.
 * CommandTable and KeyOnlyCommandTable return read-only views over these arrays, and FindCommand
 * looks up a row by id. The arrays have static storage, so every view and pointer handed out stays
 * valid for the whole run. Adding a command means adding a row here; nothing else in this file
 * needs to change.
 */
#include "app/Commands.h"

#include "app/CommandIds.h"

#include <algorithm>
#include <iterator>

namespace tarnwick {

namespace {

using namespace cmd;

// Each row follows CommandInfo's field order: id, menu text, shortcut, prompt, icon. An empty
// string means no shortcut or no icon. Rows are grouped by menu: File, Edit, View, Input, Output,
// Help. Several menu texts repeat across menus, such as "&Options...", "&Edit...", "&Delete..."
// and "&Promote", so only the id tells those rows apart. Ids must stay unique: FindCommand returns
// the first row with a matching id, so a duplicate would never be reached.
constexpr CommandInfo kCommands[] = {
    // File
    {kOpenProfile, "&Open Profile...", "Ctrl+O", "Open an existing profile", "document-open"},
    {kSaveProfile, "&Save Profile", "Ctrl+S", "Save the active profile", "document-save"},
    {kSaveProfileAs, "Save Profile &As...", "", "Save the active profile with a new name", "document-save-as"},
    {kCloseAll, "&Close All", "", "Close the profile and the report and start an empty profile", "document-new"},
    {kLoadReport, "Load &Report...", "", "Load a report file", ""},
    {kPrint, "&Print...", "Ctrl+P", "Print the report", "document-print"},
    {kPrintPreview, "Print Pre&view", "", "Display full pages", "document-print-preview"},
    {kPageSetup, "Page Set&up...", "", "Change the margins of the printed report", "document-page-setup"},
    {kPrintSetup, "P&rint Setup...", "", "Change the printer and printing options", ""},
    {kExit, "E&xit", "", "Quit the application; prompts to save the profile", "application-exit"},
    // Edit
    {kCut, "Cu&t", "Ctrl+X", "Cut the selection and put it on the Clipboard", "edit-cut"},
    {kCopy, "&Copy", "Ctrl+C", "Copy the selection and put it on the Clipboard", "edit-copy"},
    {kPaste, "&Paste", "Ctrl+V", "Insert Clipboard contents", "edit-paste"},
    {kFind, "&Find...", "Ctrl+F", "Find the specified text", "edit-find"},
    {kFindNext, "Find &Next", "F3", "Repeat the last find", "go-down-search"},
    {kSearchXmlNames, "&Search Xml Names", "", "Search the name and paths in the output tree", ""},
    // View
    {kToolbar, "&Toolbar", "", "Show or hide the toolbar", ""},
    {kStatusBar, "&Status Bar", "", "Show or hide the status bar", ""},
    {kTree, "T&ree", "", "Show or hide the tree bar", ""},
    {kInputMode, "&Input Mode", "", "Show the report, its templates and fields", "text-x-generic"},
    {kOutputMode, "&Output Mode", "", "Show the output element tree", "view-list-tree"},
    {kSwitchToInput, "Switch to Input Mode", "", "Switch to input mode", ""},
    {kSwitchToOutput, "Switch to Output Mode", "", "Switch to output mode", ""},
    {kToggleMode, "Toggle Mode", "Ctrl+M", "Switch between input and output mode", ""},
    // Input
    {kInputOptions, "&Options...", "", "Set options for processing report input", ""},
    {kInputFolders, "&Folders...", "", "Set default folders for profiles, reports and DTDs/Schemas", ""},
    {kNewTemplate, "&New template...", "", "Define a new template", "list-add"},
    {kEditTemplate, "&Edit...", "", "Edit the selected template", ""},
    {kDeleteTemplate, "&Delete...", "", "Delete the selected template", ""},
    {kRenameTemplate, "Re&name", "", "Rename the selected template", ""},
    {kPromoteTemplate, "&Promote", "", "Move the selected template up one level", ""},
    {kVerify, "&Verify", "Ctrl+F8", "Verify the field edges of the selected template", "tools-check-spelling"},
    // Output
    {kLoadSchema, "Load &DTD/Schema...", "", "Load a DTD or schema and build the element tree", ""},
    {kNewElement, "&New element...", "", "Add a new element", ""},
    {kEditElement, "&Edit...", "", "Edit the selected element", ""},
    {kDeleteElement, "&Delete...", "", "Delete the selected element", ""},
    {kRenameElement, "Re&name", "", "Rename the selected element", ""},
    {kCloneElement, "&Clone", "", "Copy the selected element and its children", ""},
    {kPromoteElement, "&Promote", "", "Move the selected element up one level", ""},
    {kDemoteElement, "De&mote", "", "Move the selected element under its previous sibling", ""},
    {kInsertRoot, "&Insert new root", "", "Insert a new root element above the root", ""},
    {kRemoveRoot, "&Remove root...", "", "Remove the root element", ""},
    {kImportElements, "Import elements from &template...", "", "Build elements from a template's fields", ""},
    {kExportXml, "E&xport XML...", "", "Write the XML output", ""},
    {kRefreshXml, "Re&fresh XML", "", "Build the XML preview again", "view-refresh"},
    {kValidate, "&Validate", "", "Validate the XML output against the DTD or schema", ""},
    {kIncludeStylesheet, "Include &Stylesheet", "", "Write a stylesheet instruction into the XML output", ""},
    {kOutputOptions, "&Options...", "", "Set validation & stylesheet options for XML output", ""},
    {kOutputFolders, "&Folders...", "", "Set default folder for XML exporting", ""},
    {kGenerateSchema, "&Generate Schema...", "", "Write an XSD schema of the element tree", ""},
    {kAnalysis, "&Analysis", "", "Show the analysis of the profile", ""},
    {kSchemaLog, "Schema &Log", "", "Show the log of the last schema load", ""},
    {kFirstXmlDocument, "F&irst XML document", "", "Show the first XML document", "go-first"},
    {kPreviousXmlDocument, "P&revious XML document", "", "Show the previous XML document", "go-previous"},
    {kNextXmlDocument, "Ne&xt XML document", "", "Show the next XML document", "go-next"},
    {kLastXmlDocument, "&Last XML document", "", "Show the last XML document", "go-last"},
    // Help
    {kHelpTopics, "&Help Topics", "", "List Help topics", "help-contents"},
    {kHelp, "&Help", "F1", "Display help for the current task", ""},
    {kAbout, "&About Tarnwick...", "", "Display program information, version number and copyright", "help-about"},
};

// FindCommand never searches these rows, so FindCommand(kContextHelp) returns null. kDefaultHelp
// has the same "&Help" text as kHelp in the main table but is a separate id with no shortcut.
constexpr CommandInfo kKeyOnlyCommands[] = {
    {kContextHelp, "Context &Help", "Shift+F1", "Display help for the program", "help-contents"},
    {kDefaultHelp, "&Help", "", "Display help for the program", "help-contents"},
    {kPrintDirect, "Print &Directly", "", "Print the report on the default printer without a dialog", "document-print"},
};

} // namespace

// The span takes its length from the array itself, so a row added to kCommands is included without
// any other change.
std::span<const CommandInfo> CommandTable() { return kCommands; }

// Returns a view over the key-only rows; the same static lifetime applies as for CommandTable.
std::span<const CommandInfo> KeyOnlyCommandTable() { return kKeyOnlyCommands; }

// Searches kCommands only, from first row to last, and stops at the first row whose id equals id.
const CommandInfo* FindCommand(int id)
{
    auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const CommandInfo& c) { return c.id == id; });
    // Returns null for an id that is not in kCommands, including every key-only id, so callers
    // must check for null. A non-null result points into the static array and never needs freeing.
    return it == std::end(kCommands) ? nullptr : &*it;
}

} // namespace tarnwick
