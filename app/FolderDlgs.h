#pragma once
// The default-folder dialogs: "Input Folders" (reports, profiles, DTDs and
// schemas) and "Output Folders" (exported XML and stylesheets), each a row of
// an edit and a browse button per folder.
//
// OK makes the typed folders those of the running program only; "&Update"
// writes them to section "Settings" as the defaults (with a trailing "/")
// without changing the running program; "&Reset" shows the saved defaults
// without saving anything. These dialogs are the only place where folders
// reach the settings file. A folder that is typed but does not exist is
// refused with message 1205, the focus on its edit.

#include "dialogbase/HelpDialog.h"

#include <QPushButton>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QLineEdit;

namespace tarnwick {

// Picks a folder, opening at start; nothing when cancelled. By default
// QFileDialog::getExistingDirectory.
using FolderChooser =
    std::function<std::optional<std::string>(QWidget* parent, const QString& title, const QString& start)>;

// A small icon button beside an edit that lets the user pick a folder; the
// picked folder becomes the edit's text, and the focus goes back to the edit.
class CBrowseForFolderButton : public QPushButton {
    Q_OBJECT
public:
    explicit CBrowseForFolderButton(QWidget* parent);

    // edit: the edit it fills (may be null); titleId: the string id of the
    // chooser's title.
    void Setup(QLineEdit* edit, unsigned titleId);
    void SetChooser(FolderChooser chooser);
    const std::string& Folder() const { return m_folder; }

signals:
    // A folder was picked (after the edit took it).
    void folderPicked();

private:
    void OnClicked();

    QLineEdit* m_edit = nullptr;
    unsigned m_titleId = 0;
    std::string m_folder;
    FolderChooser m_chooser;
};

class CFolderDlg : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kIdUpdate = 1041;
    static constexpr int kIdReset = 1042;

    struct Row {
        int buttonId;
        int editId;
        const char* label;
        unsigned settingId; // the folder's string id; its text is the setting name
    };

    // The rows' folders from the running program. On OK they are the
    // program's folders, trimmed.
    const std::vector<std::string>& Folders() const { return m_folders; }
    void SetChooser(FolderChooser chooser);

    // The edits into the folders, trimmed; false, after message 1205 and with
    // the focus on its edit, at the first folder typed that does not exist.
    bool ValidateFolders();
    // "&Update" and "&Reset".
    void OnUpdate();
    void OnReset();

public slots:
    void accept() override;

protected:
    CFolderDlg(int dialogId, unsigned helpId, const QString& title, std::span<const Row> rows, QWidget* parent);
    bool OnInitDialog() override;

private:
    void ShowFolders();

    std::span<const Row> m_rows;
    std::vector<std::string> m_folders;
    std::vector<QLineEdit*> m_edits;
    std::vector<CBrowseForFolderButton*> m_buttons;
};

// "Input Folders": report files, profiles, DTD/schema files.
class CInputFolderDlg : public CFolderDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 145;
    static constexpr unsigned kHelpContext = 740;
    static constexpr int kIdReports = 8070, kIdProfiles = 8069, kIdSchemas = 8071;
    static constexpr int kIdBrowseReports = 8078, kIdBrowseProfiles = 8079, kIdBrowseSchemas = 8080;

    explicit CInputFolderDlg(QWidget* parent);
};

// "Output Folders": exported files, stylesheets.
class COutputFoldersDlg : public CFolderDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 147;
    static constexpr unsigned kHelpContext = 730;
    static constexpr int kIdExport = 1045, kIdStylesheets = 1046;
    static constexpr int kIdBrowseExport = 1043, kIdBrowseStylesheets = 1044;

    explicit COutputFoldersDlg(QWidget* parent);
};

// A typed folder, file name, path or URL without its outer blanks. Such texts
// are native: they never pass through Windows-1252.
std::string TrimmedNativeText(const QString& text);

// The window's commands 32845 and 32846: run the dialog; true after OK.
bool RunInputFolderDlg(QWidget* parent);
bool RunOutputFoldersDlg(QWidget* parent);

} // namespace tarnwick
