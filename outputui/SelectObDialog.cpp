/*
 * Generic list-and-description dialog with New, Edit, Delete, Duplicate, OK and Cancel. Subclasses
 * supply OnNew, OnEdit, UpdateSelection and DeleteObject. The base provides sorted insertion, name
 * extraction from the selection, hiding and showing around an edit, and CommitAddressBlock, which
 * sends changes to the field table and the context callbacks. m_changed decides what OK and Cancel
 * return, and Cancel restores the snapshot that a subclass took in its OnInitDialog.
 */
#include "outputui/SelectObDialog.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "dialogbase/MakeButton.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/ReportDB.h"
#include "outputui/AddressBlockIds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tarnwick {

using namespace addressui;

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

} // namespace

CSelectObDialog::CSelectObDialog(CObjectListContext context, QWidget* parent)
    : CHelpDialog(QStringLiteral("SelectOb"), parent), m_context(std::move(context))
{
    resize(440, 319);
    m_caption = new QLabel(this);
    m_caption->setObjectName(ControlName(kIdListCaption));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setGeometry(10, 8, 210, 16);
    m_list = new CListBoxEx(this);
    m_list->setObjectName(ControlName(kIdList));
    m_list->setGeometry(10, 26, 210, 216);
    m_caption->setBuddy(m_list);
    auto* descriptionLabel = new QLabel(tr("De&scription"), this);
    descriptionLabel->setGeometry(230, 8, 200, 16);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(ControlName(kIdDescription));
    m_description->setReadOnly(true);
    m_description->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_description->setGeometry(230, 26, 200, 216);
    descriptionLabel->setBuddy(m_description);
    auto* spacer = new QLabel(this);
    spacer->setObjectName(ControlName(kIdButtonSpacer));
    spacer->setGeometry(10, 246, 420, 8);

    const int commandsTop = 256;
    m_new = MakeButton(this, kIdNew, tr("&New..."), {10, commandsTop, kButtonWidth, kButtonHeight});
    m_edit = MakeButton(this, kIdEdit, tr("&Edit..."), {91, commandsTop, kButtonWidth, kButtonHeight});
    m_delete = MakeButton(this, kIdDelete, tr("De&lete"), {172, commandsTop, kButtonWidth, kButtonHeight});
    m_duplicate = MakeButton(this, kIdDuplicate, tr("&Duplicate..."), {253, commandsTop, kButtonWidth, kButtonHeight});

    const int closeTop = 286;
    auto* ok = MakeButton(this, kIdOk, tr("OK"), {193, closeTop, kButtonWidth, kButtonHeight});
    ok->setDefault(true);
    auto* cancel = MakeButton(this, kIdCancel, tr("Cancel"), {274, closeTop, kButtonWidth, kButtonHeight});
    MakeButton(this, kIdHelpCommand, tr("&Help"), {355, closeTop, kButtonWidth, kButtonHeight});

    // New, Edit and Duplicate are overridable, so each click reaches the subclass's version.
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, &CSelectObDialog::OnDelete);
    connect(m_duplicate, &QPushButton::clicked, this, [this] { OnDuplicate(); });
    connect(ok, &QPushButton::clicked, this, &CSelectObDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CSelectObDialog::OnCancel);
    // Every selection change goes to the subclass's UpdateSelection, which refreshes both the
    // description and the buttons.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateSelection(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    SetResizable(true);
}

CSelectObDialog::~CSelectObDialog() = default;

bool CSelectObDialog::OnInitDialog()
{
    m_list->SetCheckStyle(CListBoxEx::kNoCheck);
    // The description is as tall as the whole items the list shows.
    const QRect ideal = m_list->GetIdealRect();
    m_description->setGeometry(m_description->x(), m_description->y(), m_description->width(), ideal.height());

    CDlgItemResizer& resizer = Resizer();
    // Buttons stay at their distance from the left and bottom edges; ids with no control are
    // skipped.
    for (int id : {kIdButtonSpacer, kIdNew, kIdEdit, kIdDelete, kIdDuplicate}) {
        if (auto* control = findChild<QWidget*>(ControlName(id)))
            resizer.Add(control, kAnchorLeft | kAnchorBottom);
    }
    resizer.Add(m_description, kAnchorRight | kAnchorTop | kAnchorBottom);
    // The description's label has no member pointer, so it is found through its buddy.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == m_description)
            resizer.Add(label, kAnchorRight | kAnchorTop);
    }
    // The list takes the room the dialog gains in both directions.
    resizer.Add(m_list, kAnchorAll);
    return CHelpDialog::OnInitDialog();
}

// Clears the minimum so the smaller size is allowed, lays the anchored controls out again, then
// fixes that size as the new minimum. Example: 440×319 shortened by 20 becomes 440×299.
void CSelectObDialog::MakeShorter(int pixels)
{
    // Before the dialog's first size is fixed as its minimum.
    const QSize target(width(), height() - pixels);
    setMinimumSize(0, 0);
    resize(target);
    Resizer().Layout(this);
    setMinimumSize(target);
}

