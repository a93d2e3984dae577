/*
 * Shows two lists of field names and moves a selected name between them, keeping each list sorted
 * by name. CFieldListDialog builds the controls and, on opening, passes each displayed field of
 * the table to the subclass's AddField, which files it into a list. OK calls Apply, which turns
 * the lists back into data, and ends with the code Apply left in m_endCode. CHideDialog files
 * fields by their display column's hidden flag and template level, and writes the flags back. The
 * m_filling flag mutes the selection handler while code changes the lists.
 */
#include "outputui/HideColumnsDialog.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "dialogbase/MakeButton.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace tarnwick {

namespace {

// One column without a header, with single selection; the object name is derived from the control
// id.
CListCtrlEx* MakeList(QWidget* parent, int id, const QRect& geometry)
{
    auto* list = new CListCtrlEx(0, parent);
    list->setObjectName(ControlName(id));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderHidden(true);
    list->AddColumn(QString(), 0);
    return list;
}

} // namespace

// ---- CFieldListDialog ----

CFieldListDialog::CFieldListDialog(const QString& dialogTemplate, QWidget* parent, CReportDB* fields)
    : CHelpDialog(dialogTemplate, parent), m_fields(fields), m_endCode(IDCANCEL)
{
    resize(420, 290);
    auto* displayedLabel = new QLabel(tr("Displayed &Fields:"), this);
    displayedLabel->setGeometry(10, 8, 160, 16);
    m_displayed = MakeList(this, kIdDisplayedFields, {10, 26, 160, 220});
    displayedLabel->setBuddy(m_displayed);
    auto* hiddenLabel = new QLabel(tr("Hidde&n Fields:"), this);
    hiddenLabel->setGeometry(250, 8, 160, 16);
    m_hidden = MakeList(this, kIdHiddenFields, {250, 26, 160, 220});
    hiddenLabel->setBuddy(m_hidden);
    m_hide = MakeButton(this, kIdHideButton, tr("H&ide >>"), {177, 90, 66, 23});
    m_display = MakeButton(this, kIdDisplayButton, tr("<< &Display"), {177, 120, 66, 23});

    m_ok = MakeButton(this, kIdOk, tr("OK"), {173, 258, 75, 23});
    m_ok->setDefault(true);
    auto* cancel = MakeButton(this, kIdCancel, tr("Cancel"), {254, 258, 75, 23});
    MakeButton(this, kIdHelpCommand, tr("&Help"), {335, 258, 75, 23});

    connect(m_hide, &QPushButton::clicked, this, &CFieldListDialog::OnHide);
    connect(m_display, &QPushButton::clicked, this, &CFieldListDialog::OnDisplay);
    connect(m_ok, &QPushButton::clicked, this, &CFieldListDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CFieldListDialog::reject);
    connect(m_displayed, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(m_displayed); });
    connect(m_hidden, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(m_hidden); });
    // A double click moves the name just as the matching button does.
    connect(m_displayed, &QTreeWidget::itemDoubleClicked, this, [this] { OnHide(); });
    connect(m_hidden, &QTreeWidget::itemDoubleClicked, this, [this] { OnDisplay(); });
}

bool CFieldListDialog::OnInitDialog()
{
    // Filling the lists raises selection signals; m_filling makes OnSelectionChanged ignore them,
    // and the buttons are set once at the end.
    m_filling = true;
    if (m_fields) {
        for (int i = 0; i < m_fields->GetFieldCount(); ++i) {
            CTableField* field = m_fields->GetField(i);
            if (field && field->IsDisplayed())
                AddField(field);
        }
    }
    // NoUpdate makes the first row current without selecting it, so Hide stays disabled until the
    // user picks a name.
    if (m_displayed->GetItemCount() > 0)
        m_displayed->selectionModel()->setCurrentIndex(m_displayed->model()->index(0, 0),
                                                       QItemSelectionModel::NoUpdate);
    SizeColumns();
    m_filling = false;
    UpdateButtons();
    return CHelpDialog::OnInitDialog();
}

// Walks past every item for which CompareCollated returns 0 or less, so a name equal to an
// existing one goes after it. In a list of A and C, B stops at index 1 and is inserted between
// them.
int CFieldListDialog::InsertSorted(CListCtrlEx* list, const std::string& name)
{
    int at = 0;
    while (at < list->GetItemCount() &&
           CompareCollated(cp1252::fromQString(list->GetItemText(at, 0)), name, true) <= 0)
        ++at;
    return list->AddItem(at, 0, cp1252::toQString(name));
}

// Names come back in the list's order, which InsertSorted keeps sorted.
std::vector<std::string> CFieldListDialog::Names(const CListCtrlEx* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->GetItemCount(); ++i)
        names.push_back(cp1252::fromQString(list->GetItemText(i, 0)));
    return names;
}

