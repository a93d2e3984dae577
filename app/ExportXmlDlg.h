#pragma once
// CExportXmlDlg ("Export XML"), shown before an export: where the XML files
// go (the export folder, a subfolder below it and a file-name prefix) and
// which validation and stylesheet options apply, with buttons that open the
// output folders and output options dialogs.
//
// The subfolder is one folder name, not a path: any of < > : " \ / | * ? and
// the names "." and ".." are refused with message 1415 (control characters
// too). The prefix may not be
// empty (message 1414) nor hold those characters.

#include "dialogbase/HelpDialog.h"

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace tarnwick {

class CKestraDoc;
class COvRecentFileList;

// True when the text holds none of < > : " \ / | * ? and no control character.
bool IsValidFileName(std::string_view text);

// The dialogs the export dialog opens; each returns true after OK. By
// default the output options dialog over the document and the output folders
// dialog.
struct CExportXmlServices {
    std::function<bool(QWidget* parent)> runOutputOptions;
    std::function<bool(QWidget* parent)> runOutputFolders;
};

class CExportXmlDlg : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 149;
    static constexpr unsigned kHelpContext = 750;
    static constexpr int kIdValidationText = 1086;
    static constexpr int kIdStylesheetText = 1087;
    static constexpr int kIdChange = 1079;
    static constexpr int kIdBaseFolder = 1045;
    static constexpr int kIdFolder = 1049;
    static constexpr int kIdSubfolder = 1050;
    static constexpr int kIdPrefix = 1048;

    // doc: whose options are described (and changed through "&Change...");
    // the recent lists go to the output options dialog.
    CExportXmlDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds = nullptr,
                  COvRecentFileList* recentStylesheets = nullptr, CExportXmlServices services = {});

    // The base folder and the two option descriptions, from the settings and
    // the document as they are now.
    void RefreshDescriptions();

    // The export folder with a "/" (unless empty), then the trimmed subfolder
    // and another "/" when there is one.
    std::string GetOutputFolder() const;
    const std::string& GetSubfolder() const { return m_subfolder; }
    const std::string& GetPrefix() const { return m_prefix; }
    // True once the output options were changed from this dialog (OK or not).
    bool OptionsChanged() const { return m_optionsChanged; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnFolder();
    void OnChange();

    CKestraDoc& m_doc;
    CExportXmlServices m_services;
    std::string m_subfolder;
    std::string m_prefix;
    bool m_optionsChanged = false;

    QLabel* m_validationText = nullptr;
    QLabel* m_stylesheetText = nullptr;
    QLineEdit* m_baseFolder = nullptr;
    QLineEdit* m_subfolderEdit = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
};

// What the Export XML command takes from the dialog.
struct ExportXmlChoice {
    bool accepted = false;        // OK: export
    bool optionsChanged = false;  // the output options changed (the preview is out of date), OK or not
    std::string outputFolder;     // CExportXmlDlg::GetOutputFolder
    std::string prefix;           // the file-name prefix, trimmed
};

// The window's command 32848: runs the dialog over the document. A change of
// the output options from inside it has already marked the profile changed.
ExportXmlChoice RunExportXmlDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                                COvRecentFileList* recentStylesheets);

} // namespace tarnwick
