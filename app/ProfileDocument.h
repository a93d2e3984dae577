#pragma once
// The profile document: one mapping from a report to XML. The mapping itself
// lives in the template records, the field table and the element tree; the
// document holds the output side (the loaded DTD or schema and the output
// options), the file it came from, and the modified state that the title and
// the save prompts follow.

#include "app/ProfileStore.h"
#include "app/SchemaSource.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
class COvRecentFileList;

// Questions the document asks the user.
class IDocumentPrompts {
public:
    virtual ~IDocumentPrompts() = default;
    // "Save changes to ...?" with the document's title (UTF-8): IDYES, IDNO or IDCANCEL.
    virtual int AskSaveChanges(const std::string& title) = 0;
    // The save dialog with the proposed path; empty when cancelled.
    virtual std::string AskSavePath(const std::string& proposedPath) = 0;
};

class CKestraDoc : public QObject {
    Q_OBJECT
public:
    // What the document asks of the frame and the views.
    struct Hooks {
        std::function<void()> clearMapping;       // every template, field, address block and element
        std::function<void()> rebuildFrame;       // rebuild both trees, clear the preview files
        std::function<void()> closeInputFiles;    // close every report
        std::function<void()> afterLoad;          // the frame's after-load step
        std::function<void()> afterLoadReport;    // page settings to the page source (then the report view reloads)
        std::function<bool(const std::string&)> loadReport; // the frame's Load Report
        std::function<void()> updateAllViews;
        std::function<void()> markPreviewOutOfDate; // the XML preview no longer shows the mapping
        // An edit not applied yet (a template in the trap bar): it is an
        // unsaved change like any other, and a save writes the mapping as
        // committed, without it (run the save inside withCommittedMapping).
        std::function<bool()> editInProgress;
        std::function<void(const std::function<void()>&)> withCommittedMapping;
    };

    CKestraDoc(IProfileStore& store, IDocumentPrompts& prompts, QObject* parent = nullptr);
    ~CKestraDoc() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void SetRecentProfiles(COvRecentFileList* list) { m_recentProfiles = list; }
    void SetSchemaReaders(ISchemaReaders* readers) { m_readers = readers; }
    bool HasSchemaReaders() const { return m_readers != nullptr; }

    // ---- State ----
    const std::string& PathName() const { return m_path; }
    // The file name, or "Untitled"; UTF-8.
    std::string Title() const;
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified);

    // ---- The document's operations ----
    // Close All: after the save prompt, an empty profile.
    bool NewDocument();
    // Open Profile, a recent profile, the command line: the save prompt, then
    // the file read. The profile already open and not modified is left alone.
    bool OpenDocumentFile(const std::string& path);
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    // Save (an empty path asks for one) and Save As (always asks).
    bool Save();
    bool SaveAs();
    bool DoSave(const std::string& path);
    // True when the profile may be dropped: unchanged, saved, or the user said
    // No. An edit in progress is asked about as an unsaved change; Yes saves
    // what is committed, and the edit is not applied.
    bool MaybeSave();
    void DeleteContents();

    // ---- Schema ----
    bool LoadSchemaFile(const std::string& path);
    void FreeSchema();
    const CLoadedSchema* Schema() const { return m_schema.get(); }
    // The loaded model, for the root element chosen after the load.
    CLoadedSchema* Schema() { return m_schema.get(); }
    const std::string& SchemaLogPath() const { return m_schemaLogPath; }
    // The document owns the page: a page it held before is deleted.
    void SetSchemaLogPath(std::string path);

    // ---- Output options ----
    ProfileOutputOptions& Output() { return m_output; }
    const ProfileOutputOptions& Output() const { return m_output; }
    const std::string& SchemaPath() const { return m_output.validationFile; }
    void SetSchemaPath(std::string_view path) { m_output.validationFile = std::string(path); }
    void SetStylesheet(std::string_view path, std::string_view type) { m_output.SetStylesheet(path, type); }
    std::string GetStylesheetType() const { return m_output.GetStylesheetType(); }
    void SetProcessingInstructions(std::string_view text) { m_output.processingInstructions = std::string(text); }
    // What the export does about validation and the stylesheet, naming the
    // file as its path stands.
    QString GetValidationText() const;
    QString GetStylesheetText() const;

    // ---- Renames from the trees ----
    // A template's name from its item (trimmed); a negative number changes nothing.
    void RenameTemplate(int templateNumber, std::string_view text);
    // An element's name from its label (trimmed and checked by the tree):
    // the element and its text data item take it; the profile changed, the
    // preview is out of date. False when the item is not in the tree.
    bool RenameElement(CElementTree& tree, CElementTreeItem& item, std::string_view name);

    // ---- Reports ----
    bool LoadReport(const std::string& path);

signals:
    void titleChanged();
    void modifiedChanged(bool modified);

private:
    void setPath(std::string path);

    IProfileStore& m_store;
    IDocumentPrompts& m_prompts;
    Hooks m_hooks;
    COvRecentFileList* m_recentProfiles = nullptr;
    ISchemaReaders* m_readers = nullptr;

    std::string m_path;
    bool m_modified = false;
    std::unique_ptr<CLoadedSchema> m_schema;
    std::string m_schemaLogPath;
    ProfileOutputOptions m_output;
};

// Marks the profile changed after any edit: the process-wide flag, and the
// modified flag of the active document (nothing when there is none).
void SetProfileModified(bool modified);
bool IsProfileChanged();
// The document SetProfileModified reaches; the application sets it.
void SetActiveDocument(CKestraDoc* doc);
CKestraDoc* GetActiveDocument();

} // namespace tarnwick