std::vector<std::string> CFieldListDialog::DisplayedNames() const
{
    return Names(m_displayed);
}

std::vector<std::string> CFieldListDialog::HiddenNames() const
{
    return Names(m_hidden);
}

void CFieldListDialog::SizeColumns()
{
    m_displayed->resizeColumnToContents(0);
    m_hidden->resizeColumnToContents(0);
}

void CFieldListDialog::UpdateButtons()
{
    m_hide->setEnabled(!m_displayed->selectedItems().isEmpty());
    m_display->setEnabled(!m_hidden->selectedItems().isEmpty());
}

void CFieldListDialog::OnSelectionChanged(CListCtrlEx* list)
{
    if (m_filling)
        return;
    // One selection in the two lists at a time: a choice in one list
    // leaves nothing chosen in the other.
    if (!list->selectedItems().isEmpty()) {
        // Clearing the other list emits its own selection signal; m_filling keeps that signal from
        // running this handler again.
        CListCtrlEx* other = list == m_displayed ? m_hidden : m_displayed;
        m_filling = true;
        other->clearSelection();
        m_filling = false;
    }
    UpdateButtons();
}

void CFieldListDialog::Move(CListCtrlEx* from, CListCtrlEx* to)
{
    m_filling = true;
    m_ok->setFocus();
    // Rows are collected before anything changes, so that inserting and deleting do not shift the
    // indexes being read.
    std::vector<int> rows;
    for (int i = 0; i < from->GetItemCount(); ++i) {
        if (from->topLevelItem(i)->isSelected())
            rows.push_back(i);
    }
    int last = -1;
    for (int row : rows)
        last = InsertSorted(to, cp1252::fromQString(from->GetItemText(row, 0)));
    // Deleting from the last row back keeps the lower indexes valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        from->DeleteItem(*it);
    // The list would select the row that took the removed one's place.
    from->clearSelection();
    SizeColumns();
    // The moved name becomes the target list's current row without being selected, so both buttons
    // end disabled until a new choice is made.
    if (last >= 0)
        to->selectionModel()->setCurrentIndex(to->model()->index(last, 0), QItemSelectionModel::NoUpdate);
    m_filling = false;
    UpdateButtons();
}

void CFieldListDialog::OnHide()
{
    Move(m_displayed, m_hidden);
}

void CFieldListDialog::OnDisplay()
{
    Move(m_hidden, m_displayed);
}

void CFieldListDialog::OnOK()
{
    // Apply sets m_endCode; when Apply refuses, the dialog stays open and focus goes to the hidden
    // list.
    if (Apply()) {
        done(m_endCode);
        return;
    }
    m_hidden->setFocus();
}

// Cancel always ends with IDCANCEL, whatever m_endCode holds.
void CFieldListDialog::reject()
{
    done(IDCANCEL);
}

// ---- CHideDialog ----

CHideDialog::CHideDialog(QWidget* parent, CReportDB* fields, int level)
    : CFieldListDialog(QStringLiteral("Hide"), parent, fields), m_level(level)
{
    SetHelpId(kHideColumnsHelp);
    setWindowTitle(tr("Hide/Display Fields"));
}

void CHideDialog::AddField(CTableField* field)
{
    // Fields without a display column are left out, as are fields of another template unless
    // m_level is -1.
    const CDisplayField* display = m_fields ? m_fields->FindDisplayFieldFor(field) : nullptr;
    if (!display)
        return;
    if (m_level != -1 && field->GetLevel() != m_level)
        return;
    if (!display->IsHidden())
        InsertSorted(DisplayedList(), field->GetName());
    else if (display->GetColumn() > 0)
        InsertSorted(HiddenList(), field->GetName());
}

bool CHideDialog::Apply()
{
    // Reset on each call, so IDOK is returned only when this pass changed a flag: moving a name to
    // Hidden and back leaves the flags as they were and ends with IDCANCEL.
    m_endCode = IDCANCEL;
    // Without a table there is nothing to write, and the dialog closes with IDCANCEL.
    if (!m_fields)
        return true;
    for (const std::string& name : HiddenNames()) {
        CDisplayField* display = m_fields->FindDisplayField(name);
        if (display && !display->IsHidden()) {
            display->SetHidden(true);
            m_endCode = IDOK;
        }
    }
    for (const std::string& name : DisplayedNames()) {
        CDisplayField* display = m_fields->FindDisplayField(name);
        if (display && display->IsHidden()) {
            display->SetHidden(false);
            m_endCode = IDOK;
        }
    }
    return true;
}

int RunHideColumnsDialog(QWidget* parent, CReportDB* fields, int level)
{
    // A null table ends with IDCANCEL without showing the dialog; otherwise exec returns the code
    // passed to done.
    if (!fields)
        return IDCANCEL;
    CHideDialog dialog(parent, fields, level);
    return dialog.exec();
}

} // namespace tarnwick
