/*
 * Implements the field types' codes and conversions and the two field kinds. Free functions map
 * type codes to letters, check names, and turn record text into a typed RecordCell and then into a
 * Variant. CTableField keeps name, type, length and decimals and derives its widths and sizes from
 * the type. CCalcField evaluates through the context's cache, keyed by field index, and its
 * formula methods are do-nothing defaults. CRealField points at a shared text line and copies its
 * slice, or its variable rules' text, into a record buffer at m_recordOffset. It reads values back
 * from a record buffer when the context has one; otherwise it reads a named column through the
 * cache.
 */
#include "engine/TableField.h"

#include "core/ByteCopy.h"
#include "core/Formatter.h"
#include "core/FieldNames.h"
#include "core/NumberUtils.h"
#include "core/OleDate.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/FieldContext.h"
#include "engine/VariableInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace tarnwick {

namespace {

// The part of a line from column for at most count characters; empty past its end.
std::string_view LineSlice(std::string_view line, int column, int count)
{
    // A column at or past the end gives empty text. substr shortens the count, so column 5 with
    // count 10 on an 8-character line gives 3 characters.
    if (column < 0 || count <= 0 || static_cast<size_t>(column) >= line.size())
        return {};
    return line.substr(static_cast<size_t>(column), static_cast<size_t>(count));
}

// Record text stops at the first zero byte, as the filler behind a short line.
std::string_view UpToZero(std::string_view text)
{
    return text.substr(0, bytes::Find(text.data(), text.size(), '\0'));
}

bool IsWhiteOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return cp1252::isSpace(static_cast<unsigned char>(c)); });
}

} // namespace

// ---- Types and names ----

bool IsValidFieldType(int type)
{
    // Only these five codes count as types; SetType refuses any other.
    return type == kFieldLogical || type == kFieldNumeric || type == kFieldDate || type == kFieldCharacter ||
           type == kFieldMemo;
}

char FieldTypeToLetter(int type)
{
    switch (type) {
    case kFieldLogical: return 'L';
    case kFieldNumeric: return 'N';
    case kFieldDate: return 'D';
    case kFieldCharacter: return 'C';
    case kFieldMemo: return 'M';
    default: return 0;
    }
}

FieldType FieldTypeFromLetter(char letter)
{
    // Letters match without regard to case; an unknown letter gives 0.
    switch (cp1252::toUpper(letter)) {
    case 'L': return kFieldLogical;
    case 'N': return kFieldNumeric;
    case 'D': return kFieldDate;
    case 'C': return kFieldCharacter;
    case 'M': return kFieldMemo;
    default: return 0;
    }
}

bool IsValidFieldName(std::string_view name, int kind)
{
    int maxLength = GetMaxNameLength(kind);
    // Kinds 2 and 8 replace the general limit with 10 and 25 characters.
    if (kind == 2)
        maxLength = 10;
    else if (kind == 8)
        maxLength = 25;
    // A name of one of the work tables' own columns would clash with it there.
    if (!IsValidTableName(name) || name.size() > static_cast<size_t>(maxLength) || IsReservedColumnName(name))
        return false;
    // Only kind -1 refuses a leading underscore; other kinds allow it.
    return kind != -1 || name.front() != '_';
}

bool IsBareFieldName(std::string_view name)
{
    // A bare name has 1 to 10 characters, starts with neither a digit nor an underscore, and has
    // only name characters once uppercased.
    if (name.empty() || name.size() > 10)
        return false;
    if (cp1252::isDigit(static_cast<unsigned char>(name.front())) || name.front() == '_')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsUpperNameChar(cp1252::toUpper(static_cast<unsigned char>(c))); });
}

// ---- Values ----

std::string GetVariantText(const Variant& value)
{
    // Any value that is not text gives an empty string.
    return value.isText() ? value.asText() : std::string();
}

double GetVariantNumber(const Variant& value)
{
    switch (value.type()) {
    case VarType::Int32:
    case VarType::Number:
    // Only integers, numbers and logicals convert; a failed conversion and every other type give
    // 0.
    case VarType::Logical: return value.toDouble().value_or(0.0);
    default: return 0.0;
    }
}

