/*
 * The filter-definition dialog. It edits a copy of the template's criteria in the formula editor
 * and writes a changed numeric expression back to the criteria it was given. OnInitDialog makes
 * the copy and records the starting expression. The Apply check box switches editing on and off.
 * accept either turns the filter off, reports a parse error, closes with nothing changed, or
 * stores the new expression; reject drops the copy.
 */
#include "outputui/CriteriaDialog.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DlgItemResizer.h"
#include "engine/FormulaTokens.h"
#include "engine/ParseNode.h"

#include <QCheckBox>

namespace tarnwick {

namespace {

// String ids of the title: the definition text followed by the template's name, or by the untitled
// text when no name was given.
constexpr unsigned kTitleFilterDefinition = 2018;
constexpr unsigned kTitleUntitled = 2019;

} // namespace

CCriteriaDialog::CCriteriaDialog(CCriteriaObject* criteria, const char* templateName, QWidget* parent,
                                 CFormulaEditorServices services)
    : CFormulaDialog(parent, QStringLiteral("FilterFormula"), nullptr, std::move(services)),
      m_criteria(criteria),
      m_apply(new QCheckBox(tr("&Apply Filter Expression"), this))
{
    m_titleSuffix = templateName ? templateName : "";
    m_apply->setObjectName(QString::number(kIdFilterApply));
    m_apply->setGeometry(10, 372, 200, 22);
    Resizer().Add(m_apply, kAnchorLeft | kAnchorBottom);
    connect(m_apply, &QCheckBox::toggled, this, &CCriteriaDialog::UpdateEnabling);
    SetHelpId(kFilterDialogHelp);
}

CCriteriaDialog::~CCriteriaDialog() = default;

bool CCriteriaDialog::OnInitDialog()
{
    // Without a criteria object the dialog edits an empty one; every path out of accept and reject
    // resets this copy.
    m_copy = m_criteria ? *m_criteria : CCriteriaObject();
    m_result = *m_copy;
    m_startExpression = m_copy->GetExpression();
    CFormulaDialog::OnInitDialog();
    const std::string suffix = m_titleSuffix.empty() ? LoadResString(kTitleUntitled) : m_titleSuffix;
    setWindowTitle(cp1252::toQString(LoadResString(kTitleFilterDefinition) + suffix));
    m_apply->setChecked(m_filterOn);
    UpdateEnabling();
    return true;
}

void CCriteriaDialog::UpdateEnabling() { Editor().EnableEditing(m_apply->isChecked()); }

int CCriteriaDialog::CheckExpression(std::string_view text)
{
    // An empty text passes this check; accept reads it as turning the filter off.
    if (text.empty())
        return 0;
    CParseContext& context = Editor().ParseContext();
    const std::unique_ptr<parsenode> tree = context.Parse(text);
    if (!tree)
        return -1;
    // A text expression can parse and still be refused here, with the type error, because a filter
    // must give a number.
    if (tree->resultType != formula::kTypeNumeric) {
        context.SetError(formula::kErrExprType, nullptr);
        return -1;
    }
    return 0;
}

void CCriteriaDialog::accept()
{
    const std::optional<std::string> typed = Editor().ExpressionText();
    const bool empty = typed && typed->empty();
    // 1. No filter wanted: a filter that was on goes off, its expression kept.
    if (!m_apply->isChecked() || empty) {
        m_copy.reset();
        // Accepted only when a filter that was on goes off; with the filter already off nothing
        // changed, so the dialog closes as Rejected.
        if (m_filterOn) {
            m_filterOn = false;
            done(QDialog::Accepted);
        } else {
            done(QDialog::Rejected);
        }
        return;
    }
    // 2. The expression must parse and be numeric.
    const CFormulaEditor::Acceptance result = Editor().CheckBeforeAcceptance();
    if (!result.valid) {
        Editor().ReportParseError();
        return;
    }
    // 3. Nothing changed. Letter case counts: string constants in a filter
    // compare with their case.
    if (result.text == m_startExpression && m_filterOn) {
        m_copy.reset();
        done(QDialog::Rejected);
        return;
    }
    // 4. The template's filter takes the new expression.
    m_copy->SetExpression(result.text);
    m_result = *m_copy;
    // The caller's criteria change only here, once a new valid expression is taken.
    if (m_criteria)
        *m_criteria = *m_copy;
    m_copy.reset();
    m_expression = result.text;
    m_filterOn = true;
    done(QDialog::Accepted);
}

void CCriteriaDialog::reject()
{
    m_copy.reset();
    CFormulaDialog::reject();
}

} // namespace tarnwick
