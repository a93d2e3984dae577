// Every enabling rule of the frame's commands, on the states it reads.

#include "app/CommandIds.h"
#include "app/CommandRules.h"
#include "app/Commands.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarnwick;

namespace {

// The default-built state. The tests treat it as input mode with an idle engine and no template
// being edited, and derive the other states from it.
CommandState inputMode() { return {}; }

CommandState outputMode()
{
    CommandState s;
    s.mode = 1;
    return s;
}

CommandState editing(CommandState s)
{
    s.editingTemplate = true;
    return s;
}

} // namespace

// Opening a profile and closing all work in both modes, but not while a template is edited or
// while a build runs, meaning the engine is not idle and a job exists.
TEST(CommandRules, FileCommandsWaitForTemplateEditingAndBuildsToEnd)
{
    CommandState building;
    building.engineIdle = false;
    building.jobExists = true;
    for (int id : {cmd::kOpenProfile, cmd::kCloseAll}) {
        EXPECT_TRUE(UpdateCommand(id, inputMode()).enabled) << id;
        EXPECT_TRUE(UpdateCommand(id, outputMode()).enabled) << id;
        EXPECT_FALSE(UpdateCommand(id, editing(inputMode())).enabled) << id;
        EXPECT_FALSE(UpdateCommand(id, building).enabled) << id;
    }
}

// The recent-profile menu is enabled only when the list exists and is not empty, no template is
// edited and the engine is idle. Each later case breaks exactly one of these conditions from the
// first case.
TEST(CommandRules, RecentProfileMenu)
{
    struct Case {
        bool exists, empty, editing, idle, enabled;
    };
    for (const Case& c : {Case{true, false, false, true, true}, Case{true, true, false, true, false},
                          Case{true, false, true, true, false}, Case{false, false, false, true, false},
                          Case{true, false, false, false, false}}) {
        CommandState s;
        s.recentListExists = c.exists;
        s.recentListEmpty = c.empty;
        s.editingTemplate = c.editing;
        s.engineIdle = c.idle;
        EXPECT_EQ(rules::RecentMenu(s).enabled, c.enabled) << c.exists << c.empty << c.editing;
        // The first recent-profile id must give the same answer as the rule queried directly.
        EXPECT_EQ(UpdateCommand(cmd::kRecentProfileFirst, s).enabled, c.enabled);
    }
}

// The check mark follows the current mode even when the command is disabled; editing a template
// disables both mode commands.
TEST(CommandRules, ModeCommandsCheckTheirModeAndStopWhileEditing)
{
    struct Case {
        int id;
        CommandState state;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {cmd::kInputMode, inputMode(), true, true},
        {cmd::kInputMode, outputMode(), true, false},
        {cmd::kInputMode, editing(inputMode()), false, true},
        {cmd::kOutputMode, inputMode(), true, false},
        {cmd::kOutputMode, outputMode(), true, true},
        {cmd::kOutputMode, editing(inputMode()), false, false},
    };
    for (const Case& c : cases) {
        const CommandUpdate u = UpdateCommand(c.id, c.state);
        EXPECT_EQ(u.enabled, c.enabled) << c.id;
        ASSERT_TRUE(u.checked.has_value());
        EXPECT_EQ(*u.checked, c.checked) << c.id;
    }
}

// The shortcut suffix appears in the text only while the command is enabled. Switching to the mode
// already current is disabled, and so is switching during template editing.
TEST(CommandRules, SwitchCommandsCarryCtrlMOnlyWhileEnabled)
{
    CommandUpdate u = UpdateCommand(cmd::kSwitchToInput, outputMode());
    EXPECT_TRUE(u.enabled);
    EXPECT_EQ(u.text, "Switch to Input Mode\tCtrl+M");
    u = UpdateCommand(cmd::kSwitchToInput, inputMode());
    EXPECT_FALSE(u.enabled);
    EXPECT_EQ(u.text, "Switch to Input Mode");

    u = UpdateCommand(cmd::kSwitchToOutput, inputMode());
    EXPECT_TRUE(u.enabled);
    EXPECT_EQ(u.text, "Switch to Output Mode\tCtrl+M");
    u = UpdateCommand(cmd::kSwitchToOutput, editing(inputMode()));
    EXPECT_FALSE(u.enabled);
    EXPECT_EQ(u.text, "Switch to Output Mode");
    EXPECT_FALSE(UpdateCommand(cmd::kSwitchToOutput, outputMode()).enabled);
}

