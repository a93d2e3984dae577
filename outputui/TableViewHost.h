#pragma once
// What the table view asks of the main window beyond the output frame
// (outputui/OutputFrame.h): the template selected in the template tree,
// whether a report is loaded, the build engine's tables job and filter
// evaluation, the status bar, the profile's changed mark and the way to a
// report line. The frame installs its implementation; tests install
// recording ones.

#include "outputui/TablePrint.h"

#include <string>

class QWidget;

namespace tarnwick {

class IFieldChangeHost;

class ITableViewHost {
public:
    virtual ~ITableViewHost() = default;

    // The template number selected in the template tree; -1 for "(Root)" or none.
    virtual int SelectedTemplate() const = 0;
    // At least one report file is loaded (the input file list is not empty).
    virtual bool IsReportLoaded() const = 0;

    // CXmlEngine::StartBuildTables (-1: every template); false when refused.
    virtual bool StartBuildTables(int level) = 0;
    // CXmlEngine::EvaluateTemplateFilter: writes "_filter" of the template's table.
    virtual bool EvaluateTemplateFilter(int level) = 0;

    // SetStatusMessage: the second status pane takes a string's text (0 clears it).
    virtual void SetStatusMessage(unsigned id) = 0;
    // WM_SET_STATUS_PANE with wParam 1: the first status pane's text (Windows-1252).
    virtual void SetFirstPaneText(const std::string& text) = 0;

    // SetProfileModified(TRUE).
    virtual void SetProfileModified() = 0;
    // CMainFrame::GoToReportLine: shows the Report tab and selects the line
    // (page and line from 1).
    virtual void GoToReportLine(int page, int line) = 0;

    // The XML preview is out of date (a filter changed).
    virtual void MarkXmlPreviewOutOfDate() {}
    // Who hears of a field change (the open verification, the profile, the
    // preview); null: nobody but the field table.
    virtual IFieldChangeHost* FieldChangeHost() { return nullptr; }

    // The table page setup (kind 2) in inches, with its three options.
    virtual TablePrintOptions TablePageSetup() const { return {}; }
    // The table page setup dialog ("TablePageSetupDialog"); true when OK stored it.
    virtual bool RunTablePageSetup(QWidget* /*parent*/) { return false; }
};

} // namespace tarnwick
