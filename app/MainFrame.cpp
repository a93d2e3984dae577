#include "app/MainFrame.h"

#include "app/CommandIds.h"
#include "app/Commands.h"
#include "app/DialogPrompts.h"
#include "app/ElementPrompts.h"
#include "app/MainFrameBrowseHost.h"
#include "app/MainFrameTableHosts.h"
#include "app/MainFrameOutputHost.h"
#include "app/EngineHost.h"
#include "app/LoadReportDialog.h"
#include "app/MainView.h"
#include "app/OutputPrompts.h"
#include "app/ProfileDocument.h"
#include "app/ProgramSettings.h"
#include "app/RecentFileList.h"
#include "app/ShellUi.h"
#include "app/GuiMessageService.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TemplateTreeHost.h"
#include "app/TranslInDialog.h"
#include "app/TreeBar.h"
#include "app/TreeCtrlEx.h"
#include "browsercontrol/BrowserWrapper.h"
#include "outputui/ElementTreeCtrl.h"
#include "browsercontrol/BtBrowserWnd.h"
#include "buildengine/BuildProgress.h"
#include "buildengine/XmlFileSeries.h"
#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/WindowUtils.h"
#include "dialogbase/FindController.h"
#include "dialogbase/FitTexts.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TreeWiz.h"
#include "inputui/GViewWnd.h"
#include "inputui/PageSetup.h"
#include "inputui/PrintSettings.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "outputui/BrowseView.h"
#include "outputui/TableView.h"
#include "outputui/XmlTextView.h"
#include "schema/ElementTree.h"
#include "resources/HelpMap.h"
#include "resources/StringIds.h"
#include "resources/icons/ProgramIcons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdarg>

namespace tarnwick {

namespace {

constexpr int kRecentCount = 8;
constexpr unsigned kVersionString = 129;
constexpr int kMaxStatusMessage = 127;
constexpr unsigned kDeleteTemplateQuestion = 238;
constexpr unsigned kXmlFilesWritten = 1523;

} // namespace

void SetStatusMessage(CMainFrame* frame, unsigned stringId, ...)
{
    if (!frame)
        return;
    std::string text;
    if (stringId != 0) {
        std::va_list args;
        va_start(args, stringId);
        text = FormatResStringV(stringId, args);
        va_end(args);
        if (text.size() > static_cast<std::size_t>(kMaxStatusMessage))
            text.resize(static_cast<std::size_t>(kMaxStatusMessage));
    }
    frame->OnSetStatusPane(2, cp1252::toQString(text));
}

void SetStatusMessageNamingPath(CMainFrame* frame, const std::string& formatted, const std::string& path)
{
    if (!frame)
        return;
    frame->OnSetStatusPane(2, QuoteIntoText(formatted, PathToQString(path)).left(kMaxStatusMessage));
}

namespace {

// Commands the report view carries out itself while its tab is shown; the frame
// keeps the ones it owns (Print Setup).
constexpr int kReportViewCommands[] = {
    reportcmd::kFont,          reportcmd::kResizeFont,       reportcmd::kGreenbar,        reportcmd::kGreenbarHidden,
    reportcmd::kCopy,          reportcmd::kEditCopy,
    reportcmd::kGoToPage,      reportcmd::kNextBookmark,     reportcmd::kToggleBookmark,  reportcmd::kPreviousBookmark,
    reportcmd::kRemoveBookmarks, reportcmd::kNewTemplate,    reportcmd::kEditSelectedTemplate, reportcmd::kEditTemplate,
    reportcmd::kEditField,     reportcmd::kVerify,           reportcmd::kPreviousPage,    reportcmd::kNextPage,
    reportcmd::kPrint,         reportcmd::kPrintDirect,      reportcmd::kPrintPreview,    reportcmd::kPageSetup};

// The keys of the "TrapBar" table. Unlike the main table it has no clipboard,
// undo, verify or find-in-report keys: those reach the trap and sample editors.
const QKeySequence kTrapBarKeys[] = {
    QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_M),  QKeySequence(Qt::CTRL | Qt::Key_O),
    QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_S),  QKeySequence(Qt::Key_F1),
    QKeySequence(Qt::SHIFT | Qt::Key_F1), QKeySequence(Qt::Key_F2),          QKeySequence(Qt::CTRL | Qt::Key_F2),
    QKeySequence(Qt::SHIFT | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), QKeySequence(Qt::Key_F3),
    QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)};

// The keys of a command in the main table: its own, and for the clipboard
// commands the older keys as well (Ctrl+Insert, Shift+Delete, Shift+Insert).
QList<QKeySequence> MainKeysOf(const CommandInfo& info)
{
    QList<QKeySequence> keys{QKeySequence(QString::fromUtf8(info.shortcut))};
    switch (info.id) {
    case cmd::kCopy:
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Insert));
        break;
    case cmd::kCut:
        keys.append(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        break;
    case cmd::kPaste:
        keys.append(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        break;
    default:
        break;
    }
    return keys;
}

} // namespace

class CMainFrame::ReportViewFrame : public IReportViewFrame {
public:
    explicit ReportViewFrame(CMainFrame& frame) : m_frame(frame) {}
    void BeginTemplateEditing() override { m_frame.BeginTemplateEditing(); }
    void EndTemplateEditing(bool applied, int startLevel, int newLevel) override
    {
        m_frame.EndTemplateEditing(applied, startLevel, newLevel);
    }
    bool LoadAccelTable(const char* name) override { return m_frame.LoadAccelTable(name); }
    int SelectedTemplate() const override { return m_frame.GetSelectedTemplate(); }
    bool IsEngineBusy() const override
    {
        return m_frame.m_services.engine && !m_frame.m_services.engine->IsIdle();
    }
    CReportDB& ApplicationFields() override { return *m_frame.m_services.fields; }
    void SetProfileModified() override { tarnwick::SetProfileModified(true); }
    void RenumberTemplateInElementTree(int oldLevel, int newLevel) override
    {
        if (m_frame.m_services.elements)
            tarnwick::RenumberTemplateInElementTree(*m_frame.m_services.elements, oldLevel, newLevel);
    }
    void MarkXmlPreviewOutOfDate() override
    {
        if (m_frame.m_services.engine)
            m_frame.m_services.engine->SetPreviewOutOfDate(true);
    }
    // Edit field: the sheet maps the field in the window's output tree, and
    // the table view follows a change of the field's column.
    CElementTree* OutputTree() override { return m_frame.m_services.elements; }
    void OnElementsChanged() override { m_frame.OnElementsChanged(); }
    void SetTableColumnsChanged() override
    {
        if (m_frame.m_table)
            m_frame.m_table->SetColumnsChanged();
    }
    void CloseTableRowset() override
    {
        if (m_frame.m_table)
            m_frame.m_table->CloseRowset();
    }
    QAction* WindowCommand(int id) override
    {
        m_frame.UpdateCommands();
        return m_frame.Action(id);
    }

private:
    CMainFrame& m_frame;
};

