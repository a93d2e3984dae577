/*
 * Plain int constants grouped by menu, with nothing tying them together as a type. CommandRules'
 * UpdateCommand switches on them, and CKestraApp hands kRecentReportFirst and kRecentProfileFirst
 * to the recent-file lists. Pairs named First and Last bound spans of consecutive ids that code
 * tests as a whole, so any value inside such a span belongs to it.
 */
#pragma once
// The program's command ids. They are also the data of each command's QAction,
// the help contexts of their prompts, and what tests look actions up by.

namespace tarnwick::cmd {

// File
inline constexpr int kCloseAll = 57600;
inline constexpr int kOpenProfile = 57601;
inline constexpr int kSaveProfile = 57603;
inline constexpr int kSaveProfileAs = 57604;
inline constexpr int kPageSetup = 57605;
inline constexpr int kPrintSetup = 57606;
// Print, Print Direct and Print Preview have no case in UpdateCommand, so the frame leaves them
// disabled through LeftToActiveView unless the active view enables them.
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kPrintPreview = 57609;
inline constexpr int kExit = 57665;
inline constexpr int kLoadReport = 32775;
// 32801 through 32808 is eight ids, matching kRecentEntries (8), which CKestraApp::InitInstance
// passes with the first id; UpdateCommand gives a rule only to the first.
inline constexpr int kRecentReportFirst = 32801;
inline constexpr int kRecentReportLast = 32808;
// Again eight ids, 32821 through 32828, for the recent profile list.
inline constexpr int kRecentProfileFirst = 32821;
inline constexpr int kRecentProfileLast = 32828;

// Edit
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kFind = 9398;
inline constexpr int kFindNext = 9346;
inline constexpr int kSearchXmlNames = 32890;

// View
inline constexpr int kToolbar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kTree = 32781;
inline constexpr int kInputMode = 32783;
inline constexpr int kOutputMode = 32784;
inline constexpr int kSwitchToInput = 32854;
inline constexpr int kSwitchToOutput = 32855;
inline constexpr int kToggleMode = 32856;

// Input
inline constexpr int kInputOptions = 32773;
inline constexpr int kInputFolders = 32845;
inline constexpr int kNewTemplate = 32850;
inline constexpr int kEditTemplate = 32851;
inline constexpr int kDeleteTemplate = 32852;
inline constexpr int kRenameTemplate = 32857;
inline constexpr int kPromoteTemplate = 32861;
// Demote under the n-th other sibling: the template tree's context menu.
inline constexpr int kDemoteTemplateFirst = 32864;
// Inclusive upper bound: 32864 through 32879 is sixteen ids, one per other sibling in the context
// menu, and UpdateCommand tests the whole span with one comparison pair.
inline constexpr int kDemoteTemplateLast = 32879;
// No case in UpdateCommand, so it falls to LeftToActiveView like the print commands.
inline constexpr int kVerify = 9369;

// Output
inline constexpr int kLoadSchema = 32774;
inline constexpr int kNewElement = 32786;
inline constexpr int kEditElement = 32787;
inline constexpr int kDeleteElement = 32788;
inline constexpr int kCloneElement = 32789;
inline constexpr int kPromoteElement = 32842;
inline constexpr int kDemoteElement = 32843;
inline constexpr int kImportElements = 32853;
inline constexpr int kRenameElement = 32858;
inline constexpr int kRemoveRoot = 32859;
inline constexpr int kInsertRoot = 32860;
inline constexpr int kExportXml = 32848;
inline constexpr int kRefreshXml = 32849;
inline constexpr int kValidate = 32847;
inline constexpr int kIncludeStylesheet = 32881;
inline constexpr int kOutputOptions = 32882;
inline constexpr int kOutputFolders = 32846;
inline constexpr int kGenerateSchema = 32889;
inline constexpr int kAnalysis = 32880;
inline constexpr int kSchemaLog = 32891;
inline constexpr int kFirstXmlDocument = 32776;
inline constexpr int kPreviousXmlDocument = 32777;
inline constexpr int kNextXmlDocument = 32778;
inline constexpr int kLastXmlDocument = 32779;

// Help
inline constexpr int kAbout = 57664;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kContextHelp = 57669;
inline constexpr int kHelp = 57670;
inline constexpr int kDefaultHelp = 57671;

// The status bar's Cancel button.
inline constexpr int kCancelJob = 2;

} // namespace tarnwick::cmd
