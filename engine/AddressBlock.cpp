/*
 * Keeps up to twelve input slots and eleven output slots as field names, resolves them against a
 * field table in Validate, and grades the definition into a state with CheckDefinition. A row is
 * parsed only in the two parsing states: ParseAddress collects the inputs' texts, hands the lines
 * to the postal parser with the block's format flags and county tables, stores the results under a
 * mutex and writes each output into the row cache. Validate must run before any parse, because a
 * block starts out not validated and returns to that state when an output is renamed or the block
 * is assigned.
 */
#include "engine/AddressBlock.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"
#include "engine/EvaluationContext.h"
#include "engine/FieldContext.h"
#include "engine/PostalToken.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Fixed widths for the postal code and error code outputs, and the smallest width any other output
// gets (see GetOutputFieldWidth).
constexpr int kPostalCodeWidth = 10;
constexpr int kErrorCodeWidth = 18;
constexpr int kMinOutputWidth = 32;

const std::string& EmptyName()
{
    // A function-local static gives the out-of-range getters a string whose reference stays valid
    // after they return.
    static const std::string empty;
    return empty;
}

CTableField* Lookup(const CReportDB* fields, const std::string& name)
{
    // A null table or an empty slot name gives null without a lookup, so empty slots always
    // resolve to null.
    return fields && !name.empty() ? fields->FindField(name) : nullptr;
}

bool IsParsingState(int state)
{
    return state == kBlockUsable || state == kBlockNoFormat;
}

} // namespace

int GetDefaultPostalFormatFlags()
{
    // Falls back to 31, all five formats, when the setting is absent.
    return settings::readInt(keys::kSettings, keys::kPostalCodeFormatFlags, kDefaultPostalFormatFlags);
}

int GetAddressOutputType(int index)
{
    return index == kAddressErrorCode ? kFieldNumeric : kFieldCharacter;
}

bool DependsOnAnyName(const CTableField* field, const std::vector<std::string>& names)
{
    if (!field)
        return false;
    // The field's own name is matched first, case ignored, so even a plain field named like one of
    // the names counts as dependent.
    for (const std::string& name : names) {
        if (cp1252::equalsNoCase(field->GetName(), name))
            return true;
    }
    // Only calculated fields can depend any further; the cast below relies on IsCalculated meaning
    // the field is a CCalcField.
    if (!field->IsCalculated())
        return false;
    const auto* calc = static_cast<const CCalcField*>(field);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return calc->DependsOnName(name); });
}

CAddressBlock::CAddressBlock(int id)
    : m_id(id), m_counties(std::make_unique<CUKCounties>(CUKCounties::FromSettings()))
{
}

// The county tables are built here because operator= never assigns m_counties; without this the
// copy would hold a null pointer.
CAddressBlock::CAddressBlock(const CAddressBlock& other)
    : m_counties(std::make_unique<CUKCounties>(CUKCounties::FromSettings()))
{
    *this = other;
}

CAddressBlock::~CAddressBlock() = default;

CAddressBlock& CAddressBlock::operator=(const CAddressBlock& other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_id = other.m_id;
    m_formatFlags = other.m_formatFlags;
    m_level = other.m_level;
    m_inputNames = other.m_inputNames;
    m_outputNames = other.m_outputNames;
    // Resolved pointers belong to the table the source was validated against, so the copy starts
    // unresolved and not validated.
    m_inputFields.fill(nullptr);
    m_outputFields.fill(nullptr);
    m_state = kBlockNotValidated;
    // The source's results are copied out under its own lock first and then stored under this
    // block's lock, so the two mutexes are never held together.
    const CPostalResults results = other.GetResults();
    std::lock_guard lock(m_resultsLock);
    m_results = results;
    return *this;
}

std::vector<std::string> CAddressBlock::GetInputFieldNames() const
{
    std::vector<std::string> names;
    for (const std::string& name : m_inputNames) {
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> CAddressBlock::GetOutputFieldNames() const
{
    std::vector<std::string> names;
    for (const std::string& name : m_outputNames) {
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void CAddressBlock::SetInputFieldNames(const std::vector<std::string>& names)
{
    // Non-empty names are packed from slot 0: {"", "Street", "Town"} puts "Street" in slot 0 and
    // "Town" in slot 1 and clears slots 2 to 11; names past the twelfth are dropped.
    size_t slot = 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (slot == m_inputNames.size())
            break;
        m_inputNames[slot++] = name;
    }
    for (; slot < m_inputNames.size(); ++slot)
        m_inputNames[slot].clear();
    // Slots may now hold different names, so every resolved input is cleared.
    m_inputFields.fill(nullptr);
}

const std::string& CAddressBlock::GetInputFieldName(int slot) const
{
    return slot >= 0 && slot < kAddressInputCount ? m_inputNames[static_cast<size_t>(slot)] : EmptyName();
}

const std::string& CAddressBlock::GetOutputFieldName(int index) const
{
    return index >= 0 && index < kAddressOutputCount ? m_outputNames[static_cast<size_t>(index)] : EmptyName();
}

void CAddressBlock::SetOutputFieldName(int index, std::string_view name)
{
    if (index < 0 || index >= kAddressOutputCount)
        return;
    m_outputNames[static_cast<size_t>(index)].assign(name);
    // The old pointer belonged to the old name, and the state drops to not validated so parsing
    // stops until Validate runs again.
    m_outputFields[static_cast<size_t>(index)] = nullptr;
    m_state = kBlockNotValidated;
}

bool CAddressBlock::HasInputField(std::string_view name) const
{
    if (name.empty())
        return false;
    return std::any_of(m_inputNames.begin(), m_inputNames.end(),
                       [&](const std::string& input) { return cp1252::equalsNoCase(input, name); });
}

CTableField* CAddressBlock::GetInputField(int slot) const
{
    return slot >= 0 && slot < kAddressInputCount ? m_inputFields[static_cast<size_t>(slot)] : nullptr;
}

CTableField* CAddressBlock::GetOutputField(int index) const
{
    return index >= 0 && index < kAddressOutputCount ? m_outputFields[static_cast<size_t>(index)] : nullptr;
}

int CAddressBlock::GetOutputFieldWidth(int index, const CReportDB* fields) const
{
    // Example: with an input of length 40 and a memo input shown 60 wide, a line output gets 60;
    // when no input is found in the table it gets 32.
    if (index == kAddressPostalCode)
        return kPostalCodeWidth;
    if (index == kAddressErrorCode)
        return kErrorCodeWidth;
    int width = kMinOutputWidth;
    for (const std::string& name : m_inputNames) {
        if (const CTableField* field = Lookup(fields, name))
            width = std::max(width, field->GetType() == kFieldMemo ? field->GetDisplayWidth() : field->GetLength());
    }
    return width;
}

int CAddressBlock::CheckDefinition(const CReportDB* fields) const
{
    // The checks run in a fixed order and the first failure wins: a block with no name reports
    // kBlockNoName even when its fields are also missing.
    if (m_name.empty())
        return kBlockNoName;
    const std::vector<std::string> inputs = GetInputFieldNames();
    if (inputs.empty())
        return kBlockNoInput;
    const std::vector<std::string> outputs = GetOutputFieldNames();
    for (const std::string& name : inputs) {
        const CTableField* field = Lookup(fields, name);
        if (!field)
            return kBlockInputMissing;
        // An input that is, or is calculated from, one of this block's outputs would make a parse
        // depend on its own results.
        if (DependsOnAnyName(field, outputs))
            return kBlockCircular;
    }
    if (outputs.empty())
        return kBlockNoOutput;
    for (const std::string& name : outputs) {
        if (!Lookup(fields, name))
            return kBlockOutputMissing;
    }
    // Missing formats still leave the block parseable, since kBlockNoFormat is a parsing state;
    // bits outside kPostalAllFormats do not count.
    return (m_formatFlags & kPostalAllFormats) == 0 ? kBlockNoFormat : kBlockUsable;
}

int CAddressBlock::Validate(const CReportDB* fields)
{
    // Every slot gets a fresh pointer, empty ones becoming null, before the definition is graded.
    for (size_t i = 0; i < m_inputNames.size(); ++i)
        m_inputFields[i] = Lookup(fields, m_inputNames[i]);
    for (size_t i = 0; i < m_outputNames.size(); ++i)
        m_outputFields[i] = Lookup(fields, m_outputNames[i]);
    m_state = CheckDefinition(fields);
    return m_state;
}

void CAddressBlock::RenameField(std::string_view oldName, std::string_view newName, const CReportDB* fields)
{
    if (oldName.empty())
        return;
    // Only the first matching slot is renamed, and the outputs are searched only when no input
    // matched; the state is left as it is, and RenameFieldInAddressBlocks revalidates afterwards.
    auto rename = [&](auto& names, auto& resolved) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!cp1252::equalsNoCase(names[i], oldName))
                continue;
            names[i].assign(newName);
            // An empty newName leaves the slot empty, so it resolves to null.
            resolved[i] = Lookup(fields, names[i]);
            return true;
        }
        return false;
    };
    if (!rename(m_inputNames, m_inputFields))
        rename(m_outputNames, m_outputFields);
}

