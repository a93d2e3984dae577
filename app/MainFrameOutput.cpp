// The main window's XML output side: Export XML and the preview's commands,
// the output options and folder dialogs, the analysis page, Search Xml
// Names, and whether there is anything to build at all. The dialogs and the
// views do the work; the window runs them by its rules.

#include "app/CommandIds.h"
#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/MainFrameBrowseHost.h"
#include "app/MainView.h"
#include "app/OutputPrompts.h"
#include "app/ProfileDocument.h"
#include "app/TreeBar.h"
#include "browsercontrol/BrowserWrapper.h"
#include "buildengine/MappingAnalysis.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlOutputAnalysis.h"
#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "core/ShellServices.h"
#include "dialogbase/FindController.h"
#include "inputui/GViewWnd.h"
#include "engine/LevelArray.h"
#include "engine/PelicorDoc.h"
#include "engine/ReportDB.h"
#include "outputui/BrowseView.h"
#include "outputui/ElementPropertyView.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/TableView.h"
#include "inputui/TemplatePropertyView.h"
#include "schema/ElementTree.h"

#include <QAction>
#include <QApplication>

#include <utility>
#include <vector>

namespace tarnwick {

namespace {

constexpr unsigned kAnalysisCaption = 248;
constexpr unsigned kMsgNoExportFolder = 1416; // "No base folder for exported files is set. ..."

// An element somewhere below item (itself included) takes a data item from a template.
bool hasTemplateData(const CElementTreeItem* root)
{
    std::vector<const CElementTreeItem*> pending{root};
    while (!pending.empty()) {
        const CElementTreeItem* item = pending.back();
        pending.pop_back();
        for (const auto& datum : item->GetNode().GetDatums())
            if (datum->GetLevel() >= 0)
                return true;
        const auto& children = item->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(it->get());
    }
    return false;
}

} // namespace

IOutputPrompts* CMainFrame::outputPrompts() const
{
    return m_services.outputPrompts ? m_services.outputPrompts : m_ownOutputPrompts.get();
}

void CMainFrame::connectOutputCommands()
{
    if (!m_services.outputPrompts)
        m_ownOutputPrompts = std::make_unique<COutputDialogPrompts>(this, m_services.doc, m_services.recentDtds,
                                                                    m_services.recentStylesheets);
    using namespace cmd;
    auto on = [this](int id, void (CMainFrame::*handler)()) {
        connect(m_actions.at(id), &QAction::triggered, this, handler);
    };
    on(kExportXml, &CMainFrame::OnExportXml);
    on(kRefreshXml, &CMainFrame::OnRefreshXml);
    on(kOutputOptions, &CMainFrame::OnOutputOptions);
    on(kInputFolders, &CMainFrame::OnInputFolders);
    on(kOutputFolders, &CMainFrame::OnOutputFolders);
    on(kAnalysis, &CMainFrame::OnAnalysis);
    on(kFirstXmlDocument, &CMainFrame::OnFirstXmlDocument);
    on(kPreviousXmlDocument, &CMainFrame::OnPreviousXmlDocument);
    on(kNextXmlDocument, &CMainFrame::OnNextXmlDocument);
    on(kLastXmlDocument, &CMainFrame::OnLastXmlDocument);
    on(kSearchXmlNames, &CMainFrame::OnSearchXmlNames);
    on(kFind, &CMainFrame::OnEditFind);
    on(kFindNext, &CMainFrame::OnFindNext);

    // The output Properties tab: the selected element's attributes and text subelements.
    m_elementPane = new CElementPropertyView(OutputFrame(), m_view);
    m_view->SetChild(CKestraView::kElementProperties, m_elementPane);
    connect(m_elementPane, &CElementPropertyView::statusMessage, this,
            [this](const QString& text) { OnSetStatusPane(2, text); });

    // The Browse tab: the XML preview, first showing its empty page.
    m_browseHost = std::make_unique<BrowseViewHost>(*this);
    m_browse = new CBrowseView(*m_browseHost, m_view);
    m_view->SetChild(CKestraView::kBrowse, m_browse);
    m_browse->OnInitialUpdate();
    // A page whose renderer ended offers Refresh XML and no Find.
    connect(m_browse, &CBrowseView::troubleChanged, this, [this] { UpdateCommands(); });
    // Showing the tab lets the preview build once, when it is out of date.
    connect(m_view, &CKestraView::browseViewShown, this, [this] { m_browse->MarkOutOfDate(); });

    m_find = new CFindController(this);
    connect(m_view, &CKestraView::currentChildChanged, this, &CMainFrame::onChildShown);

    connectTableViews();
}

void CMainFrame::onChildShown(int child)
{
    if (m_shownChild == CKestraView::kBrowse && child != CKestraView::kBrowse) {
        m_browse->OnActivateView(false);
        // The preview's position describes the preview only.
        OnSetStatusPane(2, QString());
    }
    // The table's column description and filter state describe the table only.
    if (m_shownChild == CKestraView::kTable && child != CKestraView::kTable) {
        OnSetStatusPane(1, QString());
        OnSetStatusPane(2, QString());
    }
    m_shownChild = child;
    IFindTarget* target = nullptr;
    if (child == CKestraView::kReport)
        target = ReportView();
    else if (child == CKestraView::kBrowse)
        target = m_browse;
    else if (child == CKestraView::kTable)
        target = m_table;
    m_find->SetActiveView(target);
    if (child == CKestraView::kBrowse)
        m_browse->OnActivateView(true);
    updateOutputViews();
}

void CMainFrame::updateOutputViews()
{
    // The table follows every change (it lets go of its rowset while a job runs);
    // of the others only the view shown takes the document's changes.
    if (m_table)
        m_table->OnUpdate();
    switch (m_view->CurrentChild()) {
    case CKestraView::kElementProperties:
        if (m_elementPane)
            m_elementPane->OnUpdate();
        break;
    case CKestraView::kBrowse:
        if (m_browse)
            m_browse->OnUpdate();
        break;
    case CKestraView::kTemplateProperties:
        if (m_templatePane)
            m_templatePane->OnUpdate();
        break;
    default:
        break;
    }
}

void CMainFrame::fillOutputState(CommandState& s) const
{
    s.canBuildXml = CanBuildXml();
    if (const IOutputPrompts* prompts = outputPrompts()) {
        s.canExportXml = prompts->CanExportXml();
        s.canEditOutputOptions = prompts->CanEditOutputOptions();
        s.canEditFolders = prompts->CanEditFolders();
        s.canSearchXmlNames = prompts->CanSearchXmlNames();
    }
    // While a build replaces the series its files are not what the page
    // shows: the commands go through them only when they are.
    if (!m_browse || m_browse->ShowsSeries()) {
        const CXmlFileSeries& series = *m_xmlFileSeries;
        s.seriesCount = series.GetCount();
        s.seriesHasCursor = series.GetCurrent() != nullptr;
        s.seriesAtFirst = series.IsAtFirst();
        s.seriesAtLast = series.IsAtLast();
    }
    // Refresh XML also loads a file again that the page could not show.
    s.browseViewStale = m_browse && (m_browse->IsStale() || m_browse->NeedsReload());
    if (m_find) {
        s.findAvailable = m_find->CanFind();
        s.findNextEnabled = m_find->CanFindNext();
    }
}

bool CMainFrame::CanBuildXml() const
{
    const CLevelArray& levels = GetLevelArray();
    bool anyTemplate = false;
    for (int level = 0; level < kLevelCount && !anyTemplate; ++level)
        anyTemplate = levels[level].IsUsed();
    if (!anyTemplate)
        return false;
    if (!IsInputFileOpen())
        return false;
    const CElementTreeItem* root = m_services.elements ? m_services.elements->GetRootItem() : nullptr;
    return root && hasTemplateData(root);
}

void CMainFrame::ClearXmlFileSeries()
{
    m_xmlFileSeries->Clear(true);
    // The profile is emptied: what the status line said of its files (the
    // preview's position, the files an export wrote) is said no more.
    OnSetStatusPane(2, QString());
}

void CMainFrame::AllowPreviewBuild()
{
    if (m_services.engine)
        m_services.engine->SetPreviewOutOfDate(true);
    if (m_browse && IsBrowseViewActive())
        m_browse->MarkOutOfDate();
}

void CMainFrame::destroyOutputViews()
{
    // Out of reach before they go: what they do as they go may ask the window.
    destroyTableViews();
    delete std::exchange(m_browse, nullptr);
    delete std::exchange(m_elementPane, nullptr);
}

void CMainFrame::onPreviewBuildEnded(bool succeeded)
{
    if (m_browse)
        m_browse->OnBuildFinished(succeeded);
}

// ---------------------------------------------------------------- export

void CMainFrame::OnExportXml()
{
    if (!rules::ExportXml(CurrentState()).enabled)
        return;
    IOutputPrompts* prompts = outputPrompts();
    bool optionsChanged = false;
    const std::optional<ExportTarget> target = prompts->AskExportXml(optionsChanged);
    // An export never starts without a folder to write into; the user is told.
    if (target && target->folder.empty())
        ShowMessage(MB_ICONSTOP, kMsgNoExportFolder);
    else if (target && m_services.engine && m_services.doc) {
        if (m_beforeBuild)
            m_beforeBuild();
        const ProfileOutputOptions& output = m_services.doc->Output();
        CXMLContext context;
        context.SetFolder(target->folder);
        m_exportFolder = target->folder;
        context.SetPreview(false);
        context.SetBaseName(target->prefix);
        context.SetSchema(m_services.doc->SchemaPath(), output.validate);
        if (output.includeStylesheet)
            context.SetStylesheet(output.stylesheet, output.GetStylesheetType());
        if (output.includeProcessingInstructions)
            context.SetProcessingInstructions(output.processingInstructions);
        // A refusal is not reported: the command is disabled while the engine works.
        m_services.engine->StartBuildXml(context, false);
    }
    if (optionsChanged && m_services.engine)
        m_services.engine->SetPreviewOutOfDate(true);
    UpdateAllViews();
}

void CMainFrame::OnRefreshXml()
{
    if (!rules::RefreshXml(CurrentState()).enabled)
        return;
    // The preview starts the build itself at the update; when nothing is
    // out of date it loads the file shown again.
    m_browse->ReloadPage();
    m_browse->MarkOutOfDate();
    UpdateAllViews();
}

// ---------------------------------------------------------------- options and folders

void CMainFrame::OnOutputOptions()
{
    if (!rules::OutputOptions(CurrentState()).enabled)
        return;
    if (!outputPrompts()->EditOutputOptions())
        return;
    SetProfileModified(true);
    AllowPreviewBuild();
    // The table shows the options' null-value text.
    if (m_table)
        m_table->viewport()->update();
    UpdateAllViews();
}

void CMainFrame::OnInputFolders()
{
    if (rules::Folders(CurrentState()).enabled)
        outputPrompts()->EditInputFolders();
}

void CMainFrame::OnOutputFolders()
{
    if (rules::Folders(CurrentState()).enabled)
        outputPrompts()->EditOutputFolders();
}

// ---------------------------------------------------------------- analysis

void CMainFrame::OnAnalysis()
{
    std::string caption = LoadResString(kAnalysisCaption);
    if (caption.empty())
        caption = "Analysis";
    CAnalysisInputs inputs;
    inputs.fields = m_services.fields;
    inputs.tree = m_services.elements;
    if (CExtFileList* files = GetExtFileList())
        inputs.firstReport = files->GetFirstFileName();
    if (const CKestraDoc* doc = m_services.doc) {
        CAnalysisDocument document;
        document.title = doc->PathName().empty() ? std::string() : doc->Title();
        document.validate = doc->Output().validate;
        document.validationPath = doc->SchemaPath();
        document.includeStylesheet = doc->Output().includeStylesheet;
        document.stylesheetPath = doc->Output().stylesheet;
        inputs.document = std::move(document);
    }
    // While a build runs its tables are not to be read: their checks wait for it.
    const bool building = m_services.engine && !m_services.engine->IsIdle();
    inputs.tablesOutOfDate = building || !m_services.fields || m_services.fields->AreTablesOutOfDate();
    // The XML writer's checks: template sets, repetitions and the tables' records.
    inputs.mappingAnalysis = XmlOutputAnalysisFactory(m_services.fields);
    std::string path;
    auto ui = GetShellUi();
    if (!ui)
        return;
    if (WriteAnalysis(inputs, path) && !path.empty())
        ui->Browser().Show(caption, path, true);
    else
        ui->Browser().Show(caption, BuildResourceUrl(kNoAnalysisPage), false);
}

// ---------------------------------------------------------------- the preview's series

void CMainFrame::moveInSeries(int id)
{
    if (!UpdateCommand(id, CurrentState()).enabled)
        return;
    using Step = CBrowseView::SeriesStep;
    Step step = Step::First;
    switch (id) {
    case cmd::kFirstXmlDocument:
        step = Step::First;
        break;
    case cmd::kLastXmlDocument:
        step = Step::Last;
        break;
    case cmd::kNextXmlDocument:
        step = Step::Next;
        break;
    case cmd::kPreviousXmlDocument:
        step = Step::Previous;
        break;
    default:
        return;
    }
    // The view moves the cursor and loads the file again, even the one shown
    // (a page whose renderer ended shows it anew).
    m_browse->Move(step);
    UpdateAllViews();
}

void CMainFrame::OnFirstXmlDocument() { moveInSeries(cmd::kFirstXmlDocument); }
void CMainFrame::OnPreviousXmlDocument() { moveInSeries(cmd::kPreviousXmlDocument); }
void CMainFrame::OnNextXmlDocument() { moveInSeries(cmd::kNextXmlDocument); }
void CMainFrame::OnLastXmlDocument() { moveInSeries(cmd::kLastXmlDocument); }

// ---------------------------------------------------------------- find

void CMainFrame::OnEditFind()
{
    if (rules::Find(CurrentState()).enabled)
        m_find->OnEditFind();
}

void CMainFrame::OnFindNext()
{
    if (rules::FindNext(CurrentState()).enabled)
        m_find->OnFindNext();
    UpdateCommands();
}

// ---------------------------------------------------------------- Search Xml Names

void CMainFrame::OnSearchXmlNames()
{
    if (!rules::SearchXmlNames(CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    const std::optional<std::string> path = outputPrompts()->AskXmlNamePath(*tree);
    if (!path)
        return;
    SwitchMode(1, -1);
    m_treeBar->show();
    tree->SelectPath(*path);
    UpdateCommands();
}

} // namespace tarnwick
