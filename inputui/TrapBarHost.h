#pragma once
// What the trap bar's editing model needs of the program around it: the
// report view, the main frame and the profile. The report view implements it
// for the bar it owns; tests install a recording one. Every member is a
// notification; none of them reports success of work it did not do.

#include "engine/FieldChangeHost.h"

namespace tarnwick {

// The field change notices (profile, element tree, preview, verification)
// come from IFieldChangeHost.
class ITrapBarHost : public IFieldChangeHost {
public:
    // The page settings go to the page source and the view reloads the
    // report (the page header template decides where pages start).
    virtual void RepageReport() {}
    // The view re-analyses its pages with the templates as they are and repaints.
    virtual void RefreshView() {}
    // The view highlights whole records of the edited template.
    virtual void SetWholeRecordHighlight(bool /*on*/) {}
    // The template selected in the template tree, -1 when none.
    virtual int SelectedTemplate() const { return -1; }
    virtual void BeginTemplateEditing() {}
    virtual void EndTemplateEditing(bool /*applied*/, int /*startLevel*/, int /*newLevel*/) {}
    // An open field verification dialog is closed.
    virtual void CloseVerification() {}
};

} // namespace tarnwick