void GetVariantDate(const Variant& value, int& year, int& month, int& day)
{
    // A value that is not a date sets all three parts to 0, while a date that cannot be split sets
    // them to -1, so callers can tell the two cases apart.
    if (!value.isDate()) {
        year = month = day = 0;
        return;
    }
    DateTimeParts parts;
    if (!OleDateToParts(value.asDate(), parts)) {
        year = month = day = -1;
        return;
    }
    year = parts.year;
    month = parts.month;
    day = parts.day;
}

Variant ConvertRecordText(std::string_view text, int type, int length, int decimals)
{
    Variant value;
    ConvertRecordText(text, type, length, decimals, value);
    return value;
}

RecordCell ConvertRecordCell(std::string_view text, int type, int length, int decimals)
{
    RecordCell cell;
    text = UpToZero(text);
    switch (type) {
    case kFieldNumeric: {
        double number = 0;
        // Text that does not parse, or that has too many digits, leaves the cell at kind None, and
        // AssignRecordCell then clears the value.
        if (!ParseNumberText(text, number) || !IsWithinDigits(number, decimals))
            break;
        cell.kind = RecordCell::Kind::Number;
        // A whole number is what rounding to any count of decimals gives back
        // (a zero without its sign): counts and codes need no rounding.
        constexpr double kWholeOnly = 9007199254740992.0; // 2^53
        // Whole numbers below 2^53 skip rounding when decimals is not negative: "42" stays 42 and
        // "-0" becomes 0.0. A value such as 3.14159 with 2 decimals goes to RoundToDecimals.
        if (decimals >= 0 && std::fabs(number) < kWholeOnly &&
            static_cast<double>(static_cast<std::int64_t>(number)) == number)
            cell.number = number == 0 ? 0.0 : number;
        else
            cell.number = RoundToDecimals(number, decimals);
        break;
    }
    case kFieldDate: {
        DATE date = 0;
        if (!ParseDateText(text, date))
            break;
        cell.kind = RecordCell::Kind::Date;
        cell.number = date;
        break;
    }
    case kFieldCharacter:
        cell.kind = RecordCell::Kind::Text;
        // Character text is cut to the field length; a negative length gives empty text. Memo text
        // is kept whole.
        cell.text = text.substr(0, static_cast<size_t>(std::max(length, 0)));
        break;
    case kFieldMemo:
        cell.kind = RecordCell::Kind::Text;
        cell.text = text;
        break;
    default:
        break;
    }
    return cell;
}

void AssignRecordCell(const RecordCell& cell, Variant& out)
{
    switch (cell.kind) {
    case RecordCell::Kind::Number: out.setNumber(cell.number); return;
    case RecordCell::Kind::Date: out.setDate(cell.number); return;
    case RecordCell::Kind::Text: out.setText(cell.text); return;
    case RecordCell::Kind::None: break;
    }
    // A None cell clears the output.
    out.clear();
}

void ConvertRecordText(std::string_view text, int type, int length, int decimals, Variant& out)
{
    AssignRecordCell(ConvertRecordCell(text, type, length, decimals), out);
}

bool IFieldContext::GetFieldColumnValue(const CTableField& field, Variant& out)
{
    return GetColumnValue(field.GetName(), out);
}

// ---- CTableField ----

CTableField::CTableField(std::string_view name, int type, int length, int decimals, bool display)
    : m_decimals(decimals), m_display(display)
{
    // The results of these setters are not used, so a refused name or type is not stored, and the
    // length is forced into range.
    SetName(name);
    SetType(type);
    SetLength(length);
}

bool CTableField::SetName(std::string_view name)
{
    if (!IsValidTableName(name))
        return false;
    // The counter is shared by all fields and is atomic. Each name that is accepted gets a higher
    // stamp, so a changed stamp means the name was set again.
    static std::atomic<std::uint64_t> stamps{0};
    m_name.assign(name);
    m_nameStamp = ++stamps;
    return true;
}

