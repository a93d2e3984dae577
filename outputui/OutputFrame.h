#pragma once
// What the output side's controls and dialogs need of the main window around
// them: the build engine's state, the window's commands, the after-change
// hook of the output tree, the document's rename, the application's output
// tree and field table, the template tree, the status bar's progress display
// and the recent DTD list. The frame installs its implementation on the
// element tree control and hands it to the dialogs it opens; the output
// library never includes the frame. Tests install recording ones.

#include <string>
#include <string_view>
#include <vector>

class QAction;

namespace tarnwick {

class CElementTree;
class CElementTreeCtrl;
class CElementTreeItem;
class CReportDB;
class IElementTemplateSource;
class ITemplateTree;

// The main window's element commands, as the element tree sends them.
namespace elementcmd {
inline constexpr int kNew = 32786;
inline constexpr int kEdit = 32787;
inline constexpr int kDelete = 32788;
inline constexpr int kClone = 32789;
inline constexpr int kPromote = 32842;
inline constexpr int kDemote = 32843;
inline constexpr int kImport = 32853;
inline constexpr int kRename = 32858;
inline constexpr int kRemoveRoot = 32859;
inline constexpr int kInsertRoot = 32860;
inline constexpr int kSearchXmlNames = 32890;
} // namespace elementcmd

class IOutputFrame {
public:
    virtual ~IOutputFrame() = default;

    // The build engine has no busy count and no job state: the output tree may change.
    virtual bool IsEngineIdle() const = 0;

    // ---- The window's commands ----
    // Carries out the command when its rule enables it; ignored otherwise.
    virtual void SendCommand(int id) = 0;
    // Runs every enabling rule (before a context menu shows).
    virtual void UpdateCommands() = 0;
    // The window's action of a command (text, enabled state), for context
    // menus; null when the window has none.
    virtual QAction* CommandAction(int id) const = 0;

    // ---- The output tree ----
    // After any change of the output tree: XML preview out of date, profile
    // changed, views updated.
    virtual void OnElementsChanged() = 0;
    // The document takes the element's new name (trimmed and checked by the
    // caller); false when there is no document to take it.
    virtual bool RenameElement(CElementTreeItem& item, std::string_view name) = 0;
    // The application's output tree and field table.
    virtual CElementTree& ElementTree() = 0;
    virtual CReportDB& Fields() = 0;
    // The element tree control of the tree bar; null while there is none.
    virtual CElementTreeCtrl* ElementTreeCtrl() const = 0;
    // The template tree in tree order (the parents and children the user
    // sees); null when there is none.
    virtual ITemplateTree* TemplateTree() const = 0;
    // The templates that can drive an element's repetition, as the XML
    // writer sees them; null when the window has no build engine.
    virtual IElementTemplateSource* TemplateSource() const = 0;

    // ---- The status bar's progress display (no Cancel button) ----
    virtual void BeginProgress(int range, const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void EndProgress() = 0;

    // The entries of the recent DTD list ("Recent DTD List"), newest first.
    virtual std::vector<std::string> RecentSchemas() const = 0;
};

} // namespace tarnwick