// The check follows the bar's visibility, and editing a template disables the command without
// changing that.
TEST(CommandRules, TreeBarFollowsVisibilityAndEditing)
{
    CommandState s;
    s.treeBarVisible = false;
    CommandUpdate u = UpdateCommand(cmd::kTree, s);
    EXPECT_TRUE(u.enabled);
    EXPECT_EQ(u.checked, false);
    s.treeBarVisible = true;
    EXPECT_EQ(UpdateCommand(cmd::kTree, s).checked, true);
    EXPECT_FALSE(UpdateCommand(cmd::kTree, editing(s)).enabled);
}

// With the option on but no path, each command is disabled and unchecked. Once the path exists,
// the check follows the option, and validate stays enabled with the option off.
TEST(CommandRules, ValidateAndStylesheetNeedTheirPathAndShowNoCheckWhileDisabled)
{
    CommandState s;
    s.validate = true;
    s.includeStylesheet = true;
    EXPECT_FALSE(UpdateCommand(cmd::kValidate, s).enabled);
    EXPECT_EQ(UpdateCommand(cmd::kValidate, s).checked, false);
    EXPECT_FALSE(UpdateCommand(cmd::kIncludeStylesheet, s).enabled);
    EXPECT_EQ(UpdateCommand(cmd::kIncludeStylesheet, s).checked, false);
    s.hasSchemaPath = true;
    s.hasStylesheetPath = true;
    EXPECT_EQ(UpdateCommand(cmd::kValidate, s).checked, true);
    EXPECT_EQ(UpdateCommand(cmd::kIncludeStylesheet, s).checked, true);
    s.validate = false;
    EXPECT_TRUE(UpdateCommand(cmd::kValidate, s).enabled);
    EXPECT_EQ(UpdateCommand(cmd::kValidate, s).checked, false);
}

// Delete and rename need a selected non-root template. Promote needs the template to lie deeper
// than directly under the root. Demote needs at least one sibling. All of them need an idle engine
// and no editing.
TEST(CommandRules, TemplateTreeCommandsFollowTheSelectionAndWaitForBuildsAndEditing)
{
    // selected, isRoot, parentIsRoot, siblings, idle, editing -> delete/rename, promote, demote
    struct Case {
        bool selected, root, parentIsRoot;
        int siblings;
        bool idle, editing;
        bool remove, promote, demote;
    };
    const Case cases[] = {
        {false, false, false, 0, true, false, false, false, false}, // nothing selected
        {true, true, false, 0, true, false, false, false, false},   // the root
        {true, false, true, 0, true, false, true, false, false},    // under the root, alone
        {true, false, true, 2, true, false, true, false, true},     // under the root, with siblings
        {true, false, false, 1, true, false, true, true, true},     // deeper, one sibling
        {true, false, false, 1, false, false, false, false, false}, // a build runs
        {true, false, false, 1, true, true, false, false, false},   // a template is edited
    };
    for (const Case& c : cases) {
        CommandState s;
        s.templateSelected = c.selected;
        s.templateSelectionIsRoot = c.root;
        s.templateParentIsRoot = c.parentIsRoot;
        s.templateSiblings = c.siblings;
        s.engineIdle = c.idle;
        s.editingTemplate = c.editing;
        // The row's index, found by pointer arithmetic over the array, labels any failure.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(UpdateCommand(cmd::kDeleteTemplate, s).enabled, c.remove) << row;
        EXPECT_EQ(UpdateCommand(cmd::kRenameTemplate, s).enabled, c.remove) << row;
        EXPECT_EQ(UpdateCommand(cmd::kPromoteTemplate, s).enabled, c.promote) << row;
        // Every demote id in the range shares one rule, so each id is checked against the same
        // expectation.
        for (int id = cmd::kDemoteTemplateFirst; id <= cmd::kDemoteTemplateLast; ++id)
            EXPECT_EQ(UpdateCommand(id, s).enabled, c.demote) << row << " " << id;
    }
}