bool CTableField::SetType(int type)
{
    if (!IsValidFieldType(type))
        return false;
    m_type = static_cast<FieldType>(type);
    return true;
}

bool CTableField::SetTypeFromLetter(char letter)
{
    return SetType(FieldTypeFromLetter(letter));
}

void CTableField::SetLength(int length)
{
    // The length stays within 0 to 255: -3 becomes 0, and 300 & 0xFF becomes 44.
    m_length = length < 0 ? 0 : (length & 0xFF);
}

bool CTableField::IsValid() const
{
    return !m_name.empty() && IsValidFieldType(m_type);
}

int CTableField::GetDisplayWidth() const
{
    switch (m_type) {
    case kFieldLogical: return 1;
    case kFieldNumeric:
    case kFieldDate: return 10;
    case kFieldCharacter: return m_length;
    case kFieldMemo: return 40;
    default: return 0;
    }
}

int CTableField::GetDataLength() const
{
    return m_type == kFieldCharacter ? m_length : 0;
}

int CTableField::GetOutputSize(bool always) const
{
    // A field without a display column counts 0 unless always is set. Numeric fields use their
    // length, dates 8 and memos 10; logical fields count 0.
    if (!m_display && !always)
        return 0;
    switch (m_type) {
    case kFieldNumeric: return m_length;
    case kFieldDate: return 8;
    case kFieldCharacter: return GetDataLength();
    case kFieldMemo: return 10;
    default: return 0;
    }
}

int CTableField::GetStorageSize(bool always) const
{
    // Without always, every type counts 0. A character field takes one byte more than its data, so
    // 20 becomes 21. A logical field takes one byte only as a filter.
    if (!always)
        return 0;
    switch (m_type) {
    case kFieldLogical: return IsFilter() ? 1 : 0;
    case kFieldNumeric:
    case kFieldDate: return 8;
    case kFieldCharacter: return GetDataLength() + 1;
    default: return 0;
    }
}

bool CTableField::SetCachedNumber(IFieldContext* context, int value) const
{
    // The value is cached under this field's index, and a null context fails.
    return context && context->StoreCachedValue(m_fieldIndex, Variant::number(value));
}

bool CTableField::SetCachedText(IFieldContext* context, std::string_view text) const
{
    // The text is cut to the field length before it is cached.
    return context &&
           context->StoreCachedValue(m_fieldIndex,
                                     Variant::text(std::string(text.substr(0, static_cast<size_t>(m_length)))));
}

// ---- CCalcField ----

bool CCalcField::Evaluate(Variant& out, IFieldContext* context)
{
    if (!context)
        return false;
    // On a cache hit the cached value is the result. Otherwise the value is computed and stored,
    // and the result is whether the store succeeded.
    if (context->GetCachedValue(GetFieldIndex(), out))
        return true;
    EvaluateUncached(out, context);
    return context->StoreCachedValue(GetFieldIndex(), out);
}

bool CCalcField::EvaluateUncached(Variant& out, IFieldContext* context)
{
    if (!context)
        return false;
    out.clear();
    // The output is cleared first, so a Compute that sets nothing leaves an empty value.
    Compute(out, context);
    return true;
}

const std::string& CCalcField::GetExpression() const
{
    // The empty string is static, so the returned reference stays valid.
    static const std::string empty;
    return empty;
}

// These defaults serve calculated fields without a formula. Compiling succeeds; converting and
// renaming succeed only when given a context; comparisons report no difference or dependency;
// CopyDefinition refuses.
bool CCalcField::Compile(std::string_view, CParseContext*) { return true; }
bool CCalcField::Recompile(CParseContext*) { return true; }
bool CCalcField::ConvertDecimalSeparator(char, char, CParseContext* context) { return context != nullptr; }
bool CCalcField::RenameField(std::string_view, std::string_view, CParseContext* context) { return context != nullptr; }
bool CCalcField::ExpressionDiffers(const CCalcField&) const { return false; }
bool CCalcField::DependsOnField(const CTableField*) const { return false; }
bool CCalcField::DependsOnName(std::string_view) const { return false; }
bool CCalcField::DefinitionDiffers(const CCalcField&) const { return false; }
bool CCalcField::CopyDefinition(const CCalcField&) { return false; }

