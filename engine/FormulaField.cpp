/*
 * Implements formula fields: text is parsed into a tree through a parse context, checked against
 * the field's type and for its own name, and evaluated per row. Compile is the single place that
 * sets both the expression and the tree. Recompile, ConvertDecimalSeparator and RenameField build
 * new text and pass it through Compile, so a failed compile leaves no tree. Without a context only
 * the text is kept, which leaves the field invalid until a later Recompile with one. Filter fields
 * are logical formula fields that also hold a criteria copy.
 */
#include "engine/FormulaField.h"

#include "core/Formatter.h"
#include "core/NumberUtils.h"
#include "engine/CalcFieldWalk.h"
#include "engine/EvaluationContext.h"
#include "engine/FieldRebinding.h"
#include "engine/FormulaRewriters.h"
#include "engine/FormulaTokens.h"
#include "engine/ParseContext.h"

namespace tarnwick {

using namespace formula;

namespace {

// False when a field reference has no field to move to.
bool RebindTree(parsenode& node, const CFieldRebinding& rebinding)
{
    // A field token without a field pointer is left as is; one whose field has no replacement
    // fails the whole walk.
    if (node.token.code == kTokField && node.token.field != nullptr) {
        node.token.field = rebinding.Find(node.token.field);
        if (node.token.field == nullptr)
            return false;
    }
    // Depth is bounded by kMaxFormulaDepth.
    for (const auto& child : node.children)
        if (!RebindTree(*child, rebinding))
            return false;
    return true;
}

} // namespace

CFormulaField::CFormulaField(std::string_view name, int type, int length, int decimals, bool display)
    : CCalcField(name, type, length, decimals, display)
{
}

// The copy builds its own parsenode from the other's tree rather than sharing it, so the two
// fields can be rebound apart.
CFormulaField::CFormulaField(const CFormulaField& other)
    : CCalcField(other), m_expression(other.m_expression),
      m_tree(other.m_tree ? std::make_unique<parsenode>(*other.m_tree) : nullptr)
{
}

CFormulaField::~CFormulaField() = default;

std::unique_ptr<CTableField> CFormulaField::Clone() const
{
    return std::make_unique<CFormulaField>(*this);
}

bool CFormulaField::IsValid() const
{
    // Empty text, or text kept without a context, leaves no tree, so such a field is invalid.
    return CTableField::IsValid() && m_tree != nullptr;
}

bool CFormulaField::IsResultTypeCompatible(const parsenode& tree) const
{
    switch (tree.resultType) {
    // Numeric results fit numeric and logical fields; in a logical field a result of 2 becomes
    // true in Compute because it is non-zero.
    case kTypeNumeric: return GetType() == kFieldNumeric || GetType() == kFieldLogical;
    case kTypeDate: return GetType() == kFieldDate;
    case kTypeChar: return GetType() == kFieldCharacter || GetType() == kFieldMemo;
    default: return false;
    }
}

bool CFormulaField::Compile(std::string_view text, CParseContext* context)
{
    // Reset first: every failing path below leaves the field without a tree, while m_expression
    // keeps the last text that was accepted.
    m_tree.reset();
    if (context == nullptr) {
        m_expression.assign(text);   // a profile's text, compiled once all fields are loaded
        return true;
    }
    // Empty text succeeds but leaves no tree, so IsValid is false afterwards.
    if (text.empty()) {
        m_expression.clear();
        return true;
    }
    std::unique_ptr<parsenode> tree = context->Parse(text);
    if (!tree)
        return false;
    if (!IsResultTypeCompatible(*tree)) {
        context->SetError(kErrExprType, nullptr);
        return false;
    }
    // A formula whose tree mentions this field's own name is refused as circular.
    if (tree->MentionsName(GetName())) {
        context->SetError(kErrCircular, nullptr);
        return false;
    }
    m_expression.assign(text);
    m_tree = std::move(tree);
    return true;
}

bool CFormulaField::Recompile(CParseContext* context)
{
    // The copy keeps the view passed to Compile valid while Compile reassigns m_expression from
    // it.
    const std::string text = m_expression;
    return Compile(text, context);
}

bool CFormulaField::ConvertDecimalSeparator(char listSeparator, char oldDecimal, CParseContext* context)
{
    if (context == nullptr)
        return false;
    std::string converted;
    if (!ConvertExpressionSeparators(context, listSeparator, oldDecimal, m_expression, converted))
        return false;
    return Compile(converted, context);
}

bool CFormulaField::RenameField(std::string_view oldName, std::string_view newName, CParseContext* context)
{
    if (context == nullptr)
        return false;
    std::string renamed;
    if (!RenameFieldInExpression(context, oldName, newName, m_expression, renamed))
        return false;
    return Compile(renamed, context);
}

bool CFormulaField::ExpressionDiffers(const CCalcField& other) const
{
    return other.GetExpression() != m_expression;
}

bool CFormulaField::DependsOnField(const CTableField* field) const
{
    return m_tree && m_tree->ReferencesField(field);
}

bool CFormulaField::DependsOnName(std::string_view name) const
{
    // The guard stops a walk through calculated fields from entering this field twice; a field
    // already in the walk reports no dependency.
    CalcFieldWalkGuard guard(this);
    return guard.Entered() && m_tree && m_tree->MentionsName(name);
}

void CFormulaField::RebindFields(const CFieldRebinding& rebinding)
{
    // A tree left half moved would mix two tables' fields: it goes whole.
    if (m_tree && !RebindTree(*m_tree, rebinding))
        m_tree.reset();
}

bool CFormulaField::UsesDateFormat() const
{
    return m_tree && m_tree->UsesDateFormat();
}

bool CFormulaField::DefinitionDiffers(const CCalcField& other) const
{
    // Fields of different calculation kinds differ even when their texts are equal.
    return other.GetCalcKind() != GetCalcKind() || other.GetExpression() != m_expression;
}

std::string CFormulaField::GetDescription() const
{
    return "Style:\t" + GetStyleName() + "\r\n\r\n" + m_expression;
}

bool CFormulaField::Compute(Variant& out, IFieldContext* context)
{
    CEvaluationContext* evaluation = context ? context->AsEvaluationContext() : nullptr;
    // A missing tree, a context that is not an evaluation context, or a non-zero Evaluate result
    // each give an empty value. The return stays true, so callers see no value rather than a
    // failure.
    if (!m_tree || evaluation == nullptr || evaluation->Evaluate(m_tree.get()) != 0) {
        out.clear();
        return true;   // no value
    }
    const parsenode& root = *m_tree;
    switch (GetType()) {
    case kFieldLogical:
        out = Variant::logical(root.number != 0.0);
        return true;
    case kFieldNumeric:
        // A number is stored only when IsWithinDigits accepts it for the field's decimals, then
        // passed through RoundToDecimals; otherwise the value is empty.
        if (IsWithinDigits(root.number, GetDecimals())) {
            out.setNumber(RoundToDecimals(root.number, GetDecimals()));
            return true;
        }
        break;
    case kFieldDate:
        if (root.date.IsValid()) {
            out.setDate(root.date.m_dt);
            return true;
        }
        break;
    case kFieldCharacter:
    case kFieldMemo:
        if (root.hasString) {
            out.setText(root.string);
            return true;
        }
        break;
    default:
        break;
    }
    out.clear();
    return true;
}

// ---- CFilterField ----

CFilterField::CFilterField(std::string_view name, const CCriteriaObject* criteria)
    : CFormulaField(name, kFieldLogical, 1, 0, false)
{
    // Filter fields are logical, of length 1 and without decimals. The criteria object is copied,
    // and a null one leaves none.
    SetCriteria(criteria);
}

void CFilterField::SetCriteria(const CCriteriaObject* criteria)
{
    if (criteria)
        m_criteria = *criteria;
    else
        m_criteria.reset();
}

std::unique_ptr<CTableField> CFilterField::Clone() const
{
    // Clones as a filter field, so the copy keeps its filter type rather than becoming a plain
    // formula field.
    return std::make_unique<CFilterField>(*this);
}

} // namespace tarnwick