// Loading a report follows the file commands' rule. The input options stay enabled during template
// editing, and only a running build disables them.
TEST(CommandRules, LoadReportAndInputOptionsWaitForBuilds)
{
    CommandState building;
    building.engineIdle = false;
    building.jobExists = true;
    EXPECT_TRUE(UpdateCommand(cmd::kLoadReport, inputMode()).enabled);
    EXPECT_TRUE(UpdateCommand(cmd::kLoadReport, outputMode()).enabled);
    EXPECT_FALSE(UpdateCommand(cmd::kLoadReport, editing(inputMode())).enabled);
    EXPECT_FALSE(UpdateCommand(cmd::kLoadReport, building).enabled);
    EXPECT_TRUE(UpdateCommand(cmd::kInputOptions, outputMode()).enabled);
    EXPECT_TRUE(UpdateCommand(cmd::kInputOptions, editing(inputMode())).enabled);
    EXPECT_FALSE(UpdateCommand(cmd::kInputOptions, building).enabled);
}

// Even in output mode, with a template edited and a job running, these commands stay enabled.
TEST(CommandRules, AlwaysAvailableCommandsIgnoreEveryState)
{
    CommandState busy = editing(outputMode());
    busy.engineIdle = false;
    busy.jobExists = true;
    for (int id : {cmd::kAbout, cmd::kHelp, cmd::kHelpTopics, cmd::kPrintSetup, cmd::kSaveProfile,
                   cmd::kSaveProfileAs, cmd::kExit, cmd::kToggleMode})
        EXPECT_TRUE(UpdateCommand(id, busy).enabled) << id;
}

// Every table command outside `served` must stay disabled both in the favourable `best` state and
// in plain output mode.
TEST(CommandRules, CommandsOfLaterPartsStayDisabledInAnyState)
{
    CommandState best;
    best.reportOpen = true;
    best.hasSchemaPath = true;
    best.currentChild = ChildView::Report;
    const std::set<int> served = {cmd::kOpenProfile, cmd::kCloseAll, cmd::kInputMode, cmd::kOutputMode,
                                  cmd::kSwitchToInput, cmd::kSwitchToOutput, cmd::kTree, cmd::kValidate,
                                  cmd::kIncludeStylesheet, cmd::kAbout, cmd::kHelp, cmd::kHelpTopics,
                                  cmd::kPrintSetup, cmd::kSaveProfile, cmd::kSaveProfileAs, cmd::kExit,
                                  cmd::kToolbar, cmd::kStatusBar, cmd::kToggleMode, cmd::kLoadReport,
                                  cmd::kDeleteTemplate, cmd::kRenameTemplate, cmd::kPromoteTemplate,
                                  cmd::kInputOptions, cmd::kAnalysis};
    // The count of commands the loop checked; requiring more than 30 keeps the test from passing
    // with an empty loop.
    int waiting = 0;
    for (const CommandInfo& c : CommandTable()) {
        if (served.count(c.id))
            continue;
        ++waiting;
        EXPECT_FALSE(UpdateCommand(c.id, best).enabled) << c.id;
        EXPECT_FALSE(UpdateCommand(c.id, outputMode()).enabled) << c.id;
    }
    EXPECT_GT(waiting, 30);
}

// Ids must be unique and each must carry non-empty text and prompt. FindCommand must return the
// table's own entry (the same address, not a copy).
TEST(CommandTable, IdsAreUniqueAndCarryTextAndPrompt)
{
    std::set<int> ids;
    for (const CommandInfo& c : CommandTable()) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_STRNE(c.text, "") << c.id;
        EXPECT_STRNE(c.prompt, "") << c.id;
        EXPECT_EQ(FindCommand(c.id), &c);
    }
    // An id assumed to be absent from the table gives nullptr.
    EXPECT_EQ(FindCommand(12345), nullptr);
    EXPECT_STREQ(FindCommand(cmd::kToggleMode)->shortcut, "Ctrl+M");
}

