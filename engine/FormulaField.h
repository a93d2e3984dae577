#pragma once
// Calculated fields defined by a formula, and the hidden logical field that
// carries a template's filter.

#include "engine/CriteriaObject.h"
#include "engine/ParseNode.h"
#include "engine/TableField.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class CFormulaField : public CCalcField {
public:
    CFormulaField(std::string_view name, int type, int length, int decimals, bool display);
    CFormulaField(const CFormulaField& other);
    CFormulaField& operator=(const CFormulaField&) = delete;
    ~CFormulaField() override;

    std::unique_ptr<CTableField> Clone() const override;
    bool IsValid() const override;
    int GetCalcKind() const override { return kCalcFormula; }
    const std::string& GetExpression() const override { return m_expression; }
    bool Compile(std::string_view text, CParseContext* context) override;
    bool Recompile(CParseContext* context) override;
    bool ConvertDecimalSeparator(char listSeparator, char oldDecimal, CParseContext* context) override;
    bool RenameField(std::string_view oldName, std::string_view newName, CParseContext* context) override;
    bool ExpressionDiffers(const CCalcField& other) const override;
    bool DependsOnField(const CTableField* field) const override;
    bool DependsOnName(std::string_view name) const override;
    bool UsesDateFormat() const override;
    bool DefinitionDiffers(const CCalcField& other) const override;
    void RebindFields(const CFieldRebinding& rebinding) override;
    std::string GetDescription() const override;
    std::string GetStyleName() const override { return "Formula"; }
    bool Compute(Variant& out, IFieldContext* context) override;

    // The formula's result type fits the field type.
    bool IsResultTypeCompatible(const parsenode& tree) const;
    const parsenode* GetTree() const { return m_tree.get(); }

private:
    std::string m_expression;
    std::unique_ptr<parsenode> m_tree;
};

class CFilterField : public CFormulaField {
public:
    // A logical, hidden field: "_f" followed by the criteria's name.
    explicit CFilterField(std::string_view name, const CCriteriaObject* criteria = nullptr);

    std::unique_ptr<CTableField> Clone() const override;
    // The formula is valid and the criteria are attached.
    bool IsValid() const override { return CFormulaField::IsValid() && m_criteria.has_value(); }
    bool IsFilter() const override { return true; }
    // The field's own copy of the criteria it was made for (null: none), so
    // that no copy of the field refers to another table's template records.
    const CCriteriaObject* GetCriteria() const { return m_criteria ? &*m_criteria : nullptr; }
    void SetCriteria(const CCriteriaObject* criteria);

private:
    std::optional<CCriteriaObject> m_criteria;
};

} // namespace tarnwick
