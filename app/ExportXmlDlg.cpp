/*
 * Collects a subfolder and a file-name prefix for an XML export, and shows the export folder
 * setting and the document's validation and stylesheet descriptions. The output options and output
 * folders dialogs open through injectable services that default to the real dialogs. OnInitDialog
 * fills the edits from the stored subfolder and prefix, and accept trims and checks them and the
 * export folder before closing. RunExportXmlDlg reads the folder and prefix only after OK, but it
 * reports the options-changed flag either way.
 */
#include "app/ExportXmlDlg.h"

#include "app/FolderDlgs.h"
#include "app/OutputOptionsDlg.h"
#include "app/ProfileDocument.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "dialogbase/DialogIds.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kPrefixEmpty = 1414;
constexpr unsigned kIllegalCharacter = 1415;
constexpr unsigned kNoExportFolder = 1416;

// A description wider than its line (a file in a deep folder) shows its
// beginning and its end, where the file's name is, with an ellipsis in the
// middle; the whole text is then its tooltip.
void SetDescription(QLabel& label, const QString& text)
{
    // The width is the label's content area, so a text that already fits comes back unchanged and
    // the tooltip is cleared.
    const QString shown = label.fontMetrics().elidedText(text, Qt::ElideMiddle, label.contentsRect().width());
    label.setText(shown);
    label.setToolTip(shown == text ? QString() : text);
}

} // namespace

bool IsValidFileName(std::string_view text)
{
    // Control characters (a pasted NUL would cut the path short) are refused as well.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    // An empty text passes both tests, so the callers decide on emptiness themselves. Any byte
    // below 0x20, or 0x7f, fails the text.
    return text.find_first_of("<>:\"\\/|*?") == std::string_view::npos &&
           std::none_of(text.begin(), text.end(), control);
}

CExportXmlDlg::CExportXmlDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                             COvRecentFileList* recentStylesheets, CExportXmlServices services)
    : CHelpDialog(kDialogId, parent), m_doc(doc), m_services(std::move(services))
{
    // The default runner keeps a reference to doc, as m_doc does, and the two list pointers by
    // value.
    if (!m_services.runOutputOptions) {
        m_services.runOutputOptions = [&doc, recentDtds, recentStylesheets](QWidget* owner) {
            return RunOutputOptionsDlg(owner, doc, recentDtds, recentStylesheets);
        };
    }
    if (!m_services.runOutputFolders)
        m_services.runOutputFolders = &RunOutputFoldersDlg;

    setWindowTitle(tr("Export XML"));
    SetHelpId(kHelpContext);

    auto* options = new QGroupBox(tr("Options"), this);
    options->setGeometry(10, 8, 390, 80);
    auto* validationLabel = new QLabel(tr("Validation:"), this);
    validationLabel->setGeometry(20, 30, 80, 20);
    m_validationText = MakeControl<QLabel>(this, kIdValidationText, {100, 30, 290, 20});
    // Plain text, so a description that holds < or & shows as typed rather than being read as rich
    // text.
    m_validationText->setTextFormat(Qt::PlainText);
    m_validationText->setText(tr("Not validating."));
    auto* stylesheetLabel = new QLabel(tr("Stylesheet:"), this);
    stylesheetLabel->setGeometry(20, 56, 80, 20);
    m_stylesheetText = MakeControl<QLabel>(this, kIdStylesheetText, {100, 56, 290, 20});
    m_stylesheetText->setTextFormat(Qt::PlainText);
    m_stylesheetText->setText(tr("Not using a stylesheet."));
    auto* change = MakeControl<QPushButton>(this, kIdChange, {410, 44, 80, 24});
    change->setText(tr("&Change..."));

    m_baseFolder = MakeControl<QLineEdit>(this, kIdBaseFolder, {110, 100, 290, 24});
    m_baseFolder->setReadOnly(true);
    {
        // Read-only as a read-only box looks: on the dialog's face, not on an
        // edit's white; "&Folder..." is where it changes.
        QPalette face = m_baseFolder->palette();
        // All three colour groups are set, so the face colour holds while the dialog is inactive
        // or disabled.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            face.setColor(group, QPalette::Base, face.color(group, QPalette::Window));
        m_baseFolder->setPalette(face);
    }
    auto* baseLabel = new QLabel(tr("Base folder:"), this);
    baseLabel->setGeometry(10, 102, 100, 20);
    auto* folder = MakeControl<QPushButton>(this, kIdFolder, {410, 100, 80, 24});
    folder->setText(tr("&Folder..."));
    m_subfolderEdit = MakeControl<QLineEdit>(this, kIdSubfolder, {110, 132, 290, 24});
    auto* subfolderLabel = new QLabel(tr("Sub&folder:"), this);
    subfolderLabel->setGeometry(10, 134, 100, 20);
    subfolderLabel->setBuddy(m_subfolderEdit);
    m_prefixEdit = MakeControl<QLineEdit>(this, kIdPrefix, {110, 164, 290, 24});
    auto* prefixLabel = new QLabel(tr("Filename &prefix:"), this);
    prefixLabel->setGeometry(10, 166, 100, 20);
    prefixLabel->setBuddy(m_prefixEdit);

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {240, 200, 80, 24});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {325, 200, 80, 24});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {410, 200, 80, 24});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CExportXmlDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CExportXmlDlg::reject);
    connect(change, &QPushButton::clicked, this, &CExportXmlDlg::OnChange);
    connect(folder, &QPushButton::clicked, this, &CExportXmlDlg::OnFolder);
    resize(500, 234);
}

