/*
 * A calculated field that maps the value of another field (the input field) to a result through a
 * table of paired input and output texts. Compile with a context runs BuildTable, which resolves
 * the input field, converts both lists to typed values, sorts the input values for binary search
 * and rejects unpaired, badly typed, duplicate or circular tables. Compute evaluates the input
 * field and looks up its row, by exact match or by substring, and on a miss applies the not-found
 * behavior. m_state gates everything: only kLookupBuilt lets Compute produce values, and
 * CopyDefinition and RebindFields drop the built table so that the next compile rebuilds it.
 */
#include "engine/LookupField.h"

#include "core/Formatter.h"
#include "core/NumberUtils.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/CalcFieldWalk.h"
#include "engine/FieldRebinding.h"
#include "engine/FormulaTokens.h"
#include "engine/ParseContext.h"

#include <algorithm>

namespace tarnwick {

using namespace formula;

// Numbers must parse (a percent is accepted) and fit the decimals, and are then rounded to them;
// dates must parse and be valid; character text is cut to length only when length is not negative
// and shorter than the text; memo text is kept whole; other types leave out empty. Returns true
// only when out ends up neither empty nor null.
bool ConvertTextToVariant(std::string_view text, int type, int decimals, int length, Variant& out)
{
    out.clear();
    switch (type) {
    case kFieldNumeric: {
        double value = 0;
        if (ParseNumberOrPercent(text, value) && IsWithinDigits(value, decimals))
            out = Variant::number(RoundToDecimals(value, decimals));
        break;
    }
    case kFieldDate: {
        COleDateTime date;
        if (ParseDateText(text, date) && date.IsValid())
            out = Variant::date(date.m_dt);
        break;
    }
    case kFieldCharacter:
        if (length >= 0 && static_cast<std::size_t>(length) < text.size())
            text = text.substr(0, static_cast<std::size_t>(length));
        out = Variant::text(std::string(text));
        break;
    case kFieldMemo:
        out = Variant::text(std::string(text));
        break;
    default:
        break;
    }
    return !out.isEmpty() && !out.isNull();
}

// Returns 0 for less, 1 for equal, 2 for greater and 3 when the values can't be ordered: one is
// text and the other not, or either fails to convert to a number. Two texts are compared by
// collation, with ignoreCase passed through.
int CompareLookupValues(const Variant& a, const Variant& b, bool ignoreCase)
{
    if (a.isText() || b.isText()) {
        if (!a.isText() || !b.isText())
            return 3;
        const int order = CompareCollated(a.asText(), b.asText(), ignoreCase);
        return order < 0 ? 0 : (order == 0 ? 1 : 2);
    }
    const auto x = a.toDouble();
    const auto y = b.toDouble();
    if (!x || !y)
        return 3;
    return *x < *y ? 0 : (*x == *y ? 1 : 2);
}

// Whether an input value may pass through unchanged into a result of lookupType: numbers and dates
// need the same type, and the two text types accept each other.
bool AreLookupTypesCompatible(int inputType, int lookupType)
{
    switch (lookupType) {
    case kFieldNumeric: return inputType == kFieldNumeric;
    case kFieldDate: return inputType == kFieldDate;
    case kFieldCharacter:
    case kFieldMemo: return inputType == kFieldCharacter || inputType == kFieldMemo;
    default: return false;
    }
}

namespace {

// -1, 0, 1 for sorting and searching (a missing value sorts first).
int compareMappings(const Variant& a, const Variant& b, bool ignoreCase)
{
    // Incomparable pairs (code 3) sort by the first value only: a missing a comes first, anything
    // else comes after.
    switch (CompareLookupValues(a, b, ignoreCase)) {
    case 0: return -1;
    case 1: return 0;
    case 2: return 1;
    default: return a.isEmpty() || a.isNull() ? -1 : 1;
    }
}

bool isTextType(int type)
{
    return type == kFieldCharacter || type == kFieldMemo;
}

// A value that isn't text yields an empty string; lines are joined and trailing whitespace is
// trimmed before the optional cp1252 lowercasing.
std::string matchText(const Variant& value, bool lowerCase)
{
    std::string text = value.isText() ? value.asText() : std::string();
    JoinLines(text);
    TrimTrailingWhitespace(text);
    if (lowerCase)
        cp1252::makeLower(text);
    return text;
}

} // namespace

CLookupField::CLookupField(std::string_view name, int type, int length, int decimals, bool display)
    : CCalcField(name, type, length, decimals, display)
{
}

std::unique_ptr<CTableField> CLookupField::Clone() const
{
    return std::make_unique<CLookupField>(*this);
}

bool CLookupField::IsValid() const
{
    return CTableField::IsValid() && m_state == kLookupBuilt;
}

void CLookupField::SetTable(std::vector<std::string> inputs, std::vector<std::string> outputs)
{
    m_inputs = std::move(inputs);
    m_outputs = std::move(outputs);
}

// The formula text is unused. Without a context the table is marked unbuilt but success is
// reported, so building can wait for a later compile with a context.
bool CLookupField::Compile(std::string_view, CParseContext* context)
{
    if (context == nullptr) {
        m_state = kLookupNotBuilt;
        return true;
    }
    return BuildTable(context);
}

bool CLookupField::Recompile(CParseContext* context)
{
    return context != nullptr && Compile({}, context);
}

// The separator characters are not used; the table is rebuilt from its stored texts, so the values
// are converted again.
bool CLookupField::ConvertDecimalSeparator(char, char, CParseContext* context)
{
    return context != nullptr && Compile({}, context);
}

// The name is replaced even when there is no context, in which case Recompile returns false and
// the table stays as it was.
bool CLookupField::RenameField(std::string_view oldName, std::string_view newName, CParseContext* context)
{
    if (cp1252::equalsNoCase(m_inputName, oldName))
        m_inputName.assign(newName);
    return Recompile(context);
}

bool CLookupField::BuildTable(CParseContext* context)
{
    m_mappings.clear();
    m_partialInputs.clear();
    m_outputValues.clear();
    m_defaultValue.clear();
    m_state = kLookupNotBuilt;
    m_inputField = nullptr;
    // Every failure leaves the given state and posts the error code to the context;
    // m_partialInputs is not cleared here.
    const auto failWith = [&](int state, int code) {
        m_state = state;
        m_mappings.clear();
        m_outputValues.clear();
        context->SetError(code, nullptr);
        return false;
    };

    m_inputField = context->FindField(m_inputName);
    if (m_inputField == nullptr)
        return failWith(kLookupInputNotFound, kErrFieldNotFound);
    // The default text is converted only under the default behavior, with the lookup's own type
    // and length -1, so it is never cut.
    if (m_notFoundBehavior == kNotFoundDefault &&
        !ConvertTextToVariant(m_defaultText, GetType(), GetDecimals(), -1, m_defaultValue))
        return failWith(kLookupBadDefault, kErrExprType);
    // A table whose two lists are not pairs (a damaged profile) is never built.
    if (m_outputs.size() != m_inputs.size())
        return failWith(kLookupBadOutput, kErrExprType);
    // Outputs take the lookup's own type, and inputs take the input field's type and decimals, so
    // a row converts only when both sides fit their types.
    m_outputValues.resize(m_outputs.size());
    for (std::size_t k = 0; k < m_outputs.size(); ++k)
        if (!ConvertTextToVariant(m_outputs[k], GetType(), GetDecimals(), -1, m_outputValues[k]))
            return failWith(kLookupBadOutput, kErrExprType);
    m_mappings.reserve(m_inputs.size());
    for (std::size_t k = 0; k < m_inputs.size(); ++k) {
        std::string text = m_inputs[k];
        TrimTrailingWhitespace(text);
        CMapping mapping;
        // The original index is kept so that Compute finds the output of a row after the mappings
        // are sorted.
        mapping.row = static_cast<int>(k);
        if (!ConvertTextToVariant(text, m_inputField->GetType(), m_inputField->GetDecimals(), -1, mapping.value))
            return failWith(kLookupBadInput, kErrInvalidValue);
        m_mappings.push_back(std::move(mapping));
    }
    // Partial-match texts stay in table order, trimmed and lowercased when matching ignores case,
    // so the first listed row that matches wins.
    m_partialInputs.clear();
    for (const std::string& text : m_inputs) {
        std::string candidate = text;
        TrimTrailingWhitespace(candidate);
        if (!m_caseSensitive)
            cp1252::makeLower(candidate);
        m_partialInputs.push_back(std::move(candidate));
    }
    const bool ignoreCase = !m_caseSensitive;
    // The sort and the duplicate check use the same comparator. With case ignored, inputs "a" and
    // "A" end up adjacent and compare equal, so the build fails with kLookupDuplicateInput.
    std::stable_sort(m_mappings.begin(), m_mappings.end(), [&](const CMapping& a, const CMapping& b) {
        return compareMappings(a.value, b.value, ignoreCase) < 0;
    });
    for (std::size_t k = 1; k < m_mappings.size(); ++k)
        if (compareMappings(m_mappings[k - 1].value, m_mappings[k].value, ignoreCase) == 0)
            return failWith(kLookupDuplicateInput, kErrInvalidValue);
    // This runs after m_inputField is set, so DependsOnName can follow a calculated input field.
    if (DependsOnName(GetName()))
        return failWith(kLookupCircular, kErrCircular);
    m_state = kLookupBuilt;
    return true;
}

int CLookupField::findRow(const Variant& input) const
{
    const int inputType = m_inputField->GetType();
    // Partial matching returns the first row whose text occurs anywhere in the input value. With
    // rows "ab" and "b", the input "xab" gives row 0. An empty row text matches every value.
    if (m_matchBehavior == kMatchPartial && isTextType(inputType)) {
        const std::string value = matchText(input, !m_caseSensitive);
        for (std::size_t k = 0; k < m_partialInputs.size(); ++k)
            if (value.find(m_partialInputs[k]) != std::string::npos)
                return static_cast<int>(k);
        return -1;
    }
    // An exact key is normalised like the table inputs but keeps its case, because case is handled
    // by the comparator. lower_bound needs m_mappings to be sorted by that same comparator.
    Variant key = input;
    if (isTextType(inputType))
        key = Variant::text(matchText(input, false));
    const bool ignoreCase = !m_caseSensitive;
    const auto it = std::lower_bound(m_mappings.begin(), m_mappings.end(), key, [&](const CMapping& m, const Variant& k) {
        return compareMappings(m.value, k, ignoreCase) < 0;
    });
    if (it != m_mappings.end() && compareMappings(it->value, key, ignoreCase) == 0)
        return it->row;
    return -1;
}

void CLookupField::notFound(const Variant& input, Variant& out) const
{
    // Pass-through yields an empty result when the input type can't become the lookup type, passes
    // a missing input through, and rounds a number to the decimals or drops it when it does not
    // fit them. Any behavior other than pass-through or default gives an empty result.
    switch (m_notFoundBehavior) {
    case kNotFoundPassThrough:
        if (!AreLookupTypesCompatible(m_inputField->GetType(), GetType())) {
            out.clear();
        } else if (input.isEmpty() || input.isNull()) {
            out = input;
        } else if (GetType() == kFieldNumeric) {
            const double number = GetVariantNumber(input);
            if (IsWithinDigits(number, GetDecimals()))
                out = Variant::number(RoundToDecimals(number, GetDecimals()));
            else
                out.clear();
        } else {
            out = input;
        }
        break;
    case kNotFoundDefault:
        out = m_defaultValue;
        break;
    default:
        out.clear();
        break;
    }
}

// Always returns true. The result is left empty when the table isn't built or the input field
// fails to evaluate. A missing input is returned as it is unless m_nullAsNotFound sends it to the
// not-found behavior.
bool CLookupField::Compute(Variant& out, IFieldContext* context)
{
    out.clear();
    if (m_state != kLookupBuilt || m_inputField == nullptr)
        return true;
    Variant input;
    if (!m_inputField->Evaluate(input, context))
        return true;
    const bool missing = input.isEmpty() || input.isNull();
    if (!missing) {
        const int row = findRow(input);
        if (row >= 0 && static_cast<std::size_t>(row) < m_outputValues.size()) {
            out = m_outputValues[static_cast<std::size_t>(row)];
            return true;
        }
    } else if (!m_nullAsNotFound) {
        out = input;
        return true;
    }
    notFound(input, out);
    return true;
}

bool CLookupField::DependsOnField(const CTableField* field) const
{
    return field != nullptr && field == m_inputField;
}

// A direct match on the input name, compared case-insensitively, is enough. Otherwise the check
// descends into a calculated input field, but only while the guard reports it was entered; if not,
// the answer is false.
bool CLookupField::DependsOnName(std::string_view name) const
{
    if (cp1252::equalsNoCase(m_inputName, name))
        return true;
    CalcFieldWalkGuard guard(this);
    return guard.Entered() && m_inputField != nullptr && m_inputField->IsCalculated() &&
           static_cast<const CCalcField*>(m_inputField)->DependsOnName(name);
}

// A date on either side, the result or the input field, counts as using the date format.
bool CLookupField::UsesDateFormat() const
{
    return GetType() == kFieldDate || (m_inputField != nullptr && m_inputField->GetType() == kFieldDate);
}

// Only the stored definition is compared; built values such as the mappings and the resolved input
// field are ignored.
bool CLookupField::DefinitionDiffers(const CCalcField& other) const
{
    if (other.GetCalcKind() != GetCalcKind())
        return true;
    const auto* lookup = dynamic_cast<const CLookupField*>(&other);
    if (lookup == nullptr)
        return true;
    return lookup->m_inputName != m_inputName || lookup->m_defaultText != m_defaultText ||
           lookup->m_caseSensitive != m_caseSensitive || lookup->m_matchBehavior != m_matchBehavior ||
           lookup->m_notFoundBehavior != m_notFoundBehavior || lookup->m_nullAsNotFound != m_nullAsNotFound ||
           lookup->m_inputs != m_inputs || lookup->m_outputs != m_outputs;
}

// The definition is copied but not built: the state is reset and the input field cleared, so a
// compile with a context is needed before Compute gives results.
bool CLookupField::CopyDefinition(const CCalcField& other)
{
    const auto* lookup = dynamic_cast<const CLookupField*>(&other);
    if (lookup == nullptr)
        return false;
    m_inputName = lookup->m_inputName;
    m_inputs = lookup->m_inputs;
    m_outputs = lookup->m_outputs;
    m_defaultText = lookup->m_defaultText;
    m_caseSensitive = lookup->m_caseSensitive;
    m_matchBehavior = lookup->m_matchBehavior;
    m_notFoundBehavior = lookup->m_notFoundBehavior;
    m_nullAsNotFound = lookup->m_nullAsNotFound;
    m_mappings.clear();
    m_outputValues.clear();
    m_defaultValue.clear();
    m_state = kLookupNotBuilt;
    m_inputField = nullptr;
    return true;
}

void CLookupField::RebindFields(const CFieldRebinding& rebinding)
{
    if (m_inputField == nullptr)
        return;
    // The rebinding maps the old input field to its counterpart; when there is none, the table is
    // dropped and marked unbuilt.
    m_inputField = rebinding.Find(m_inputField);
    if (m_inputField == nullptr) {
        // Built against a field no longer there: built again on the next compile.
        m_mappings.clear();
        m_partialInputs.clear();
        m_outputValues.clear();
        m_state = kLookupNotBuilt;
    }
}

void CLookupField::AppendTablePreview(std::string& text) const
{
    // Lists rows as "input<TAB>output" after a blank line. With 20 rows or more, only the first 20
    // appear, followed by an ellipsis line.
    constexpr std::size_t kPreviewRows = 20;
    text.append("\r\n");
    for (std::size_t k = 0; k < m_inputs.size(); ++k) {
        if (k == kPreviewRows) {
            text.append("\r\n...");
            return;
        }
        text.append("\r\n").append(m_inputs[k]).append("\t");
        if (k < m_outputs.size())
            text.append(m_outputs[k]);
    }
    if (m_inputs.size() == kPreviewRows)
        text.append("\r\n...");
}

std::string CLookupField::GetDescription() const
{
    std::string text = "Style:\tLookup\r\nInput Field:\t" + m_inputName;
    AppendTablePreview(text);
    return text;
}

} // namespace tarnwick
