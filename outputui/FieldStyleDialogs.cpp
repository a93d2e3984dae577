/*
 * Builds the two style questions by hand with fixed geometry, sharing one radio-button helper and
 * one row of OK, Cancel and Help buttons. OnInitDialog checks the starting button from fields the
 * caller set after construction. OnOK reads the checked button back into those fields and ends
 * with IDOK. The Ask functions wrap the sequence of construct, set, exec and read, and return an
 * empty optional for a cancel.
 */
#include "outputui/FieldStyleDialogs.h"

#include "core/Messages.h"
#include "dialogbase/DialogIds.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tarnwick {

namespace {

QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text, const QRect& geometry)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(ControlName(id));
    button->setGeometry(geometry);
    return button;
}

// OK, Cancel and Help along the bottom edge; OK and Cancel call the slots.
template <typename Dialog>
void MakeCloseButtons(Dialog* dialog, int top)
{
    const std::pair<int, QString> buttons[] = {{kIdOk, QObject::tr("OK")},
                                               {kIdCancel, QObject::tr("Cancel")},
                                               {kIdHelpCommand, QObject::tr("&Help")}};
    // The three 75-pixel buttons sit on an 81-pixel pitch. Example: for a width of 300, left is
    // 53, the buttons start at 53, 134 and 215, and the last ends at 290, 10 pixels from the edge.
    int left = dialog->width() - 3 * 81 - 4;
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(text, dialog);
        button->setObjectName(ControlName(id));
        button->setGeometry(left, top, 75, 23);
        // With auto-default off, focus on Cancel or Help does not make that button the one Enter
        // presses; OK stays the default.
        button->setAutoDefault(false);
        if (id == kIdOk) {
            button->setDefault(true);
            QObject::connect(button, &QPushButton::clicked, dialog, &Dialog::OnOK);
        } else if (id == kIdCancel) {
            // Cancel goes through reject, which each dialog overrides to end with IDCANCEL.
            QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
        }
        left += 81;
    }
}

} // namespace

// ---- CCalcFieldStyleDlg ----

CCalcFieldStyleDlg::CCalcFieldStyleDlg(QWidget* parent) : CHelpDialog(kCalcFieldStyleDialogId, parent)
{
    SetHelpId(kCalcFieldStyleHelp);
    setWindowTitle(tr("Calculated Field Style"));
    resize(300, 120);
    auto* text = new QLabel(tr("Please choose what style of calculated field you would like to create:"), this);
    text->setWordWrap(true);
    text->setGeometry(10, 8, 280, 32);
    m_formula = MakeRadio(this, kIdStyleFormula, tr("&Formula"), {20, 44, 200, 20});
    m_lookup = MakeRadio(this, kIdStyleLookup, tr("&Lookup"), {20, 66, 200, 20});
    // The button group keeps the radios exclusive.
    auto* group = new QButtonGroup(this);
    group->addButton(m_formula);
    group->addButton(m_lookup);
    MakeCloseButtons(this, 92);
}

// Any m_style other than kStyleLookup preselects Formula.
bool CCalcFieldStyleDlg::OnInitDialog()
{
    (m_style == kStyleLookup ? m_lookup : m_formula)->setChecked(true);
    return CHelpDialog::OnInitDialog();
}

void CCalcFieldStyleDlg::OnOK()
{
    // If neither button is checked, m_style keeps its earlier value.
    if (m_formula->isChecked())
        m_style = kStyleFormula;
    else if (m_lookup->isChecked())
        m_style = kStyleLookup;
    done(IDOK);
}

void CCalcFieldStyleDlg::reject()
{
    done(IDCANCEL);
}

// ---- CNewFieldStyleDlg ----

CNewFieldStyleDlg::CNewFieldStyleDlg(QWidget* parent) : CHelpDialog(kNewFieldStyleDialogId, parent)
{
    SetHelpId(kNewFieldStyleHelp);
    setWindowTitle(tr("Field Style"));
    resize(340, 140);
    auto* text = new QLabel(tr("Please choose the style of field you want to add:"), this);
    text->setWordWrap(true);
    text->setGeometry(10, 8, 320, 20);
    m_original = MakeRadio(this, kIdStyleOriginal, tr("Original (View will switch to show Template Editor)"),
                           {20, 34, 310, 20});
    m_formula = MakeRadio(this, kIdStyleFormula, tr("&Formula (Calculated)"), {20, 56, 310, 20});
    m_lookup = MakeRadio(this, kIdStyleLookup, tr("&Lookup (Calculated)"), {20, 78, 310, 20});
    auto* group = new QButtonGroup(this);
    group->addButton(m_original);
    group->addButton(m_formula);
    group->addButton(m_lookup);
    MakeCloseButtons(this, 110);
}

bool CNewFieldStyleDlg::OnInitDialog()
{
    // Without a report loaded, Original is disabled and Formula is preselected, so a report field
    // cannot be picked.
    if (m_reportFieldAllowed) {
        m_original->setChecked(true);
    } else {
        m_formula->setChecked(true);
        m_original->setEnabled(false);
    }
    return CHelpDialog::OnInitDialog();
}

void CNewFieldStyleDlg::OnOK()
{
    m_reportFieldChosen = false;
    // The isEnabled test keeps a disabled Original from counting. When Original is chosen, m_style
    // is not updated and keeps its earlier value.
    if (m_original->isChecked() && m_original->isEnabled())
        m_reportFieldChosen = true;
    else if (m_formula->isChecked())
        m_style = kStyleFormula;
    else if (m_lookup->isChecked())
        m_style = kStyleLookup;
    done(IDOK);
}

void CNewFieldStyleDlg::reject()
{
    done(IDCANCEL);
}

std::optional<int> AskCalcFieldStyle(QWidget* parent)
{
    CCalcFieldStyleDlg dialog(parent);
    if (dialog.exec() != IDOK)
        return std::nullopt;
    return dialog.m_style;
}

std::optional<NewFieldStyleChoice> AskNewFieldStyle(QWidget* parent, bool reportFieldAllowed)
{
    CNewFieldStyleDlg dialog(parent);
    // Set before exec, since OnInitDialog reads it to choose the starting button.
    dialog.m_reportFieldAllowed = reportFieldAllowed;
    if (dialog.exec() != IDOK)
        return std::nullopt;
    // When the report field is chosen, style still carries a value, so callers test reportField
    // first.
    return NewFieldStyleChoice{dialog.m_reportFieldChosen, dialog.m_style};
}

} // namespace tarnwick
