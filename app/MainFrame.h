#pragma once
// The program's one main window: menus and toolbar made from the command
// table, the status bar with its progress display, the tree bar, and the
// tabbed main view. It keeps the mode (input 0, output 1) and the flag that a
// template is being edited, which every enabling rule reads, and it turns the
// build jobs' progress events into the status bar's picture.

#include "app/CommandRules.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarnwick {

class CBrowserWrapper;
class CGViewWnd;
class CDialogPrompts;
class CElementTree;
class CElementTreeCtrl;
class CElementTreeItem;
class CKestraDoc;
class IElementPrompts;
class IOutputFrame;
class IOutputPrompts;
class CXmlFileSeries;
class CElementPropertyView;
class CBrowseView;
class CXmlTextView;
class CFindController;
class CKestraView;
class COvRecentFileList;
class CReportDB;
class CStatusBarEx;
class CTableView;
class CTemplatePropertyView;
class CTemplateTreeCtrl;
class CTreeBar;
class IXmlEngineHost;
struct WindowPlacement;

// Set status pane 0 or 1 (wParam 1 or 2; other values are ignored).
inline constexpr int WM_SET_STATUS_PANE = 0x0400 + 5;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        CKestraDoc* doc = nullptr;
        IXmlEngineHost* engine = nullptr;
        CReportDB* fields = nullptr;                 // the application's field table
        CElementTree* elements = nullptr;            // the output tree (template renumbering)
        COvRecentFileList* recentReports = nullptr;
        COvRecentFileList* recentProfiles = nullptr;
        CDialogPrompts* prompts = nullptr;           // null: Open Profile has no dialog
        COvRecentFileList* recentDtds = nullptr;     // the recent DTD and schema names
        COvRecentFileList* recentStylesheets = nullptr;
        // The element commands' dialogs; null: the window's own.
        IElementPrompts* elementPrompts = nullptr;
        // The XML output commands' dialogs; null: the window's own.
        IOutputPrompts* outputPrompts = nullptr;
    };

    explicit CMainFrame(const Services& services, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // ---- Commands ----
    QAction* Action(int id) const;
    CommandState CurrentState() const;
    // Runs every enabling rule (before menus show and after each change of state).
    void UpdateCommands();
    // The command as the window receives it from a control: carried out when
    // its rule enables it, ignored otherwise.
    void SendCommand(int id);

    // ---- Showing ----
    // The saved placement (maximised when there is none), then both trees.
    void ShowMainWindow(bool visible = true);
    // The splash page in the browser window; false when the window cannot be made.
    bool ShowSplashPage();
    WindowPlacement CurrentPlacement() const;

    // ---- Modes ----
    int Mode() const { return m_mode; }
    void SwitchMode(int mode, int tab);
    void OnToggleMode();

    // ---- Template editing as the frame sees it ----
    bool IsEditingTemplate() const { return m_editingTemplate; }
    void BeginTemplateEditing();
    void EndTemplateEditing(bool applied, int oldTemplate, int templateNumber);
    // Runs work (a save) with the templates as committed: a template being
    // edited counts as it was before the edit until the edit is applied.
    void WithCommittedTemplates(const std::function<void()>& work);
    // The template number of the template tree's selection; -1 when none.
    int GetSelectedTemplate() const;
    // Makes a key table the frame's: "128" the main one, "TrapBar" while the
    // trap bar edits (no clipboard keys, so they reach its editors). False
    // for an unknown table.
    bool LoadAccelTable(const std::string& name);
    const std::string& AccelTable() const { return m_accelTable; }

    // ---- The template tree ----
    CTemplateTreeCtrl* TemplateTree() const;
    // The tree anew from the template records: "(Root)", every defined
    // template under its parent, siblings by their order numbers.
    void RebuildTemplateTree();

    // ---- The element tree ----
    CElementTreeCtrl* ElementTree() const;
    // What the output side's controls and dialogs ask of the window.
    IOutputFrame& OutputFrame() const;
    // The element tree anew from the loaded DTD or schema (empty without
    // one), with its schema log; expanded to fit, the root selected.
    void RebuildElementTree();
    // Loads a DTD or schema (a path or URL), asks for its root element when
    // it names none, and builds the element tree from it. False when the
    // load fails or the root dialog is cancelled (the old tree stays).
    bool LoadSchema(const std::string& path);

    // ---- The XML output ----
    // Something to build: a template with lines (the page header's counts),
    // a report open, an output tree with a root, and somewhere in the tree a
    // data item taken from a template.
    bool CanBuildXml() const;
    // The files of the last preview build, with the preview's cursor.
    CXmlFileSeries& XmlFileSeries() const { return *m_xmlFileSeries; }
    // Deletes the preview's files and forgets them (a profile emptied or loaded).
    void ClearXmlFileSeries();
    // Runs before a build starts: a view reading the work tables lets them go.
    void SetBeforeBuildHook(std::function<void()> hook) { m_beforeBuild = std::move(hook); }
    // The preview may build once more when it is shown and out of date.
    void AllowPreviewBuild();

    // ---- Reports ----
    // The common way a report becomes the current input: input mode with the
    // Report tab, and the report joins the recent reports. False when it
    // cannot be opened (the file list and the report document have said why).
    bool LoadReport(const std::string& path);

    // ---- Hooks after changes ----
    void OnTemplatesChanged();
    void OnElementsChanged();
    // The document's after-load step.
    void AfterProfileLoaded();
    void UpdateAllViews();

    // ---- Status ----
    void OnSetStatusPane(int which, const QString& text);
    void OnBuildProgress(int code, long long argument, const std::string& text);
    void OnCancelJob();
    bool IsClosing() const { return m_closing; }

    // Input mode with the Report tab; the report view scrolls to the line and selects it.
    void GoToReportLine(int page, int line);

    bool IsReportViewActive() const;
    bool IsTableViewActive() const;
    bool IsBrowseViewActive() const;

    CStatusBarEx* StatusBarEx() const { return m_statusBar; }
    CElementPropertyView* ElementPropertyView() const { return m_elementPane; }
    CBrowseView* BrowseView() const { return m_browse; }
    CTableView* TableView() const { return m_table; }
    CTemplatePropertyView* TemplatePropertyView() const { return m_templatePane; }
    CFindController* FindController() const { return m_find; }
    CTreeBar* TreeBar() const { return m_treeBar; }
    CKestraView* View() const { return m_view; }
    CKestraDoc* Document() const { return m_services.doc; }

    // ---- Command handlers ----
    void OnFileOpenProfile();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnFileCloseAll();
    void OnRecentProfile(int index);
    void OnLoadReport();
    void OnRecentReport(int index);
    void OnInputOptions();
    void OnDeleteTemplate();
    void OnRenameTemplate();
    void OnPromoteTemplate();
    void OnDemoteTemplate(int sibling);
    void OnNewElement();
    void OnEditElement();
    void OnDeleteElement();
    void OnRenameElement();
    void OnCloneElement();
    void OnPromoteElement();
    void OnDemoteElement();
    void OnInsertRoot();
    void OnRemoveRoot();
    void OnImportElements();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnLoadSchema();
    void OnSchemaLog();
    void OnGenerateSchema();
    // A page's link: 175 an element by its path, 176 a template by its name.
    void OnBrowserHyperlink(int code, const std::string& text);
    void OnTreeBar();
    void OnValidate();
    void OnIncludeStylesheet();
    void OnExportXml();
    void OnRefreshXml();
    void OnOutputOptions();
    void OnInputFolders();
    void OnOutputFolders();
    void OnAnalysis();
    void OnFirstXmlDocument();
    void OnPreviousXmlDocument();
    void OnNextXmlDocument();
    void OnLastXmlDocument();
    void OnSearchXmlNames();
    void OnEditFind();
    void OnFindNext();
    void OnAppAbout();
    void OnHelp();
    void OnHelpTopics();
    void OnPrintSetup();
    // Closes as Exit does but asks nothing (a termination signal): a running
    // job is cancelled, unsaved changes are not saved. False when the window
    // stays open (a search or a print job runs and is asked to stop).
    bool CloseWithoutQuestions();

signals:
    // Every view updates itself from the document and the frame's state.
    void viewsUpdated();
    // The report view shows and selects this line (page and line from 1).
    void reportLineRequested(int page, int line);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void connectCommands();
    // The report view while its tab is the one shown (null otherwise).
    CGViewWnd* ActiveReportView() const;
    CGViewWnd* ReportView() const;
    void updateRecentMenu(COvRecentFileList* list, int firstId, const QString& ownText, bool available);
    void updateTitle();
    void onBuildDone(long long filesWritten);
    void onBuildFailed();
    void forgetFilesWritten();
    // The Browse tab's text view, while the tab is shown and shows a file as its text.
    CXmlTextView* shownTextView() const;
    // The end of a template's editing once the trap bar has finished its own
    // changes: builds may start again and the views update once.
    void endTemplateChange();

    Services m_services;
    std::map<int, QAction*> m_actions;
    CStatusBarEx* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    CTreeBar* m_treeBar = nullptr;
    CKestraView* m_view = nullptr;
    bool m_editingTemplate = false;
    bool m_templateChangeHeld = false; // the engine starts no job while a template is edited
    int m_viewUpdatesHeld = 0;         // the views wait for the end of a structural change
    int m_mode = 0;
    bool m_closing = false;
    std::string m_exportFolder; // where the last Export XML writes
    // The status line that says what the last export wrote, while it says it:
    // an export that starts or fails takes it back.
    QString m_filesWrittenLine;
    std::unique_ptr<CBrowserWrapper> m_browser; // the program's pages: splash, help, analysis
    std::string m_accelTable = "128";
    class ReportViewFrame;
    std::unique_ptr<ReportViewFrame> m_reportFrame; // what the report view asks of the frame
    class TemplateTreeHost;
    std::unique_ptr<TemplateTreeHost> m_templateTreeHost; // what the template tree asks of the frame
    int m_loadReportFilter = 1; // the Load Report dialog's filter, for the rest of the run
    // The new template's place as the report shows it, when editing applied one.
    void PlaceNewTemplate(int level);

    // The element side.
    void connectElementCommands();
    void fillElementState(CommandState& s) const;
    bool elementTreeHasFocus() const;
    IElementPrompts* elementPrompts() const;
    CElementTree* elementModel() const { return m_services.elements; }
    class OutputFrameHost;
    std::unique_ptr<OutputFrameHost> m_outputFrame; // what the element tree and its dialogs ask of the frame
    std::unique_ptr<IElementPrompts> m_ownElementPrompts;

    // The XML output side.
    void connectOutputCommands();
    void fillOutputState(CommandState& s) const;
    IOutputPrompts* outputPrompts() const;
    // The series commands move the cursor only while the preview is the tab shown.
    void moveInSeries(int id);
    std::unique_ptr<CXmlFileSeries> m_xmlFileSeries;
    std::unique_ptr<IOutputPrompts> m_ownOutputPrompts;
    std::function<void()> m_beforeBuild;
    // A child view was shown: the find dialog follows the searchable one.
    void onChildShown(int child);
    // The shown output view takes the document's changes.
    void updateOutputViews();
    // A preview build's end: the preview takes its files, or shows that there are none.
    void onPreviewBuildEnded(bool succeeded);
    void destroyOutputViews();
    CElementPropertyView* m_elementPane = nullptr; // the output Properties tab
    CFindController* m_find = nullptr;              // the one find dialog's side of the window
    class BrowseViewHost;
    std::unique_ptr<BrowseViewHost> m_browseHost;   // what the preview asks of the window
    CBrowseView* m_browse = nullptr;                // the Browse tab
    int m_shownChild = -1;                          // the child view last shown

    // The table side: the Table tab and the input Properties tab.
    void connectTableViews();
    // The table view while its tab is the one shown (null otherwise).
    CTableView* ActiveTableView() const;
    // The window's commands that the shown table view or template pane decides.
    void updateTableCommands();
    // Copy in the shown table view or template pane; false when neither shows.
    bool copyInTableViews();
    void destroyTableViews();
    class TableViewHost;
    std::unique_ptr<TableViewHost> m_tableHost;     // what the table view asks of the window
    CTableView* m_table = nullptr;                  // the Table tab
    class TemplatePaneFrame;
    std::unique_ptr<TemplatePaneFrame> m_templatePaneFrame; // what the template pane asks of the window
    CTemplatePropertyView* m_templatePane = nullptr; // the input Properties tab
};

// Formats a string-table message (at most 127 characters; longer texts are
// cut) into status pane 1; id 0 clears it.
void SetStatusMessage(CMainFrame* frame, unsigned stringId, ...);
// The same for a message that names a file or folder: formatted holds
// kQuoteMarker where the path goes, which is native (UTF-8) and goes in as it
// stands, never through Windows-1252.
void SetStatusMessageNamingPath(CMainFrame* frame, const std::string& formatted, const std::string& path);

} // namespace tarnwick
