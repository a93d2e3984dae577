#include "app/CommandRules.h"

#include "app/CommandIds.h"
#include "core/Messages.h"

namespace tarnwick {

namespace rules {

// A build's worker reads the templates and fields that opening or closing a
// profile would replace, so these wait for the engine as well.
CommandUpdate FileCommand(const CommandState& s) { return {!s.editingTemplate && s.engineIdle, {}, {}}; }

CommandUpdate RecentMenu(const CommandState& s)
{
    if (!s.recentListExists)
        return {false, {}, {}};
    // An empty list shows the item's own text, disabled.
    return {!s.recentListEmpty && !s.editingTemplate && s.engineIdle, {}, {}};
}

CommandUpdate InputMode(const CommandState& s) { return {!s.editingTemplate, s.mode == 0, {}}; }

CommandUpdate OutputMode(const CommandState& s) { return {!s.editingTemplate, s.mode == 1, {}}; }

namespace {

CommandUpdate switchText(bool enabled, unsigned stringId)
{
    std::string text = LoadResString(stringId);
    if (enabled)
        text += "\tCtrl+M";
    return {enabled, {}, text};
}

} // namespace

CommandUpdate SwitchToInput(const CommandState& s) { return switchText(s.mode == 1, 32854); }

CommandUpdate SwitchToOutput(const CommandState& s)
{
    return switchText(s.mode == 0 && !s.editingTemplate, 32855);
}

CommandUpdate TreeBar(const CommandState& s) { return {!s.editingTemplate, s.treeBarVisible, {}}; }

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
    return {TemplateSelectionCommand(s).enabled && !s.templateParentIsRoot, {}, {}};
}

CommandUpdate DemoteTemplate(const CommandState& s)
{
    return {TemplateSelectionCommand(s).enabled && s.templateSiblings > 0, {}, {}};
}

CommandUpdate InputOptions(const CommandState& s) { return {s.engineIdle, {}, {}}; }

CommandUpdate Always(const CommandState&) { return {true, {}, {}}; }

CommandUpdate NotYetAvailable(const CommandState&) { return {false, {}, {}}; }

} // namespace rules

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
        if (id >= kDemoteTemplateFirst && id <= kDemoteTemplateLast)
            return rules::DemoteTemplate(s);
        return rules::NotYetAvailable(s);
    }
}

} // namespace tarnwick