class CMainFrame::TemplateTreeHost : public ITemplateTreeHost {
public:
    explicit TemplateTreeHost(CMainFrame& frame) : m_frame(frame) {}
    bool CanChangeTemplates() const override
    {
        return !m_frame.m_editingTemplate && (!m_frame.m_services.engine || m_frame.m_services.engine->IsIdle());
    }
    void UpdateCommands() override { m_frame.UpdateCommands(); }
    bool IsCommandEnabled(int id) const override
    {
        const QAction* action = m_frame.Action(id);
        return action && action->isEnabled();
    }
    void SendCommand(int id) override { m_frame.SendCommand(id); }
    bool RenameTemplate(int level, const std::string& name) override
    {
        CKestraDoc* doc = m_frame.m_services.doc;
        if (!doc)
            return false;
        doc->RenameTemplate(level, name);
        return true;
    }
    void ClearTemplate(int level) override
    {
        if (CGViewWnd* report = m_frame.ReportView())
            report->ClearTemplates(level);
        // A view without the field table leaves the record: it goes all the same.
        if (IsValidLevel(level) && GetLevelArray()[level].IsUsed()) {
            GetLevelArray().ReplaceRegionLevel(level, -1);
            GetLevelArray()[level].Clear();
        }
    }
    void TemplatesChanged() override { m_frame.OnTemplatesChanged(); }

private:
    CMainFrame& m_frame;
};

namespace {

// The new template's scans when no report view shows a report: no pages.
class NoReportPages final : public IReportPages {
public:
    int GetPageCount() override { return 0; }
    const PlPage* LoadPage(int) override { return nullptr; }
};

void insertTemplateChildren(CTemplateTreeCtrl& tree, QTreeWidgetItem* parentItem, int parent, int depth)
{
    const CLevelArray& levels = GetLevelArray();
    if (depth > kLevelCount)
        return; // parents form no cycle; a damaged record array cannot loop here either
    for (int level = 0; level < kLevelCount; ++level) {
        if (!levels[level].IsUsed() || levels[level].GetParent() != parent || level == parent)
            continue;
        QTreeWidgetItem* item = tree.InsertTemplateItem(level, parentItem);
        if (!item)
            return; // the rest of this level is skipped
        insertTemplateChildren(tree, item, level, depth + 1);
    }
}

} // namespace

CMainFrame::CMainFrame(const Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_xmlFileSeries(std::make_unique<CXmlFileSeries>())
{
    setObjectName(QStringLiteral("MainFrame"));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    m_view = new CKestraView(this);
    m_view->SetEditingQuery([this] { return m_editingTemplate; });
    setCentralWidget(m_view);

    m_statusBar = new CStatusBarEx(this);
    setStatusBar(m_statusBar);

    createActions();
    createMenus();
    createToolBar();

    m_treeBar = new CTreeBar(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_treeBar);
    m_treeBar->SetMode(m_mode);
    m_templateTreeHost = std::make_unique<TemplateTreeHost>(*this);
    m_treeBar->TemplateTree()->SetHost(m_templateTreeHost.get());

    connectCommands();
    connectElementCommands();
    connectOutputCommands();
    connect(m_statusBar, &CStatusBarEx::cancelRequested, this, &CMainFrame::OnCancelJob);
    connect(m_view, &CKestraView::tabChangedByUser, this, &CMainFrame::UpdateAllViews);
    connect(m_treeBar, &CTreeBar::selectionChanged, this, &CMainFrame::UpdateAllViews);
    connect(m_treeBar, &QDockWidget::visibilityChanged, this, [this] { UpdateCommands(); });
    if (m_services.doc) {
        connect(m_services.doc, &CKestraDoc::titleChanged, this, &CMainFrame::updateTitle);
        connect(m_services.doc, &CKestraDoc::modifiedChanged, this, [this] {
            updateTitle();
            UpdateCommands();
        });
    }

    if (CGViewWnd* report = ReportView()) {
        report->SetStatusSink([this](int pane, const QString& text) { OnSetStatusPane(pane, text); });
        // Templates are edited on the application's field table only.
        if (m_services.fields) {
            m_reportFrame = std::make_unique<ReportViewFrame>(*this);
            report->SetFrame(m_reportFrame.get());
        }
    }
    connect(this, &CMainFrame::reportLineRequested, this, [this](int page, int line) {
        CGViewWnd* report = ActiveReportView();
        if (!report)
            return;
        // The line four rows above the bottom, selected whole.
        report->ShowPosition(page, line, 0, 0, true, 4);
        report->viewport()->update();
        report->SetSelection(page, page, line, line, 0, report->Doc().GetWidestLine());
    });

    // Help, the splash page and the program's other pages open in one browser window.
    m_browser = std::make_unique<CBrowserWrapper>(this);
    if (auto ui = std::dynamic_pointer_cast<CShellUi>(GetShellUi())) {
        ui->SetBrowser(m_browser.get());
        ui->SetMainWindow(this);
    }

    // The first tabs: input mode with the Report tab.
    m_view->BuildTabs(m_mode);
    m_view->SelectTab(0);
    updateTitle();
    UpdateCommands();
}

CMainFrame::~CMainFrame()
{
    if (m_templateChangeHeld && m_services.engine)
        m_services.engine->EndChange();
    // The bars outlive this part of the window while it is taken down: their
    // last signals (a dock hiding) must not reach the commands, which are gone.
    for (QObject* child : {static_cast<QObject*>(m_treeBar), static_cast<QObject*>(m_view),
                           static_cast<QObject*>(m_statusBar)})
        if (child)
            child->disconnect(this);
    if (m_services.doc)
        m_services.doc->disconnect(this);
    // The searchable views go with the main view: the find dialog forgets them first.
    if (m_find)
        m_find->SetActiveView(nullptr);
    // Focus and clipboard changes while the children go must not reach the
    // rules: a view that held the focus gives it up as it is destroyed.
    qApp->disconnect(this);
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->disconnect(this);
    // The output views go before what they ask of the window.
    destroyOutputViews();
    if (auto ui = std::dynamic_pointer_cast<CShellUi>(GetShellUi()); ui && &ui->Browser() == m_browser.get())
        ui->SetBrowser(nullptr);
    // The report view goes after the frame's own members: it must not call back.
    if (CGViewWnd* report = ReportView()) {
        report->SetFrame(nullptr);
        report->SetStatusSink(nullptr);
    }
    if (m_treeBar) {
        m_treeBar->TemplateTree()->SetHost(nullptr);
        m_treeBar->ElementTree()->SetFrame(nullptr);
    }
}

// ---------------------------------------------------------------- commands

void CMainFrame::createActions()
{
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.text), this);
        action->setObjectName(QString::number(info.id));
        action->setData(info.id);
        if (*info.shortcut)
            action->setShortcuts(MainKeysOf(info));
        action->setStatusTip(QString::fromUtf8(info.prompt));
        action->setToolTip(QString::fromUtf8(info.prompt));
        if (*info.icon) {
            // The desktop's icon theme first; the program's own drawing where it has none.
            const QString icon = QString::fromUtf8(info.icon);
            action->setIcon(QIcon::fromTheme(icon, ProgramIcon(QStringLiteral("toolbar"), icon)));
        }
        m_actions[info.id] = action;
    }
    // Help from keys (Shift+F1) and from other windows: the help contents.
    for (const CommandInfo& info : KeyOnlyCommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.text), this);
        action->setObjectName(QString::number(info.id));
        action->setData(info.id);
        if (*info.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(info.shortcut)));
        action->setStatusTip(QString::fromUtf8(info.prompt));
        addAction(action);
        m_actions[info.id] = action;
    }
    for (int id : {cmd::kInputMode, cmd::kOutputMode, cmd::kTree, cmd::kValidate, cmd::kIncludeStylesheet,
                   cmd::kToolbar, cmd::kStatusBar})
        m_actions[id]->setCheckable(true);
    // The recent-file entries: their texts come from the lists.
    for (int first : {cmd::kRecentReportFirst, cmd::kRecentProfileFirst})
        for (int i = 0; i < kRecentCount; ++i) {
            auto* action = new QAction(this);
            action->setObjectName(QString::number(first + i));
            action->setData(first + i);
            m_actions[first + i] = action;
        }
    // The demote entries of the template tree's context menu: no menu of the window shows them.
    for (int id = cmd::kDemoteTemplateFirst; id <= cmd::kDemoteTemplateLast; ++id) {
        auto* action = new QAction(this);
        action->setObjectName(QString::number(id));
        action->setData(id);
        m_actions[id] = action;
    }
    // Ctrl+M works from the whole window, not from a menu.
    addAction(m_actions[cmd::kToggleMode]);
}

