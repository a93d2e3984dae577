/*
 * Holds the window's side of the Table tab and of the input Properties tab. TableViewHost serves
 * the table view: it supplies the selected template, starts table builds and filter runs through
 * the engine, passes status texts only while the table's tab is shown, and reads the table's print
 * options from the page setups. TemplatePaneFrame serves the template pane: it forwards template
 * and element changes to the window and keeps the table view in step with edits to fields and
 * filters. In both hosts, a missing engine makes builds and filter runs report false and skips
 * marking the preview out of date.
 */
#pragma once
// What the table view and the template pane ask of the main window: the
// window's side of the Table tab and of the input Properties tab.

#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ProfileDocument.h"
#include "core/Win1252.h"
#include "core/ExtFileList.h"
#include "engine/PelicorDoc.h"
#include "inputui/GViewWnd.h"
#include "inputui/PageSetup.h"
#include "inputui/TemplatePaneFrame.h"
#include "outputui/TableView.h"
#include "outputui/TableViewHost.h"

namespace tarnwick {

// At least one report file is in the input list (a list whose current file
// was closed still has its reports).
inline bool AnyReportLoaded()
{
    // A missing file list counts as no report loaded.
    const CExtFileList* files = GetExtFileList();
    return files && files->GetFileCount() > 0;
}

class CMainFrame::TableViewHost final : public ITableViewHost {
public:
    explicit TableViewHost(CMainFrame& frame) : m_frame(frame) {}
    int SelectedTemplate() const override { return m_frame.GetSelectedTemplate(); }
    bool IsReportLoaded() const override { return AnyReportLoaded(); }
    // Returns false when there is no engine; otherwise it returns the engine's own answer.
    bool StartBuildTables(int level) override
    {
        return m_frame.m_services.engine && m_frame.m_services.engine->StartBuildTables(level);
    }
    bool EvaluateTemplateFilter(int level) override
    {
        return m_frame.m_services.engine && m_frame.m_services.engine->EvaluateTemplateFilter(level);
    }
    // The table follows the document's changes while hidden as well; its texts
    // reach the status bar only while its tab is shown.
    void SetStatusMessage(unsigned id) override
    {
        if (m_frame.IsTableViewActive())
            tarnwick::SetStatusMessage(&m_frame, id);
    }
    void SetFirstPaneText(const std::string& text) override
    {
        if (m_frame.IsTableViewActive())
            m_frame.OnSetStatusPane(1, cp1252::toQString(text));
    }
    void SetProfileModified() override { tarnwick::SetProfileModified(true); }
    void GoToReportLine(int page, int line) override { m_frame.GoToReportLine(page, line); }
    void MarkXmlPreviewOutOfDate() override
    {
        if (m_frame.m_services.engine)
            m_frame.m_services.engine->SetPreviewOutOfDate(true);
    }
    IFieldChangeHost* FieldChangeHost() override { return m_frame.ReportView(); }
    // Margins are read for the table's page setup. Gridlines, column titles and row numbers keep
    // the defaults of TablePrintOptions when that setup has no record. Any orientation value
    // except 1 gives landscape.
    TablePrintOptions TablePageSetup() const override
    {
        const CPageSetups& setups = GetPageSetups();
        TablePrintOptions options;
        setups.GetPrintMargins(kPageSetupTable, 0, 0, options.left, options.top, options.right, options.bottom);
        if (const PageSetupRecord* record = setups.GetPageSetup(kPageSetupTable)) {
            options.gridlines = record->showGridlines;
            options.columnTitles = record->showColumnTitles;
            options.rowNumbers = record->showRowNumbers;
        }
        options.landscape = setups.GetOrientation(kPageSetupTable) != 1;
        return options;
    }
    // Returns the result of the page setup dialog for the table's setup.
    bool RunTablePageSetup(QWidget* parent) override { return DoPageSetup(parent, kPageSetupTable); }

private:
    CMainFrame& m_frame;
};

class CMainFrame::TemplatePaneFrame final : public ITemplatePaneFrame {
public:
    explicit TemplatePaneFrame(CMainFrame& frame) : m_frame(frame) {}
    int SelectedTemplate() const override { return m_frame.GetSelectedTemplate(); }
    bool IsEngineIdle() const override { return !m_frame.m_services.engine || m_frame.m_services.engine->IsIdle(); }
    // Dereferenced without a check, so the window must have fields while the pane runs; unlike the
    // output host, there is no empty fallback.
    CReportDB& ApplicationFields() override { return *m_frame.m_services.fields; }
    // May be null when the window has no output tree.
    CElementTree* OutputTree() override { return m_frame.m_services.elements; }
    IFieldChangeHost* FieldChangeHost() override { return m_frame.ReportView(); }
    bool IsReportLoaded() const override { return AnyReportLoaded(); }
    void OnTemplatesChanged() override { m_frame.OnTemplatesChanged(); }
    void SetProfileModified() override { tarnwick::SetProfileModified(true); }
    void MarkXmlPreviewOutOfDate() override
    {
        if (m_frame.m_services.engine)
            m_frame.m_services.engine->SetPreviewOutOfDate(true);
    }
    void OnElementsChanged() override { m_frame.OnElementsChanged(); }
    // Shows tab 0 first, then opens the report view's trap bar for the level; nothing opens when
    // there is no report view.
    void DefineReportFields(int level) override
    {
        m_frame.m_view->SelectTab(0);
        if (CGViewWnd* report = m_frame.ReportView())
            report->OpenTrapBar(level);
    }
    // This and the three table calls below act on the table even while its tab is hidden. Each is
    // a no-op before the table exists and after destroyTableViews clears the pointer.
    void CloseTableRowset() override
    {
        if (m_frame.m_table)
            m_frame.m_table->CloseRowset();
    }
    void SetTableColumnsChanged() override
    {
        if (m_frame.m_table)
            m_frame.m_table->SetColumnsChanged();
    }
    void SetupTableColumns() override
    {
        if (m_frame.m_table)
            m_frame.m_table->SetupColumns();
    }
    void ReapplyTableFilter() override
    {
        if (m_frame.m_table)
            m_frame.m_table->ReapplyFilter(false);
    }
    bool EvaluateTemplateFilter(int level) override
    {
        return m_frame.m_services.engine && m_frame.m_services.engine->EvaluateTemplateFilter(level);
    }

private:
    CMainFrame& m_frame;
};

} // namespace tarnwick
