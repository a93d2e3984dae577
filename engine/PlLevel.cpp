/*
 * Implements the template record. Definitions from the profile pass through setters that clamp the
 * line count, trap line and postal columns, and every mask change recompiles the trap mask and
 * resets the postal flag from the mask's "<ZIP>" prefix. Parent links are checked against the
 * owning level array so that no chain loops. A record and the variable-field rules it lists point
 * at each other: adding a rule moves it off any earlier record, and clearing unhooks only the
 * rules that still point here.
 */
#include "engine/PlLevel.h"

#include "core/InputSettings.h"
#include "core/PostalLine.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "engine/VariableInfo.h"

#include <algorithm>

namespace tarnwick {

bool IsPostalTrap(std::string_view text)
{
    // Shorter texts are never postal; the first five bytes are compared without case by the cp1252
    // rules.
    return text.size() >= 5 && cp1252::equalsNoCase(text.substr(0, 5), "<ZIP>");
}

void PlLevel::AddVariableField(CVariableInfo* rules)
{
    if (!rules)
        return;
    // A rule is on one record's list at a time. Re-adding a rule already listed here removes it
    // first, so it moves to the end instead of appearing twice.
    if (PlLevel* previous = rules->GetListedIn())
        previous->RemoveVariableField(rules);
    m_variableFields.push_back(rules);
    rules->SetListedIn(this);
}

void PlLevel::RemoveVariableField(const CVariableInfo* rules)
{
    std::erase(m_variableFields, rules);
}

void PlLevel::ClearVariableFields()
{
    for (CVariableInfo* rules : m_variableFields) {
        // A rule that was moved to another record keeps that record as its owner.
        if (rules->GetListedIn() == this)
            rules->SetListedIn(nullptr);
    }
    m_variableFields.clear();
}

PlLevel& PlLevel::operator=(const PlLevel& other)
{
    if (this == &other)
        return *this;
    // SetMask recompiles with the current case setting and sets m_postal, which is then
    // overwritten by the copied flag below.
    SetMask(other.m_mask);
    m_noOfLines = other.m_noOfLines;
    // Samples are rebuilt to exactly m_noOfLines entries: with 3 lines and 5 source samples, 3 are
    // kept; with 1 source sample, entries 1 and 2 stay empty.
    m_samples.assign(m_noOfLines, std::string());
    for (int i = 0; i < m_noOfLines && i < static_cast<int>(other.m_samples.size()); ++i)
        m_samples[i] = other.m_samples[i];
    m_trapLine = other.m_trapLine;
    m_postal = other.m_postal;
    m_visible = other.m_visible;
    m_postalStart = other.m_postalStart;
    m_postalLength = other.m_postalLength;
    m_name = other.m_name;
    // The parent goes through this record's own cycle check; when refused, m_parent keeps the
    // value it had before.
    SetParent(other.m_parent);
    m_direction = other.m_direction;
    m_relationship = other.m_relationship;
    m_criteria = other.m_criteria;
    m_filterOn = other.m_filterOn;
    m_suppressRepeatedRows = other.m_suppressRepeatedRows;
    m_floating = other.m_floating;
    m_sequence = other.m_sequence;
    return *this;
}

bool PlLevel::SetDefinition(int /*level*/, const std::string& name, std::string_view mask, int noOfLines,
                            const std::vector<std::string>& samples, int trapLine, bool postal, int postalStart,
                            int postalLength)
{
    if (name.empty())
        return false;
    m_name = name;
    SetMask(mask);
    // A positive line count leaves visibility as it was; only a non-positive one hides the record.
    if (noOfLines <= 0)
        m_visible = false;
    m_samples = samples;
    SetTrapLine(trapLine);
    SetNoOfLines(noOfLines);
    // The given postal flag replaces the one SetMask derived from the mask.
    m_postal = postal;
    SetPostalColumns(postalStart, postalLength);
    return true;
}

PlLevel::Definition PlLevel::GetDefinition() const
{
    Definition d;
    d.name = m_name;
    d.mask = m_mask;
    d.noOfLines = m_noOfLines;
    // Missing samples come back as empty strings, so the definition always has noOfLines entries.
    d.samples.resize(m_noOfLines);
    for (int i = 0; i < m_noOfLines; ++i)
        d.samples[i] = GetSampleLine(i);
    d.trapLine = m_trapLine;
    d.postal = m_postal;
    d.postalStart = m_postalStart;
    d.postalLength = m_postalLength;
    return d;
}

// Owner, index, variable-field list, line counter, field reach and match offsets are left as they
// are.
void PlLevel::Clear()
{
    m_noOfLines = 0;
    m_trapLine = 0;
    m_postal = false;
    m_postalStart = 0;
    m_postalLength = 0;
    m_visible = false;
    m_name.clear();
    m_samples.clear();
    m_mask.clear();
    m_compiled.Reset();
    m_parent = -1;
    m_direction = -1;
    m_relationship = -1;
    m_criteria.Clear();
    m_filterOn = false;
    m_suppressRepeatedRows = false;
    m_floating = false;
    m_sequence = 0;
}

bool PlLevel::IsCaseSensitive() { return GetInputSettings().caseSensitiveTraps; }

bool PlLevel::SetMask(std::string_view text) { return SetMask(text, IsCaseSensitive()); }

bool PlLevel::SetMask(std::string_view text, bool caseSensitive)
{
    // A NUL cannot stand in a line, so it is read as a blank column.
    std::string mask(text);
    std::replace(mask.begin(), mask.end(), '\0', ' ');
    const auto end = mask.find_last_not_of(' ');
    // "AB\0  " becomes "AB"; a mask of only blanks or NULs becomes empty. Trimming comes before
    // the cut to kMaxMaskColumns.
    mask.erase(end == std::string::npos ? 0 : end + 1);
    if (mask.size() > static_cast<size_t>(kMaxMaskColumns))
        mask.resize(kMaxMaskColumns);
    m_mask = std::move(mask);
    m_compiled.Compile(m_mask, caseSensitive);
    // The postal flag always follows the new mask; callers wanting another flag set it afterwards.
    m_postal = IsPostalTrap(m_mask);
    return m_postal;
}

void PlLevel::ComputeFloatAnchor(int column, int& anchor, int& offset, int& endAnchor) const
{
    CMatchOffsetArray offsets;
    m_compiled.MatchFloating(GetSampleLine(m_trapLine), &offsets);
    m_compiled.GetFloatAnchor(offsets, column, anchor, offset, endAnchor);
}

bool PlLevel::PlaceFloatingField(std::string_view line, int anchor, int floatOffset, int endAnchor, int width,
                                 int fixedStart, int& start, int& length) const
{
    if (!m_compiled.IsCompiled() || m_compiled.Length() == 0)
        return false;
    CMatchOffsetArray offsets;
    if (!m_compiled.MatchFloating(line, &offsets))
        return false;
    // With anchor column 10, floatOffset 2, end anchor column 20 and width 5: start 12, length
    // min(8, 5) = 5. When endAnchor equals anchor, the field may run to kMaxLineColumns.
    start = offsets.GetAt(anchor) + floatOffset;
    const int end = endAnchor == anchor ? kMaxLineColumns : offsets.GetAt(endAnchor);
    length = std::clamp(end - start, 0, std::max(width, 0));
    // Only the start falls back to the fixed column; the length stays the one computed from the
    // floating start.
    if (start < 0 || start > kMaxLineColumns)
        start = fixedStart;
    return true;
}

int PlLevel::CheckPostalCode(std::string_view line) const
{
    // A line that ends exactly at the postal start gives an empty substring and is also blank;
    // substr cuts the length at the line's end.
    if (line.size() < static_cast<size_t>(m_postalStart))
        return kPostalBlank;
    std::string text(line.substr(m_postalStart, m_postalLength));
    const auto end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    // A first byte from 1 to 32 counts as blank; a NUL first byte does not and goes on to the
    // postal test.
    if (text.empty() || (static_cast<unsigned char>(text[0]) >= 1 && static_cast<unsigned char>(text[0]) <= 32))
        return kPostalBlank;
    return IsPostalLastLine(text) ? kPostalLastLine : kPostalNotAddress;
}

std::string PlLevel::GetSampleLine(int index) const
{
    return index >= 0 && index < static_cast<int>(m_samples.size()) ? m_samples[index] : std::string();
}

void PlLevel::SetNoOfLines(int lines) { m_noOfLines = std::clamp(lines, 0, kMaxRecordLines); }

void PlLevel::SetTrapLine(int line) { m_trapLine = std::clamp(line, 0, kMaxTrapLine); }

void PlLevel::SetPostalColumns(int start, int length)
{
    // The start is clamped first, then the length to the columns left after it, so with 1000
    // columns, start 995 and length 20 give length 5.
    m_postalStart = std::clamp(start, 0, kMaxLineColumns - 1);
    m_postalLength = std::clamp(length, 0, kMaxLineColumns - m_postalStart);
}

bool PlLevel::SetParent(int parent)
{
    // Any number that is not a valid level clears the parent and counts as success.
    if (!IsValidLevel(parent)) {
        m_parent = -1;
        return true;
    }
    // A free copy has no owner, so any valid parent is taken unchecked.
    if (m_owner && m_owner->IsSelfOrAncestor(m_index, parent))
        return false;
    m_parent = parent;
    return true;
}

std::string PlLevel::GetDirectionName() const
{
    switch (m_direction) {
    case 0: return "up";
    case 1: return "down";
    default: return {};
    }
}

void PlLevel::SetDirectionName(std::string_view text)
{
    // Compared without case; any other text gives -1.
    m_direction = cp1252::equalsNoCase(text, "up") ? 0 : cp1252::equalsNoCase(text, "down") ? 1 : -1;
}

std::string PlLevel::GetRelationshipName() const
{
    switch (m_relationship) {
    case 0: return "1/1";
    case 1: return "1/*";
    case 2: return "*/1";
    default: return {};
    }
}

void PlLevel::SetRelationshipName(std::string_view text)
{
    // Exact, case-sensitive comparison; any other text gives -1.
    m_relationship = text == "1/1" ? 0 : text == "1/*" ? 1 : text == "*/1" ? 2 : -1;
}

} // namespace tarnwick
