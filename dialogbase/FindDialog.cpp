/*
 * Builds the modeless find dialog at fixed positions. Direction and case come from the shared find
 * state, the text box draws on the find history, and the dialog registers itself in that state as
 * the open one. Its buttons do no searching: they emit findNext or findFirst, and the receiver
 * reads the text, case and direction back through the accessors. Closing and deletion both clear
 * the state's pointer. FinishFind gives focus back after a search, adds a found text to the
 * history and reports a failed search that was not cancelled.
 */
#include "dialogbase/FindDialog.h"

#include "dialogbase/DialogIds.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/FindTarget.h"
#include "dialogbase/FitTexts.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/ProcessObjects.h"
#include "resources/StringIds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarnwick {

namespace {

// Creates a child named by its control id at a fixed rectangle. The text is passed on only to
// buttons and labels.
template <typename W>
W* Place(QWidget* parent, int id, const QRect& rect, const QString& text = {})
{
    auto* widget = new W(parent);
    widget->setObjectName(ControlName(id));
    widget->setGeometry(rect);
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>)
        widget->setText(text);
    return widget;
}

} // namespace

CObFindReplaceDialog::CObFindReplaceDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FindDlgAdv"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Find"));
    resize(370, 124);

    const COV_FIND_STATE& state = GetFindState();
    auto* label = new QLabel(tr("Find &What:"), this);
    label->setGeometry(8, 12, 80, 20);
    m_combo = new CHistoryComboBox(GetFindHistory(), kMaxFindText, this);
    m_combo->setObjectName(ControlName(findid::kText));
    m_combo->setGeometry(90, 10, 180, 24);
    label->setBuddy(m_combo);

    auto* direction = Place<QGroupBox>(this, findid::kDirection, {160, 44, 110, 48});
    direction->setTitle(tr("Direction"));
    m_up = Place<QRadioButton>(direction, findid::kUp, {8, 20, 48, 22}, tr("&Up"));
    m_down = Place<QRadioButton>(direction, findid::kDown, {56, 20, 52, 22}, tr("&Down"));
    (state.searchDown ? m_down : m_up)->setChecked(true);

    // Whole-word matching is not offered; the box stays hidden.
    auto* wholeWord = Place<QCheckBox>(this, findid::kWholeWord, {8, 50, 150, 22}, tr("Match &Whole Word Only"));
    wholeWord->hide();
    m_matchCase = Place<QCheckBox>(this, findid::kMatchCase, {8, 70, 150, 22}, tr("Match &Case"));
    m_matchCase->setChecked(state.matchCase);

    m_findFirst = Place<QPushButton>(this, findid::kFindFirst, {282, 8, 80, 26}, tr("Find &First"));
    m_findFirst->setDefault(true);
    m_findNextButton = Place<QPushButton>(this, findid::kFindNext, {282, 38, 80, 26}, tr("Find &Next"));
    auto* close = Place<QPushButton>(this, findid::kClose, {282, 68, 80, 26}, tr("Cl&ose"));

    connect(m_combo, &QComboBox::editTextChanged, this, &CObFindReplaceDialog::OnTextEdited);
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, &CObFindReplaceDialog::UpdateButtons);
    connect(m_findNextButton, &QPushButton::clicked, this, &CObFindReplaceDialog::OnFindNextButton);
    connect(m_findFirst, &QPushButton::clicked, this, &CObFindReplaceDialog::OnFindFirstButton);
    connect(close, &QPushButton::clicked, this, &CObFindReplaceDialog::close);

    // Placed for one font: the texts of another may need more room.
    GrowToFitTexts(*this);
    // The size is fixed after growing, so the user cannot resize the dialog and the controls keep
    // their places.
    setFixedSize(size());

    // The list from the history, newest first; the state's text when it has one.
    m_combo->Refill(true);
    if (const std::string typed = FindTextAsTyped(state); !typed.empty())
        m_combo->setEditText(QString::fromStdString(typed));
    UpdateButtons();
    // From here on, GetFindReplaceDialog returns this dialog.
    GetFindState().findDialog = this;
}

CObFindReplaceDialog::~CObFindReplaceDialog()
{
    // The find state keeps the text; it forgets the dialog.
    if (GetFindState().findDialog == this)
        GetFindState().findDialog = nullptr;
}

