#pragma once
// What the report view needs of the main window around it while it opens
// and closes template editing: the frame's editing lock, its accelerator
// table, the template tree's selection, the build engine's state, the
// application's field table and the window's own commands. The frame installs it on the view; the view
// library never includes the frame.

class QAction;

namespace tarnwick {

class CElementTree;
class CReportDB;

class IReportViewFrame {
public:
    virtual ~IReportViewFrame() = default;
    virtual void BeginTemplateEditing() = 0;
    virtual void EndTemplateEditing(bool applied, int startLevel, int newLevel) = 0;
    // Makes an accelerator table the frame's: "TrapBar" while the trap bar is
    // open, "128" (the main table) afterwards. False for an unknown table.
    virtual bool LoadAccelTable(const char* name) = 0;
    // The template number selected in the template tree, -1 when none.
    virtual int SelectedTemplate() const = 0;
    // The build engine's busy count or job state is not 0.
    virtual bool IsEngineBusy() const = 0;
    // The application's field table (the one OK changes).
    virtual CReportDB& ApplicationFields() = 0;
    virtual void SetProfileModified() = 0;
    // Element data and triggers that refer to template oldLevel refer to newLevel.
    virtual void RenumberTemplateInElementTree(int oldLevel, int newLevel) = 0;
    virtual void MarkXmlPreviewOutOfDate() = 0;

    // ---- Edit field ----
    // The application's output tree, where the field sheet's Mapping page
    // maps fields; null when the window has none (the page is not shown).
    virtual CElementTree* OutputTree() { return nullptr; }
    // After data items of the output tree changed: XML preview out of date,
    // profile changed, the element views updated.
    virtual void OnElementsChanged() {}
    // The table view's columns must be laid out again (a column's hidden
    // flag changed).
    virtual void SetTableColumnsChanged() {}
    // The table view lets go of its rowset before a work table is altered.
    virtual void CloseTableRowset() {}

    // ---- The window's commands in the view's context menu ----
    // The window's action of a command it carries out (Find, Find Next),
    // enabled as the window's rules say now; null when it has none.
    virtual QAction* WindowCommand(int /*id*/) { return nullptr; }
};

} // namespace tarnwick
