// The main window's element side: the element commands with their rules'
// state, Cut, Copy and Paste in the element tree, loading a DTD or schema
// with its root choice and schema log, Generate Schema, and what the element
// tree and its dialogs ask of the window.

#include "app/CommandIds.h"
#include "app/ElementPrompts.h"
#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/MainFrameOutputHost.h"
#include "app/ProfileDocument.h"
#include "app/ProgramSchemaReaders.h"
#include "app/RecentFileList.h"
#include "app/SchemaFolder.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "browsercontrol/BrowserWrapper.h"
#include "buildengine/SchemaLogBuilder.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "inputui/GViewWnd.h"
#include "inputui/ReportCommandIds.h"
#include "outputui/ElementTreeCtrl.h"
#include "outputui/OutputFrame.h"
#include "outputui/XmlTextView.h"
#include "schema/Dtd.h"
#include "schema/ElementBranches.h"
#include "schema/ElementTree.h"
#include "schema/XsdGenerator.h"
#include "schema/XsdSchema.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QUrl>

namespace tarnwick {

namespace {

// String-table ids for this file's questions, captions and status or error messages; each is
// loaded or formatted through the resource helpers.
constexpr unsigned kNewElementName = 219;
constexpr unsigned kRemoveRootQuestion = 220;
constexpr unsigned kDeleteElementQuestion = 221;
constexpr unsigned kDeleteBranchQuestion = 222;
constexpr unsigned kSchemaLogCaption = 207;
constexpr unsigned kTooDeep = 1470;
constexpr unsigned kSchemaWritten = 1522;
constexpr unsigned kSchemaNotWritten = 1560;

// The schema log's sections: the notes' categories in the log's order, each
// under its heading.
constexpr struct {
    // The note category that WriteAuditItems picks out of the tree's audit list, and the string id
    // of the heading it is written under.
    int category;
    unsigned heading;
} kLogSections[] = {{0, kLogTruncated}, {3, kLogChoice},       {1, kLogRequired},
                    {2, kLogOptional},  {4, kLogRequiredAny}, {5, kLogOptionalAny}};

// Scoped busy cursor: the constructor pushes the wait cursor and the destructor pops it. Copying
// is deleted so each push is matched by exactly one pop.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Shown when an insert or a subtree copy returns null, which the handlers below treat as the depth
// limit being reached; kMaxElementDepth fills the message's argument.
void reportTooDeep() { ShowMessage(MB_OK | MB_ICONSTOP, kTooDeep, kMaxElementDepth); }

// Asks a confirmation of the string table with OK and Cancel; true to go
// ahead. Without its text no question is asked.
bool confirm(unsigned id, const std::string& name)
{
    // A string id with no text in the table means there is no question, so the action goes ahead
    // as if OK had been pressed.
    if (LoadResString(id).empty())
        return true;
    // Only Cancel refuses; any other result of the box counts as consent.
    return ShowMessage(MB_OKCANCEL | MB_ICONQUESTION, id, name.c_str()) != IDCANCEL;
}

// The sibling one row above: null for a null item, for the first child (row 0), or when the item
// has no parent. Example: an item at row 2 gives its parent's child at row 1.
CElementTreeItem* previousSibling(const CElementTreeItem* item)
{
    if (!item || item->GetRow() == 0)
        return nullptr;
    const CElementTreeItem* parent = item->GetParent();
    return parent ? parent->GetChild(item->GetRow() - 1) : nullptr;
}

} // namespace

std::optional<std::string> SchemaFolderOf(const std::string& name)
{
    std::string local = name;
    if (HasUrlScheme(name)) {
        const QUrl url(QString::fromStdString(name));
        if (!url.isLocalFile())
            return std::nullopt;
        local = url.toLocalFile().toStdString();
    }
    const QFileInfo info(QString::fromStdString(local));
    if (local.empty() || !info.isFile())
        return std::nullopt;
    std::string folder = info.absolutePath().toStdString();
    // The absolute path normally lacks the trailing slash, so one is added ("/data" becomes
    // "/data/"); a path that already ends in '/', such as "/", is left alone.
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// ---------------------------------------------------------------- what the output side asks

CElementTreeCtrl* CMainFrame::ElementTree() const { return m_treeBar ? m_treeBar->ElementTree() : nullptr; }

// m_outputFrame is made in connectElementCommands, so this reference is only valid once that has
// run.
IOutputFrame& CMainFrame::OutputFrame() const { return *m_outputFrame; }

IElementPrompts* CMainFrame::elementPrompts() const
{
    // The prompts supplied by the services win. The window's own are made only when none were
    // supplied, so after connectElementCommands one of the two is set.
    return m_services.elementPrompts ? m_services.elementPrompts : m_ownElementPrompts.get();
}

bool CMainFrame::elementTreeHasFocus() const
{
    const CElementTreeCtrl* tree = ElementTree();
    // The tree must be visible and be the focus widget itself; focus on another widget inside the
    // tree bar does not count.
    return tree && tree->isVisible() && QApplication::focusWidget() == tree;
}

void CMainFrame::connectElementCommands()
{
    // The host is made first because the tree is given it as its frame below. The tree bar must
    // already exist, since ElementTree() is used without a check.
    m_outputFrame = std::make_unique<OutputFrameHost>(*this);
    if (!m_services.elementPrompts)
        m_ownElementPrompts = std::make_unique<CElementDialogPrompts>(this);
    CElementTreeCtrl* tree = ElementTree();
    tree->SetTree(m_services.elements);
    tree->SetFrame(m_outputFrame.get());

    using namespace cmd;
    // at() throws for an id missing from m_actions, so every id listed here must have been made by
    // createActions.
    auto on = [this](int id, void (CMainFrame::*handler)()) {
        connect(m_actions.at(id), &QAction::triggered, this, handler);
    };
    on(kNewElement, &CMainFrame::OnNewElement);
    on(kEditElement, &CMainFrame::OnEditElement);
    on(kDeleteElement, &CMainFrame::OnDeleteElement);
    on(kRenameElement, &CMainFrame::OnRenameElement);
    on(kCloneElement, &CMainFrame::OnCloneElement);
    on(kPromoteElement, &CMainFrame::OnPromoteElement);
    on(kDemoteElement, &CMainFrame::OnDemoteElement);
    on(kInsertRoot, &CMainFrame::OnInsertRoot);
    on(kRemoveRoot, &CMainFrame::OnRemoveRoot);
    on(kImportElements, &CMainFrame::OnImportElements);
    on(kCopy, &CMainFrame::OnEditCopy);
    on(kCut, &CMainFrame::OnEditCut);
    on(kPaste, &CMainFrame::OnEditPaste);
    on(kLoadSchema, &CMainFrame::OnLoadSchema);
    on(kSchemaLog, &CMainFrame::OnSchemaLog);
    on(kGenerateSchema, &CMainFrame::OnGenerateSchema);

    // Cut, Copy and Paste follow the focus and the clipboard's content.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // Enabling is not recomputed while the window is closing.
        if (!m_closing)
            UpdateCommands();
    });
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            if (!m_closing)
                UpdateCommands();
        });
}

