/*
 * Asks for the DTD or schema to load as a file name or URL, in an editable combo box filled with
 * the caller's recent entries. Browse opens a file chooser in the folder of the typed name and
 * puts the chosen file into the combo. OK trims the text, locates it against the DTD folder and
 * stores the result in m_name. The filter last chosen in the file dialog is shared by every
 * instance through a static, and the chooser can be replaced through CDTDOpenServices.
 */
#include "outputui/DTDOpenDlg.h"

#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementDialogSupport.h"

#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Url.h"
#include "dialogbase/FileChooser.h"
#include "resources/icons/ProgramIcons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace tarnwick {

using namespace elementui;

namespace {

// Shared by all instances for the life of the process and starts at 1. Only a browse that returns
// a file updates it.
int g_lastFilterIndex = 1;

// The chooser used when the caller's services give none.
std::optional<std::string> ChooseWithFileDialog(QWidget* parent, CSchemaFileRequest& request)
{
    return ChooseExistingFile(parent, request, QStringLiteral("SchemaFileDialog"));
}

} // namespace

int CDTDOpenDlg::GetLastFilterIndex()
{
    return g_lastFilterIndex;
}

void CDTDOpenDlg::SetLastFilterIndex(int index)
{
    g_lastFilterIndex = index;
}

CDTDOpenDlg::CDTDOpenDlg(QWidget* parent, std::vector<std::string> recent, CDTDOpenServices services)
    : CHelpDialog(kDtdOpenDialogId, parent), m_recent(std::move(recent)), m_services(std::move(services))
{
    // Calling an empty std::function in OnBrowse would throw, so an unset chooser falls back to
    // the file dialog.
    if (!m_services.chooseFile)
        m_services.chooseFile = &ChooseWithFileDialog;
    SetHelpId(kDtdOpenHelp);
    setWindowTitle(tr("Load DTD or Schema"));
    resize(380, 100);
    auto* label = new QLabel(tr("File Name or URL:"), this);
    label->setGeometry(10, 10, 200, 18);
    m_combo = MakeControl<QComboBox>(this, kIdSchemaName, {10, 30, 322, 24});
    m_combo->setEditable(true);
    // Typed names are never added to the list, so the list only ever holds the caller's recent
    // entries.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(m_combo);
    m_browse = MakeControl<QPushButton>(this, kIdBrowseSchema, {338, 30, 32, 24});
    m_browse->setIcon(QIcon::fromTheme(QStringLiteral("document-open"),
                                       ProgramIcon(QStringLiteral("toolbar"), QStringLiteral("document-open"))));
    m_browse->setToolTip(tr("Browse"));

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {136, 68, 75, 23});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {216, 68, 75, 23});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {296, 68, 75, 23});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CDTDOpenDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDTDOpenDlg::reject);
    connect(m_browse, &QPushButton::clicked, this, &CDTDOpenDlg::OnBrowse);
}

bool CDTDOpenDlg::OnInitDialog()
{
    for (const std::string& entry : m_recent) {
        if (!entry.empty())
            m_combo->addItem(QString::fromStdString(entry));
    }
    // Set after the list is filled so the name from SetName shows, even when empty, rather than
    // the first recent entry that addItem made current.
    m_combo->setEditText(QString::fromStdString(m_name));
    return CHelpDialog::OnInitDialog();
}

std::string CDTDOpenDlg::TypedName() const
{
    // Paths and URLs are native text: they never pass through Windows-1252.
    return std::string(TrimWhitespace(m_combo->currentText().toStdString()));
}

// A trailing '/' is added so a relative name can be joined to the folder, e.g. "/data/dtd" becomes
// "/data/dtd/". An empty setting stays empty.
std::string CDTDOpenDlg::DtdFolder()
{
    std::string folder = GetFolderSetting(kFolderDtd);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void CDTDOpenDlg::OnBrowse()
{
    // The raw combo text is kept in m_name even if the browse is cancelled.
    m_name = m_combo->currentText().toStdString();
    constexpr unsigned filterIds[] = {elementtext::kSchemaFilter, elementtext::kDtdFilter,
                                      elementtext::kAllFilesFilter};
    CSchemaFileRequest request;
    request.title = Q(LoadResString(elementtext::kSchemaFileTitle));
    request.nameFilters = FileDialogNameFilters(BuildFileDialogFilter(filterIds, 3));
    // The chooser may change request.filterIndex. It is read back only when a file is chosen.
    request.filterIndex = g_lastFilterIndex;
    request.defaultSuffix = QStringLiteral("dtd");
    // The folder of the name typed; a relative one lies in the DTD folder.
    const std::string typed = TypedName();
    // An empty name or a URL has no local folder, so the chooser starts in the DTD folder.
    if (typed.empty() || HasUrlScheme(typed)) {
        request.folder = QString::fromStdString(DtdFolder());
    } else {
        std::filesystem::path path(typed);
        // For example, with the DTD folder "/d/" the typed name "sub/a.dtd" starts the chooser in
        // "/d/sub" and "/x/y.dtd" starts it in "/x". A bare relative name with no DTD folder gives
        // an empty parent path.
        if (path.is_relative() && !DtdFolder().empty())
            path = std::filesystem::path(DtdFolder()) / path;
        request.folder = QString::fromStdString(path.parent_path().string());
    }

    // On cancel, the filter index and the combo text are left as they were.
    if (const std::optional<std::string> chosen = m_services.chooseFile(this, request)) {
        g_lastFilterIndex = request.filterIndex;
        m_name = *chosen;
        m_combo->setEditText(QString::fromStdString(m_name));
    }
    m_combo->setFocus();
}

void CDTDOpenDlg::accept()
{
    const std::string name = TypedName();
    if (name.empty()) {
        ShowMessage(MB_ICONSTOP, elementtext::kNameRequired);
        m_combo->setFocus();
        return;
    }
    // If it fails, the dialog stays open with the focus on the name. If it succeeds, the located
    // path or URL replaces both m_name and the combo text before the dialog closes.
    std::string located = name;
    if (!LocateFileOrUrl(DtdFolder(), name, located, nullptr, true)) {
        m_combo->setFocus();
        return;
    }
    m_name = located;
    m_combo->setEditText(QString::fromStdString(m_name));
    CHelpDialog::accept();
}

} // namespace tarnwick
