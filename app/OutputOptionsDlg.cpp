/*
 * Lays out the Output Options dialog in fixed positions and loads the document's output options
 * into its controls in OnInitDialog. accept writes them back only after each named file is found
 * and the processing instructions pass the parser. The browse buttons go through m_chooser, a
 * replaceable function that defaults to an existing-file dialog, and they open in a folder derived
 * from the typed name. Names are looked up with LocateFileOrUrl against the export folder. The
 * filter last used in each file dialog is kept in file-level variables, so it carries over from
 * one dialog to the next within the run.
 */
#include "app/OutputOptionsDlg.h"

#include "app/FolderDlgs.h"
#include "app/ProfileDocument.h"
#include "app/RecentFileList.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FileChooser.h"
#include "dialogbase/FitTexts.h"
#include "resources/icons/ProgramIcons.h"
#include "schema/DtdParser.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace tarnwick {

namespace {

// Resource ids of the dialog's messages, titles and file filters; each filter array goes to
// BuildFileDialogFilter together with its length.
constexpr unsigned kNameRequired = 1217;
constexpr unsigned kCannotOpenFile = 1202;
constexpr unsigned kInvalidProcessingInstructions = 1454;
constexpr unsigned kRelativeNote = 1074;
constexpr unsigned kRelativeNoteNoFolder = 1078;
constexpr unsigned kSchemaTitle = 224;
constexpr unsigned kStylesheetTitle = 437;
constexpr unsigned kSchemaFilters[] = {237, 235, 236};
constexpr unsigned kStylesheetFilters[] = {438, 236};

// Changed only when a browse ends with a file, taken from the filterIndex the chooser leaves in
// the request; ResetFilterIndexes sets both back to 1.
int g_lastSchemaFilter = 1;
int g_lastStylesheetFilter = 1;

// Takes the folder by value and returns it after AppendBackslash has added the trailing separator.
std::string WithSlash(std::string folder)
{
    AppendBackslash(folder);
    return folder;
}

std::string ExportFolder()
{
    return WithSlash(GetFolderSetting(kFolderXmlExport));
}

std::optional<std::string> ChooseWithFileDialog(QWidget* parent, COutputFileRequest& request)
{
    return ChooseExistingFile(parent, request, QStringLiteral("OutputFileDialog"));
}

// The folder the file dialog opens at: that of the name typed (a relative
// one below the export folder), else the default folder of the kind.
QString StartFolder(const std::string& typed, unsigned defaultFolderId)
{
    // An empty name, a URL or a bare file name with no folder part falls through to the default
    // folder of the kind.
    if (!typed.empty() && !HasUrlScheme(typed)) {
        std::filesystem::path path(typed);
        if (path.has_parent_path()) {
            // A relative name is placed below the export folder only when one is set; otherwise
            // its own parent path is used as it stands. For example, "dtd/a.dtd" with the export
            // folder "/data/export/" opens at "/data/export/dtd".
            if (path.is_relative() && !GetFolderSetting(kFolderXmlExport).empty())
                path = std::filesystem::path(ExportFolder()) / path;
            return QString::fromStdString(path.parent_path().string());
        }
    }
    return QString::fromStdString(WithSlash(GetFolderSetting(defaultFolderId)));
}

// The wait cursor while a name is looked for.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable, so the cursor each object sets is restored exactly once, when it is destroyed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void FillFromRecent(QComboBox* combo, const COvRecentFileList* list)
{
    // A null list adds nothing; empty entries are skipped and the rest keep the list's order.
    if (!list)
        return;
    for (const std::string& entry : list->Entries()) {
        if (!entry.empty())
            combo->addItem(QString::fromStdString(entry));
    }
}

} // namespace

int COutputOptionsDlg::LastSchemaFilterIndex() { return g_lastSchemaFilter; }
int COutputOptionsDlg::LastStylesheetFilterIndex() { return g_lastStylesheetFilter; }
void COutputOptionsDlg::ResetFilterIndexes() { g_lastSchemaFilter = g_lastStylesheetFilter = 1; }