QAction* CMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::createMenus()
{
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_actions.at(id));
        }
    };
    using namespace cmd;
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, {kOpenProfile, kSaveProfile, kSaveProfileAs, kCloseAll, 0, kLoadReport});
    QMenu* recentReports = file->addMenu(tr("Recent &Reports"));
    recentReports->setObjectName(QStringLiteral("RecentReports"));
    QMenu* recentProfiles = file->addMenu(tr("Recent &Profiles"));
    recentProfiles->setObjectName(QStringLiteral("RecentProfiles"));
    for (int i = 0; i < kRecentCount; ++i) {
        recentReports->addAction(m_actions.at(kRecentReportFirst + i));
        recentProfiles->addAction(m_actions.at(kRecentProfileFirst + i));
    }
    add(file, {0, kPrint, kPrintPreview, kPageSetup, kPrintSetup, 0, kExit});

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    add(edit, {kCut, kCopy, kPaste, 0, kFind, kFindNext, 0, kSearchXmlNames});

    QMenu* view = menuBar()->addMenu(tr("&View"));
    add(view, {kToolbar, kStatusBar, kTree, 0, kInputMode, kOutputMode, 0, kSwitchToInput, kSwitchToOutput});

    QMenu* input = menuBar()->addMenu(tr("&Input"));
    add(input, {kLoadReport, kInputOptions, kInputFolders, 0, kNewTemplate, kEditTemplate, kDeleteTemplate,
                kRenameTemplate, kPromoteTemplate, 0, kVerify});

    QMenu* output = menuBar()->addMenu(tr("&Output"));
    add(output, {kLoadSchema, 0, kNewElement, kEditElement, kDeleteElement, kRenameElement, kCloneElement,
                 kPromoteElement, kDemoteElement, kInsertRoot, kRemoveRoot, kImportElements, 0, kExportXml,
                 kRefreshXml, kValidate, kIncludeStylesheet, 0, kFirstXmlDocument, kPreviousXmlDocument,
                 kNextXmlDocument, kLastXmlDocument, 0, kGenerateSchema, kAnalysis, kSchemaLog, 0, kOutputOptions,
                 kOutputFolders});

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    add(help, {kHelpTopics, kHelp, 0, kAbout});

    // Menus show the rules' current answers.
    for (QMenu* menu : {file, recentReports, recentProfiles, edit, view, input, output, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::createToolBar()
{
    m_toolBar = addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("Toolbar"));
    using namespace cmd;
    for (int id : {kOpenProfile, kSaveProfile, 0, kCut, kCopy, kPaste, 0, kFind, kFindNext, 0, kPrint, 0, kAbout, 0,
                   kInputMode, kOutputMode, 0, kNewTemplate, kVerify, 0, kFirstXmlDocument, kPreviousXmlDocument,
                   kNextXmlDocument, kLastXmlDocument, kRefreshXml}) {
        if (id == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(m_actions.at(id));
    }
}

void CMainFrame::connectCommands()
{
    using namespace cmd;
    auto on = [this](int id, void (CMainFrame::*handler)()) {
        connect(m_actions.at(id), &QAction::triggered, this, handler);
    };
    on(kOpenProfile, &CMainFrame::OnFileOpenProfile);
    connect(m_actions.at(kSaveProfile), &QAction::triggered, this, &CMainFrame::OnFileSave);
    connect(m_actions.at(kSaveProfileAs), &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
    on(kCloseAll, &CMainFrame::OnFileCloseAll);
    on(kPrintSetup, &CMainFrame::OnPrintSetup);
    connect(m_actions.at(kExit), &QAction::triggered, this, &QWidget::close);
    on(kToggleMode, &CMainFrame::OnToggleMode);
    connect(m_actions.at(kInputMode), &QAction::triggered, this, [this] { SwitchMode(0, -1); });
    connect(m_actions.at(kOutputMode), &QAction::triggered, this, [this] { SwitchMode(1, -1); });
    connect(m_actions.at(kSwitchToInput), &QAction::triggered, this, [this] { SwitchMode(0, -1); });
    connect(m_actions.at(kSwitchToOutput), &QAction::triggered, this, [this] { SwitchMode(1, -1); });
    on(kTree, &CMainFrame::OnTreeBar);
    connect(m_actions.at(kToolbar), &QAction::triggered, this, [this](bool on) {
        m_toolBar->setVisible(on);
        UpdateCommands();
    });
    connect(m_actions.at(kStatusBar), &QAction::triggered, this, [this](bool on) {
        m_statusBar->setVisible(on);
        UpdateCommands();
    });
    on(kValidate, &CMainFrame::OnValidate);
    on(kIncludeStylesheet, &CMainFrame::OnIncludeStylesheet);
    on(kAbout, &CMainFrame::OnAppAbout);
    on(kHelp, &CMainFrame::OnHelp);
    on(kHelpTopics, &CMainFrame::OnHelpTopics);
    on(kContextHelp, &CMainFrame::OnHelpTopics);
    on(kDefaultHelp, &CMainFrame::OnHelpTopics);
    for (int i = 0; i < kRecentCount; ++i) {
        connect(m_actions.at(kRecentProfileFirst + i), &QAction::triggered, this, [this, i] { OnRecentProfile(i); });
        connect(m_actions.at(kRecentReportFirst + i), &QAction::triggered, this, [this, i] { OnRecentReport(i); });
    }
    on(kLoadReport, &CMainFrame::OnLoadReport);
    on(kInputOptions, &CMainFrame::OnInputOptions);
    on(kDeleteTemplate, &CMainFrame::OnDeleteTemplate);
    on(kRenameTemplate, &CMainFrame::OnRenameTemplate);
    on(kPromoteTemplate, &CMainFrame::OnPromoteTemplate);
    for (int id = kDemoteTemplateFirst; id <= kDemoteTemplateLast; ++id)
        connect(m_actions.at(id), &QAction::triggered, this,
                [this, n = id - kDemoteTemplateFirst] { OnDemoteTemplate(n); });
    // The report view's commands go to the view first, as long as it is the one shown.
    // Copy goes to the element tree first when it has the focus (OnEditCopy).
    for (int id : kReportViewCommands) {
        const auto found = m_actions.find(id);
        if (found == m_actions.end() || id == reportcmd::kEditCopy)
            continue;
        connect(found->second, &QAction::triggered, this, [this, id] {
            if (CGViewWnd* report = ActiveReportView())
                report->HandleCommand(id);
            UpdateCommands();
        });
    }
}

CGViewWnd* CMainFrame::ReportView() const
{
    return qobject_cast<CGViewWnd*>(m_view->ChildAt(CKestraView::kReport));
}

CGViewWnd* CMainFrame::ActiveReportView() const
{
    return IsReportViewActive() ? ReportView() : nullptr;
}

CommandState CMainFrame::CurrentState() const
{
    CommandState s;
    s.mode = m_mode;
    s.editingTemplate = m_editingTemplate;
    if (m_services.engine) {
        s.engineIdle = m_services.engine->IsIdle();
        s.jobExists = m_services.engine->Job() != nullptr;
    }
    s.currentChild = m_view->CurrentChildView();
    s.treeBarVisible = m_treeBar && m_treeBar->isVisibleTo(this);
    s.reportOpen = false;
    if (CKestraDoc* doc = m_services.doc) {
        s.hasSchemaPath = !doc->SchemaPath().empty();
        s.hasStylesheetPath = !doc->Output().stylesheet.empty();
        s.validate = doc->Output().validate;
        s.includeStylesheet = doc->Output().includeStylesheet;
    }
    s.recentListExists = m_services.recentProfiles != nullptr;
    s.recentListEmpty = !m_services.recentProfiles || m_services.recentProfiles->IsEmpty();
    if (m_treeBar) {
        const QTreeWidgetItem* selection = m_treeBar->TemplateTree()->currentItem();
        s.templateSelected = selection != nullptr;
        s.templateSelectionIsRoot = selection && !selection->parent();
        s.templateParentIsRoot = selection && selection->parent() && !selection->parent()->parent();
        s.templateSiblings = CTemplateTreeCtrl::GetSiblingCount(selection);
        fillElementState(s);
    }
    fillOutputState(s);
    return s;
}

void CMainFrame::UpdateCommands()
{
    const CommandState state = CurrentState();
    for (const CommandInfo& info : CommandTable()) {
        QAction* action = m_actions.at(info.id);
        const CommandUpdate update = UpdateCommand(info.id, state);
        action->setEnabled(update.enabled);
        if (update.checked)
            action->setChecked(*update.checked);
        if (update.text)
            action->setText(cp1252::toQString(*update.text));
    }
    for (int id = cmd::kDemoteTemplateFirst; id <= cmd::kDemoteTemplateLast; ++id)
        m_actions.at(id)->setEnabled(UpdateCommand(id, state).enabled);
    if (CGViewWnd* report = ActiveReportView()) {
        for (int id : kReportViewCommands) {
            const auto found = m_actions.find(id);
            bool enabled = false;
            bool checked = false;
            if (found == m_actions.end() || !report->CommandState(id, enabled, checked))
                continue;
            // The view's own rules know what works while a template is edited
            // (find, printing and bookmarks do; opening another template does not).
            found->second->setEnabled(enabled);
            if (found->second->isCheckable())
                found->second->setChecked(checked);
        }
    }
    updateTableCommands();
    // In the Browse tab, Copy is the text view's while it shows a file.
    if (shownTextView())
        m_actions.at(cmd::kCopy)->setEnabled(true);
    // With the focus in the element tree, Cut, Copy and Paste are the tree's.
    if (state.elementTreeHasFocus)
        for (int id : {cmd::kCopy, cmd::kCut, cmd::kPaste})
            m_actions.at(id)->setEnabled(UpdateCommand(id, state).enabled);
    m_actions.at(cmd::kToolbar)->setChecked(m_toolBar->isVisibleTo(this));
    m_actions.at(cmd::kStatusBar)->setChecked(m_statusBar->isVisibleTo(this));
    updateRecentMenu(m_services.recentReports, cmd::kRecentReportFirst, tr("Recent Report"), true);
    updateRecentMenu(m_services.recentProfiles, cmd::kRecentProfileFirst, tr("Recent Profile"), true);
}

void CMainFrame::updateRecentMenu(COvRecentFileList* list, int firstId, const QString& ownText, bool available)
{
    CommandState state = CurrentState();
    state.recentListExists = list != nullptr;
    state.recentListEmpty = !list || list->IsEmpty();
    const bool enabled = available && rules::RecentMenu(state).enabled;
    for (int i = 0; i < kRecentCount; ++i) {
        QAction* action = m_actions.at(firstId + i);
        const int count = list ? static_cast<int>(list->Entries().size()) : 0;
        if (i == 0 && count == 0) {
            action->setText(ownText);
            action->setVisible(true);
            action->setEnabled(false);
            continue;
        }
        action->setVisible(i < count);
        if (i < count)
            action->setText(PathToQString(list->MenuText(i)));
        action->setEnabled(enabled);
    }
}

// ---------------------------------------------------------------- showing

void CMainFrame::ShowMainWindow(bool visible)
{
    const auto placement = programsettings::LoadWindowPlacement();
    if (placement) {
        // Whatever the settings hold, the window comes up on a screen, at a
        // size it can paint, its frame included; that is also what the exit
        // writes back.
        const QRect& stored = placement->normal;
        QScreen* screen = QGuiApplication::screenAt(stored.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const QSize smallest = minimumSizeHint().expandedTo(QSize(200, 150));
        const auto place = [&] {
            const QRect frame = frameGeometry();
            const QRect inside = geometry();
            const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                                   frame.right() - inside.right(), frame.bottom() - inside.bottom());
            setGeometry(KeepRectInArea(stored, area.marginsRemoved(margins), smallest));
        };
        place();
        if (visible) {
            if (placement->maximized) {
                showMaximized();
            } else {
                showNormal();
                place(); // the frame's margins are known once it shows
            }
        }
    } else if (visible) {
        showMaximized();
    }
    RebuildTemplateTree();
    RebuildElementTree();
    UpdateAllViews();
}

WindowPlacement CMainFrame::CurrentPlacement() const
{
    WindowPlacement placement;
    placement.maximized = isMaximized();
    // A maximised window keeps its restored rectangle, so restoring comes back to it.
    placement.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    return placement;
}

void CMainFrame::updateTitle()
{
    // The document's title is its file's name, native (UTF-8).
    const QString title = m_services.doc ? PathToQString(m_services.doc->Title()) : cp1252::toQString(LoadResString(2019));
    if (m_statusBar && m_statusBar->IsInProgress())
        return; // the progress display owns the title meanwhile
    setWindowTitle(title + QStringLiteral("[*] - ") + cp1252::toQString(LoadResString(254)));
    setWindowModified(m_services.doc && m_services.doc->IsModified());
}

// ---------------------------------------------------------------- modes

void CMainFrame::SwitchMode(int mode, int tab)
{
    if (mode != 0 && mode != 1)
        return;
    if (m_editingTemplate)
        return; // no mode change while a template is edited
    m_view->SwitchMode(m_mode, mode, tab);
    m_treeBar->SetMode(mode);
    if (mode != m_mode) {
        m_mode = mode;
        UpdateAllViews();
    } else {
        UpdateCommands();
    }
}

void CMainFrame::OnToggleMode()
{
    if (m_editingTemplate)
        return;
    SwitchMode(m_mode == 1 ? 0 : 1, -1);
}

void CMainFrame::OnTreeBar()
{
    if (m_editingTemplate)
        return;
    m_treeBar->setVisible(!m_treeBar->isVisible());
    UpdateCommands();
}

// ---------------------------------------------------------------- template editing

void CMainFrame::BeginTemplateEditing()
{
    // A build started now would read the templates, fields and relationships
    // half written: the engine starts none until the editing has ended.
    if (!m_templateChangeHeld && m_services.engine) {
        m_services.engine->BeginChange();
        m_templateChangeHeld = true;
    }
    m_editingTemplate = true;
    m_treeBar->hide();
    UpdateCommands();
}

void CMainFrame::EndTemplateEditing(bool applied, int oldTemplate, int templateNumber)
{
    // Placing the template moves the tree's current item and may take items
    // away: each would update the views in the middle of the change.
    ++m_viewUpdatesHeld;
    if (applied && IsValidLevel(templateNumber)) {
        CTemplateTreeCtrl* tree = TemplateTree();
        // The root's data is -1: only a template's own item is an existing one.
        QTreeWidgetItem* item = IsValidLevel(oldTemplate) ? tree->ItemOf(oldTemplate) : nullptr;
        if (item) {
            item->setText(0, cp1252::toQString(GetLevelArray()[templateNumber].GetName()));
            CTreeCtrlEx::SetItemData(item, templateNumber);
        } else {
            PlaceNewTemplate(templateNumber);
        }
    }
    m_treeBar->show();
    m_editingTemplate = false;
    UpdateCommands();
    // The trap bar renumbers the display columns after this returns: the
    // builds and the views wait until it has.
    QMetaObject::invokeMethod(this, &CMainFrame::endTemplateChange, Qt::QueuedConnection);
}

void CMainFrame::WithCommittedTemplates(const std::function<void()>& work)
{
    CGViewWnd* report = ReportView();
    if (CTrapBar* bar = report ? report->GetTrapBar() : nullptr)
        bar->Session().WithCommittedTemplates(work);
    else
        work();
}

void CMainFrame::endTemplateChange()
{
    // A template opened for editing again meanwhile keeps the engine held.
    if (m_templateChangeHeld && !m_editingTemplate) {
        m_templateChangeHeld = false;
        if (m_services.engine)
            m_services.engine->EndChange();
    }
    if (m_viewUpdatesHeld > 0 && --m_viewUpdatesHeld == 0)
        UpdateAllViews();
}

void CMainFrame::PlaceNewTemplate(int level)
{
    CLevelArray& levels = GetLevelArray();
    CTemplateTreeCtrl* tree = TemplateTree();
    levels[level].SetDirection(kDirectionDown);
    // The wizard reads the report the view shows, page by page.
    std::unique_ptr<IReportPages> pages;
    if (CGViewWnd* report = ReportView()) {
        // Every page counts: the scans run to the report's real end, not to an estimate.
        CPelicorDoc& doc = report->Doc();
        int stoppedAt = 0;
        if (!doc.IsCountingFinished())
            doc.CountPages(stoppedAt);
        pages = std::make_unique<CSparePageReader>(doc.GetPages().GetCache(), doc.GetPageCount());
    }
    else
        pages = std::make_unique<NoReportPages>();
    CTreeWiz wizard(*pages, tree, levels);
    int relationship = kRelationOneToMany;
    int parent = -1;
    wizard.FindParentLevel(level, relationship, parent);
    QTreeWidgetItem* parentItem = IsValidLevel(parent) && parent != level ? tree->ItemOf(parent) : nullptr;
    if (!parentItem) {
        parent = -1;
        parentItem = tree->RootItem() ? tree->RootItem() : tree->InsertTemplateItem(CTemplateTreeCtrl::kRootData, nullptr);
    }
    QTreeWidgetItem* item = tree->InsertTemplateItem(level, parentItem);
    if (!item)
        return;
    levels[level].SetRelationship(relationship);
    levels[level].SetParent(parent);
    levels.ResetRelationCache();
    if (wizard.IsOnSameLineEveryPage(level))
        levels[level].SetSuppressRepeatedRows(true);
    if (CTemplateTreeCtrl::GetSiblingCount(item) > 0) {
        TreeItem handle = tree->FindItemByData(tree->GetRootItem(), level);
        wizard.InsertLevelItem(level, handle);
        wizard.AdoptChildLevels(level);
        item = tree->ItemOf(level);
    }
    tree->ExpandAll(-1);
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
    OnTemplatesChanged();
}

bool CMainFrame::LoadAccelTable(const std::string& name)
{
    const bool trapBar = name == "TrapBar";
    if (!trapBar && name != "128")
        return false;
    for (const CommandInfo& info : CommandTable()) {
        if (!*info.shortcut)
            continue;
        const QKeySequence key(QString::fromUtf8(info.shortcut));
        const bool kept = !trapBar || std::find(std::begin(kTrapBarKeys), std::end(kTrapBarKeys), key)
                                          != std::end(kTrapBarKeys);
        m_actions.at(info.id)->setShortcuts(kept ? MainKeysOf(info) : QList<QKeySequence>());
    }
    m_accelTable = name;
    // The table changes as the trap bar opens or closes: what it enables changes too.
    UpdateCommands();
    return true;
}

int CMainFrame::GetSelectedTemplate() const
{
    const QTreeWidgetItem* item = m_treeBar->TemplateTree()->currentItem();
    return item ? static_cast<int>(CTreeCtrlEx::ItemData(item)) : -1;
}

// ---------------------------------------------------------------- hooks

void CMainFrame::OnTemplatesChanged()
{
    if (m_services.engine) {
        m_services.engine->SetKnitNeeded(true);
        m_services.engine->SetPreviewOutOfDate(true);
    }
    GetLevelArray().ResetRelationCache();
    if (m_services.fields)
        m_services.fields->SetTablesOutOfDate(true);
    SetProfileModified(true);
    UpdateAllViews();
}

void CMainFrame::OnElementsChanged()
{
    if (m_services.engine)
        m_services.engine->SetPreviewOutOfDate(true);
    SetProfileModified(true);
    UpdateAllViews();
}

void CMainFrame::AfterProfileLoaded()
{
    RebuildTemplateTree();
    if (m_services.engine) {
        m_services.engine->SetKnitNeeded(true);
        m_services.engine->SetPreviewOutOfDate(true);
    }
    ElementTree()->ExpandToFit();
    if (m_mode == 1) {
        m_view->SwitchMode(1, 1, 0);
    } else {
        m_view->ForgetLastOutputTab();
    }
}

void CMainFrame::UpdateAllViews()
{
    if (m_viewUpdatesHeld > 0)
        return; // the change's end updates them once

    if (CGViewWnd* report = ReportView())
        report->OnUpdate();
    updateOutputViews();
    emit viewsUpdated();
    UpdateCommands();
}

void CMainFrame::GoToReportLine(int page, int line)
{
    SwitchMode(0, 0);
    if (IsReportViewActive())
        emit reportLineRequested(page, line);
}

bool CMainFrame::IsReportViewActive() const { return m_view->CurrentChild() == CKestraView::kReport; }
bool CMainFrame::IsTableViewActive() const { return m_view->CurrentChild() == CKestraView::kTable; }
bool CMainFrame::IsBrowseViewActive() const { return m_view->CurrentChild() == CKestraView::kBrowse; }

CXmlTextView* CMainFrame::shownTextView() const
{
    if (!m_browse || !IsBrowseViewActive() || m_browse->Showing() == CBrowseView::Shows::Page
        || m_browse->PageTrouble() != CBrowseView::Trouble::None)
        return nullptr;
    return m_browse->TextView();
}

// ---------------------------------------------------------------- status and jobs

void CMainFrame::OnSetStatusPane(int which, const QString& text)
{
    if (which == 1 || which == 2)
        m_statusBar->SetPaneText(which - 1, text);
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(WM_BUILD_PROGRESS)) {
        const auto* progress = static_cast<CBuildProgressEvent*>(event);
        OnBuildProgress(progress->Code(), progress->Argument(), progress->Text());
        return true;
    }
    if (event->type() == WorkerStopMessageEvent()) {
        // The job that asks ends once its stop message is answered: its
        // progress and Cancel go now, not only when it has ended.
        if (m_statusBar->IsInProgress()) {
            m_statusBar->EndProgress();
            updateTitle();
        }
        return true;
    }
    if (event->type() == CBrowserWrapper::BrowserMessageType()) {
        const auto* message = static_cast<brightel::CBrowserWndMessageEvent*>(event);
        m_browser->OnBrowserMessage(message->WParam(), message->LParam());
        return true;
    }
    if (event->type() == static_cast<QEvent::Type>(brightel::WM_BROWSER_HYPERLINK)) {
        const auto* link = static_cast<brightel::CBrowserHyperlinkEvent*>(event);
        OnBrowserHyperlink(link->Code(), link->Text());
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::ShowSplashPage()
{
    return m_browser->Show(this, LoadResString(ids::kProductName), BuildResourceUrl("Splash.htm"), false);
}

void CMainFrame::OnBrowserHyperlink(int code, const std::string& text)
{
    if (code == brightel::kHyperlinkTemplate) {
        // A template named on a page: its properties in input mode, whatever its case.
        if (m_editingTemplate)
            return; // the trap bar keeps the window as it is
        SwitchMode(0, 2);
        m_treeBar->show();
        TemplateTree()->SelectTemplateByName(text);
    } else if (code == brightel::kHyperlinkElement) {
        if (m_editingTemplate)
            return;
        SwitchMode(1, 0);
        m_treeBar->show();
        ElementTree()->SelectPath(text);
    }
}

void CMainFrame::OnBuildProgress(int code, long long argument, const std::string& text)
{
    auto clampInt = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    };
    switch (code) {
    case BUILD_STATUS_TEXT:
        // A new export makes what the last one wrote old news.
        if (m_services.engine && m_services.engine->JobState() == kJobExport)
            forgetFilesWritten();
        if (!m_statusBar->IsInProgress())
            m_statusBar->BeginProgress(0, cp1252::toQString(text), true, true);
        break;
    case BUILD_DONE:
        m_statusBar->EndProgress();
        updateTitle();
        onBuildDone(argument);
        break;
    case BUILD_FAILED:
        m_statusBar->EndProgress();
        updateTitle();
        onBuildFailed();
        break;
    case BUILD_PROGRESS_RANGE:
        m_statusBar->SetProgressRange(clampInt(argument));
        break;
    case BUILD_PROGRESS_POS:
        m_statusBar->SetProgressPos(clampInt(argument));
        break;
    case BUILD_PROGRESS_TEXT:
        m_statusBar->SetProgressText(cp1252::toQString(text));
        break;
    default:
        break;
    }
}

void CMainFrame::onBuildDone(long long filesWritten)
{
    if (m_closing || !m_services.engine)
        return; // closing waits for the job itself
    // The engine sets its marks by the job that ended (tables built, preview fresh).
    const int job = m_services.engine->CompleteJob(true);
    if (job == kJobPreview)
        onPreviewBuildEnded(true);
    UpdateAllViews();
    // The user sees the work done: how many files, and where (after the
    // views, which set the status text of their own).
    if (job == kJobExport) {
        SetStatusMessageNamingPath(
            this,
            FormatResString(kXmlFilesWritten, static_cast<int>(std::min<long long>(filesWritten, INT_MAX)), kQuoteMarker),
            m_exportFolder);
        m_filesWrittenLine = m_statusBar->PaneText(1);
    }
}

void CMainFrame::forgetFilesWritten()
{
    // Only while the line is still the export's: a view may have said
    // something of its own since.
    if (!m_filesWrittenLine.isEmpty() && m_statusBar->PaneText(1) == m_filesWrittenLine)
        OnSetStatusPane(2, QString());
    m_filesWrittenLine.clear();
}

void CMainFrame::onBuildFailed()
{
    if (m_closing || !m_services.engine)
        return;
    const int state = m_services.engine->CompleteJob(false);
    // A failed export wrote nothing the status line may claim.
    if (state == kJobExport)
        forgetFilesWritten();
    if (state == kJobPreview)
        onPreviewBuildEnded(false);
    if (state == kJobBuildingTables) {
        CTreeCtrlEx* tree = m_treeBar->TemplateTree();
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
    // Whatever the job, the engine's word on why it failed is shown, over a
    // window that already says what is so: the preview without files, the
    // commands that go with it.
    if (const unsigned message = m_services.engine->ErrorMessageId(); message != 0) {
        if (state == kJobPreview)
            UpdateAllViews();
        UpdateCommands();
        ShowMessage(0, message);
    }
    UpdateAllViews();
}

void CMainFrame::OnCancelJob()
{
    if (m_services.engine)
        if (CThreadJob* job = m_services.engine->Job())
            job->Cancel();
}

bool CMainFrame::CloseWithoutQuestions()
{
    // A close under way (waiting for its job) stays one: the job's end, handled
    // during its wait, is the close's to complete.
    const bool alreadyClosing = m_closing;
    m_closing = true; // the save prompt is skipped
    close();
    // A loop that holds the report (a search, a print job) keeps the window
    // open until it has ended; the window is as it was meanwhile.
    if (isVisible() && !alreadyClosing)
        m_closing = false;
    return !isVisible();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Disabled, the window waits for work under a progress window of its own
    // (with Cancel): its close box does nothing, as no other input reaches it.
    // A question asked now would open under a window that takes no input.
    if (event->spontaneous() && !isEnabled()) {
        event->ignore();
        return;
    }
    // The save prompt comes first: a close the user cancels leaves the job running.
    if (!m_closing && m_services.doc && !m_services.doc->MaybeSave()) {
        event->ignore();
        return;
    }
    m_closing = true;
    if (IXmlEngineHost* engine = m_services.engine) {
        if (CThreadJob* job = engine->Job()) {
            job->Cancel();
            engine->CompleteJob(false); // waits, keeping the event loop running
        }
    }
    if (auto ui = GetShellUi())
        ui->Browser().Close();
    programsettings::SaveWindowPlacement(CurrentPlacement());
    event->accept();
}

// ---------------------------------------------------------------- file commands

void CMainFrame::OnFileOpenProfile()
{
    if (!rules::FileCommand(CurrentState()).enabled || !m_services.prompts || !m_services.doc)
        return;
    const std::string path = m_services.prompts->AskOpenPath(GetFolderSetting(kFolderProfile));
    if (path.empty())
        return;
    m_services.doc->OpenDocumentFile(path);
    // The profile folder follows the chosen file, opened or not (in memory only).
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    SetFolderSetting(kFolderProfile, folder);
    UpdateAllViews();
}

bool CMainFrame::OnFileSave()
{
    const bool saved = m_services.doc && m_services.doc->Save();
    UpdateCommands();
    return saved;
}

bool CMainFrame::OnFileSaveAs()
{
    const bool saved = m_services.doc && m_services.doc->SaveAs();
    UpdateCommands();
    return saved;
}

void CMainFrame::OnFileCloseAll()
{
    if (!rules::FileCommand(CurrentState()).enabled || !m_services.doc)
        return;
    m_services.doc->NewDocument();
    UpdateAllViews();
}

void CMainFrame::OnRecentProfile(int index)
{
    COvRecentFileList* list = m_services.recentProfiles;
    if (!rules::FileCommand(CurrentState()).enabled || !list || !m_services.doc || index < 0 ||
        index >= static_cast<int>(list->Entries().size()))
        return;
    const std::string path = list->Entries()[static_cast<std::size_t>(index)];
    if (!m_services.doc->OpenDocumentFile(path) && !QFileInfo::exists(QString::fromStdString(path)))
        list->Remove(index); // a file that is gone leaves the list
    UpdateAllViews();
}

// ---------------------------------------------------------------- reports

bool CMainFrame::LoadReport(const std::string& path)
{
    CKestraDoc* doc = m_services.doc;
    if (!doc || !doc->LoadReport(path))
        return false;
    if (m_services.fields)
        m_services.fields->SetTablesOutOfDate(true);
    SwitchMode(0, 0);
    UpdateAllViews();
    if (m_services.recentReports)
        m_services.recentReports->Add(path);
    CTemplateTreeCtrl* tree = TemplateTree();
    if (!tree->currentItem() && tree->RootItem())
        tree->setCurrentItem(tree->RootItem());
    UpdateCommands();
    return true;
}

void CMainFrame::OnLoadReport()
{
    if (!rules::LoadReport(CurrentState()).enabled)
        return;
    CExtFileList* files = GetExtFileList();
    const std::string start = LoadReportStartFolder(files ? files->GetFirstFileName().value_or(std::string()) : std::string(),
                                                    GetFolderSetting(kFolderInput),
                                                    m_services.doc ? m_services.doc->PathName() : std::string());
    const std::string path = AskLoadReportPath(this, start, m_loadReportFilter);
    if (path.empty())
        return;
    // The report folder follows the chosen file (in memory only).
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    SetFolderSetting(kFolderInput, folder);
    LoadReport(path);
}

void CMainFrame::OnRecentReport(int index)
{
    COvRecentFileList* list = m_services.recentReports;
    CommandState state = CurrentState();
    state.recentListExists = list != nullptr;
    state.recentListEmpty = !list || list->IsEmpty();
    if (!rules::RecentMenu(state).enabled || !list || index < 0 ||
        index >= static_cast<int>(list->Entries().size()))
        return;
    const std::string path = list->Entries()[static_cast<std::size_t>(index)];
    if (!LoadReport(path))
        list->Remove(index); // a report that cannot be loaded leaves the list
    UpdateCommands();
}

void CMainFrame::OnInputOptions()
{
    // Its OK re-pages the report a build's worker would be reading.
    if (!rules::InputOptions(CurrentState()).enabled || !m_services.fields)
        return;
    CTranslInDialog dialog(this, *m_services.fields, GetExtFileList());
    // Its OK re-pages the report before it stores the number and date
    // settings and reparses the formulas: no build may start in between.
    if (m_services.engine)
        m_services.engine->BeginChange();
    const int result = dialog.exec();
    if (m_services.engine)
        m_services.engine->EndChange();
    if (result == QDialog::Accepted)
        UpdateAllViews();
}

// ---------------------------------------------------------------- templates

CTemplateTreeCtrl* CMainFrame::TemplateTree() const { return m_treeBar->TemplateTree(); }

void CMainFrame::SendCommand(int id)
{
    UpdateCommands();
    QAction* action = Action(id);
    if (action && action->isEnabled())
        action->trigger();
}

void CMainFrame::RebuildTemplateTree()
{
    CTemplateTreeCtrl* tree = TemplateTree();
    tree->clear();
    QTreeWidgetItem* root = tree->InsertTemplateItem(CTemplateTreeCtrl::kRootData, nullptr);
    if (!root)
        return;
    insertTemplateChildren(*tree, root, -1, 0);
    tree->SortChildren(root, true);
    tree->ExpandAll(-1);
    if (!tree->currentItem())
        tree->setCurrentItem(root);
}

void CMainFrame::OnDeleteTemplate()
{
    if (!UpdateCommand(cmd::kDeleteTemplate, CurrentState()).enabled)
        return;
    CTemplateTreeCtrl* tree = TemplateTree();
    QTreeWidgetItem* item = tree->currentItem();
    const int level = CTemplateTreeCtrl::LevelOf(item);
    if (!item || !IsValidLevel(level))
        return;
    // Without its question's text the delete goes ahead unasked.
    if (!LoadResString(kDeleteTemplateQuestion).empty()) {
        const std::string name = cp1252::fromQString(item->text(0));
        if (ShowMessage(MB_OKCANCEL | MB_ICONQUESTION, kDeleteTemplateQuestion, name.c_str()) == IDCANCEL) {
            tree->setFocus();
            return;
        }
    }
    tree->DeleteTemplateItem(item);
    tree->repaint();
    // Element data and triggers of the template go with it.
    if (m_services.elements)
        RenumberTemplateInElementTree(*m_services.elements, level, -1);
    OnTemplatesChanged();
    tree->setFocus();
}

void CMainFrame::OnRenameTemplate()
{
    if (!UpdateCommand(cmd::kRenameTemplate, CurrentState()).enabled)
        return;
    CTemplateTreeCtrl* tree = TemplateTree();
    tree->setFocus();
    tree->BeginRename(tree->currentItem());
}

void CMainFrame::OnPromoteTemplate()
{
    if (!UpdateCommand(cmd::kPromoteTemplate, CurrentState()).enabled)
        return;
    TemplateTree()->PromoteTemplate(TemplateTree()->currentItem());
    OnTemplatesChanged();
}

void CMainFrame::OnDemoteTemplate(int sibling)
{
    if (!UpdateCommand(cmd::kDemoteTemplateFirst + sibling, CurrentState()).enabled)
        return;
    CTemplateTreeCtrl* tree = TemplateTree();
    const int level = CTemplateTreeCtrl::LevelOf(tree->currentItem());
    if (!IsValidLevel(level))
        return;
    const int parentBefore = GetLevelArray()[level].GetParent();
    tree->DemoteTemplate(tree->currentItem(), sibling);
    if (GetLevelArray()[level].GetParent() != parentBefore)
        OnTemplatesChanged();
}

// ---------------------------------------------------------------- output options

void CMainFrame::OnValidate()
{
    if (!m_services.doc || m_services.doc->SchemaPath().empty())
        return;
    m_services.doc->Output().validate = !m_services.doc->Output().validate;
    SetProfileModified(true);
    // What the preview shows was checked the other way.
    AllowPreviewBuild();
    UpdateAllViews();
}

void CMainFrame::OnIncludeStylesheet()
{
    if (!m_services.doc || m_services.doc->Output().stylesheet.empty())
        return;
    m_services.doc->Output().includeStylesheet = !m_services.doc->Output().includeStylesheet;
    SetProfileModified(true);
    AllowPreviewBuild();
    UpdateAllViews();
}

void CMainFrame::OnAppAbout()
{
    QDialog about(this);
    about.setObjectName(QStringLiteral("100"));
    about.setWindowTitle(tr("About Tarnwick"));
    auto* layout = new QVBoxLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    auto* text = new QLabel(tr("Tarnwick Version <version>"), &about);
    text->setObjectName(QStringLiteral("9632"));
    text->setTextFormat(Qt::PlainText);
    text->setText(text->text().replace(QStringLiteral("<version>"), cp1252::toQString(LoadResString(kVersionString))));
    auto* notice = new QLabel(tr("Turns text reports into XML."), &about);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addWidget(notice);
    layout->addWidget(buttons);
    // Laid out for its texts, the box may be narrower than its title.
    about.adjustSize();
    FitWindowTitle(about);
    about.exec();
}

void CMainFrame::OnHelp()
{
    unsigned context = GetCurrentHelpContext();
    // No window set a context: the pane with the focus names its own page.
    for (const QWidget* widget = context ? nullptr : focusWidget(); widget && !context; widget = widget->parentWidget()) {
        context = widget->property(resources::kHelpContextProperty).toUInt();
        if (widget == this)
            break;
    }
    ShowHelpTopic(context);
}

void CMainFrame::OnHelpTopics() { ShowHelpTopic(0); }

void CMainFrame::OnPrintSetup()
{
    // The program prints reports: the setup carries the report's orientation
    // and leaves the printer and paper for printing to use.
    GetPrintSettings().PrintSetup(kPageSetupReport, true, this);
}

} // namespace tarnwick
