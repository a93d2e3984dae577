/*
 * Builds three small modal dialogs by hand, placing each control at fixed coordinates under a
 * dialog id: a margins dialog for one printout kind, a page number prompt and a list for choosing
 * one name. Each dialog fills its controls in OnInitDialog and reads them back in accept. Callers
 * read the result through accessors after exec returns. DoPageSetup is the one place here that
 * writes a result back to the shared page setup records.
 */
#include "inputui/ReportDialogs.h"

#include "dialogbase/DialogIds.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarnwick {

namespace {

constexpr unsigned kInvalidValue = 4053;
constexpr unsigned kInches = 78, kCentimeters = 79, kMarginsTitle = 5011;

// Resource strings arrive as Windows-1252 bytes and are converted before use.
QString Res(unsigned id) { return cp1252::toQString(LoadResString(id)); }

// Lays OK, Cancel and Help side by side, 82 pixels apart, starting at x. Only OK and Cancel are
// connected here, to accept and reject.
void MakeButtons(CHelpDialog* dialog, int y, int x = 10)
{
    auto* ok = MakeControl<QPushButton>(dialog, kIdOk, {x, y, 75, 23});
    ok->setText(QObject::tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(dialog, kIdCancel, {x + 82, y, 75, 23});
    cancel->setText(QObject::tr("Cancel"));
    auto* help = MakeControl<QPushButton>(dialog, kIdHelpCommand, {x + 164, y, 75, 23});
    help->setText(QObject::tr("&Help"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Kind 2, and any kind not listed, uses the table template name.
const char* TemplateName(int kind)
{
    switch (kind) {
    case kPageSetupReport:
        return "ReportPageSetupDialog";
    case kPageSetupSummary:
        return "SummaryPageSetupDialog";
    default:
        return "TablePageSetupDialog";
    }
}

} // namespace

void MessageBeep() { QApplication::beep(); }

// ---- Page setup ------------------------------------------------------------

COvPageSetupDialog::COvPageSetupDialog(int kind, const PageSetupRecord& record, bool inches, QWidget* parent)
    : CHelpDialog(QString::fromLatin1(TemplateName(kind)), parent), m_kind(kind), m_inches(inches), m_record(record)
{
    setWindowTitle(tr("Page Setup"));
    SetHelpId(760);
    // Every kind but the report gets the three display check boxes.
    const bool table = kind != kPageSetupReport;
    auto* group = MakeControl<QGroupBox>(this, kIdMargins, {10, 10, 250, 90});
    const QString unit = Res(inches ? kInches : kCentimeters).toLower();
    group->setTitle(Res(kMarginsTitle) + unit + QLatin1String(")"));
    const char* labels[4] = {"&Top:", "&Bottom:", "&Left:", "&Right:"};
    const int ids[4] = {kIdTop, kIdBottom, kIdLeft, kIdRight};
    for (int i = 0; i < 4; ++i) {
        // The margin fields form a two by two grid: i/2 picks the column and i%2 the row. Top and
        // Bottom stand at x 20, Left and Right at x 140, with rows at y 32 and 62.
        const int x = 20 + (i / 2) * 120, y = 32 + (i % 2) * 30;
        auto* label = new QLabel(tr(labels[i]), this);
        label->setGeometry(x, y, 50, 20);
        m_edits[i] = MakeControl<QLineEdit>(this, ids[i], {x + 52, y, 55, 22});
        label->setBuddy(m_edits[i]);
    }
    int y = 110;
    if (table) {
        const char* texts[3] = {"Show &Gridlines", "Show Column Title&s", "Show Row &Numbers"};
        const int checkIds[3] = {kIdGridlines, kIdColumnTitles, kIdRowNumbers};
        for (int i = 0; i < 3; ++i) {
            m_checks[i] = MakeControl<QCheckBox>(this, checkIds[i], {20, y, 200, 20});
            m_checks[i]->setText(tr(texts[i]));
            // Each check box adds 24 to y, so a table dialog is 110 + 72 + 40 = 222 high, against
            // 150 for the report.
            y += 24;
        }
    }
    MakeButtons(this, y + 6);
    resize(270, y + 40);
}

bool COvPageSetupDialog::OnInitDialog()
{
    const char decimal = GetDecimalChar();
    const int values[4] = {m_record.top, m_record.bottom, m_record.left, m_record.right};
    for (int i = 0; i < 4; ++i)
        m_edits[i]->setText(FormatMargin(values[i], decimal));
    // The check boxes exist only for non-report kinds; a report dialog leaves them null.
    if (m_checks[0]) {
        m_checks[0]->setChecked(m_record.showGridlines);
        m_checks[1]->setChecked(m_record.showColumnTitles);
        m_checks[2]->setChecked(m_record.showRowNumbers);
    }
    return CHelpDialog::OnInitDialog();
}

void COvPageSetupDialog::accept()
{
    const char decimal = GetDecimalChar();
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // All four fields must parse before any is stored. The first bad field shows the message,
        // takes the focus with its text selected, and keeps the dialog open.
        if (!ParseMargin(m_edits[i]->text(), decimal, m_inches, values[i])) {
            ShowMessage(MB_OK | MB_ICONSTOP, kInvalidValue);
            m_edits[i]->setFocus();
            m_edits[i]->selectAll();
            return;
        }
    }
    m_record.top = values[0];
    m_record.bottom = values[1];
    m_record.left = values[2];
    m_record.right = values[3];
    // Only the table and summary kinds copy the check boxes back; other records keep their flags.
    if (m_kind == kPageSetupTable || m_kind == kPageSetupSummary) {
        m_record.showGridlines = m_checks[0]->isChecked();
        m_record.showColumnTitles = m_checks[1]->isChecked();
        m_record.showRowNumbers = m_checks[2]->isChecked();
    }
    CHelpDialog::accept();
}

bool DoPageSetup(QWidget* parent, int kind)
{
    if (kind != kPageSetupReport && kind != kPageSetupTable && kind != kPageSetupSummary)
        return false;
    CPageSetups& setups = GetPageSetups();
    // The kind was checked above, so the record pointer is not null here. The dialog edits a copy,
    // and only OK stores it.
    COvPageSetupDialog dialog(kind, *setups.GetPageSetup(kind), setups.Inches(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setups.SetPageSetup(kind, dialog.Record());
    return true;
}

// ---- Go to Page ------------------------------------------------------------

CGoDialog::CGoDialog(int page, QWidget* parent) : CHelpDialog(QStringLiteral("GotoPage"), parent), m_page(page)
{
    setWindowTitle(tr("Go to Page"));
    SetHelpId(340);
    auto* label = new QLabel(tr("Go to &Page:"), this);
    label->setGeometry(10, 14, 80, 20);
    m_edit = MakeControl<QLineEdit>(this, kIdPage, {92, 12, 90, 22});
    m_edit->setMaxLength(8);
    label->setBuddy(m_edit);
    MakeButtons(this, 46);
    resize(260, 80);
    connect(m_edit, &QLineEdit::textChanged, this, &CGoDialog::OnChange);
}

bool CGoDialog::OnInitDialog()
{
    CHelpDialog::OnInitDialog(); // the Help button and the anchored buttons
    // m_changing keeps OnChange from reacting to the text set here.
    m_changing = true;
    m_edit->setText(QString::number(m_page));
    m_changing = false;
    m_edit->selectAll();
    return true;
}

void CGoDialog::OnChange()
{
    if (m_changing)
        return;
    const QString text = m_edit->text().trimmed().left(8);
    bool ok = false;
    const long value = text.toLong(&ok);
    // Text that is not a number, an empty field included, leaves m_page at its last value.
    if (!ok)
        return;
    // A value below 0 becomes 1 and one above kMaxPage becomes kMaxPage. Either case beeps and
    // rewrites the text under the m_changing guard.
    if (value < 0 || value > kMaxPage) {
        MessageBeep();
        m_page = value < 0 ? 1 : kMaxPage;
        m_changing = true;
        m_edit->setText(QString::number(m_page));
        m_changing = false;
        return;
    }
    m_page = static_cast<int>(value);
}

void CGoDialog::accept()
{
    bool ok = false;
    // The final text decides the result: anything that does not read as a number gives page 0.
    const int value = m_edit->text().trimmed().left(8).toInt(&ok);
    m_page = ok ? value : 0;
    CHelpDialog::accept();
}

// ---- Resolve ambiguity -------------------------------------------------------

CResolveAmbiguities::CResolveAmbiguities(unsigned captionId, unsigned labelId, const QStringList& names,
                                         QWidget* parent)
    : CHelpDialog(2700, parent), m_captionId(captionId), m_labelId(labelId), m_names(names)
{
    setWindowTitle(tr("Resolve ambiguity"));
    SetHelpId(1080);
    m_label = MakeControl<QLabel>(this, kIdLabel, {10, 10, 240, 20});
    m_list = MakeControl<QListWidget>(this, kIdList, {10, 34, 240, 140});
    // Sorting reorders the rows, so each item carries its index in m_names under Qt::UserRole.
    m_list->setSortingEnabled(true);
    MakeButtons(this, 184);
    resize(260, 216);
    // A double-click accepts only when a row is current.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_list->currentItem())
            accept();
    });
}

bool CResolveAmbiguities::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    // A zero id keeps the built-in title or the empty label.
    if (m_captionId)
        setWindowTitle(Res(m_captionId));
    if (m_labelId)
        m_label->setText(Res(m_labelId));
    for (int i = 0; i < m_names.size(); ++i) {
        auto* item = new QListWidgetItem(m_names[i]);
        item->setData(Qt::UserRole, i);
        m_list->addItem(item);
    }
    // The first row after sorting starts selected, so OK has a choice whenever the list is not
    // empty.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // When the dialog is resized, the label stretches sideways and the list follows all four
    // edges.
    Resizer().Add(m_label, kAnchorLeft | kAnchorRight);
    Resizer().Add(m_list, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    SetResizable(true);
    return true;
}

void CResolveAmbiguities::accept()
{
    // With no current item the choice stays -1 and the text stays empty.
    if (QListWidgetItem* item = m_list->currentItem()) {
        m_chosen = item->data(Qt::UserRole).toInt();
        m_chosenText = item->text();
    }
    CHelpDialog::accept();
}

} // namespace tarnwick