COutputOptionsDlg::COutputOptionsDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                                     COvRecentFileList* recentStylesheets, OutputFileChooser chooser)
    : CHelpDialog(kDialogId, parent), m_doc(doc), m_recentDtds(recentDtds), m_recentStylesheets(recentStylesheets),
      m_chooser(chooser ? std::move(chooser) : OutputFileChooser(&ChooseWithFileDialog))
{
    setWindowTitle(tr("Output Options"));
    SetHelpId(kHelpContext);

    auto* validation = new QGroupBox(tr("Validation and Namespace Identification"), this);
    validation->setGeometry(10, 8, 400, 84);
    m_schema = MakeControl<QComboBox>(this, kIdSchema, {120, 30, 250, 24});
    m_schema->setEditable(true);
    // NoInsert keeps a typed name out of the drop-down list; accept reads the name from
    // currentText.
    m_schema->setInsertPolicy(QComboBox::NoInsert);
    auto* schemaLabel = new QLabel(tr("&DTD/Schema * :"), this);
    schemaLabel->setGeometry(20, 32, 100, 20);
    schemaLabel->setBuddy(m_schema);
    m_browseSchema = MakeControl<QPushButton>(this, kIdBrowseSchema, {374, 30, 28, 24});
    m_validate = MakeControl<QCheckBox>(this, kIdValidate, {120, 60, 250, 20});
    m_validate->setText(tr("&Validate"));

    auto* stylesheet = new QGroupBox(tr("Stylesheet"), this);
    stylesheet->setGeometry(10, 98, 400, 110);
    m_includeStylesheet = MakeControl<QCheckBox>(this, kIdIncludeStylesheet, {20, 118, 250, 20});
    m_includeStylesheet->setText(tr("&Include stylesheet"));
    m_stylesheet = MakeControl<QComboBox>(this, kIdStylesheet, {120, 144, 250, 24});
    m_stylesheet->setEditable(true);
    m_stylesheet->setInsertPolicy(QComboBox::NoInsert);
    auto* stylesheetLabel = new QLabel(tr("&Stylesheet * :"), this);
    stylesheetLabel->setGeometry(20, 146, 100, 20);
    stylesheetLabel->setBuddy(m_stylesheet);
    m_browseStylesheet = MakeControl<QPushButton>(this, kIdBrowseStylesheet, {374, 144, 28, 24});
    auto* typeLabel = new QLabel(tr("Type:"), this);
    typeLabel->setGeometry(120, 178, 40, 20);
    m_xsl = MakeControl<QRadioButton>(this, kIdXsl, {170, 178, 60, 20});
    m_xsl->setText(tr("&XSL"));
    m_css = MakeControl<QRadioButton>(this, kIdCss, {240, 178, 60, 20});
    m_css->setText(tr("&CSS"));
    // The group makes XSL and CSS exclusive.
    auto* typeGroup = new QButtonGroup(this);
    typeGroup->addButton(m_xsl);
    typeGroup->addButton(m_css);

    m_relativeNote = MakeControl<QLabel>(this, kIdRelativeNote, {10, 214, 400, 36});
    m_relativeNote->setWordWrap(true);
    m_relativeNote->setTextFormat(Qt::PlainText);
    m_relativeNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* instructions = new QGroupBox(tr("Processing Instructions"), this);
    instructions->setGeometry(10, 256, 400, 130);
    m_includePI = MakeControl<QCheckBox>(this, kIdIncludePI, {20, 276, 300, 20});
    m_includePI->setText(tr("Include &processing instructions"));
    m_piEdit = MakeControl<QPlainTextEdit>(this, kIdPIText, {20, 300, 380, 78});
    m_piEdit->setTabChangesFocus(true);

    const QIcon browseIcon =
        QIcon::fromTheme(QStringLiteral("document-open"), ProgramIcon(QStringLiteral("toolbar"), QStringLiteral("document-open")));
    m_browseSchema->setIcon(browseIcon);
    m_browseSchema->setToolTip(tr("Browse"));
    m_browseStylesheet->setIcon(browseIcon);
    m_browseStylesheet->setToolTip(tr("Browse"));

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {420, 14, 80, 24});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {420, 44, 80, 24});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {420, 74, 80, 24});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &COutputOptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &COutputOptionsDlg::reject);
    // clicked fires only on user clicks, so the setChecked calls in OnInitDialog do not update the
    // enabled state; OnInitDialog calls EnableControls itself.
    connect(m_validate, &QCheckBox::clicked, this, &COutputOptionsDlg::EnableControls);
    connect(m_includeStylesheet, &QCheckBox::clicked, this, &COutputOptionsDlg::EnableControls);
    connect(m_includePI, &QCheckBox::clicked, this, &COutputOptionsDlg::EnableControls);
    // activated fires when a list entry is picked, not while a name is typed, so only a picked
    // entry can set the type.
    connect(m_stylesheet, &QComboBox::activated, this, &COutputOptionsDlg::OnStylesheetChosen);
    connect(m_browseSchema, &QPushButton::clicked, this, &COutputOptionsDlg::OnBrowseSchema);
    connect(m_browseStylesheet, &QPushButton::clicked, this, &COutputOptionsDlg::OnBrowseStylesheet);
    resize(510, 396);
}

