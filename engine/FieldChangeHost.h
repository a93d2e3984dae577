#pragma once
// What a change of the field table tells the program around it: the profile,
// the output tree's template references, the XML preview and an open field
// verification. The report view answers for the window; the trap bar's host
// extends it. Every member is a notification with nothing to report back.

#include <string>

namespace tarnwick {

class IFieldChangeHost {
public:
    virtual ~IFieldChangeHost() = default;
    virtual void SetProfileModified() {}
    // Element data and triggers that refer to template oldLevel refer to newLevel.
    virtual void RenumberTemplateInElementTree(int /*oldLevel*/, int /*newLevel*/) {}
    // The build engine's XML preview no longer shows the fields as they are.
    virtual void MarkXmlPreviewOutOfDate() {}
    // An open field verification learns of a rename.
    virtual void NotifyFieldRename(const std::string& /*oldName*/, const std::string& /*newName*/) {}
};

} // namespace tarnwick