std::optional<std::string> CObFindReplaceDialog::FindString() const
{
    // This may hold no value. The controller then ends the search as finished without asking the
    // view, unless the view searches the text as typed.
    return m_combo->Text();
}

QString CObFindReplaceDialog::TypedText() const
{
    // This is the box's raw text, which the controller stores beside FindString's result.
    return m_combo->currentText();
}

bool CObFindReplaceDialog::MatchCase() const
{
    return m_matchCase->isChecked();
}

bool CObFindReplaceDialog::SearchDown() const
{
    return m_down->isChecked();
}

bool CObFindReplaceDialog::HasText() const
{
    return !m_combo->currentText().isEmpty();
}

void CObFindReplaceDialog::Retitle(const QString& title)
{
    setWindowTitle(title);
    FitWindowTitle(*this);
    UpdateButtons();
}

void CObFindReplaceDialog::UpdateButtons()
{
    // Only the two search buttons depend on the text; Close stays enabled.
    const bool text = HasText();
    m_findFirst->setEnabled(text);
    m_findNextButton->setEnabled(text);
}

void CObFindReplaceDialog::OnTextEdited()
{
    UpdateButtons();
    if (HasText())
        m_combo->ScrollToTypedText();
}

void CObFindReplaceDialog::OnFindNextButton()
{
    if (HasText())
        emit findNext();
}

void CObFindReplaceDialog::OnFindFirstButton()
{
    if (!HasText())
        return;
    // Find First always searches downward: Down is checked before the signal, so the receiver's
    // SearchDown reads true when it restarts the search.
    m_down->setChecked(true);
    emit findFirst();
}

void CObFindReplaceDialog::showEvent(QShowEvent* event)
{
    // Only the first show selects the text and focuses the box. A later show, after
    // ShowFindReplaceDialog hid the dialog, leaves the user's selection as it was.
    if (!m_initialized) {
        m_initialized = true;
        m_combo->lineEdit()->selectAll();
        m_combo->setFocus();
    }
    QDialog::showEvent(event);
}

void CObFindReplaceDialog::closeEvent(QCloseEvent* event)
{
    // Ends the modeless dialog (the dialog base would ask reject again). An
    // ending dialog is no longer the open one, though its object goes later.
    event->accept();
    // The pointer is cleared at close, before the object is deleted, so nothing finds a closing
    // dialog. The destructor's check then leaves alone any newer dialog registered meanwhile.
    if (GetFindState().findDialog == this)
        GetFindState().findDialog = nullptr;
}

void CObFindReplaceDialog::reject()
{
    // Esc and Close end the modeless dialog; it deletes itself.
    close();
}

CObFindReplaceDialog* GetFindReplaceDialog()
{
    // The state stores the pointer without its type, and the constructor stores this class there.
    return static_cast<CObFindReplaceDialog*>(GetFindState().findDialog);
}

void DestroyFindReplaceDialog()
{
    if (CObFindReplaceDialog* dialog = GetFindReplaceDialog()) {
        // The pointer is cleared before delete, so the destructor finds it already reset.
        GetFindState().findDialog = nullptr;
        delete dialog;
    }
}

void FinishFind(bool found, bool cancelled)
{
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    // With no dialog open, the history is left untouched and only the report below can follow.
    if (dialog) {
        dialog->activateWindow();
        dialog->Combo()->setFocus();
        // The history holds Windows-1252 texts: a text with a letter it
        // lacks is not kept.
        if (found && !GetFindState().findText.empty())
            AddToFindHistory(GetFindHistory(), GetFindState().findText);
    }
    // A found text or a cancelled search ends quietly. Only a failed search beeps and shows the
    // finished-searching message.
    if (found || cancelled)
        return;
    QApplication::beep();
    ShowMessage(MB_OK | MB_ICONEXCLAMATION, ids::kFinishedSearching);
    // The dialog is looked up again after the message box, since it may have closed meanwhile, and
    // then gets focus back.
    if ((dialog = GetFindReplaceDialog()) != nullptr) {
        dialog->activateWindow();
        dialog->Combo()->setFocus();
    }
}

} // namespace tarnwick
