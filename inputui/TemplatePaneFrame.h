#pragma once
// What the template property pane needs of the main window around it: the
// template tree's selection, the build engine's state and its filter
// evaluation, the application's field table and output tree, the window's
// after-change hooks, the table view and the way to the report's trap bar.
// The frame installs its implementation on the pane; tests install
// recording ones. The input side never includes the frame.

namespace tarnwick {

class CElementTree;
class CReportDB;
class IFieldChangeHost;

class ITemplatePaneFrame {
public:
    virtual ~ITemplatePaneFrame() = default;

    // The template number selected in the template tree; -1 for "(Root)" or none.
    virtual int SelectedTemplate() const = 0;
    // The build engine has no busy count and runs no job.
    virtual bool IsEngineIdle() const = 0;
    // The application's field table.
    virtual CReportDB& ApplicationFields() = 0;
    // The application's output tree (the field sheet's Mapping page); null when none.
    virtual CElementTree* OutputTree() { return nullptr; }
    // Who hears of a field change (the open verification, the profile,
    // the preview); null: nobody but the field table.
    virtual IFieldChangeHost* FieldChangeHost() { return nullptr; }
    // A report is loaded (report fields can be defined on it).
    virtual bool IsReportLoaded() const = 0;

    // ---- After-change hooks ----
    // A template's context changed: tables and preview out of date, profile
    // modified, every view updated.
    virtual void OnTemplatesChanged() = 0;
    virtual void SetProfileModified() = 0;
    virtual void MarkXmlPreviewOutOfDate() = 0;
    // Data items of the output tree changed.
    virtual void OnElementsChanged() {}

    // ---- Adding fields ----
    // Shows the Report tab and opens the trap bar on the template, where
    // report fields are defined.
    virtual void DefineReportFields(int level) = 0;

    // ---- The table view ----
    // It lets go of its rowset before a work table is altered.
    virtual void CloseTableRowset() {}
    // Its columns are laid out again at its next update (a hidden flag changed).
    virtual void SetTableColumnsChanged() {}
    // Its columns are laid out again now (a field came or went).
    virtual void SetupTableColumns() {}
    // Its template's filter is evaluated again, the rowset left closed.
    virtual void ReapplyTableFilter() {}

    // ---- The build engine ----
    // Writes the "_filter" column of the template's work table; false when
    // the engine could not.
    virtual bool EvaluateTemplateFilter(int level) = 0;
};

} // namespace tarnwick
