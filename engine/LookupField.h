#pragma once
// Lookup fields: translate the value of another field of the same row through
// a table of input and output texts, built once per compile into sorted typed
// values so that each row costs one binary search (or one pass for partial
// matching of texts).

#include "engine/TableField.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Lookup table states.
inline constexpr int kLookupNotBuilt = 0;
inline constexpr int kLookupBuilt = 1;
inline constexpr int kLookupInputNotFound = 2;
inline constexpr int kLookupBadInput = 3;
inline constexpr int kLookupDuplicateInput = 4;
inline constexpr int kLookupBadOutput = 5;
inline constexpr int kLookupBadDefault = 6;
inline constexpr int kLookupCircular = 7;

// Match and not-found behaviours.
inline constexpr int kMatchExact = 0;
inline constexpr int kMatchPartial = 1;
inline constexpr int kNotFoundPassThrough = 0;
inline constexpr int kNotFoundEmpty = 1;
inline constexpr int kNotFoundDefault = 2;

// A text as a value of a field type: numbers (a trailing "%" divides by 100)
// within the digits and rounded to the decimals, dates by the input date
// settings, character texts cut to a length of 0 or more, memo texts whole.
// True when the value is neither empty nor null.
bool ConvertTextToVariant(std::string_view text, int type, int decimals, int length, Variant& out);
// 0 less, 1 equal, 2 greater, 3 null (a value missing on either side).
int CompareLookupValues(const Variant& a, const Variant& b, bool ignoreCase);
// Numeric from numeric, date from date, character from character or memo.
bool AreLookupTypesCompatible(int inputType, int lookupType);

struct CMapping {
    Variant value;
    int row = 0;
};

class CLookupField : public CCalcField {
public:
    CLookupField(std::string_view name, int type, int length, int decimals, bool display);

    std::unique_ptr<CTableField> Clone() const override;
    bool IsValid() const override;
    int GetCalcKind() const override { return kCalcLookup; }
    bool Compile(std::string_view text, CParseContext* context) override;
    bool Recompile(CParseContext* context) override;
    bool ConvertDecimalSeparator(char listSeparator, char oldDecimal, CParseContext* context) override;
    bool RenameField(std::string_view oldName, std::string_view newName, CParseContext* context) override;
    bool DependsOnField(const CTableField* field) const override;
    bool DependsOnName(std::string_view name) const override;
    bool UsesDateFormat() const override;
    bool DefinitionDiffers(const CCalcField& other) const override;
    bool CopyDefinition(const CCalcField& other) override;
    void RebindFields(const CFieldRebinding& rebinding) override;
    std::string GetDescription() const override;
    std::string GetStyleName() const override { return "Lookup"; }
    bool Compute(Variant& out, IFieldContext* context) override;

    // Builds the sorted table against the context's fields; true when built.
    bool BuildTable(CParseContext* context);
    void AppendTablePreview(std::string& text) const;

    const std::string& GetInputFieldName() const { return m_inputName; }
    void SetInputFieldName(std::string_view name) { m_inputName.assign(name); }
    const std::vector<std::string>& GetInputTexts() const { return m_inputs; }
    const std::vector<std::string>& GetOutputTexts() const { return m_outputs; }
    // The table's rows (input and output texts in row order).
    void SetTable(std::vector<std::string> inputs, std::vector<std::string> outputs);
    const std::string& GetDefaultText() const { return m_defaultText; }
    void SetDefaultText(std::string_view text) { m_defaultText.assign(text); }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on) { m_caseSensitive = on; }
    int GetMatchBehavior() const { return m_matchBehavior; }
    void SetMatchBehavior(int behavior) { m_matchBehavior = behavior; }
    int GetNotFoundBehavior() const { return m_notFoundBehavior; }
    void SetNotFoundBehavior(int behavior) { m_notFoundBehavior = behavior; }
    bool GetNullAsNotFound() const { return m_nullAsNotFound; }
    void SetNullAsNotFound(bool on) { m_nullAsNotFound = on; }
    int GetState() const { return m_state; }

private:
    int findRow(const Variant& input) const;
    void notFound(const Variant& input, Variant& out) const;

    std::string m_inputName;
    std::vector<std::string> m_inputs;
    std::vector<std::string> m_outputs;
    std::string m_defaultText;
    bool m_caseSensitive = false;
    int m_matchBehavior = kMatchExact;
    int m_notFoundBehavior = kNotFoundPassThrough;
    bool m_nullAsNotFound = false;
    std::vector<CMapping> m_mappings;
    std::vector<std::string> m_partialInputs;   // inputs as partial matching compares them
    std::vector<Variant> m_outputValues;
    Variant m_defaultValue;
    int m_state = kLookupNotBuilt;
    CTableField* m_inputField = nullptr;   // not owned
};

} // namespace tarnwick
