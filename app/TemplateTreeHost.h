#pragma once
// What the template tree asks of the window around it: whether templates may
// change now, the main window's commands and their enabling, the document's
// rename, clearing a template out of the report view, and the after-change
// hook. The main frame answers; tests answer with a recording host.

#include <string>

namespace tarnwick {

class ITemplateTreeHost {
public:
    virtual ~ITemplateTreeHost() = default;
    // No build reads the templates and none is being edited in the trap bar.
    virtual bool CanChangeTemplates() const = 0;
    // Runs the main window's enabling rules (before a menu shows).
    virtual void UpdateCommands() = 0;
    // The command's enabling as the rules last gave it.
    virtual bool IsCommandEnabled(int id) const = 0;
    // Sends the command to the main window (ignored while it is disabled).
    virtual void SendCommand(int id) = 0;
    // The active document stores the template's name; false when there is no document.
    virtual bool RenameTemplate(int level, const std::string& name) = 0;
    // Clears the template with its trap and fields out of the report view.
    virtual void ClearTemplate(int level) = 0;
    // After a structural change of the tree: the frame's template-change hook.
    virtual void TemplatesChanged() = 0;
};

} // namespace tarnwick