void CSelectObDialog::SetDescriptionTabStop(int dialogUnits)
{
    // A dialog unit across is a quarter of the average character width.
    const QFontMetrics metrics(m_description->font());
    // Example: an average character width of 8 px and 16 units gives a tab stop of 32 px.
    m_description->setTabStopDistance(dialogUnits * metrics.averageCharWidth() / 4.0);
}

const std::string& CSelectObDialog::GetSelectedName()
{
    // Returns a reference to a member that the next call overwrites. The name is the text before
    // the first tab: "Home\tinfo" gives "Home".
    m_selectedName.clear();
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        const std::string text = cp1252::fromQString(selected.front()->text());
        m_selectedName = text.substr(0, text.find('\t'));
    }
    return m_selectedName;
}

void CSelectObDialog::RemoveSelectedEntry()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->row(selected.front());
    m_list->DeleteString(row);
    const int count = m_list->GetCount();
    if (count == 0)
        return;
    // The row below moves up into place, or the new last row when the last one was removed.
    // Example: 3 rows, removing row 2 leaves 2 rows and selects row 1.
    m_list->setCurrentRow(row < count ? row : count - 1);
}

// A linear scan that places a new name after every entry that collates equal or lower. The
// returned index is the row callers select.
int CSelectObDialog::InsertSorted(const std::string& name)
{
    int at = 0;
    while (at < m_list->GetCount() &&
           CompareCollated(cp1252::fromQString(m_list->GetText(at)), name, true) <= 0)
        ++at;
    return m_list->InsertString(at, cp1252::toQString(name));
}

void CSelectObDialog::HideDuringEdit(int mode)
{
    if (mode == kHide) {
        m_placeBeforeEdit = pos();   // the frame's place, as move() takes it
        // Hidden, not closed: QDialog's own hide would end a running exec().
        QWidget::setVisible(false);
        return;
    }
    // Where it was (where the user may have dragged it): shown again
    // unmoved, it would be centred over its parent once more, now with the
    // window frame known, which puts it lower and further right.
    move(m_placeBeforeEdit);
    show();
    raise();
    activateWindow();
    m_list->setFocus();
}

void CSelectObDialog::UpdateButtons()
{
    const bool selected = !GetSelectedName().empty();
    // Read before the buttons go grey: Qt hands a disabled button's focus on
    // to the next control at once.
    QWidget* focus = QApplication::focusWidget();
    // Focus counts as lost when there is none, when it sits on a disabled control, or when it sits
    // on one of the three buttons about to be disabled.
    const bool focusLost = !focus || !focus->isEnabled() || focus == m_edit || focus == m_delete ||
                           focus == m_duplicate;
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_duplicate->setEnabled(selected);
    // Focus moves to New only when nothing is selected.
    if (!selected && focusLost)
        m_new->setFocus();
}

// With both blocks null there is nothing to apply, and the result is true. Without a field table
// the result is false. Both callbacks run after every attempt, failed ones included, so the view
// shows whatever part was applied.
bool CSelectObDialog::CommitAddressBlock(CAddressBlock* oldBlock, const CAddressBlock* edited)
{
    if (!oldBlock && !edited)
        return true;
    const bool ok = m_context.fields && ApplyAddressBlock(oldBlock, edited, m_context.fields);
    if (m_context.profileModified)
        m_context.profileModified();
    if (m_context.rebuildColumns)
        m_context.rebuildColumns();
    return ok;
}

// The entry is removed before DeleteObject runs, whose result is ignored; the dialog counts as
// changed either way.
void CSelectObDialog::OnDelete()
{
    const std::string name = GetSelectedName();
    if (name.empty())
        return;
    RemoveSelectedEntry();
    DeleteObject(name);
    UpdateSelection();
    SetChanged();
}

void CSelectObDialog::OnOK()
{
    // OK reports IDOK, after telling the profile it changed, only when something changed;
    // otherwise IDCANCEL, and the caller does not refresh.
    if (m_changed) {
        if (m_context.profileModified)
            m_context.profileModified();
        done(IDOK);
        return;
    }
    done(IDCANCEL);
}

void CSelectObDialog::OnCancel()
{
    if (!m_changed) {
        done(IDCANCEL);
        return;
    }
    // Undoes every change since the snapshot and rebuilds the columns.
    if (m_context.fields)
        m_snapshot.Restore(*m_context.fields, m_context.elements);
    if (m_context.rebuildColumns)
        m_context.rebuildColumns();
    // The caller refreshes after a Cancel that put things back.
    done(IDOK);
}

void CSelectObDialog::reject()
{
    // Esc and the close box cancel like the Cancel button.
    OnCancel();
}

} // namespace tarnwick
