#include "app/ProfileDocument.h"

#include "app/RecentFileList.h"
#include "buildengine/SchemaLogBuilder.h"
#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ReportServices.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "engine/PelicorDoc.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "schema/ElementTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace tarnwick {

namespace {

constexpr unsigned kUntitled = 2019;
constexpr unsigned kNotAProfile = 1408;
constexpr unsigned kSchemaFailed = 1400;
constexpr unsigned kPlainText = 1418; // "%s"
constexpr unsigned kProfileErrorAtLine = 1520;
constexpr unsigned kProfileError = 1521;

std::atomic<bool> g_profileChanged{false};
std::atomic<CKestraDoc*> g_activeDocument{nullptr};

std::string folderOf(const std::string& path)
{
    std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    AppendBackslash(folder);
    return folder;
}

bool samePath(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    const QFileInfo fa(QString::fromStdString(a));
    const QFileInfo fb(QString::fromStdString(b));
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

std::string trimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

} // namespace

void SetProfileModified(bool modified)
{
    g_profileChanged = modified;
    if (CKestraDoc* doc = g_activeDocument.load())
        doc->SetModifiedFlag(modified);
}

bool IsProfileChanged() { return g_profileChanged.load(); }

void SetActiveDocument(CKestraDoc* doc) { g_activeDocument = doc; }

CKestraDoc* GetActiveDocument() { return g_activeDocument.load(); }

CKestraDoc::CKestraDoc(IProfileStore& store, IDocumentPrompts& prompts, QObject* parent)
    : QObject(parent), m_store(store), m_prompts(prompts)
{
}

CKestraDoc::~CKestraDoc()
{
    FreeSchema();
    CKestraDoc* self = this;
    g_activeDocument.compare_exchange_strong(self, nullptr);
}

std::string CKestraDoc::Title() const
{
    // UTF-8 like the file name it usually is.
    if (m_path.empty())
        return cp1252::toUtf8(LoadResString(kUntitled));
    return QFileInfo(PathToQString(m_path)).fileName().toStdString();
}

void CKestraDoc::SetModifiedFlag(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CKestraDoc::setPath(std::string path)
{
    m_path = std::move(path);
    emit titleChanged();
}

bool CKestraDoc::MaybeSave()
{
    const bool editing = m_hooks.editInProgress && m_hooks.editInProgress();
    if (!m_modified && !editing)
        return true;
    switch (m_prompts.AskSaveChanges(Title())) {
    case IDYES:
        return Save();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CKestraDoc::NewDocument()
{
    if (!MaybeSave())
        return false;
    return OnNewDocument();
}

bool CKestraDoc::OnNewDocument()
{
    DeleteContents();
    setPath({});
    SetModifiedFlag(false);
    g_profileChanged = false;
    if (m_hooks.closeInputFiles)
        m_hooks.closeInputFiles();
    if (m_hooks.updateAllViews)
        m_hooks.updateAllViews();
    return true;
}

bool CKestraDoc::OpenDocumentFile(const std::string& path)
{
    // The open profile, unchanged: nothing to do. Changed: read it again after the prompt.
    if (samePath(path, m_path) && !m_modified)
        return true;
    if (!MaybeSave())
        return false;
    return OnOpenDocument(path);
}

bool CKestraDoc::OnOpenDocument(const std::string& path)
{
    const int opened = m_store.Open(path);
    if (opened == kProfileNotAProfile || opened == kProfileWrongRoot) {
        // The path is native (UTF-8): shown as it stands.
        const int answer = ShowMessagePath(MB_YESNO | MB_ICONSTOP, kNotAProfile, path);
        if (answer != IDNO && m_hooks.loadReport)
            m_hooks.loadReport(path);
        return false; // the profile stays as it was
    }
    if (opened != kProfileOpenOk)
        return false; // the reader has said why

    DeleteContents();
    setPath({});
    SetModifiedFlag(false);
    if (!m_store.Load(m_output)) {
        // Never keep the old name over a mapping that was not read in full:
        // the document is an empty, untitled profile that Save cannot put over the file.
        const std::string error = m_store.LoadError();
        const int line = m_store.LoadErrorLine();
        DeleteContents();
        // The user is told which file and where in it, to find what to mend.
        if (!error.empty()) {
            // The reader's account is Windows-1252 like the profile; the path
            // is native (UTF-8) and goes in where the message names it first.
            const std::string text = line > 0 ? FormatResString(kProfileErrorAtLine, kQuoteMarker, line, error.c_str())
                                              : FormatResString(kProfileError, kQuoteMarker, error.c_str());
            ShowFormattedQuoting(MB_OK | MB_ICONSTOP, kPlainText, text, PathToQString(path));
        }
        g_profileChanged = false;
        if (m_hooks.updateAllViews)
            m_hooks.updateAllViews();
        return false;
    }
    setPath(path);
    SetModifiedFlag(false);
    g_profileChanged = false;
    if (m_hooks.afterLoad)
        m_hooks.afterLoad();
    if (m_hooks.updateAllViews)
        m_hooks.updateAllViews();
    if (m_hooks.afterLoadReport)
        m_hooks.afterLoadReport();
    // The profile's page settings break the report's pages anew: the view
    // starts again from the page source rather than show the old breaks.
    if (IReportView* view = GetReportView())
        view->ReloadReport(true);
    if (m_recentProfiles)
        m_recentProfiles->Add(path);
    return true;
}

bool CKestraDoc::OnSaveDocument(const std::string& path)
{
    // A template in the trap bar is written as it was before the edit: the
    // file holds what is committed, whatever the edit ends with.
    bool saved = false;
    const auto save = [&] { saved = m_store.Save(path, m_output); };
    if (m_hooks.withCommittedMapping)
        m_hooks.withCommittedMapping(save);
    else
        save();
    if (!saved)
        return false; // stays modified
    if (m_recentProfiles)
        m_recentProfiles->Add(path);
    g_profileChanged = false;
    SetModifiedFlag(false);
    return true;
}

bool CKestraDoc::Save() { return DoSave(m_path); }

bool CKestraDoc::SaveAs() { return DoSave({}); }

bool CKestraDoc::DoSave(const std::string& givenPath)
{
    std::string path = givenPath;
    if (path.empty()) {
        std::string proposed = Title();
        bool hasExtension = false;
        GetFileExtension(proposed, &hasExtension);
        if (!hasExtension)
            proposed += ".pz";
        const std::string folder = m_path.empty() ? GetFolderSetting(kFolderProfile) : folderOf(m_path);
        path = m_prompts.AskSavePath(folder + proposed);
        if (path.empty())
            return false;
    }
    if (!OnSaveDocument(path))
        return false;
    setPath(path);
    // The profile folder follows the file just saved, never the process's current folder.
    SetFolderSetting(kFolderProfile, folderOf(path));
    return true;
}

void CKestraDoc::DeleteContents()
{
    if (m_hooks.clearMapping)
        m_hooks.clearMapping();
    FreeSchema();
    if (m_hooks.rebuildFrame)
        m_hooks.rebuildFrame();
    LoadNumberDateSettings();
    m_output.validationFile.clear();
    m_output.stylesheet.clear();
    m_output.validate = false;
    m_output.includeStylesheet = false;
    m_output.stylesheetIsCss = false;
    // The processing-instruction text survives; only its switch goes off.
    m_output.includeProcessingInstructions = false;
}

void CKestraDoc::FreeSchema()
{
    m_schema.reset();
    if (!m_schemaLogPath.empty()) {
        QFile::remove(QString::fromStdString(m_schemaLogPath));
        m_schemaLogPath.clear();
    }
}

bool CKestraDoc::LoadSchemaFile(const std::string& path)
{
    if (!m_readers)
        return false;
    const std::string ext = cp1252::toLower(GetFileExtension(path));
    std::unique_ptr<CLoadedSchema> loaded;
    if (ext == "xsd")
        loaded = m_readers->LoadXsd(path, false);
    else if (ext == "xdr")
        loaded = m_readers->LoadXdr(path, false);
    else if (ext == "dtd")
        loaded = m_readers->LoadDtd(path, false);
    else {
        // A DTD refused for its letters has said so: it is no XDR schema.
        loaded = m_readers->LoadDtd(path, true);
        if (!loaded && !m_readers->LastLoadRefused())
            loaded = m_readers->LoadXdr(path, true);
        if (!loaded && !m_readers->LastLoadRefused())
            ShowMessagePath(MB_OK | MB_ICONSTOP, kSchemaFailed, path);
    }
    if (!loaded) {
        // The schema loaded before stays; the schema log tells what this
        // load noted until it failed.
        if (const std::vector<std::string> notes = m_readers->LastLoadNotes(); !notes.empty()) {
            std::string page;
            if (WriteFailedLoadLog(path, notes, page))
                SetSchemaLogPath(page);
        }
        return false;
    }
    FreeSchema();
    m_schema = std::move(loaded);
    return true;
}

QString CKestraDoc::GetValidationText() const
{
    return m_output.validate ? FormatResStringQuoting(434, PathToQString(m_output.validationFile))
                             : cp1252::toQString(LoadResString(433));
}

QString CKestraDoc::GetStylesheetText() const
{
    return m_output.includeStylesheet ? FormatResStringQuoting(436, PathToQString(m_output.stylesheet))
                                      : cp1252::toQString(LoadResString(435));
}

void CKestraDoc::RenameTemplate(int templateNumber, std::string_view text)
{
    if (templateNumber < 0 || templateNumber >= CLevelArray::GetSize())
        return;
    std::string name = trimBlanks(text);
    PlLevel& record = GetLevelArray()[templateNumber];
    // A label edit that ends with the name it began with (Return at once, or
    // the editor closed by the next command) changes nothing.
    if (record.GetName() == name)
        return;
    record.SetName(std::move(name));
    SetProfileModified(true);
    if (m_hooks.updateAllViews)
        m_hooks.updateAllViews();
}

bool CKestraDoc::RenameElement(CElementTree& tree, CElementTreeItem& item, std::string_view name)
{
    const std::string trimmed = trimBlanks(name);
    // The name it has already, its text data item named alike: nothing changes.
    if (tree.Contains(&item) && item.GetNode().GetName() == trimmed) {
        const CDatum* text = item.GetNode().HasText() ? item.GetNode().FindTextDatum() : nullptr;
        if (!text || text->GetName() == trimmed)
            return true;
    }
    if (!tree.SetItemName(&item, trimmed))
        return false;
    SetProfileModified(true);
    if (m_hooks.markPreviewOutOfDate)
        m_hooks.markPreviewOutOfDate();
    if (m_hooks.updateAllViews)
        m_hooks.updateAllViews();
    return true;
}

void CKestraDoc::SetSchemaLogPath(std::string path)
{
    if (!m_schemaLogPath.empty() && m_schemaLogPath != path)
        QFile::remove(QString::fromStdString(m_schemaLogPath));
    m_schemaLogPath = std::move(path);
}

bool CKestraDoc::LoadReport(const std::string& path)
{
    CExtFileList* files = GetExtFileList();
    CPelicorDoc* report = GetReportDoc();
    if (!files || !report)
        return false;
    if (!files->CanAddFile(path, false))
        return false;
    // Whatever the field table was working on belonged to the old report; it
    // stops without the abort a user's Cancel would raise.
    if (CReportDB* fields = GetFieldTableInUse())
        fields->StopProcessing(false);
    return report->OpenReport(path);
}

} // namespace tarnwick