// Fills the element and schema fields of the command state. The clipboard fields are written only
// while the tree has focus; otherwise they keep whatever value s already held.
void CMainFrame::fillElementState(CommandState& s) const
{
    const CElementTreeCtrl* tree = ElementTree();
    const CElementTree* model = tree ? tree->Tree() : nullptr;
    s.elementTreeEmpty = !model || model->IsEmpty();
    const CElementTreeItem* selected = tree ? tree->SelectedItem() : nullptr;
    s.elementSelected = selected != nullptr;
    if (selected) {
        const CElementTreeItem* parent = selected->GetParent();
        s.elementSelectionIsRoot = selected == model->GetRootItem();
        s.elementHasParent = parent != nullptr;
        // The parent is top level when it has no parent of its own, so the selection sits directly
        // under the root.
        s.elementParentIsTopLevel = parent && !parent->GetParent();
        s.elementHasText = selected->GetNode().HasText();
        const CElementTreeItem* previous = previousSibling(selected);
        s.elementHasPreviousSibling = previous != nullptr;
        s.elementPreviousSiblingHasText = previous && previous->GetNode().HasText();
    }
    // Zero when there is no model or the model has no root.
    s.elementRootChildren = model && model->GetRootItem() ? model->GetRootItem()->GetChildCount() : 0;
    const CLevelArray& levels = GetLevelArray();
    // The scan stops at the first template level that is in use.
    for (int level = 0; level < kLevelCount && !s.templatesInUse; ++level)
        s.templatesInUse = levels[level].IsUsed();
    s.elementTreeHasFocus = elementTreeHasFocus();
    if (s.elementTreeHasFocus) {
        s.elementCanCopy = tree->CanCopy();
        s.elementCanCut = tree->CanCut();
        s.elementCanPaste = tree->CanPaste();
    }
    s.hasSchemaLog = m_services.doc && !m_services.doc->SchemaLogPath().empty();
    if (const IElementPrompts* prompts = elementPrompts()) {
        s.canEditElements = prompts->CanEditElements();
        s.canImportElements = prompts->CanImportElements();
        // Load Schema also needs the document to offer schema readers, not only the prompts'
        // consent.
        s.canLoadSchema = prompts->CanLoadSchema() && m_services.doc && m_services.doc->HasSchemaReaders();
        s.canGenerateSchema = prompts->CanGenerateSchema();
    }
}