bool COutputOptionsDlg::OnInitDialog()
{
    const ProfileOutputOptions& options = m_doc.Output();
    m_validate->setChecked(options.validate);
    m_validationFile = options.validationFile;
    m_includeStylesheet->setChecked(options.includeStylesheet);
    m_stylesheetFile = options.stylesheet;
    // Only the exact type "css" checks CSS; any other value, an empty one included, checks XSL.
    const bool css = m_doc.GetStylesheetType() == "css";
    m_css->setChecked(css);
    m_xsl->setChecked(!css);
    m_includePI->setChecked(options.includeProcessingInstructions);
    m_piText = options.processingInstructions;

    // With no export folder the note says so rather than "currently ."
    const std::string exportFolder = GetFolderSetting(kFolderXmlExport);
    m_relativeNote->setText(exportFolder.empty()
                                ? cp1252::toQString(LoadResString(kRelativeNoteNoFolder))
                                : FormatResStringQuoting(kRelativeNote, PathToQString(exportFolder)));
    // A long folder takes more lines: the note grows downwards, and the box
    // below with it, instead of running up into the Stylesheet box.
    GrowWrappedLabel(*m_relativeNote);

    FillFromRecent(m_schema, m_recentDtds);
    FillFromRecent(m_stylesheet, m_recentStylesheets);
    // Set after the lists are filled, so the document's own name is shown even when the recent
    // list lacks it.
    m_schema->setEditText(QString::fromStdString(m_validationFile));
    m_stylesheet->setEditText(QString::fromStdString(m_stylesheetFile));
    m_piEdit->setPlainText(cp1252::toQString(m_piText));
    // Read back from the edit rather than copied from m_piText, so accept compares the edit's text
    // with the edit's text, whatever the edit did to line ends.
    m_piShown = m_piEdit->toPlainText();
    EnableControls();
    return CHelpDialog::OnInitDialog();
}

void COutputOptionsDlg::EnableControls()
{
    const bool stylesheet = m_includeStylesheet->isChecked();
    // The schema box and its browse button stay enabled whatever Validate is set to.
    for (QWidget* control : std::initializer_list<QWidget*>{m_stylesheet, m_browseStylesheet, m_css, m_xsl})
        control->setEnabled(stylesheet);
    m_piEdit->setEnabled(m_includePI->isChecked());
}

void COutputOptionsDlg::OnStylesheetChosen(int index)
{
    // The extension is matched without regard to case, so "site.CSS" checks CSS; any other
    // extension leaves the type as it was.
    const std::string extension = GetFileExtension(m_stylesheet->itemText(index).toStdString());
    if (cp1252::equalsNoCase(extension, "xsl"))
        m_xsl->setChecked(true);
    else if (cp1252::equalsNoCase(extension, "css"))
        m_css->setChecked(true);
}

void COutputOptionsDlg::OnBrowseSchema()
{
    COutputFileRequest request;
    request.title = cp1252::toQString(LoadResString(kSchemaTitle));
    request.nameFilters = FileDialogNameFilters(BuildFileDialogFilter(kSchemaFilters, 3));
    request.filterIndex = g_lastSchemaFilter;
    request.defaultSuffix = QStringLiteral("dtd");
    request.folder = StartFolder(TrimmedNativeText(m_schema->currentText()), kFolderDtd);
    // On cancel the name and the remembered filter stay as they were; focus returns to the box
    // either way.
    if (const std::optional<std::string> chosen = m_chooser(this, request)) {
        g_lastSchemaFilter = request.filterIndex;
        m_schema->setEditText(QString::fromStdString(*chosen));
        EnableControls();
    }
    m_schema->setFocus(Qt::OtherFocusReason);
}

void COutputOptionsDlg::OnBrowseStylesheet()
{
    COutputFileRequest request;
    request.title = cp1252::toQString(LoadResString(kStylesheetTitle));
    request.nameFilters = FileDialogNameFilters(BuildFileDialogFilter(kStylesheetFilters, 2));
    request.filterIndex = g_lastStylesheetFilter;
    request.defaultSuffix = QStringLiteral("xsl");
    request.folder = StartFolder(TrimmedNativeText(m_stylesheet->currentText()), kFolderStylesheet);
    if (const std::optional<std::string> chosen = m_chooser(this, request)) {
        g_lastStylesheetFilter = request.filterIndex;
        m_stylesheet->setEditText(QString::fromStdString(*chosen));
        EnableControls();
    }
    m_stylesheet->setFocus(Qt::OtherFocusReason);
}

bool COutputOptionsDlg::Locate(const std::string& name) const
{
    // A URL is asked over the network within the loader's time and size limits.
    std::optional<WaitCursor> wait;
    // A local name shows no wait cursor; for a URL the cursor stays until Locate returns.
    if (HasUrlScheme(name))
        wait.emplace();
    std::string located;
    if (!LocateFileOrUrl(ExportFolder(), name, located, nullptr, true))
        return false;
    // "%00" decodes to a NUL, and the system would look at the file named before it.
    if (located.find('\0') != std::string::npos) {
        ShowMessagePath(MB_ICONSTOP, kCannotOpenFile, name);
        return false;
    }
    return true;
}