// ---- CRealField ----

CRealField::CRealField(std::string_view name, int type, int length, int decimals, bool display, int level, int line,
                       int offset, int width, const std::string* textLine, bool ditto,
                       std::unique_ptr<CVariableInfo> rules, bool isTree)
    : CTableField(name, type, length, decimals, display), m_textLine(textLine), m_ditto(ditto), m_isTree(isTree)
{
    // The setters clamp the placement, so constructor arguments out of range are pulled into
    // range.
    SetLevel(level);
    SetLine(line);
    SetOffset(offset);
    SetWidth(width);
    SetVariableInfo(std::move(rules));
}

// The base part is copied here, and the assignment then copies the rest, including its own copy of
// the rules.
CRealField::CRealField(const CRealField& other) : CTableField(other)
{
    *this = other;
}

CRealField& CRealField::operator=(const CRealField& other)
{
    if (this == &other)
        return *this;
    CTableField::operator=(other);
    m_level = other.m_level;
    m_line = other.m_line;
    m_offset = other.m_offset;
    m_width = other.m_width;
    // The text line is shared with the source field, not owned by either field.
    m_textLine = other.m_textLine;
    m_ditto = other.m_ditto;
    // The rules are copied deeply and owned by this field, so the two fields never share them.
    SetVariableInfo(other.m_rules ? std::make_unique<CVariableInfo>(*other.m_rules) : nullptr);
    m_isTree = other.m_isTree;
    m_recordOffset = other.m_recordOffset;
    m_memo = other.m_memo;
    m_floating = other.m_floating;
    m_anchor = other.m_anchor;
    m_endAnchor = other.m_endAnchor;
    m_floatOffset = other.m_floatOffset;
    return *this;
}

CRealField::~CRealField() = default;

std::unique_ptr<CTableField> CRealField::Clone() const
{
    return std::make_unique<CRealField>(*this);
}

void CRealField::SetLevel(int level)
{
    // A level outside 0 to kNoLevel becomes kNoLevel.
    m_level = level >= 0 && level <= kNoLevel ? level : kNoLevel;
}

void CRealField::SetLine(int line)
{
    m_line = std::clamp(line, 0, kMaxRecordLines - 1);
}

void CRealField::SetOffset(int offset)
{
    m_offset = std::clamp(offset, 0, kMaxLineColumns - 1);
}

void CRealField::SetWidth(int width)
{
    // The width is at least 1, even when 0 or a negative value is passed.
    m_width = std::clamp(width, 1, kMaxTemplateWidth);
}

void CRealField::SetVariableInfo(std::unique_ptr<CVariableInfo> rules)
{
    m_rules = std::move(rules);
    // The rules point back at the field that owns them, which is why a copy calls this again.
    if (m_rules)
        m_rules->SetOwner(this);
}

void CRealField::SetFloat(bool floating, int anchor, int floatOffset, int endAnchor)
{
    m_floating = floating;
    m_anchor = anchor;
    m_floatOffset = floatOffset;
    m_endAnchor = endAnchor;
}

bool CRealField::SamePlacement(const CRealField& other) const
{
    // Only placement and float settings are compared; name, type and rules are not.
    return m_level == other.m_level && m_line == other.m_line && m_offset == other.m_offset &&
           m_width == other.m_width && m_floating == other.m_floating && m_anchor == other.m_anchor &&
           m_endAnchor == other.m_endAnchor && m_floatOffset == other.m_floatOffset;
}

int CRealField::GetDataLength() const
{
    // A memo takes no bytes in the record. With rules, the rules' widest text sets the length;
    // otherwise the template width does.
    if (GetType() == kFieldMemo)
        return 0;
    if (m_rules)
        return m_rules->GetMaxWidth();
    return m_width;
}

