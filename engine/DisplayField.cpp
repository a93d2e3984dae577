/*
 * Implements the column wrapper over a table field. Kind-specific getters and setters go through
 * Real() or Calc(), which downcast only when the field reports that kind, so a calculated field
 * gets neutral answers and report-field setters return false. The field is either shared with the
 * table or held in m_owned after a clone, and ReleaseField hands that clone out. Cell text and
 * width fitting use the display services fetched anew at each call, and the neighbour limits scan
 * the whole table for report fields on the same level and line.
 */
#include "engine/DisplayField.h"

#include "core/NumberUtils.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/TextUtils.h"
#include "engine/DisplayServices.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/VariableInfo.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick {

namespace {

// Line length cap for a fixed field with no right neighbour or on a postal template; the result is
// still capped at kMaxTemplateWidth.
constexpr int kMaxLineWidth = 1000;

// Truncates to width bytes; a negative width leaves the text whole. Example: "abcdef" with width 4
// becomes "abcd".
void CutTo(std::string& text, int width)
{
    if (width >= 0 && text.size() > static_cast<size_t>(width))
        text.resize(static_cast<size_t>(width));
}

} // namespace

int GetDefaultAlignment(int type)
{
    return type == kFieldNumeric ? 2 : 0;
}

CDisplayField::CDisplayField(CTableField* field) : m_field(field)
{
    // Each constructor starts from the field's own width, so a new column is never narrower than
    // 1.
    SetDisplayWidth(0);
}

CDisplayField::CDisplayField(std::unique_ptr<CTableField> field) : m_owned(std::move(field)), m_field(m_owned.get())
{
    SetDisplayWidth(0);
}

// Every column setting is copied; only the field differs. With clone the copy owns a fresh
// Clone(), so edits to it leave the source's field alone; without clone, or when the source has no
// field, both share the same pointer (or null).
CDisplayField::CDisplayField(const CDisplayField& source, bool clone)
    : m_displayWidth(source.m_displayWidth), m_hidden(source.m_hidden), m_column(source.m_column),
      m_formatType(source.m_formatType), m_alignment(source.m_alignment)
{
    if (clone && source.m_field) {
        m_owned = source.m_field->Clone();
        m_field = m_owned.get();
    } else {
        m_field = source.m_field;
    }
}

CDisplayField::~CDisplayField() = default;

std::unique_ptr<CTableField> CDisplayField::ReleaseField()
{
    // Moving m_owned leaves m_field pointing at the released field, so the column still refers to
    // it while the caller takes ownership; a second call returns null.
    return std::move(m_owned);
}

void CDisplayField::SetDisplayWidth(int width)
{
    if (width <= 0)
        width = m_field ? m_field->GetDisplayWidth() : 1;
    // std::max guards a field display width of 0 or less, so m_displayWidth is at least 1.
    m_displayWidth = std::max(width, 1);
}

CRealField* CDisplayField::Real() const
{
    // A null field or one that is not real gives null, which the wrappers below turn into -1, 0,
    // false or no change.
    return m_field && m_field->IsReal() ? static_cast<CRealField*>(m_field) : nullptr;
}

CCalcField* CDisplayField::Calc() const
{
    return m_field && m_field->IsCalculated() ? static_cast<CCalcField*>(m_field) : nullptr;
}

int CDisplayField::GetLine() const
{
    const CRealField* real = Real();
    return real ? real->GetLine() : -1;
}

int CDisplayField::GetOffset() const
{
    const CRealField* real = Real();
    return real ? real->GetOffset() : -1;
}

int CDisplayField::GetWidth() const
{
    if (const CRealField* real = Real())
        return real->GetWidth();
    // Report fields answer their template width; other fields answer their length, and a column
    // without a field answers 0.
    return m_field ? m_field->GetLength() : 0;
}

bool CDisplayField::GetDitto() const
{
    const CRealField* real = Real();
    return real && real->GetDitto();
}

bool CDisplayField::IsTree() const
{
    const CRealField* real = Real();
    return real && real->IsTree();
}

CVariableInfo* CDisplayField::GetVariableInfo() const
{
    const CRealField* real = Real();
    return real ? real->GetVariableInfo() : nullptr;
}

bool CDisplayField::IsFloating() const
{
    const CRealField* real = Real();
    return real && real->IsFloating();
}

int CDisplayField::GetFloatAnchor() const
{
    const CRealField* real = Real();
    return real ? real->GetFloatAnchor() : 0;
}

int CDisplayField::GetFloatEndAnchor() const
{
    const CRealField* real = Real();
    return real ? real->GetFloatEndAnchor() : 0;
}

int CDisplayField::GetFloatOffset() const
{
    const CRealField* real = Real();
    return real ? real->GetFloatOffset() : 0;
}

bool CDisplayField::SetOffset(int column)
{
    // The text position is the line plus the start column, so it moves with it.
    return ApplyToReal([&](CRealField& real) { real.SetOffset(column); });
}

bool CDisplayField::SetWidth(int width)
{
    return ApplyToReal([&](CRealField& real) { real.SetWidth(width); });
}

bool CDisplayField::SetDitto(bool ditto)
{
    return ApplyToReal([&](CRealField& real) { real.SetDitto(ditto); });
}

bool CDisplayField::SetFloatOffset(int offset)
{
    return ApplyToReal([&](CRealField& real) { real.SetFloatOffset(offset); });
}

// Unlike the bool setters, this gives no sign when the field is calculated and nothing changes.
void CDisplayField::SetFloat(bool floating, int anchor, int offset, int endAnchor)
{
    if (CRealField* real = Real())
        real->SetFloat(floating, anchor, offset, endAnchor);
}

void CDisplayField::SetVariableInfo(std::unique_ptr<CVariableInfo> rules)
{
    if (CRealField* real = Real())
        real->SetVariableInfo(std::move(rules));
}

// Both kinds carry a level, so this setter reaches calculated fields too.
void CDisplayField::SetLevel(int level)
{
    if (CRealField* real = Real())
        real->SetLevel(level);
    else if (CCalcField* calc = Calc())
        calc->SetLevel(level);
}

const std::string& CDisplayField::GetExpression() const
{
    // The static empty string keeps the returned reference valid when there is no calculated
    // field.
    static const std::string empty;
    const CCalcField* calc = Calc();
    return calc ? calc->GetExpression() : empty;
}

bool CDisplayField::Compile(std::string_view text, CParseContext* context)
{
    CCalcField* calc = Calc();
    return calc && calc->Compile(text, context);
}

bool CDisplayField::Recompile(CParseContext* context)
{
    CCalcField* calc = Calc();
    return calc && calc->Recompile(context);
}

int CDisplayField::GetDecimals() const
{
    return m_field ? m_field->GetDecimals() : 0;
}

void CDisplayField::SetDecimals(int decimals)
{
    if (m_field)
        m_field->SetDecimals(decimals);
}

namespace {

// Two optional parts of a column compare equal when both are absent, differ when
// only one is there, and otherwise as the comparison says.
template <class Part, class Differs>
bool PartsDiffer(const Part* mine, const Part* theirs, Differs differs)
{
    if (!mine || !theirs)
        return mine != theirs;
    return differs(*mine, *theirs);
}

} // namespace

bool CDisplayField::VariableInfoDiffers(const CDisplayField* other) const
{
    // A missing other column always counts as different, even when this column has no rules
    // either.
    return !other || PartsDiffer(GetVariableInfo(), other->GetVariableInfo(),
                                 [](const CVariableInfo& a, const CVariableInfo& b) { return !a.IsEqual(b); });
}

bool CDisplayField::CalculationDiffers(const CDisplayField* other) const
{
    // Only the formulas are compared; a calculated field on one side only counts as different.
    return !other || PartsDiffer(Calc(), other->Calc(),
                                 [](const CCalcField& a, const CCalcField& b) { return a.ExpressionDiffers(b); });
}

// Only report fields on a valid, non-postal level qualify; on a floating level the field must also
// not sit on the level's trap line.
bool CDisplayField::AllowsAdvancedPage() const
{
    const CRealField* real = Real();
    if (!real || !IsValidLevel(real->GetLevel()))
        return false;
    const PlLevel& level = GetLevelArray()[real->GetLevel()];
    if (level.IsPostal())
        return false;
    return !level.IsFloating() || real->GetLine() != level.GetTrapLine();
}

bool CDisplayField::IsOnZipTemplate() const
{
    const CRealField* real = Real();
    return real && IsValidLevel(real->GetLevel()) && GetLevelArray()[real->GetLevel()].IsPostal();
}

bool CDisplayField::IsLongText() const
{
    // Long text is a character-typed calculated field or a memo-typed report field; anything else,
    // or no field, is not.
    if (!m_field)
        return false;
    if (m_field->IsCalculated())
        return m_field->GetType() == kFieldCharacter;
    return m_field->IsReal() && m_field->GetType() == kFieldMemo;
}

std::string CDisplayField::FormatValue(const Variant& value, bool useFormatType, bool fitWidth) const
{
    const auto services = GetDisplayServices();
    // Empty or null values give the null text only when the format type is used, and an empty
    // string otherwise, even without a field.
    if (value.isEmpty() || value.isNull())
        return useFormatType ? services->GetNullValueText() : std::string();
    if (!m_field)
        return {};
    std::string text;
    switch (m_field->GetType()) {
    case kFieldNumeric: {
        const double number = GetVariantNumber(value);
        // Without the format type the number uses style -1; with it, a near-zero value gives empty
        // text when zero suppression is on.
        if (!useFormatType)
            text = services->FormatNumber(number, m_field->GetDecimals(), -1);
        else if (services->GetSuppressZeroes() && IsNearZero(number))
            text.clear();
        else
            text = services->FormatNumber(number, m_field->GetDecimals(), m_formatType);
        // An over-wide number becomes asterisks rather than a cut value, so no digits are silently
        // dropped: "12345" in a width of 3 becomes "***".
        if (fitWidth && text.size() > static_cast<size_t>(m_displayWidth))
            text.assign(static_cast<size_t>(m_displayWidth), '*');
        break;
    }
    case kFieldDate: {
        int year = 0, month = 0, day = 0;
        GetVariantDate(value, year, month, day);
        char buffer[48];
        // This branch ignores m_formatType: dates are written zero-padded as year-month-day, then
        // cut to the width when fitting.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
        text = buffer;
        if (fitWidth)
            CutTo(text, m_displayWidth);
        break;
    }
    case kFieldCharacter:
        text = GetVariantText(value);
        // JoinLines runs before the cut, so the width applies to its result.
        JoinLines(text);
        if (fitWidth)
            CutTo(text, m_displayWidth);
        break;
    // Any other type, memo among them, gives empty text.
    default:
        break;
    }
    return text;
}

// Only widens: the width grows to the formatted sample when it parses, and for dates also to the
// format's own width even when the sample does not parse. Character fields and an empty sample
// leave the width as it is.
void CDisplayField::FitWidthToText(std::string_view sample)
{
    if (sample.empty() || !m_field)
        return;
    const auto services = GetDisplayServices();
    int width = m_displayWidth;
    if (m_field->GetType() == kFieldDate) {
        DATE date = 0;
        if (ParseDateText(sample, date))
            width = std::max(width, static_cast<int>(services->FormatDateTime(Variant::date(date), m_formatType).size()));
        width = std::max(width, services->GetDateTimeWidth(m_formatType));
    } else if (m_field->GetType() == kFieldNumeric) {
        double number = 0;
        if (ParseNumberOrPercent(sample, number))
            width = std::max(width, static_cast<int>(
                                        services->FormatNumber(number, m_field->GetDecimals(), m_formatType).size()));
    }
    SetDisplayWidth(width);
}

void CDisplayField::FitWidthToRange(double a, double b)
{
    if (!m_field || m_field->GetType() != kFieldNumeric)
        return;
    const auto services = GetDisplayServices();
    int width = m_displayWidth;
    // Zero bounds are skipped; each nonzero bound widens the column to the length of its formatted
    // text, and SetDisplayWidth keeps at least 1.
    for (const double value : {a, b}) {
        if (value != 0)
            width = std::max(width, static_cast<int>(
                                        services->FormatNumber(value, m_field->GetDecimals(), m_formatType).size()));
    }
    SetDisplayWidth(width);
}

void CDisplayField::FindNeighbours(const CReportDB* table, CRealField*& left, CRealField*& right) const
{
    left = right = nullptr;
    const CRealField* self = Real();
    if (!self || !table)
        return;
    // Only report fields other than this one on the same level and line count; the nearest smaller
    // offset becomes left, the nearest larger one right, and fields at the very same offset are
    // ignored on both sides.
    for (int i = 0; i < table->GetDisplayFieldCount(); ++i) {
        const CDisplayField* other = table->GetDisplayFieldAt(i);
        CRealField* real = other ? other->Real() : nullptr;
        if (!real || real == self || real->GetLevel() != self->GetLevel() || real->GetLine() != self->GetLine())
            continue;
        if (real->GetOffset() < self->GetOffset()) {
            if (!left || real->GetOffset() > left->GetOffset())
                left = real;
        } else if (real->GetOffset() > self->GetOffset()) {
            if (!right || real->GetOffset() < right->GetOffset())
                right = real;
        }
    }
}

int CDisplayField::GetMinimumOffset(const CReportDB* table) const
{
    const CRealField* self = Real();
    if (!self)
        return 0;
    CRealField* left = nullptr;
    CRealField* right = nullptr;
    FindNeighbours(table, left, right);
    // A floating field respects a left neighbour only on the same float anchor; otherwise its
    // floor is its offset minus its float offset, never below 0. Example: left at offset 10 with
    // width 5 gives 15.
    if (self->IsFloating()) {
        if (left && left->GetFloatAnchor() == self->GetFloatAnchor())
            return left->GetOffset() + left->GetWidth();
        return std::max(self->GetOffset() - self->GetFloatOffset(), 0);
    }
    return left ? left->GetOffset() + left->GetWidth() : 0;
}

int CDisplayField::GetMaximumWidth(const CReportDB* table) const
{
    const CRealField* self = Real();
    if (!self)
        return 0;
    CRealField* left = nullptr;
    CRealField* right = nullptr;
    FindNeighbours(table, left, right);
    int width;
    // Room reaches the right neighbour's offset. Example: self at 15, right at 40 gives 25. A
    // floating field with no right neighbour on its anchor gets kMaxTemplateWidth; a fixed one
    // with no right neighbour, or on a postal template where a neighbour is ignored, gets
    // kMaxLineWidth minus its offset.
    if (self->IsFloating()) {
        if (!right || right->GetFloatAnchor() != self->GetFloatAnchor())
            width = kMaxTemplateWidth;
        else
            width = right->GetOffset() - self->GetOffset();
    } else if (!right || IsOnZipTemplate()) {
        width = kMaxLineWidth - self->GetOffset();
    } else {
        width = right->GetOffset() - self->GetOffset();
    }
    return std::min(width, kMaxTemplateWidth);
}

} // namespace tarnwick
