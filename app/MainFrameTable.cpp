// The main window's table side: the Table tab's view of the selected
// template's work table and the input Properties tab's template pane, with
// what each asks of the window, and the window's commands that the table
// view carries out while its tab is shown.

#include "app/CommandIds.h"
#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/MainFrameTableHosts.h"
#include "app/MainView.h"
#include "app/ProfileDocument.h"
#include "core/Win1252.h"
#include "dialogbase/FindController.h"
#include "engine/PelicorDoc.h"
#include "inputui/GViewWnd.h"
#include "inputui/PageSetup.h"
#include "inputui/TemplatePaneFrame.h"
#include "inputui/TemplatePropertyView.h"
#include "outputui/TableView.h"
#include "outputui/TableViewHost.h"

#include <QAction>
#include <QScrollArea>

#include <utility>

namespace tarnwick {

namespace {

// The window's commands that the table view carries out while its tab is shown.
constexpr int kTableViewCommands[] = {cmd::kPrint, cmd::kPrintPreview, cmd::kPageSetup};

// The table view's own commands: the window holds their actions (the table's
// context menu shows them) and they go to the view while its tab is shown.
struct TableCommand {
    int id;
    const char* text;
    const char* prompt;
};
constexpr TableCommand kTableOwnCommands[] = {
    {tablecmd::kFont, "&Font...", "Change the font of the table"},
    {tablecmd::kAutosize, "Autosize Column &Widths", "Fit the selected columns to their contents"},
    {tablecmd::kShowHideColumn, "&Show/Hide Column...", "Choose the columns the table shows"},
    {tablecmd::kFindInReport, "Find this Data in &Report\tCtrl+F5", "Show the report line of the current row"},
    {tablecmd::kAddCalculatedField, "&Add Calculated Field...", "Add a formula or lookup field to the template"},
    {tablecmd::kCalculatedFields, "&Calculated Fields...", "List, edit and delete the calculated fields"},
    {tablecmd::kAddressBlocks, "&Address Blocks...", "List, edit and delete the address blocks"},
    {tablecmd::kFilter, "Fi&lter...", "Set the template's filter"},
    {tablecmd::kDeleteField, "&Delete Field...", "Delete the field of the current column"},
    {tablecmd::kProperties, "&Properties...", "Show the properties of the field of the current column"},
};

} // namespace

void CMainFrame::connectTableViews()
{
    // The Table tab: the selected template's work table.
    m_tableHost = std::make_unique<TableViewHost>(*this);
    m_table = new CTableView(OutputFrame(), *m_tableHost, m_view);
    m_view->SetChild(CKestraView::kTable, m_table);
    // An export or a preview rewrites the work tables: the view lets go of them first.
    SetBeforeBuildHook([this] {
        if (m_table)
            m_table->CloseRowset();
    });

    // The input Properties tab: the selected template's context, fields and filter.
    m_templatePaneFrame = std::make_unique<TemplatePaneFrame>(*this);
    // Its controls need more height than the window's smallest size: in a
    // small window the pane scrolls instead of setting the window's minimum.
    auto* scroller = new QScrollArea(m_view);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    m_templatePane = new CTemplatePropertyView(*m_templatePaneFrame);
    scroller->setWidget(m_templatePane);
    m_view->SetChild(CKestraView::kTemplateProperties, scroller);
    connect(m_templatePane, &CTemplatePropertyView::statusMessage, this,
            [this](const QString& text) { OnSetStatusPane(2, text); });

    for (const TableCommand& command : kTableOwnCommands) {
        if (m_actions.count(command.id))
            continue;
        auto* action = new QAction(QString::fromUtf8(command.text), this);
        action->setObjectName(QString::number(command.id));
        action->setData(command.id);
        action->setStatusTip(QString::fromUtf8(command.prompt));
        action->setEnabled(false);
        m_actions[command.id] = action;
        connect(action, &QAction::triggered, this, [this, id = command.id] {
            if (CTableView* table = ActiveTableView())
                table->RunCommand(id);
            else if (CGViewWnd* report = ActiveReportView(); report && id == tablecmd::kFont)
                report->HandleCommand(id); // the report's own Font, while its tab shows
            UpdateCommands();
        });
    }
    for (int id : kTableViewCommands)
        connect(m_actions.at(id), &QAction::triggered, this, [this, id] {
            if (CTableView* table = ActiveTableView())
                table->RunCommand(id);
            UpdateCommands();
        });
}

CTableView* CMainFrame::ActiveTableView() const { return IsTableViewActive() ? m_table : nullptr; }

void CMainFrame::updateTableCommands()
{
    for (const TableCommand& command : kTableOwnCommands) {
        if (command.id == tablecmd::kFont && ActiveReportView())
            continue; // the report view decided it
        m_actions.at(command.id)->setEnabled(m_table && IsTableViewActive() && m_table->IsCommandEnabled(command.id));
    }
    if (const CTableView* table = ActiveTableView()) {
        for (int id : kTableViewCommands)
            m_actions.at(id)->setEnabled(table->IsCommandEnabled(id));
        m_actions.at(cmd::kCopy)->setEnabled(table->IsCommandEnabled(cmd::kCopy));
    } else if (m_templatePane && m_view->CurrentChild() == CKestraView::kTemplateProperties) {
        m_actions.at(cmd::kCopy)->setEnabled(m_templatePane->CanCopy());
    }
}

bool CMainFrame::copyInTableViews()
{
    if (CTableView* table = ActiveTableView()) {
        table->RunCommand(cmd::kCopy);
        return true;
    }
    if (m_templatePane && m_view->CurrentChild() == CKestraView::kTemplateProperties) {
        if (m_templatePane->CanCopy())
            m_templatePane->OnCopy();
        return true;
    }
    return false;
}

void CMainFrame::destroyTableViews()
{
    SetBeforeBuildHook({});
    // Forgotten before they go: their destruction can still reach the window's updates.
    if (m_find && m_shownChild == CKestraView::kTable)
        m_find->SetActiveView(nullptr);
    m_templatePane = nullptr;
    delete std::exchange(m_table, nullptr);
    // The pane goes with its scroller.
    delete m_view->ChildAt(CKestraView::kTemplateProperties);
}

} // namespace tarnwick