std::string_view CRealField::GetFieldText() const
{
    if (!m_textLine)
        return {};
    return LineSlice(*m_textLine, m_offset, m_width);
}

bool CRealField::Extract(std::string& record)
{
    // Memo text is kept in m_memo rather than in the record buffer.
    if (GetType() == kFieldMemo) {
        if (m_rules)
            m_memo = m_rules->GetText();
        else if (m_textLine)
            m_memo.assign(GetFieldText());
        else
            m_memo.clear();
        TrimTrailingWhitespace(m_memo);
        return true;
    }
    const int length = GetDataLength();
    // Refuses a span past the record's end: offset 30 and length 10 on a 35-byte record fail.
    if (m_recordOffset < 0 || static_cast<size_t>(m_recordOffset) + static_cast<size_t>(length) > record.size())
        return false;
    char* target = record.data() + m_recordOffset;
    if (m_rules) {
        std::string text = m_rules->GetText();
        TrimTrailingWhitespace(text);
        // The rules' text is trimmed and then filled out with blanks to the field length.
        PadWithBlanks(text, length);
        std::copy(text.begin(), text.end(), target);
        return true;
    }
    if (!m_textLine) {
        // With no text line, the field's bytes are blanks.
        std::fill(target, target + length, ' ');
        return true;
    }
    const std::string_view text = GetFieldText();
    std::copy(text.begin(), text.end(), target);
    // The rest after the line slice is filled with zero bytes, which ConvertRecordCell reads as
    // the end of the text.
    std::fill(target + text.size(), target + length, '\0');
    return true;
}

bool CRealField::ExtractRange(std::string& record, int start, int count)
{
    std::string_view text;
    if (m_textLine && start >= 0 && count > 0)
        text = LineSlice(*m_textLine, start, std::min(count, m_width));
    if (GetType() == kFieldMemo) {
        m_memo.assign(text);
        TrimTrailingWhitespace(m_memo);
        return true;
    }
    // The span here is the template width, and the rest is filled with blanks rather than zeros.
    const int length = m_width;
    if (m_recordOffset < 0 || static_cast<size_t>(m_recordOffset) + static_cast<size_t>(length) > record.size())
        return false;
    char* target = record.data() + m_recordOffset;
    std::copy(text.begin(), text.end(), target);
    std::fill(target + text.size(), target + length, ' ');
    return true;
}

bool CRealField::IsBlank() const
{
    // With no text line the field counts as blank, even when it has rules.
    if (!m_textLine)
        return true;
    if (m_rules)
        return IsWhiteOnly(m_rules->GetText());
    return IsWhiteOnly(GetFieldText());
}

bool CRealField::CachesIn(const IFieldContext& context) const
{
    // Values are cached only when there is no record buffer, as Evaluate does.
    return !context.HasRecordBuffer();
}

bool CRealField::ReadRecord(Variant& out, IFieldContext& context) const
{
    RecordCell cell;
    std::string scratch;
    // On failure the output is left as it was.
    if (!ReadRecordCell(context, cell, scratch))
        return false;
    AssignRecordCell(cell, out);
    return true;
}

bool CRealField::EvaluateUncached(Variant& out, IFieldContext* context)
{
    if (!context)
        return false;
    if (context->HasRecordBuffer())
        return ReadRecord(out, *context);
    // Without a record buffer the value comes from the column named after the field.
    return context->GetFieldColumnValue(*this, out);
}

bool CRealField::Evaluate(Variant& out, IFieldContext* context)
{
    if (!context)
        return false;
    // Reads from the record buffer skip the cache. Column reads are cached under the field index,
    // and a failed column read stores nothing.
    if (context->HasRecordBuffer())
        return ReadRecord(out, *context);
    if (context->GetCachedValue(GetFieldIndex(), out))
        return true;
    if (!context->GetFieldColumnValue(*this, out))
        return false;
    context->StoreCachedValue(GetFieldIndex(), out);
    return true;
}

} // namespace tarnwick
