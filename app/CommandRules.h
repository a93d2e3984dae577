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
    // The element tree and its selection.
    bool elementTreeEmpty = true;
    bool elementSelected = false;
    bool elementSelectionIsRoot = false;      // the selection is the first top-level item
    bool elementHasParent = false;
    bool elementParentIsTopLevel = false;     // the selection's parent stands at the top level
    bool elementHasText = false;              // the selected element has text content
    bool elementHasPreviousSibling = false;
    bool elementPreviousSiblingHasText = false;
    int elementRootChildren = 0;
    bool templatesInUse = false;              // at least one template record is in use
    // The keyboard focus is in the element tree, and what its clipboard rules say.
    bool elementTreeHasFocus = false;
    bool elementCanCopy = false;
    bool elementCanCut = false;
    bool elementCanPaste = false;
    bool hasSchemaLog = false;                // the document has a schema log page
    // The window can ask for and do what a command needs (its dialog exists).
    bool canEditElements = false;     // the element properties sheet
    bool canImportElements = false;   // the template picker and the import
    bool canLoadSchema = false;       // the schema open and root element dialogs
    bool canGenerateSchema = false;   // the XSD writer
    // The XML output side.
    bool canBuildXml = false;         // a template with lines, a report, a root and a mapped data item
    bool canExportXml = false;        // the Export XML dialog exists
    bool canEditOutputOptions = false; // the output options dialog exists
    bool canEditFolders = false;      // the folder dialogs exist
    bool canSearchXmlNames = false;   // the Search Xml Names dialog exists
    bool browseViewStale = false;     // the preview view exists and its XML is out of date
    int seriesCount = 0;              // files of the last preview build
    bool seriesHasCursor = false;
    bool seriesAtFirst = false;
    bool seriesAtLast = false;
    // Find: the active view's answers (the report view's, the preview's).
    bool findAvailable = false;       // the find dialog exists and the active view searches
    bool findNextEnabled = false;     // the active view's Find Next rule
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

// ---- Element commands: none changes the output tree while the engine is not idle ----
// New element (32786): under a selection without text content, or as the root of an empty tree.
CommandUpdate NewElement(const CommandState& s);
// Edit (32787), Delete (32788), Rename (32858): a selection.
CommandUpdate EditElement(const CommandState& s);
CommandUpdate ElementSelectionCommand(const CommandState& s);
// Clone (32789): a selection with a parent.
CommandUpdate CloneElement(const CommandState& s);
// Promote (32842): a selection whose parent is not at the top level.
CommandUpdate PromoteElement(const CommandState& s);
// Demote (32843): a previous sibling without text content to go under.
CommandUpdate DemoteElement(const CommandState& s);
// Insert new root (32860): the root is selected.
CommandUpdate InsertRoot(const CommandState& s);
// Remove root (32859): the root is selected and has fewer than 2 children.
CommandUpdate RemoveRoot(const CommandState& s);
// Import elements from template (32853): as New element, and a template is in use.
CommandUpdate ImportElements(const CommandState& s);
// Copy (57634) with the focus in the element tree (the report view rules otherwise).
CommandUpdate ElementCopy(const CommandState& s);
// Cut (57635) and Paste (57637): only with the focus in the element tree.
CommandUpdate ElementCut(const CommandState& s);
CommandUpdate ElementPaste(const CommandState& s);
// Load DTD/Schema (32774): no template edited, and no build reads the tree it rebuilds.
CommandUpdate LoadSchema(const CommandState& s);
// Schema Log (32891): the document has a schema log.
CommandUpdate SchemaLog(const CommandState& s);
// Generate Schema (32889): the engine is idle and the tree has a root.
CommandUpdate GenerateSchema(const CommandState& s);
// ---- The XML output side ----
// Export XML (32848): the engine is idle and there is something to build.
CommandUpdate ExportXml(const CommandState& s);
// Refresh XML (32849): as Export, the preview is shown and out of date.
CommandUpdate RefreshXml(const CommandState& s);
// Output Options (32882): always, given its dialog.
CommandUpdate OutputOptions(const CommandState& s);
// Input and Output Folders (32845, 32846): always, given their dialogs.
CommandUpdate Folders(const CommandState& s);
// Analysis (32880): always.
CommandUpdate Analysis(const CommandState& s);
// First and Last XML document (32776, 32779): the preview is shown and the series has files.
CommandUpdate FirstLastXmlDocument(const CommandState& s);
// Next (32778) and Previous (32777): the preview is shown, the cursor is on a
// file and it is not the last (the first).
CommandUpdate NextXmlDocument(const CommandState& s);
CommandUpdate PreviousXmlDocument(const CommandState& s);
// Search Xml Names (32890): output mode and the element tree has a root.
CommandUpdate SearchXmlNames(const CommandState& s);
// Find (9398) and Find Next (9346): as the active view says.
CommandUpdate Find(const CommandState& s);
CommandUpdate FindNext(const CommandState& s);
// Commands that are always there: About, Help, Print Setup, Save, Save As, Exit.
CommandUpdate Always(const CommandState& s);
// Commands the frame does not serve itself: disabled here; the active view
// that serves one enables it by its own rule.
CommandUpdate LeftToActiveView(const CommandState& s);

} // namespace rules

// The rule of a command id (LeftToActiveView for ids the frame does not serve itself).
CommandUpdate UpdateCommand(int id, const CommandState& s);

} // namespace tarnwick
