/*
 * Builds the default-folder dialogs from tables of rows, each row an edit, a label and a browse
 * button tied to a folder setting id. m_rows, m_folders, m_edits and m_buttons run in parallel, so
 * index i always means the same row. OnInitDialog loads the running folders and wires the buttons,
 * and ValidateFolders reads the edits back as absolute, trimmed paths and stops at the first bad
 * one. OK stores the folders as the running settings, "&Update" writes them to the settings file
 * and "&Reset" reloads the saved values into the edits only.
 */
#include "app/FolderDlgs.h"

#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "resources/StringIds.h"
#include "resources/icons/ProgramIcons.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace tarnwick {

namespace {

constexpr unsigned kChooseFolderTitle = 223; // "Choose a folder"
constexpr unsigned kDirectoryNotAccessible = 1205;

// The table order is the on-screen order from top to bottom.
constexpr CFolderDlg::Row kInputRows[] = {
    {CInputFolderDlg::kIdBrowseReports, CInputFolderDlg::kIdReports, "Report &Files:", kFolderInput},
    {CInputFolderDlg::kIdBrowseProfiles, CInputFolderDlg::kIdProfiles, "&Profiles:", kFolderProfile},
    {CInputFolderDlg::kIdBrowseSchemas, CInputFolderDlg::kIdSchemas, "&DTD/Schema Files:", kFolderDtd},
};

constexpr CFolderDlg::Row kOutputRows[] = {
    {COutputFoldersDlg::kIdBrowseExport, COutputFoldersDlg::kIdExport, "&Exported files:", kFolderXmlExport},
    {COutputFoldersDlg::kIdBrowseStylesheets, COutputFoldersDlg::kIdStylesheets, "&Stylesheets:", kFolderStylesheet},
};

std::optional<std::string> ChooseExistingDirectory(QWidget* parent, const QString& title, const QString& start)
{
    // A cancelled chooser returns an empty string, which becomes no result.
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

bool IsExistingFolder(const std::string& path)
{
    // A NUL inside the text would have the system look at the folder before it.
    struct stat st {};
    // S_ISDIR makes an existing regular file fail as well.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Nothing at all at the path (as opposed to a file, or a folder the program may not enter).
bool IsMissingPath(const std::string& path)
{
    struct stat st {};
    // errno is read only after stat has failed, by short-circuit. ENOENT alone counts as missing,
    // so a denied or blocked path is reported as not accessible.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string SettingName(unsigned settingId)
{
    // The setting's name in the settings file is the resource text of its id.
    return LoadResString(settingId);
}

} // namespace

std::string TrimmedNativeText(const QString& text)
{
    // Only outer whitespace is removed; the text is taken as UTF-8 from toStdString.
    return std::string(TrimWhitespace(text.toStdString()));
}

// ---- CBrowseForFolderButton ----------------------------------------------------------

CBrowseForFolderButton::CBrowseForFolderButton(QWidget* parent) : QPushButton(parent), m_chooser(&ChooseExistingDirectory)
{
    // The theme icon is used where the platform has one, and the program's own icon otherwise.
    setIcon(QIcon::fromTheme(QStringLiteral("folder-open"),
                             ProgramIcon(QStringLiteral("toolbar"), QStringLiteral("document-open"))));
    setToolTip(tr("Browse"));
    connect(this, &QPushButton::clicked, this, &CBrowseForFolderButton::OnClicked);
}

void CBrowseForFolderButton::Setup(QLineEdit* edit, unsigned titleId)
{
    m_edit = edit;
    m_titleId = titleId;
}

void CBrowseForFolderButton::SetChooser(FolderChooser chooser)
{
    // A null chooser brings back the default, so m_chooser is never empty when OnClicked calls it.
    m_chooser = chooser ? std::move(chooser) : FolderChooser(&ChooseExistingDirectory);
}

void CBrowseForFolderButton::OnClicked()
{
    const QString title = cp1252::toQString(LoadResString(m_titleId));
    // The edit's current text is the start folder, so a typed folder wins over the last pick.
    // Without an edit, the last picked folder is used.
    if (m_edit)
        m_folder = TrimmedNativeText(m_edit->text());
    const std::optional<std::string> picked =
        m_chooser(parentWidget(), title, QString::fromStdString(m_folder));
    if (picked) {
        m_folder = *picked;
        if (m_edit)
            m_edit->setText(QString::fromStdString(m_folder));
    }
    // The focus returns to the edit even after a cancel, and the signal fires only after the edit
    // holds the new text.
    if (m_edit)
        m_edit->setFocus(Qt::OtherFocusReason);
    if (picked)
        emit folderPicked();
}

// ---- CFolderDlg ----------------------------------------------------------------------

CFolderDlg::CFolderDlg(int dialogId, unsigned helpId, const QString& title, std::span<const Row> rows,
                       QWidget* parent)
    : CHelpDialog(dialogId, parent), m_rows(rows), m_folders(rows.size())
{
    setWindowTitle(title);
    SetHelpId(helpId);
    // Rows are 50 pixels apart from y = 10. Three rows end with top at 160, so the height is
    // max(170, 184) = 184; two rows give max(120, 184), also 184.
    constexpr int kRowHeight = 50;
    int top = 10;
    for (const Row& row : m_rows) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(ControlName(row.editId));
        edit->setGeometry(10, top + 20, 330, 24);
        auto* label = new QLabel(tr(row.label), this);
        label->setGeometry(10, top, 330, 18);
        label->setBuddy(edit);
        auto* button = new CBrowseForFolderButton(this);
        button->setObjectName(ControlName(row.buttonId));
        button->setGeometry(344, top + 20, 30, 24);
        m_edits.push_back(edit);
        m_buttons.push_back(button);
        top += kRowHeight;
    }
    const auto makeButton = [this](int id, const QString& text, int y) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(ControlName(id));
        button->setGeometry(390, y, 80, 24);
        return button;
    };
    QPushButton* ok = makeButton(kIdOk, tr("OK"), 10);
    ok->setDefault(true);
    QPushButton* cancel = makeButton(kIdCancel, tr("Cancel"), 40);
    QPushButton* update = makeButton(kIdUpdate, tr("&Update"), 80);
    QPushButton* reset = makeButton(kIdReset, tr("&Reset"), 110);
    makeButton(kIdHelpCommand, tr("&Help"), 150);
    connect(ok, &QPushButton::clicked, this, &CFolderDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CFolderDlg::reject);
    connect(update, &QPushButton::clicked, this, &CFolderDlg::OnUpdate);
    connect(reset, &QPushButton::clicked, this, &CFolderDlg::OnReset);
    resize(480, std::max(top + 10, 184));
}

void CFolderDlg::SetChooser(FolderChooser chooser)
{
    for (CBrowseForFolderButton* button : m_buttons)
        button->SetChooser(chooser);
}

bool CFolderDlg::OnInitDialog()
{
    // m_folders was sized to the row count in the constructor, so the indexes hold.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_folders[i] = GetFolderSetting(m_rows[i].settingId);
    ShowFolders();
    // The buttons get their edits only here, so a click before initialisation fills no edit.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_buttons[i]->Setup(m_edits[i], kChooseFolderTitle);
    return CHelpDialog::OnInitDialog();
}

void CFolderDlg::ShowFolders()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_edits[i]->setText(QString::fromStdString(m_folders[i]));
}

