#pragma once
// The questions the XML output commands ask the user: the Export XML
// dialog, the output options, the folder dialogs and Search Xml Names. The
// frame asks them through this interface so that a test can answer them.
// Each says whether the window has its dialog at all; a command whose dialog
// is missing stays disabled.

#include <optional>
#include <string>

class QWidget;

namespace tarnwick {

class CElementTreeCtrl;
class CKestraDoc;
class COvRecentFileList;

// Where an export writes: the folder (ending with "/", or empty for the
// current folder) and the prefix of the file names.
struct ExportTarget {
    std::string folder;
    std::string prefix;
};

class IOutputPrompts {
public:
    virtual ~IOutputPrompts() = default;

    // The Export XML dialog: the target after OK, nothing after Cancel.
    // optionsChanged is set when the output options were changed from
    // inside it, whether it ends with OK or not.
    virtual bool CanExportXml() const = 0;
    virtual std::optional<ExportTarget> AskExportXml(bool& optionsChanged) = 0;

    // The output options dialog; true when it ended with OK and changed something.
    virtual bool CanEditOutputOptions() const = 0;
    virtual bool EditOutputOptions() = 0;

    // The input and output folder dialogs.
    virtual bool CanEditFolders() const = 0;
    virtual void EditInputFolders() = 0;
    virtual void EditOutputFolders() = 0;

    // Search Xml Names over the element tree: the chosen path after OK.
    virtual bool CanSearchXmlNames() const = 0;
    virtual std::optional<std::string> AskXmlNamePath(CElementTreeCtrl& tree) = 0;
};

// The program's own: the dialogs of the output side, owned by the window,
// over the document's output options and the recent DTD and stylesheet lists.
class COutputDialogPrompts final : public IOutputPrompts {
public:
    COutputDialogPrompts(QWidget* parent, CKestraDoc* doc, COvRecentFileList* recentDtds,
                         COvRecentFileList* recentStylesheets)
        : m_parent(parent), m_doc(doc), m_recentDtds(recentDtds), m_recentStylesheets(recentStylesheets)
    {
    }

    bool CanExportXml() const override;
    std::optional<ExportTarget> AskExportXml(bool& optionsChanged) override;
    bool CanEditOutputOptions() const override;
    bool EditOutputOptions() override;
    bool CanEditFolders() const override;
    void EditInputFolders() override;
    void EditOutputFolders() override;
    bool CanSearchXmlNames() const override;
    std::optional<std::string> AskXmlNamePath(CElementTreeCtrl& tree) override;

private:
    QWidget* m_parent;
    CKestraDoc* m_doc;
    COvRecentFileList* m_recentDtds;
    COvRecentFileList* m_recentStylesheets;
};

} // namespace tarnwick
