#pragma once
// What the trap bar's editing model needs of the program around it: the
// report view, the main frame and the profile. The report view implements it
// for the bar it owns; tests install a recording one. Every member is a
// notification; none of them reports success of work it did not do.

#include <string>
#include <vector>

namespace tarnwick {

class ITrapBarHost {
public:
    virtual ~ITrapBarHost() = default;
    // The page settings go to the page source and the view reloads the
    // report (the page header template decides where pages start).
    virtual void RepageReport() {}
    // The view re-analyses its pages with the templates as they are and repaints.
    virtual void RefreshView() {}
    // The view highlights whole records of the edited template.
    virtual void SetWholeRecordHighlight(bool /*on*/) {}
    virtual void SetProfileModified() {}
    // Element data and triggers that refer to template oldLevel refer to newLevel.
    virtual void RenumberTemplateInElementTree(int /*oldLevel*/, int /*newLevel*/) {}
    // The build engine's XML preview no longer shows the fields as they are.
    virtual void MarkXmlPreviewOutOfDate() {}
    // The template selected in the template tree, -1 when none.
    virtual int SelectedTemplate() const { return -1; }
    virtual void BeginTemplateEditing() {}
    virtual void EndTemplateEditing(bool /*applied*/, int /*startLevel*/, int /*newLevel*/) {}
    // An open field verification dialog learns of a rename / is closed.
    virtual void NotifyFieldRename(const std::string& /*oldName*/, const std::string& /*newName*/) {}
    virtual void CloseVerification() {}
};

} // namespace tarnwick
