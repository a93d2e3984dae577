#pragma once
// One column of a template's table as the user sees it: the field it shows and
// the column settings. Report-field operations on a calculated field answer a
// neutral value and change nothing, so callers need not tell the kinds apart.

#include "core/Variant.h"
#include "engine/TableField.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class CReportDB;
class CVariableInfo;

// 2 (right) for numeric fields, else 0.
int GetDefaultAlignment(int type);

class CDisplayField {
public:
    // A column of a field the table owns (not owned here).
    explicit CDisplayField(CTableField* field);
    // A column that owns its field (copies made for editing).
    explicit CDisplayField(std::unique_ptr<CTableField> field);
    // With clone the field is cloned and owned; otherwise shared.
    CDisplayField(const CDisplayField& source, bool clone);
    ~CDisplayField();
    CDisplayField(const CDisplayField&) = delete;
    CDisplayField& operator=(const CDisplayField&) = delete;

    CTableField* GetField() const { return m_field; }
    bool OwnsField() const { return m_owned != nullptr; }
    // Gives up ownership of the field (it stays referenced); null when not owned.
    std::unique_ptr<CTableField> ReleaseField();

    int GetDisplayWidth() const { return m_displayWidth; }
    // 0 or less takes the field's display width (1 without a field).
    void SetDisplayWidth(int width);
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    int GetColumn() const { return m_column; }
    void SetColumn(int column) { m_column = column; }
    int GetFormatType() const { return m_formatType; }
    void SetFormatType(int formatType) { m_formatType = formatType; }
    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }

    // ---- Access by kind ----
    int GetLine() const;
    int GetOffset() const;
    int GetWidth() const;
    bool GetDitto() const;
    bool IsTree() const;
    CVariableInfo* GetVariableInfo() const;
    bool IsFloating() const;
    int GetFloatAnchor() const;
    int GetFloatEndAnchor() const;
    int GetFloatOffset() const;
    // Moves the start column (and the text position with it).
    bool SetOffset(int column);
    bool SetWidth(int width);
    bool SetDitto(bool ditto);
    bool SetFloatOffset(int offset);
    void SetFloat(bool floating, int anchor, int offset, int endAnchor);
    void SetVariableInfo(std::unique_ptr<CVariableInfo> rules);
    void SetLevel(int level);
    const std::string& GetExpression() const;
    bool Compile(std::string_view text, CParseContext* context);
    bool Recompile(CParseContext* context);
    int GetDecimals() const;
    void SetDecimals(int decimals);

    bool VariableInfoDiffers(const CDisplayField* other) const;
    bool CalculationDiffers(const CDisplayField* other) const;
    bool AllowsAdvancedPage() const;
    bool IsOnZipTemplate() const;
    bool IsLongText() const;

    // The text of a cell.
    std::string FormatValue(const Variant& value, bool useFormatType, bool fitWidth) const;
    void FitWidthToText(std::string_view sample);
    void FitWidthToRange(double a, double b);

    // Neighbour limits that keep report fields of one template line apart.
    int GetMinimumOffset(const CReportDB* table) const;
    int GetMaximumWidth(const CReportDB* table) const;

private:
    CRealField* Real() const;
    // Runs a change on the report field behind this column; false for a calculated field.
    template <class Change>
    bool ApplyToReal(Change&& change) const
    {
        CRealField* real = Real();
        if (!real)
            return false;
        change(*real);
        return true;
    }
    CCalcField* Calc() const;
    // The report fields of the same template and line just left and right of this one.
    void FindNeighbours(const CReportDB* table, CRealField*& left, CRealField*& right) const;

    std::unique_ptr<CTableField> m_owned;
    CTableField* m_field = nullptr;
    int m_displayWidth = 1;
    bool m_hidden = false;
    int m_column = 0;
    int m_formatType = 0;
    int m_alignment = 0;
};

} // namespace tarnwick