// First and last need the preview child and at least one file. Previous needs a cursor not on the
// first file, and next needs one not on the last. With the cursor moved past the end, only first
// and last work, and any other child disables all four.
TEST(CommandRules, XmlDocumentCommandsFollowThePreviewAndTheSeriesCursor)
{
    using namespace cmd;
    struct Case {
        const char* what;
        ChildView child;
        int count;
        bool cursor, atFirst, atLast;
        bool first, previous, next, last; // enabled
    };
    const Case cases[] = {
        {"no files", ChildView::Browse, 0, false, false, false, false, false, false, false},
        {"one file", ChildView::Browse, 1, true, true, true, true, false, false, true},
        {"three, on the first", ChildView::Browse, 3, true, true, false, true, false, true, true},
        {"three, in the middle", ChildView::Browse, 3, true, false, false, true, true, true, true},
        {"three, on the last", ChildView::Browse, 3, true, false, true, true, true, false, true},
        {"three, moved past the end", ChildView::Browse, 3, false, false, false, true, false, false, true},
        {"the element properties shown", ChildView::ElementProperties, 3, true, false, false, false, false, false,
         false},
        {"the report shown", ChildView::Report, 3, true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandState s = outputMode();
        s.currentChild = c.child;
        s.seriesCount = c.count;
        s.seriesHasCursor = c.cursor;
        s.seriesAtFirst = c.atFirst;
        s.seriesAtLast = c.atLast;
        EXPECT_EQ(UpdateCommand(kFirstXmlDocument, s).enabled, c.first);
        EXPECT_EQ(UpdateCommand(kPreviousXmlDocument, s).enabled, c.previous);
        EXPECT_EQ(UpdateCommand(kNextXmlDocument, s).enabled, c.next);
        EXPECT_EQ(UpdateCommand(kLastXmlDocument, s).enabled, c.last);
    }
}

// From `ready`, each case changes one field. A running build or nothing to build disables both
// commands. Export needs its dialog but not a stale preview, while refresh needs the preview child
// and a stale view but not the export dialog.
TEST(CommandRules, ExportAndRefreshNeedAnIdleEngineAndSomethingToBuild)
{
    using namespace cmd;
    CommandState ready = outputMode();
    ready.canBuildXml = true;
    ready.canExportXml = true;
    ready.currentChild = ChildView::Browse;
    ready.browseViewStale = true;
    EXPECT_TRUE(UpdateCommand(kExportXml, ready).enabled);
    EXPECT_TRUE(UpdateCommand(kRefreshXml, ready).enabled);

    struct Case {
        const char* what;
        // A plain function pointer, which the captureless lambdas below convert to, changes one
        // field of a copy of `ready`.
        void (*change)(CommandState&);
        bool exportXml, refresh;
    };
    const Case cases[] = {
        {"a build runs", [](CommandState& s) { s.engineIdle = false; }, false, false},
        {"nothing to build", [](CommandState& s) { s.canBuildXml = false; }, false, false},
        {"no export dialog", [](CommandState& s) { s.canExportXml = false; }, false, true},
        {"the preview is fresh", [](CommandState& s) { s.browseViewStale = false; }, true, false},
        {"the properties shown", [](CommandState& s) { s.currentChild = ChildView::ElementProperties; }, true,
         false},
        {"input mode, report shown", [](CommandState& s) {
             s.mode = 0;
             s.currentChild = ChildView::Report;
         }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandState s = ready;
        c.change(s);
        EXPECT_EQ(UpdateCommand(kExportXml, s).enabled, c.exportXml);
        EXPECT_EQ(UpdateCommand(kRefreshXml, s).enabled, c.refresh);
    }
}

// Analysis is enabled in any state. The option and folder commands depend only on whether the
// window has their dialogs, so they stay enabled even while busy. Searching XML names needs output
// mode, a non-empty element tree and the search dialog.
TEST(CommandRules, OptionsFoldersAnalysisAndSearchXmlNames)
{
    using namespace cmd;
    CommandState busy = editing(inputMode());
    busy.engineIdle = false;
    busy.jobExists = true;
    // Always, as long as the window has the dialogs.
    EXPECT_TRUE(UpdateCommand(kAnalysis, busy).enabled);
    for (int id : {kOutputOptions, kInputFolders, kOutputFolders})
        EXPECT_FALSE(UpdateCommand(id, busy).enabled) << id;
    busy.canEditOutputOptions = true;
    busy.canEditFolders = true;
    for (int id : {kOutputOptions, kInputFolders, kOutputFolders})
        EXPECT_TRUE(UpdateCommand(id, busy).enabled) << id;

    // Search Xml Names: output mode and a root to search.
    CommandState s = outputMode();
    s.canSearchXmlNames = true;
    s.elementTreeEmpty = false;
    EXPECT_TRUE(UpdateCommand(kSearchXmlNames, s).enabled);
    s.elementTreeEmpty = true;
    EXPECT_FALSE(UpdateCommand(kSearchXmlNames, s).enabled);
    s.elementTreeEmpty = false;
    s.mode = 0;
    EXPECT_FALSE(UpdateCommand(kSearchXmlNames, s).enabled);
    s.mode = 1;
    s.canSearchXmlNames = false;
    EXPECT_FALSE(UpdateCommand(kSearchXmlNames, s).enabled);
}