bool CFolderDlg::ValidateFolders()
{
    // A relative folder is taken from the current folder and kept absolute.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_folders[i] = AbsoluteFolder(TrimmedNativeText(m_edits[i]->text()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string& folder = m_folders[i];
        // A file where a folder belongs would fail at the first use, so it is
        // refused as well; a folder that is not there is named as missing.
        if (!folder.empty() && !IsExistingFolder(folder)) {
            // A missing path gets the missing-folder message; a file, or a folder that cannot be
            // read, gets kDirectoryNotAccessible.
            ShowMessagePath(MB_ICONSTOP, IsMissingPath(folder) ? ids::kFolderMissing : kDirectoryNotAccessible,
                            folder);
            m_edits[i]->setFocus(Qt::OtherFocusReason);
            // By now every entry of m_folders has been rewritten from the edits, even the rows
            // after the failing one.
            return false;
        }
    }
    return true;
}

void CFolderDlg::accept()
{
    if (!ValidateFolders())
        return;
    // Settings are written only after every row has passed, so a refused OK changes none of them.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        SetFolderSetting(m_rows[i].settingId, m_folders[i]);
    CHelpDialog::accept();
}

void CFolderDlg::OnUpdate()
{
    if (!ValidateFolders())
        return;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        std::string folder = m_folders[i];
        // A trailing separator is added for the saved default, and the running folders are left as
        // they were.
        AppendBackslashToString(folder);
        settings::writePath(keys::kSettings, SettingName(m_rows[i].settingId), folder);
    }
}

void CFolderDlg::OnReset()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Only m_folders and the edits change. A later OK reads the edits again, so the reset
        // values then become the running folders.
        std::string folder = settings::readPath(keys::kSettings, SettingName(m_rows[i].settingId));
        AppendBackslashToString(folder);
        m_folders[i] = folder;
    }
    ShowFolders();
}

// ---- The two dialogs -----------------------------------------------------------------

CInputFolderDlg::CInputFolderDlg(QWidget* parent)
    : CFolderDlg(kDialogId, kHelpContext, tr("Input Folders"), kInputRows, parent)
{
}

COutputFoldersDlg::COutputFoldersDlg(QWidget* parent)
    : CFolderDlg(kDialogId, kHelpContext, tr("Output Folders"), kOutputRows, parent)
{
}

bool RunInputFolderDlg(QWidget* parent)
{
    CInputFolderDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool RunOutputFoldersDlg(QWidget* parent)
{
    COutputFoldersDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarnwick
