/*
 * Lays out a resizable expression dialog around a CFormulaEditor, widening the dialog and shifting
 * its buttons by the editor's extra width. The editor's check callback calls the virtual
 * CheckExpression, so a subclass's rule decides what the editor accepts. OnInitDialog gives the
 * editor the field table and the start expression, and accept stores the editor's text only when
 * it passes.
 */
#include "outputui/FormulaDialog.h"

#include "dialogbase/DialogIds.h"
#include "engine/TemplateFieldLists.h"

#include <QPushButton>

namespace tarnwick {

namespace {

constexpr char kFormulaDialogTemplate[] = "FilterFormula";

QPushButton* MakeAutoDefaultButton(QWidget* parent, int id, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(ControlName(id));
    button->setGeometry(geometry);
    return button;
}

} // namespace

// An empty template name falls back to the filter-formula template, and a null field table falls
// back to the table in use.
CFormulaDialog::CFormulaDialog(QWidget* parent, const QString& templateName, const CReportDB* fields,
                               CFormulaEditorServices services)
    : CHelpDialog(templateName.isEmpty() ? QString::fromLatin1(kFormulaDialogTemplate) : templateName, parent),
      m_fields(fields ? fields : GetFieldTableInUse()),
      m_editor(new CFormulaEditor(
          this, false, {[this](std::string_view text) { return CheckExpression(text); }, {}}, std::move(services)))
{
    const int extra = m_editor->ExtraWidth();
    // Example: an editor with 30 extra pixels gives a dialog 500 wide with OK at x 250.
    resize(470 + extra, 405);
    auto* ok = MakeAutoDefaultButton(this, kIdOk, tr("OK"), {220 + extra, 372, 75, 23});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CFormulaDialog::accept);
    auto* cancel = MakeAutoDefaultButton(this, kIdCancel, tr("Cancel"), {300 + extra, 372, 75, 23});
    connect(cancel, &QPushButton::clicked, this, &CFormulaDialog::reject);
    MakeAutoDefaultButton(this, kIdHelpCommand, tr("&Help"), {385 + extra, 372, 75, 23});
    m_editor->AddAnchors(Resizer());
    SetResizable(true);
}

CFormulaDialog::~CFormulaDialog() = default;

int CFormulaDialog::CheckExpression(std::string_view) { return 0; }

bool CFormulaDialog::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    m_editor->Initialize(m_fields, m_startExpression);
    return true;
}

void CFormulaDialog::accept()
{
    const CFormulaEditor::Acceptance result = m_editor->CheckBeforeAcceptance();
    // A refused expression leaves m_expression unchanged and the dialog open.
    if (!result.valid) {
        m_editor->ReportParseError();
        return;
    }
    m_expression = result.text;
    CHelpDialog::accept();
}

} // namespace tarnwick