void COutputOptionsDlg::accept()
{
    const bool validate = m_validate->isChecked();
    const bool includeStylesheet = m_includeStylesheet->isChecked();
    const bool includePI = m_includePI->isChecked();

    // A non-empty schema name must be found even when Validate is off; an empty one is refused
    // only when Validate is on.
    m_validationFile = TrimmedNativeText(m_schema->currentText());
    if (!m_validationFile.empty()) {
        if (!Locate(m_validationFile)) {
            m_schema->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else if (validate) {
        ShowMessage(MB_ICONSTOP, kNameRequired);
        m_schema->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Stays empty when no stylesheet is included, so the document is then given an empty type.
    std::string type;
    if (includeStylesheet) {
        m_stylesheetFile = TrimmedNativeText(m_stylesheet->currentText());
        if (m_stylesheetFile.empty()) {
            ShowMessage(MB_ICONSTOP, kNameRequired);
            m_stylesheet->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!Locate(m_stylesheetFile)) {
            m_stylesheet->setFocus(Qt::OtherFocusReason);
            return;
        }
        type = m_css->isChecked() ? "css" : "xsl";
    } else {
        // With the stylesheet left out, the typed name is kept as it stands, without any check.
        m_stylesheetFile = TrimmedNativeText(m_stylesheet->currentText());
    }

    // The text as shown stands for the document's own (its line ends kept)
    // until it is edited; a character Windows-1252 cannot hold is refused.
    const QString shown = m_piEdit->toPlainText();
    // Only an edited text is converted; otherwise m_piText keeps the document's own bytes.
    if (shown != m_piShown) {
        const std::optional<std::string> text = cp1252::fromQStringExact(shown);
        if (!text) {
            ShowOutsideCharacterSet(MB_ICONSTOP, shown);
            m_piEdit->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_piText = *text;
    }
    // A blank text, or one that is not to be included, skips the parser check; the text is still
    // stored below.
    if (includePI && !TrimWhitespace(m_piText).empty() && !CParser::CheckProcessingInstructions(m_piText)) {
        ShowMessage(MB_ICONSTOP, kInvalidProcessingInstructions);
        m_piEdit->setFocus(Qt::OtherFocusReason);
        return;
    }

    const ProfileOutputOptions& old = m_doc.Output();
    // Compared as they are: file names differing only in case name two files here.
    const auto same = [](const std::string& a, const std::string& b) { return a == b; };
    const bool validationChanged = validate != old.validate || !same(m_validationFile, old.validationFile);
    // The stylesheet name and type, and below it the instruction text, count as changes only while
    // their checkbox is on, so editing them with it off ends as a cancel when nothing else
    // changed.
    const bool stylesheetChanged =
        includeStylesheet != old.includeStylesheet ||
        (includeStylesheet && (!same(m_stylesheetFile, old.stylesheet) || !same(type, m_doc.GetStylesheetType())));
    const bool piChanged = includePI != old.includeProcessingInstructions ||
                           (includePI && !same(m_piText, old.processingInstructions));
    if (!validationChanged && !stylesheetChanged && !piChanged) {
        // reject makes exec return Rejected, so RunOutputOptionsDlg reports no change.
        reject();
        return;
    }

    ProfileOutputOptions& options = m_doc.Output();
    options.validate = validate;
    options.includeStylesheet = includeStylesheet;
    options.includeProcessingInstructions = includePI;
    // Once anything changed, all three parts are written from the dialog, including parts counted
    // as unchanged, such as a stylesheet name typed while its checkbox is off.
    m_doc.SetSchemaPath(m_validationFile);
    m_doc.SetStylesheet(m_stylesheetFile, type);
    m_doc.SetProcessingInstructions(m_piText);
    // A recent list takes a name only while its option is on and has changed.
    if (validate && validationChanged && m_recentDtds)
        m_recentDtds->Add(m_validationFile, false);
    if (includeStylesheet && stylesheetChanged && m_recentStylesheets)
        m_recentStylesheets->Add(m_stylesheetFile, false);
    CHelpDialog::accept();
}

bool RunOutputOptionsDlg(QWidget* parent, CKestraDoc& doc, COvRecentFileList* recentDtds,
                         COvRecentFileList* recentStylesheets)
{
    COutputOptionsDlg dialog(parent, doc, recentDtds, recentStylesheets);
    // True only when accept got as far as CHelpDialog::accept.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarnwick
