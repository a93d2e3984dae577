#pragma once
// COutputOptionsDlg ("Output Options"): the profile's XML output options --
// validation against a DTD or schema, the stylesheet instruction with its
// file and type, and the user's processing instructions. File names may be
// relative to the export folder; a URL is checked through the program's one
// loader under a wait cursor.
//
// On OK the values are checked, then compared with the document's (file
// names and texts as they are: on Linux "Orders.xsd" and "orders.xsd" are two
// files); OK with nothing changed ends as if cancelled. Marking the profile
// changed is the caller's task.

#include "dialogbase/FileChooser.h"
#include "dialogbase/HelpDialog.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CKestraDoc;
class COvRecentFileList;

// What a browse button asks of the open-file dialog.
using COutputFileRequest = COpenFileRequest;

// The chosen file (native path), or nothing when cancelled. By default a file
// dialog that accepts existing files only.
using OutputFileChooser = std::function<std::optional<std::string>(QWidget* parent, COutputFileRequest& request)>;

class COutputOptionsDlg : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 163;
    static constexpr unsigned kHelpContext = 900;
    static constexpr int kIdBrowseSchema = 1080;
    static constexpr int kIdSchema = 1081;
    static constexpr int kIdValidate = 1051;
    static constexpr int kIdIncludeStylesheet = 1077;
    static constexpr int kIdStylesheet = 1083;
    static constexpr int kIdBrowseStylesheet = 1082;
    static constexpr int kIdXsl = 1085;
    static constexpr int kIdCss = 1084;
    static constexpr int kIdRelativeNote = 1074;
    static constexpr int kIdIncludePI = 1088;
    static constexpr int kIdPIText = 1089;

    // doc: the document whose options are edited; the recent lists fill the
    // two combo boxes and take a changed file on OK (either may be null).
    COutputOptionsDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                      COvRecentFileList* recentStylesheets, OutputFileChooser chooser = {});

    // The filter last chosen in each of the two file dialogs during the run (1 at start).
    static int LastSchemaFilterIndex();
    static int LastStylesheetFilterIndex();
    static void ResetFilterIndexes();

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void EnableControls();
    void OnStylesheetChosen(int index);
    void OnBrowseSchema();
    void OnBrowseStylesheet();
    // Finds a name against the export folder with the loader's own messages.
    bool Locate(const std::string& name) const;

    CKestraDoc& m_doc;
    COvRecentFileList* m_recentDtds;
    COvRecentFileList* m_recentStylesheets;
    OutputFileChooser m_chooser;

    std::string m_validationFile;
    std::string m_stylesheetFile;
    std::string m_piText;
    QString m_piShown; // the text as the edit first showed it

    QComboBox* m_schema = nullptr;
    QPushButton* m_browseSchema = nullptr;
    QCheckBox* m_validate = nullptr;
    QCheckBox* m_includeStylesheet = nullptr;
    QComboBox* m_stylesheet = nullptr;
    QPushButton* m_browseStylesheet = nullptr;
    QRadioButton* m_xsl = nullptr;
    QRadioButton* m_css = nullptr;
    QLabel* m_relativeNote = nullptr;
    QCheckBox* m_includePI = nullptr;
    QPlainTextEdit* m_piEdit = nullptr;
};

// The window's command 32882: runs the dialog over the document; true after
// OK with a change (the document holds the new options).
bool RunOutputOptionsDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                         COvRecentFileList* recentStylesheets);

} // namespace tarnwick