// ---------------------------------------------------------------- element commands

void CMainFrame::OnNewElement()
{
    // Each handler checks its rule again against the current state, so a trigger that arrives
    // while the command is disabled does nothing. The lines below rely on this, for example when
    // they use the selection without a null check.
    if (!UpdateCommand(cmd::kNewElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* parent = tree->SelectedItem();
    // Set before the dialog opens so that the sheet can propose a template for this parent.
    tree->SetCommandItem(parent); // the sheet proposes a template for this parent
    // A null node and a null item ask the dialog for a new element.
    const std::optional<CElementNode> node = elementPrompts()->EditElement(nullptr, nullptr, OutputFrame());
    if (node) {
        // With no selection the element is inserted at the top, into what was an empty tree.
        if (!parent)
            tree->viewport()->update(); // the empty tree's hint goes
        // A null result means the new element would nest too deeply; nothing is inserted.
        if (CElementTreeItem* item = tree->InsertElement(*node, parent)) {
            tree->ExpandItem(parent);
            tree->SelectItem(item);
            OnElementsChanged();
        } else {
            reportTooDeep();
        }
    }
    // Focus returns to the tree whether the dialog was confirmed or cancelled.
    tree->setFocus();
}

void CMainFrame::OnEditElement()
{
    if (!UpdateCommand(cmd::kEditElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* item = tree->SelectedItem();
    const std::optional<CElementNode> edited = elementPrompts()->EditElement(&item->GetNode(), item, OutputFrame());
    // The item is looked up in the tree again after the dialog closes, and the edit is dropped if
    // the item is no longer there.
    if (edited && tree->Tree()->Contains(item)) {
        // An element with text content has no child elements.
        if (edited->HasText())
            tree->Tree()->DeleteChildren(item);
        tree->Tree()->AssignNode(item, *edited);
        OnElementsChanged();
    }
    tree->setFocus();
}

void CMainFrame::OnDeleteElement()
{
    if (!UpdateCommand(cmd::kDeleteElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* item = tree->SelectedItem();
    // An item with children gets the question about deleting a whole branch.
    const unsigned question = item->GetChildCount() > 0 ? kDeleteBranchQuestion : kDeleteElementQuestion;
    // The change hook runs only when the user agrees and the delete succeeds.
    if (confirm(question, item->GetNode().GetName()) && tree->DeleteItem(item))
        OnElementsChanged();
    tree->setFocus();
}

void CMainFrame::OnRenameElement()
{
    if (!UpdateCommand(cmd::kRenameElement, CurrentState()).enabled)
        return;
    // Only starts in-place editing of the name; this handler itself changes nothing in the tree.
    ElementTree()->BeginRename(ElementTree()->SelectedItem());
}

void CMainFrame::OnCloneElement()
{
    if (!UpdateCommand(cmd::kCloneElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* item = tree->SelectedItem();
    // The copy goes under the same parent as the original.
    CElementTreeItem* copy = tree->CopySubtree(item, item->GetParent());
    if (!copy) {
        reportTooDeep();
        return;
    }
    tree->ExpandBranch(copy, -1);
    tree->SelectItem(copy);
    OnElementsChanged();
}

void CMainFrame::OnPromoteElement()
{
    if (!UpdateCommand(cmd::kPromoteElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* item = tree->SelectedItem();
    // The item is placed after its own parent, one level higher. A null result leaves the
    // selection as it was and runs no hook.
    if (CElementTreeItem* moved = tree->MoveItemAfter(item, item->GetParent())) {
        tree->SelectItem(moved);
        OnElementsChanged();
    }
}

void CMainFrame::OnDemoteElement()
{
    if (!UpdateCommand(cmd::kDemoteElement, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* item = tree->SelectedItem();
    CElementTreeItem* previous = previousSibling(item);
    // A copy that does not fit leaves the tree as it was.
    CElementTreeItem* copy = tree->CopySubtree(item, previous);
    if (!copy) {
        reportTooDeep();
        return;
    }
    tree->DeleteItem(item);
    tree->ExpandItem(previous);
    tree->SelectItem(copy);
    OnElementsChanged();
}

void CMainFrame::OnInsertRoot()
{
    if (!UpdateCommand(cmd::kInsertRoot, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* oldRoot = tree->RootItem();
    // A new top item named by the string table, inserted without a parent.
    CElementTreeItem* newRoot = tree->InsertElement(CElementNode(LoadResString(kNewElementName)), nullptr);
    if (!newRoot)
        return;
    // The whole old tree is copied under the new root. If that fails, the new root is removed
    // again.
    if (!tree->CopySubtree(oldRoot, newRoot)) {
        // One level more than the tree may nest: the old tree stays as it was.
        tree->DeleteItem(newRoot);
        reportTooDeep();
        return;
    }
    // The old root is deleted only after its copy is in place.
    tree->DeleteItem(oldRoot);
    tree->SelectItem(newRoot);
    tree->ExpandBranch(newRoot, -1);
    OnElementsChanged();
    // Rename comes last, once the new root is selected and expanded.
    tree->BeginRename(newRoot); // the user types the new root's name
}

void CMainFrame::OnRemoveRoot()
{
    if (!UpdateCommand(cmd::kRemoveRoot, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    CElementTreeItem* root = tree->RootItem();
    if (!confirm(kRemoveRootQuestion, root->GetNode().GetName())) {
        tree->setFocus();
        return;
    }
    // Only a single child is lifted up to take the root's place. With zero or several children,
    // deleting the root below empties the tree; for example, a root with three children leaves
    // nothing.
    if (root->GetChildCount() == 1) {
        // The only child becomes the root.
        if (CElementTreeItem* newRoot = tree->CopySubtree(root->GetChild(0), nullptr)) {
            tree->SelectItem(newRoot);
            tree->ExpandBranch(newRoot, -1);
        }
    }
    tree->DeleteItem(root);
    OnElementsChanged();
    tree->setFocus();
}

void CMainFrame::OnImportElements()
{
    if (!UpdateCommand(cmd::kImportElements, CurrentState()).enabled)
        return;
    CElementTreeCtrl* tree = ElementTree();
    // nullopt means the dialog was cancelled; nothing changes apart from the focus.
    const std::optional<int> level = elementPrompts()->AskImportTemplate();
    if (level) {
        // Elements that already repeat on a template keep it to themselves.
        TemplateCounts counts{};
        // Usage is counted before the import so that the import can see which elements already
        // repeat on a template.
        CountTemplateUsage(tree->RootItem(), counts, true, false);
        CElementTreeItem* parent = tree->SelectedItem();
        if (!parent)
            tree->viewport()->update();
        CTemplateImportSource source;
        source.fields = m_services.fields;
        source.templateTree = TemplateTree();
        ImportTemplateElements(*tree->Tree(), *level, parent, *level < 0, counts, source);
        tree->ExpandAll(-1);
        // The import's parent stays selected; with no parent, the root is selected.
        tree->SelectItem(parent ? parent : tree->RootItem());
        OnElementsChanged();
    }
    tree->setFocus();
}

// ---------------------------------------------------------------- clipboard

void CMainFrame::OnEditCopy()
{
    // Copy goes, in order, to the element tree when it has focus, then the table view or template
    // pane, then the Browse tab's text view, then the shown report view.
    CommandState state = CurrentState();
    if (state.elementTreeHasFocus) {
        // While the tree has focus no other view is tried, even when the tree's Copy is disabled.
        if (rules::ElementCopy(state).enabled)
            ElementTree()->CopyToClipboard();
        return;
    }
    // Otherwise the Copy of the view shown.
    if (copyInTableViews()) {
        UpdateCommands();
        return;
    }
    if (CXmlTextView* text = shownTextView()) {
        text->Copy();
        return;
    }
    if (CGViewWnd* report = ActiveReportView())
        report->HandleCommand(reportcmd::kEditCopy);
    UpdateCommands();
}

void CMainFrame::OnEditCut()
{
    // Cut and Paste act only in the element tree, so only the element rules decide them.
    if (!rules::ElementCut(CurrentState()).enabled)
        return;
    if (ElementTree()->CutToClipboard())
        OnElementsChanged();
}

void CMainFrame::OnEditPaste()
{
    if (!rules::ElementPaste(CurrentState()).enabled)
        return;
    if (ElementTree()->PasteFromClipboard())
        OnElementsChanged();
}

// ---------------------------------------------------------------- schemas

void CMainFrame::OnLoadSchema()
{
    if (!rules::LoadSchema(CurrentState()).enabled)
        return;
    IElementPrompts* prompts = elementPrompts();
    // The recent schema names are offered in the name dialog; an empty answer means cancel.
    const std::vector<std::string> recent = m_outputFrame->RecentSchemas();
    const std::string name = prompts->AskSchemaName(recent);
    if (name.empty())
        return;
    // A local file's folder becomes the DTD folder (in memory only); a URL
    // leaves it, and is read once: by the load itself.
    if (const std::optional<std::string> folder = SchemaFolderOf(name))
        SetFolderSetting(kFolderDtd, *folder);
    // The DTD folder has already been set even when the load fails; the recent list and the
    // document's path change only on success.
    if (!LoadSchema(name))
        return;
    if (m_services.recentDtds)
        m_services.recentDtds->Add(name, false);
    // LoadSchema has already stored this path; it is stored again here after the recent list is
    // updated.
    m_services.doc->SetSchemaPath(name);
}

bool CMainFrame::LoadSchema(const std::string& path)
{
    CKestraDoc* doc = m_services.doc;
    // No document or a failed read returns false before anything else changes.
    if (!doc || !doc->LoadSchemaFile(path))
        return false;
    IElementPrompts* prompts = elementPrompts();
    CLoadedSchema* loaded = doc->Schema();
    // Only a DTD or an XSD may lack a root, and each is asked for one in its own way; any other
    // loaded kind skips the question.
    if (auto* dtd = dynamic_cast<CLoadedDtd*>(loaded)) {
        CDTD& model = dtd->Model();
        if (model.GetRootElementName().empty()) {
            // With no prompts, a missing root is treated like a cancelled dialog.
            const std::optional<std::string> root = prompts ? prompts->AskRootElement(&model, nullptr) : std::nullopt;
            if (!root)
                return false; // the schema stays loaded; the tree stays as it was
            model.SetRootElementName(*root);
        }
    } else if (auto* xsd = dynamic_cast<CLoadedXsd*>(loaded)) {
        CXsdSchema& schema = xsd->Schema();
        if (schema.m_rootElementPath.empty()) {
            const std::optional<std::string> root = prompts ? prompts->AskRootElement(nullptr, &schema) : std::nullopt;
            if (!root)
                return false;
            schema.m_rootElementPath = *root;
        }
    }
    // Output mode (1) with tab 0, and the tree bar shown, before the tree is rebuilt.
    SwitchMode(1, 0);
    m_treeBar->show();
    RebuildElementTree();
    doc->SetSchemaPath(path);
    // A newly loaded schema clears the output's validate option and marks the profile modified.
    doc->Output().validate = false;
    SetProfileModified(true);
    UpdateAllViews();
    return true;
}

void CMainFrame::RebuildElementTree()
{
    CElementTree* tree = m_services.elements;
    CElementTreeCtrl* ctrl = ElementTree();
    // Without a model nothing happens, not even the commands' update.
    if (!tree)
        return;
    const WaitCursor wait;
    CAuditList log;
    log.reserve(10);
    std::string rootName;
    const CKestraDoc* doc = m_services.doc;
    const CLoadedSchema* loaded = doc ? doc->Schema() : nullptr;
    {
        // One reset for the views, however many elements the schema makes.
        const CElementTree::BulkChange change(*tree);
        tree->Clear();
        if (const auto* dtd = dynamic_cast<const CLoadedDtd*>(loaded)) {
            rootName = dtd->Model().GetRootElementName();
            if (!rootName.empty())
                BuildTreeFromSchema(*tree, dtd->Model(), log);
        } else if (const auto* xsd = dynamic_cast<const CLoadedXsd*>(loaded)) {
            rootName = xsd->Schema().m_rootElementPath;
            if (!rootName.empty())
                BuildTreeFromSchema(*tree, xsd->Schema(), log);
        }
    }
    // With no root name the tree stays cleared and no log page is written.
    if (!rootName.empty()) {
        // The notes go on the page while the list is the tree's.
        tree->AttachAuditList(&log);
        CSchemaLogBuilder page;
        if (page.Open()) {
            page.WriteHead(rootName);
            for (const auto& section : kLogSections)
                page.WriteAuditItems(section.category, section.heading, *tree);
            // The log's path is stored and the page shown only when the page was finished.
            if (page.EndBody() && m_services.doc) {
                m_services.doc->SetSchemaLogPath(page.GetPath());
                OnSchemaLog();
            }
        }
        tree->AttachAuditList(nullptr);
    }
    ctrl->ExpandToFit();
    // With an empty tree nothing is selected.
    if (CElementTreeItem* root = tree->GetRootItem())
        ctrl->SelectItem(root);
    UpdateCommands();
}

void CMainFrame::OnSchemaLog()
{
    // There is nothing to show until a rebuild has stored a log path.
    if (!m_services.doc || m_services.doc->SchemaLogPath().empty())
        return;
    // The document owns the page and deletes it: the window does not.
    if (auto ui = GetShellUi())
        ui->Browser().Show(LoadResString(kSchemaLogCaption), m_services.doc->SchemaLogPath(), false);
}

void CMainFrame::OnGenerateSchema()
{
    if (!rules::GenerateSchema(CurrentState()).enabled)
        return;
    IElementPrompts* prompts = elementPrompts();
    const std::string path = prompts->AskGenerateSchemaPath(GetFolderSetting(kFolderDtd));
    if (path.empty())
        return;
    // The window is repainted before the long write so that the area under the closed dialog is
    // redrawn.
    repaint();
    const WaitCursor wait;
    const CXsdWriteResult result = prompts->GenerateSchema(OutputFrame(), path);
    // The status bar confirms the work and says where the file went.
    if (result.written) {
        // The status message names the written file; kQuoteMarker marks where the path goes.
        SetStatusMessageNamingPath(this, FormatResString(kSchemaWritten, kQuoteMarker), path);
        return;
    }
    // Status pane 1 is cleared for any run that wrote no file.
    SetStatusMessage(this, 0);
    // A cancelled run was the user's wish; any other end says why no file came.
    if (!result.cancelled)
        ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, kSchemaNotWritten, path, result.saveError);
}

} // namespace tarnwick