bool CExportXmlDlg::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    // m_subfolder and m_prefix are written only by accept, so a fresh dialog opens with both edits
    // empty.
    m_subfolderEdit->setText(QString::fromStdString(m_subfolder));
    m_prefixEdit->setText(QString::fromStdString(m_prefix));
    RefreshDescriptions();
    return true;
}

void CExportXmlDlg::RefreshDescriptions()
{
    // The base folder is read from the setting on each refresh, never kept in the dialog, so a
    // change made through "&Folder..." shows at once.
    m_baseFolder->setText(QString::fromStdString(GetFolderSetting(kFolderXmlExport)));
    SetDescription(*m_validationText, m_doc.GetValidationText());
    SetDescription(*m_stylesheetText, m_doc.GetStylesheetText());
}

void CExportXmlDlg::OnFolder()
{
    // The answer is ignored, because the refresh below reads the setting in either case.
    m_services.runOutputFolders(this);
    // The base folder may have changed, whatever the answer.
    RefreshDescriptions();
}

void CExportXmlDlg::OnChange()
{
    // A cancelled options dialog leaves the profile, the descriptions and the flag untouched.
    if (!m_services.runOutputOptions(this))
        return;
    // The flag stays set even if this dialog is later cancelled, which is why RunExportXmlDlg
    // reports it without regard to OK.
    SetProfileModified(true);
    RefreshDescriptions();
    m_optionsChanged = true;
}

std::string CExportXmlDlg::GetOutputFolder() const
{
    std::string folder = GetFolderSetting(kFolderXmlExport);
    AppendBackslash(folder);
    // An empty subfolder adds nothing. Otherwise it is followed by "/", so a base folder ending in
    // "/" with subfolder "batch" gives ".../batch/", ready for the prefix to be appended.
    if (!m_subfolder.empty())
        folder += m_subfolder + '/';
    return folder;
}

void CExportXmlDlg::accept()
{
    // Both trimmed values are stored before any check, so after a refused OK the getters return
    // what was last typed.
    m_subfolder = TrimmedNativeText(m_subfolderEdit->text());
    m_prefix = TrimmedNativeText(m_prefixEdit->text());
    // The subfolder is one folder below the export folder: "." and ".." would leave it.
    if (!m_subfolder.empty() && (!IsValidFileName(m_subfolder) || m_subfolder == "." || m_subfolder == "..")) {
        ShowMessage(MB_ICONSTOP, kIllegalCharacter);
        m_subfolderEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Emptiness is tested before the characters so that an empty prefix gets its own message.
    if (m_prefix.empty()) {
        ShowMessage(MB_ICONSTOP, kPrefixEmpty);
        m_prefixEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!IsValidFileName(m_prefix)) {
        ShowMessage(MB_ICONSTOP, kIllegalCharacter);
        m_prefixEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Without a base folder there is nowhere to write (a bare subfolder would
    // land wherever the program happens to run).
    if (GetFolderSetting(kFolderXmlExport).empty()) {
        ShowMessage(MB_ICONSTOP, kNoExportFolder);
        // The button is found by the object name built from its id; if none matches, the focus
        // stays where it was.
        if (auto* folder = findChild<QPushButton*>(ControlName(kIdFolder)))
            folder->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached only once the subfolder, the prefix and the export folder have all passed.
    CHelpDialog::accept();
}

ExportXmlChoice RunExportXmlDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                                COvRecentFileList* recentStylesheets)
{
    // No services are passed, so the real output options and output folders dialogs are used.
    CExportXmlDlg dialog(parent, doc, recentDtds, recentStylesheets);
    ExportXmlChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.optionsChanged = dialog.OptionsChanged();
    if (choice.accepted) {
        // After Cancel the folder and prefix stay empty in the result.
        choice.outputFolder = dialog.GetOutputFolder();
        choice.prefix = dialog.GetPrefix();
    }
    return choice;
}

} // namespace tarnwick
