/*
 * Each rule turns one CommandState snapshot into a CommandUpdate: whether the command is enabled
 * and, when set, its check mark and its menu text. UpdateCommand picks the rule by command id; an
 * id with no case falls to the demote-template span test or to LeftToActiveView, which disables
 * it. Several rules are built from others (PromoteTemplate and DemoteTemplate from
 * TemplateSelectionCommand, PromoteElement from CloneElement, RemoveRoot from InsertRoot), so a
 * change to the base rule moves these with it. The rules read nothing but their argument.
 */
#include "app/CommandRules.h"

#include "app/CommandIds.h"
#include "core/Messages.h"

namespace tarnwick {

namespace rules {

// A build's worker reads the templates and fields that opening or closing a
// profile would replace, so these wait for the engine as well.
CommandUpdate FileCommand(const CommandState& s) { return {!s.editingTemplate && s.engineIdle, {}, {}}; }

// UpdateCommand sends only the first id of each recent span here; the other ids (32802-32808,
// 32822-32828) reach the default and are disabled by LeftToActiveView.
CommandUpdate RecentMenu(const CommandState& s)
{
    if (!s.recentListExists)
        return {false, {}, {}};
    // An empty list shows the item's own text, disabled.
    return {!s.recentListEmpty && !s.editingTemplate && s.engineIdle, {}, {}};
}

// The check mark follows the mode even when editing disables the command, so in mode 0 Input Mode
// shows checked but greyed while a template is edited.
CommandUpdate InputMode(const CommandState& s) { return {!s.editingTemplate, s.mode == 0, {}}; }

CommandUpdate OutputMode(const CommandState& s) { return {!s.editingTemplate, s.mode == 1, {}}; }

namespace {

// The text is always set, so the menu item's text is replaced on each update; the shortcut is
// added only while enabled. With mode 1, SwitchToInput gives the loaded string plus "\tCtrl+M";
// with mode 0 it gives the string alone, disabled.
CommandUpdate switchText(bool enabled, unsigned stringId)
{
    std::string text = LoadResString(stringId);
    if (enabled)
        text += "\tCtrl+M";
    return {enabled, {}, text};
}

} // namespace

// The string id is the same number as cmd::kSwitchToInput, as 32855 is cmd::kSwitchToOutput. This
// rule reads only the mode, while SwitchToOutput also needs that no template is edited.
CommandUpdate SwitchToInput(const CommandState& s) { return switchText(s.mode == 1, 32854); }

CommandUpdate SwitchToOutput(const CommandState& s)
{
    return switchText(s.mode == 0 && !s.editingTemplate, 32855);
}

CommandUpdate TreeBar(const CommandState& s) { return {!s.editingTemplate, s.treeBarVisible, {}}; }

// The check mark is tied to enabled: with no schema path the result is unchecked whatever validate
// holds, so hasSchemaPath false and validate true give {false, false}.
CommandUpdate Validate(const CommandState& s)
{
    const bool enabled = s.hasSchemaPath;
    return {enabled, enabled && s.validate, {}};
}

CommandUpdate IncludeStylesheet(const CommandState& s)
{
    const bool enabled = s.hasStylesheetPath;
    return {enabled, enabled && s.includeStylesheet, {}};
}

CommandUpdate LoadReport(const CommandState& s) { return {!s.editingTemplate && s.engineIdle, {}, {}}; }

CommandUpdate TemplateSelectionCommand(const CommandState& s)
{
    // A build's worker reads the templates' parents and order, and the trap
    // bar holds the edited template: the tree changes only when neither does.
    return {s.engineIdle && !s.editingTemplate && s.templateSelected && !s.templateSelectionIsRoot, {}, {}};
}

CommandUpdate PromoteTemplate(const CommandState& s)
{
    // A selection directly under the root has no higher level to move to, so templateParentIsRoot
    // disables it.
    return {TemplateSelectionCommand(s).enabled && !s.templateParentIsRoot, {}, {}};
}

CommandUpdate DemoteTemplate(const CommandState& s)
{
    // One rule for every demote id: it needs at least one other child under the same parent and
    // does not check which sibling the id names.
    return {TemplateSelectionCommand(s).enabled && s.templateSiblings > 0, {}, {}};
}

CommandUpdate InputOptions(const CommandState& s) { return {s.engineIdle, {}, {}}; }

namespace {

// Where a new element or an import would go: under a selection that may hold
// subelements, or as the root of an empty tree.
bool canAddElementsHere(const CommandState& s)
{
    // With a selection only its text content decides and the tree's emptiness is not read; without
    // one, only an empty tree allows an add. So a tree with elements but no selection disables New
    // element and Import.
    return s.elementSelected ? !s.elementHasText : s.elementTreeEmpty;
}

} // namespace

CommandUpdate NewElement(const CommandState& s)
{
    return {s.engineIdle && s.canEditElements && canAddElementsHere(s), {}, {}};
}

CommandUpdate EditElement(const CommandState& s)
{
    return {s.engineIdle && s.canEditElements && s.elementSelected, {}, {}};
}

CommandUpdate ElementSelectionCommand(const CommandState& s) { return {s.engineIdle && s.elementSelected, {}, {}}; }

CommandUpdate CloneElement(const CommandState& s)
{
    return {s.engineIdle && s.elementSelected && s.elementHasParent, {}, {}};
}

CommandUpdate PromoteElement(const CommandState& s)
{
    // Promoted beside a top-level element it would make a second top-level item.
    return {CloneElement(s).enabled && !s.elementParentIsTopLevel, {}, {}};
}

CommandUpdate DemoteElement(const CommandState& s)
{
    // The conditions of CloneElement, plus a previous sibling to become the new parent, which must
    // lack text content just as canAddElementsHere requires.
    return {s.engineIdle && s.elementSelected && s.elementHasParent && s.elementHasPreviousSibling &&
                !s.elementPreviousSiblingHasText,
            {}, {}};
}

CommandUpdate InsertRoot(const CommandState& s) { return {s.engineIdle && s.elementSelectionIsRoot, {}, {}}; }

CommandUpdate RemoveRoot(const CommandState& s)
{
    // Allowed with 0 or 1 children of the root; elementRootChildren 2 gives enabled false even
    // with the root selected.
    return {InsertRoot(s).enabled && s.elementRootChildren < 2, {}, {}};
}

CommandUpdate ImportElements(const CommandState& s)
{
    return {s.engineIdle && s.canImportElements && canAddElementsHere(s) && s.templatesInUse, {}, {}};
}

// Copy leaves the output tree as it is, so unlike Cut and Paste it stays enabled while a build
// runs.
CommandUpdate ElementCopy(const CommandState& s) { return {s.elementTreeHasFocus && s.elementCanCopy, {}, {}}; }

// Cut and Paste change the output tree: not while a build reads it.
CommandUpdate ElementCut(const CommandState& s)
{
    return {s.elementTreeHasFocus && s.engineIdle && s.elementCanCut, {}, {}};
}

CommandUpdate ElementPaste(const CommandState& s)
{
    return {s.elementTreeHasFocus && s.engineIdle && s.elementCanPaste, {}, {}};
}

CommandUpdate LoadSchema(const CommandState& s)
{
    return {s.canLoadSchema && !s.editingTemplate && s.engineIdle, {}, {}};
}

CommandUpdate SchemaLog(const CommandState& s) { return {s.hasSchemaLog, {}, {}}; }

CommandUpdate GenerateSchema(const CommandState& s)
{
    return {s.canGenerateSchema && s.engineIdle && !s.elementTreeEmpty, {}, {}};
}

CommandUpdate ExportXml(const CommandState& s)
{
    return {s.engineIdle && s.canBuildXml && s.canExportXml, {}, {}};
}

CommandUpdate RefreshXml(const CommandState& s)
{
    // Export's conditions without canExportXml, plus the Browse child shown with a stale preview;
    // a fresh preview disables it.
    return {s.engineIdle && s.canBuildXml && s.currentChild == ChildView::Browse && s.browseViewStale, {}, {}};
}

CommandUpdate OutputOptions(const CommandState& s) { return {s.canEditOutputOptions, {}, {}}; }

CommandUpdate Folders(const CommandState& s) { return {s.canEditFolders, {}, {}}; }

CommandUpdate Analysis(const CommandState&) { return {true, {}, {}}; }

CommandUpdate FirstLastXmlDocument(const CommandState& s)
{
    // Only the count matters here: a series with files but no cursor still enables First and Last,
    // while Next and Previous stay disabled until a cursor is set.
    return {s.currentChild == ChildView::Browse && s.seriesCount > 0, {}, {}};
}

CommandUpdate NextXmlDocument(const CommandState& s)
{
    return {s.currentChild == ChildView::Browse && s.seriesHasCursor && !s.seriesAtLast, {}, {}};
}

CommandUpdate PreviousXmlDocument(const CommandState& s)
{
    return {s.currentChild == ChildView::Browse && s.seriesHasCursor && !s.seriesAtFirst, {}, {}};
}

CommandUpdate SearchXmlNames(const CommandState& s)
{
    return {s.canSearchXmlNames && s.mode == 1 && !s.elementTreeEmpty, {}, {}};
}

CommandUpdate Find(const CommandState& s) { return {s.findAvailable, {}, {}}; }

CommandUpdate FindNext(const CommandState& s) { return {s.findNextEnabled, {}, {}}; }

CommandUpdate Always(const CommandState&) { return {true, {}, {}}; }

// Disabled in every state; an active view that serves such a command enables it by its own rule.
CommandUpdate LeftToActiveView(const CommandState&) { return {false, {}, {}}; }

} // namespace rules

// Each case label must be a distinct id; two cmd constants with the same value in this switch
// would not compile.
CommandUpdate UpdateCommand(int id, const CommandState& s)
{
    using namespace cmd;
    switch (id) {
    case kOpenProfile:
    case kCloseAll:
        return rules::FileCommand(s);
    case kRecentProfileFirst:
    case kRecentReportFirst:
        return rules::RecentMenu(s);
    case kLoadReport:
        return rules::LoadReport(s);
    case kDeleteTemplate:
    case kRenameTemplate:
        return rules::TemplateSelectionCommand(s);
    case kPromoteTemplate:
        return rules::PromoteTemplate(s);
    case kInputOptions:
        return rules::InputOptions(s);
    case kNewElement:
        return rules::NewElement(s);
    case kEditElement:
        return rules::EditElement(s);
    case kDeleteElement:
    case kRenameElement:
        return rules::ElementSelectionCommand(s);
    case kCloneElement:
        return rules::CloneElement(s);
    case kPromoteElement:
        return rules::PromoteElement(s);
    case kDemoteElement:
        return rules::DemoteElement(s);
    case kInsertRoot:
        return rules::InsertRoot(s);
    case kRemoveRoot:
        return rules::RemoveRoot(s);
    case kImportElements:
        return rules::ImportElements(s);
    case kCopy:
        return rules::ElementCopy(s);
    case kCut:
        return rules::ElementCut(s);
    case kPaste:
        return rules::ElementPaste(s);
    case kLoadSchema:
        return rules::LoadSchema(s);
    case kSchemaLog:
        return rules::SchemaLog(s);
    case kGenerateSchema:
        return rules::GenerateSchema(s);
    case kExportXml:
        return rules::ExportXml(s);
    case kRefreshXml:
        return rules::RefreshXml(s);
    case kOutputOptions:
        return rules::OutputOptions(s);
    case kInputFolders:
    case kOutputFolders:
        return rules::Folders(s);
    case kAnalysis:
        return rules::Analysis(s);
    case kFirstXmlDocument:
    case kLastXmlDocument:
        return rules::FirstLastXmlDocument(s);
    case kNextXmlDocument:
        return rules::NextXmlDocument(s);
    case kPreviousXmlDocument:
        return rules::PreviousXmlDocument(s);
    case kSearchXmlNames:
        return rules::SearchXmlNames(s);
    case kFind:
        return rules::Find(s);
    case kFindNext:
        return rules::FindNext(s);
    case kInputMode:
        return rules::InputMode(s);
    case kOutputMode:
        return rules::OutputMode(s);
    case kSwitchToInput:
        return rules::SwitchToInput(s);
    case kSwitchToOutput:
        return rules::SwitchToOutput(s);
    case kTree:
        return rules::TreeBar(s);
    case kValidate:
        return rules::Validate(s);
    case kIncludeStylesheet:
        return rules::IncludeStylesheet(s);
    // Enabled in every state, including while a build runs or a template is edited.
    case kAbout:
    case kHelp:
    case kHelpTopics:
    case kPrintSetup:
    case kSaveProfile:
    case kSaveProfileAs:
    case kExit:
    case kToolbar:
    case kStatusBar:
    case kToggleMode: // refuses itself while a template is edited
        return rules::Always(s);
    default:
        // Both bounds are inclusive: 32864 and 32879 each get DemoteTemplate, while 32880,
        // cmd::kAnalysis, is matched earlier by its own case.
        if (id >= kDemoteTemplateFirst && id <= kDemoteTemplateLast)
            return rules::DemoteTemplate(s);
        return rules::LeftToActiveView(s);
    }
}

} // namespace tarnwick