std::string CAddressBlock::GetDescription() const
{
    std::string text = LoadResString(kAddressInputFieldsText) + "\r\n";
    for (const std::string& name : GetInputFieldNames())
        text += "\t" + name + "\r\n";
    text += "\r\n" + LoadResString(kAddressOutputFieldsText) + "\r\n";
    for (const std::string& name : GetOutputFieldNames())
        text += "\t" + name + "\r\n";
    return text;
}

void CAddressBlock::ClearResults()
{
    std::lock_guard lock(m_resultsLock);
    m_results = CPostalResults();
}

CPostalResults CAddressBlock::GetResults() const
{
    std::lock_guard lock(m_resultsLock);
    return m_results;
}

void CAddressBlock::ResolveFor(const IFieldContext& context, std::array<CTableField*, kAddressInputCount>& inputs,
                               std::array<CTableField*, kAddressOutputCount>& outputs) const
{
    // The table being evaluated may be a working copy of the one the block
    // was validated against, and names stay right where pointers may not.
    const auto* evaluation = dynamic_cast<const CEvaluationContext*>(&context);
    // When the context is not an evaluation context, or has no table, the pointers from the last
    // Validate are used.
    const CReportDB* table = evaluation ? evaluation->GetReportDB() : nullptr;
    if (!table) {
        inputs = m_inputFields;
        outputs = m_outputFields;
        return;
    }
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = Lookup(table, m_inputNames[i]);
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i] = Lookup(table, m_outputNames[i]);
}

bool CAddressBlock::CollectInputText(IFieldContext& context, std::string& out) const
{
    std::array<CTableField*, kAddressInputCount> inputs{};
    std::array<CTableField*, kAddressOutputCount> outputs{};
    ResolveFor(context, inputs, outputs);
    out.clear();
    bool first = true;
    // Empty slots are skipped, so the text has one line per named input, in slot order.
    for (size_t i = 0; i < m_inputNames.size(); ++i) {
        if (m_inputNames[i].empty())
            continue;
        Variant value;
        // A single unresolved, unreadable, empty or null input aborts the whole collection, and
        // the caller then parses nothing.
        if (!inputs[i] || !inputs[i]->Evaluate(value, &context) || value.isEmpty() || value.isNull())
            return false;
        // Example: "12 High St" and "Leeds" become "12 High St\r\nLeeds", with no trailing
        // separator.
        if (!first)
            out += "\r\n";
        out += GetVariantText(value);
        first = false;
    }
    return true;
}

bool CAddressBlock::ParseAddress(IFieldContext& context)
{
    // The not-validated state (-1) and every failing state refuse here, so a block must reach
    // state 0 or 2 through Validate before any row is parsed.
    if (!IsParsingState(m_state))
        return false;
    std::string text;
    if (!CollectInputText(context, text))
        return false;
    // The parse runs outside the lock; only the store is guarded, and the row cache is written
    // after the lock is released.
    const CPostalResults results = ParsePostalAddress(SplitAddressLines(text), m_formatFlags, *m_counties);
    {
        std::lock_guard lock(m_resultsLock);
        m_results = results;
    }
    WriteResults(context, results);
    return true;
}

void CAddressBlock::WriteOutputs(IFieldContext& context) const
{
    WriteResults(context, GetResults());
}

void CAddressBlock::WriteResults(IFieldContext& context, const CPostalResults& results) const
{
    std::array<CTableField*, kAddressInputCount> inputs{};
    std::array<CTableField*, kAddressOutputCount> outputs{};
    ResolveFor(context, inputs, outputs);
    const std::string* texts[kAddressErrorCode] = {
        &results.lines[0], &results.lines[1], &results.lines[2], &results.lines[3],    &results.lines[4],
        &results.lines[5], &results.city,     &results.region,   &results.postalCode, &results.country,
    };
    for (int i = 0; i < kAddressErrorCode; ++i) {
        // Outputs that have no field in this context are skipped.
        if (const CTableField* field = outputs[static_cast<size_t>(i)])
            field->SetCachedText(&context, *texts[i]);
    }
    // The error code is the only numeric output, so it is stored as a number rather than as text.
    if (const CTableField* field = outputs[kAddressErrorCode])
        field->SetCachedNumber(&context, results.errorCode);
}

} // namespace tarnwick
