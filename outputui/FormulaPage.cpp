/*
 * Gives a property sheet its formula page, built on the shared editor. It places the editor's
 * controls and a type label, anchors them, and checks and stores the expression when the page is
 * left. The base page accepts and stores anything. The field variant parses through the editor's
 * parse context and compiles into the display field. It gives a field without a type the type of
 * the expression's result, and shows that type's name. Leaving is refused for characters outside
 * Windows-1252, for a failed store while the sheet handles OK, or, for a field, when the limits
 * check fails then.
 */
#include "outputui/FormulaPage.h"

#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/HelpPropertySheet.h"
#include "engine/DisplayField.h"
#include "engine/FormulaTokens.h"
#include "engine/ParseNode.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/InsertRichEditCtrl.h"

#include <QLabel>

namespace tarnwick {

namespace {

constexpr unsigned kMsgExpressionTypeMismatch = 1371;
constexpr unsigned kTextFieldType = 3089;

// The field type of a formula's result.
int FieldTypeOfResult(int resultType)
{
    // Any other result type gives 0, which leaves the field's type unset.
    switch (resultType) {
    case formula::kTypeNumeric: return kFieldNumeric;
    case formula::kTypeDate: return kFieldDate;
    case formula::kTypeChar: return kFieldCharacter;
    default: return 0;
    }
}

} // namespace

// ---- CFormulaPage ---------------------------------------------------------------

CFormulaPage::CFormulaPage(QWidget* parent, CFormulaEditorServices services)
    : CResizablePage(kFormulaPageId, parent),
      m_editor(new CFormulaEditor(this, true,
                                  {[this](std::string_view text) { return CheckExpression(text); },
                                   [this] { return GetOwnFieldName(); }},
                                  std::move(services))),
      m_typeLabel(new QLabel(this))
{
    const int extra = m_editor->ExtraWidth();
    // The page's first size grows by the editor's extra width, as the controls inside it did.
    resize(470 + extra, 372);
    m_typeLabel->setObjectName(QString::number(kIdFormulaFieldType));
    m_typeLabel->setTextFormat(Qt::PlainText);
    // The type label spans the page to the right of the left-hand Insert and Clear buttons.
    m_typeLabel->setGeometry(190, 343, 270 + extra, 18);
    // Anchored while the page still has its first size.
    m_editor->AddAnchors(Resizer());
    Resizer().Add(m_typeLabel, kAnchorLeft | kAnchorRight | kAnchorBottom);
}

CFormulaPage::~CFormulaPage() = default;

// The base page accepts every text.
int CFormulaPage::CheckExpression(std::string_view) { return 0; }

bool CFormulaPage::StoreExpression(const std::string&, bool) { return true; }

bool CFormulaPage::OnInitDialog()
{
    // This flag tells OnKillActive that the editor was filled, so there is something to check.
    m_initialized = true;
    m_editor->Initialize(GetFieldTable(), GetInitialExpression());
    return true;
}

bool CFormulaPage::IsSheetInOK() const
{
    const CHelpPropertySheet* sheet = GetSheet();
    return sheet && sheet->IsInOK();
}

void CFormulaPage::ReportParseError() { m_editor->ReportParseError(); }

// An invalid expression is still stored as text, so switching pages keeps it. Leaving is refused
// only when storing fails while the sheet is handling OK.
bool CFormulaPage::OnKillActive()
{
    if (!m_initialized)
        return true; // never shown: nothing typed
    // A character Windows-1252 lacks cannot even be kept as text: it would
    // be kept as "?", which OK on another page would take.
    if (!m_editor->ExpressionText()) {
        ReportParseError();
        return false;
    }
    const CFormulaEditor::Acceptance result = m_editor->CheckBeforeAcceptance();
    const bool stored = StoreExpression(result.text, result.valid);
    if (!stored && IsSheetInOK()) {
        ReportParseError();
        return false;
    }
    return true;
}

// ---- CFieldFormulaPage ------------------------------------------------------------

CFieldFormulaPage::CFieldFormulaPage(CDisplayField& field, const CReportDB& fields,
                                     std::function<bool()> checkFieldLimits, QWidget* parent,
                                     CFormulaEditorServices services)
    : CFormulaPage(parent, std::move(services)),
      m_field(field),
      m_fields(fields),
      m_checkFieldLimits(std::move(checkFieldLimits))
{
}

int CFieldFormulaPage::CheckExpression(std::string_view text)
{
    // A null parse tree means failure, and the parse has then set the context's error.
    return Editor().ParseContext().Parse(text) ? 0 : -1;
}

std::string CFieldFormulaPage::GetInitialExpression() const { return m_field.GetExpression(); }

std::string CFieldFormulaPage::GetOwnFieldName() const
{
    const CTableField* field = m_field.GetField();
    // Without a field the name is empty, and no field is left out of the list.
    return field ? field->GetName() : std::string();
}

bool CFieldFormulaPage::StoreExpression(const std::string& text, bool valid)
{
    CTableField* field = m_field.GetField();
    // Without a field nothing is stored, and no new error is set.
    if (!field)
        return false;
    CParseContext& context = Editor().ParseContext();
    // The text is parsed again here only to learn its result type.
    if (valid && field->GetType() == 0) {
        // A new field takes its type from what the expression gives.
        if (const std::unique_ptr<parsenode> tree = context.Parse(text)) {
            if (const int type = FieldTypeOfResult(tree->resultType); type != 0) {
                field->SetType(type);
                // The display style is guessed from the new type with an empty format.
                m_field.SetFormatType(GuessDisplayStyle(static_cast<short>(type), ""));
                m_field.SetAlignment(GetDefaultAlignment(type));
            }
        }
    }
    if (valid && m_field.Compile(text, &context))
        return true;
    // Kept as text, so that nothing typed is lost when the page is left.
    const int code = context.ErrorCode();
    const int position = context.GetErrorPosition();
    m_field.Compile(text, nullptr);
    context.SetErrorAt(code, position);
    return false;
}

void CFieldFormulaPage::ReportParseError()
{
    // A type mismatch gets its own message, and the caret stays where it is.
    if (Editor().ParseContext().ErrorCode() == formula::kErrExprType) {
        ShowMessage(MB_OK | MB_ICONSTOP, kMsgExpressionTypeMismatch);
        Editor().FocusExpression(Editor().Expression()->textCursor().position());
        return;
    }
    CFormulaPage::ReportParseError();
}

bool CFieldFormulaPage::OnSetActive()
{
    const CTableField* field = m_field.GetField();
    // A field without a type shows the name of type 0.
    const std::string typeName = GetTypeName(static_cast<short>(field ? field->GetType() : 0));
    // When the format resource exists, the type name is put into it. Otherwise the bare name is
    // shown.
    const std::string text =
        HasResString(kTextFieldType) ? FormatResString(kTextFieldType, typeName.c_str()) : typeName;
    TypeLabel()->setText(cp1252::toQString(text));
    return CFormulaPage::OnSetActive();
}

bool CFieldFormulaPage::OnKillActive()
{
    if (!CFormulaPage::OnKillActive())
        return false;
    // The field limits are checked only during OK, and only after the base checks passed.
    if (IsSheetInOK() && m_checkFieldLimits && !m_checkFieldLimits())
        return false;
    return true;
}

} // namespace tarnwick
