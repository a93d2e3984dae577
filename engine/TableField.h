#pragma once
// Fields: the columns of a template's table. CTableField is the base every kind
// shares, CCalcField the base of the computed kinds (formula, filter, lookup,
// address) and CRealField the field cut from report lines.

#include "core/Variant.h"
#include "engine/FieldContext.h"
#include "engine/LevelTypes.h"
#include "engine/VariableInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class CFieldRebinding;
class CParseContext;

// ---- Field types ----

using FieldType = std::uint16_t;
inline constexpr FieldType kFieldLogical = 2;
inline constexpr FieldType kFieldNumeric = 7;
inline constexpr FieldType kFieldDate = 8;
inline constexpr FieldType kFieldCharacter = 10;
inline constexpr FieldType kFieldMemo = 12;

bool IsValidFieldType(int type);
// 'L', 'N', 'D', 'C', 'M'; 0 for an unknown type.
char FieldTypeToLetter(int type);
// The type of a letter (either case); 0 for an unknown letter.
FieldType FieldTypeFromLetter(char letter);

inline constexpr int kMaxFieldLength = 255;
inline constexpr int kMaxTemplateWidth = 254;

// ---- Field names ----

// Passes IsValidTableName, is no longer than GetMaxNameLength(kind) and is not
// a column of the work tables (IsReservedColumnName); kind -1 (a user's new
// field) may not begin with "_".
bool IsValidFieldName(std::string_view name, int kind);
// A name that may stand in a formula without brackets.
bool IsBareFieldName(std::string_view name);

// ---- Reading values ----

// The text of a text value, else empty.
std::string GetVariantText(const Variant& value);
// The number of a numeric value (logical 1 or 0), else 0.
double GetVariantNumber(const Variant& value);
// The parts of a date value (-1 each when it cannot be converted); 0, 0, 0 for other kinds.
void GetVariantDate(const Variant& value, int& year, int& month, int& day);

// Converts record text to a field value by type: numbers within the digits
// and decimals, dates by the input date settings, character texts cut to the
// length, memo texts whole. Anything that does not convert gives an empty value.
Variant ConvertRecordText(std::string_view text, int type, int length, int decimals);
// The same into out, whose text storage is reused.
void ConvertRecordText(std::string_view text, int type, int length, int decimals, Variant& out);

// A record text converted as ConvertRecordText converts it, without a Variant:
// a number or a date as a double, a text as a view of the text converted
// (valid while that text is), or nothing where ConvertRecordText gives an
// empty value.
struct RecordCell {
    enum class Kind : std::uint8_t { None, Number, Date, Text };
    Kind kind = Kind::None;
    double number = 0;
    std::string_view text;
};
RecordCell ConvertRecordCell(std::string_view text, int type, int length, int decimals);
// The Variant that ConvertRecordText would give for the cell.
void AssignRecordCell(const RecordCell& cell, Variant& out);

// ---- The base of all fields ----

class CTableField {
public:
    CTableField(std::string_view name, int type, int length, int decimals, bool display);
    virtual ~CTableField() = default;

    // A deep copy of the same kind.
    virtual std::unique_ptr<CTableField> Clone() const = 0;
    virtual bool IsValid() const;
    virtual int GetDisplayWidth() const;
    virtual bool IsCalculated() const { return false; }
    virtual bool IsReal() const { return false; }
    virtual bool HasVariableInfo() const { return false; }
    virtual bool IsFilter() const { return false; }
    virtual int GetLevel() const { return kNoLevel; }
    // The value for the context's current row; false when there is none.
    virtual bool Evaluate(Variant& out, IFieldContext* context) = 0;
    // True when Evaluate keeps the value in the context's row cache under the
    // field index; EvaluateUncached is then Evaluate without the cache, so a
    // caller that reads the cache itself can leave the value where it lies.
    virtual bool CachesIn(const IFieldContext&) const { return false; }
    virtual bool EvaluateUncached(Variant& out, IFieldContext* context) { return Evaluate(out, context); }
    virtual int GetDataLength() const;
    virtual void SetMarked(bool marked) { m_marked = marked; }

    const std::string& GetName() const { return m_name; }
    // Only a name that passes IsValidTableName is taken.
    bool SetName(std::string_view name);
    // A number that changes whenever a name is set: a reader that found the
    // field's column by its name sees from it that the name may differ now.
    std::uint64_t GetNameStamp() const { return m_nameStamp; }
    FieldType GetType() const { return m_type; }
    bool SetType(int type);
    bool SetTypeFromLetter(char letter);
    char GetTypeLetter() const { return FieldTypeToLetter(m_type); }
    int GetLength() const { return m_length; }
    // Negative lengths become 0; others keep their low 8 bits.
    void SetLength(int length);
    int GetDecimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    bool IsDisplayed() const { return m_display; }
    void SetDisplayed(bool display) { m_display = display; }
    int GetFieldIndex() const { return m_fieldIndex; }
    void SetFieldIndex(int index) { m_fieldIndex = index; }
    bool IsMarked() const { return m_marked; }

    // Bytes in the user record: 0 unless the field is displayed or always is set.
    int GetOutputSize(bool always) const;
    // Bytes in the internal record: 0 unless always is set.
    int GetStorageSize(bool always) const;

    // Store a value in the context's row cache under the field index.
    bool SetCachedNumber(IFieldContext* context, int value) const;
    bool SetCachedText(IFieldContext* context, std::string_view text) const;

protected:
    CTableField(const CTableField&) = default;
    CTableField& operator=(const CTableField&) = default;

private:
    std::string m_name;
    std::uint64_t m_nameStamp = 0;
    FieldType m_type = 0;
    int m_length = 0;
    int m_decimals = 0;
    bool m_display = false;
    int m_fieldIndex = -1;
    bool m_marked = false;
};

// ---- Calculated fields ----

inline constexpr int kCalcFormula = 0;   // formulas and filters
inline constexpr int kCalcLookup = 2;
inline constexpr int kCalcAddress = 3;

class CCalcField : public CTableField {
public:
    using CTableField::CTableField;

    bool IsCalculated() const override { return true; }
    int GetLevel() const override { return m_level; }
    void SetLevel(int level) { m_level = level; }
    // The cached value of the row, else Compute, whose result is cached.
    bool Evaluate(Variant& out, IFieldContext* context) override;
    bool CachesIn(const IFieldContext&) const override { return true; }
    bool EvaluateUncached(Variant& out, IFieldContext* context) override;

    virtual int GetCalcKind() const = 0;
    virtual const std::string& GetExpression() const;
    // Takes a new definition; without a context only the text is stored.
    virtual bool Compile(std::string_view text, CParseContext* context);
    // Builds again from the stored definition (the fields it uses changed).
    virtual bool Recompile(CParseContext* context);
    virtual bool ConvertDecimalSeparator(char listSeparator, char oldDecimal, CParseContext* context);
    virtual bool RenameField(std::string_view oldName, std::string_view newName, CParseContext* context);
    virtual bool ExpressionDiffers(const CCalcField& other) const;
    virtual bool DependsOnField(const CTableField* field) const;
    // Directly or through other calculated fields.
    virtual bool DependsOnName(std::string_view name) const;
    virtual bool UsesDateFormat() const { return false; }
    virtual bool DefinitionDiffers(const CCalcField& other) const;
    // Takes over another field's definition of the same kind (lookups); false when not supported.
    virtual bool CopyDefinition(const CCalcField& other);
    // Moves the definition's field references to the fields that take their
    // place; a definition naming a field that none takes is no longer
    // compiled (its text stays, and a later compile makes it valid again).
    virtual void RebindFields(const CFieldRebinding& /*rebinding*/) {}
    virtual std::string GetDescription() const { return {}; }
    virtual std::string GetStyleName() const { return {}; }
    virtual bool Compute(Variant& out, IFieldContext* context) = 0;

protected:
    CCalcField(const CCalcField&) = default;
    CCalcField& operator=(const CCalcField&) = default;

private:
    int m_level = kNoLevel;
};

// ---- Report fields ----

class CRealField final : public CTableField {
public:
    CRealField(std::string_view name, int type, int length, int decimals, bool display, int level, int line,
               int offset, int width, const std::string* textLine, bool ditto,
               std::unique_ptr<CVariableInfo> rules, bool isTree);
    CRealField(const CRealField& other);
    CRealField& operator=(const CRealField& other);
    ~CRealField() override;

    std::unique_ptr<CTableField> Clone() const override;
    int GetDisplayWidth() const override { return m_width; }
    bool IsReal() const override { return true; }
    bool HasVariableInfo() const override { return m_rules != nullptr; }
    int GetLevel() const override { return m_level; }
    bool Evaluate(Variant& out, IFieldContext* context) override;
    // Rows of the work database are cached; a record being loaded is read each time.
    bool CachesIn(const IFieldContext& context) const override;
    bool EvaluateUncached(Variant& out, IFieldContext* context) override;
    int GetDataLength() const override;

    // Placement; every value is kept in range, whatever a profile says.
    void SetLevel(int level);
    int GetLine() const { return m_line; }
    void SetLine(int line);
    int GetOffset() const { return m_offset; }
    void SetOffset(int offset);
    int GetWidth() const { return m_width; }
    void SetWidth(int width);

    // The text position: the field's column of the line buffer the text is read
    // from (the extraction's current line). Not owned; null when there is none.
    void SetTextLine(const std::string* line) { m_textLine = line; }
    const std::string* GetTextLine() const { return m_textLine; }
    bool HasTextPosition() const { return m_textLine != nullptr; }

    bool GetDitto() const { return m_ditto; }
    void SetDitto(bool ditto) { m_ditto = ditto; }
    bool IsTree() const { return m_isTree; }
    void SetTree(bool isTree) { m_isTree = isTree; }

    CVariableInfo* GetVariableInfo() const { return m_rules.get(); }
    // Replaces the rules (null takes them away); the rules point back at this field.
    void SetVariableInfo(std::unique_ptr<CVariableInfo> rules);

    int GetRecordOffset() const { return m_recordOffset; }
    void SetRecordOffset(int offset) { m_recordOffset = offset < 0 ? 0 : offset; }
    const std::string& GetMemoValue() const { return m_memo; }
    void SetMemoValue(std::string text) { m_memo = std::move(text); }

    bool IsFloating() const { return m_floating; }
    int GetFloatAnchor() const { return m_anchor; }
    int GetFloatEndAnchor() const { return m_endAnchor; }
    int GetFloatOffset() const { return m_floatOffset; }
    void SetFloatOffset(int offset) { m_floatOffset = offset; }
    void SetFloat(bool floating, int anchor, int floatOffset, int endAnchor);

    // Same template, line, column, width and floating members.
    bool SamePlacement(const CRealField& other) const;

    // The value of the record being loaded as Evaluate gives it in a context
    // with a record buffer, as a cell: a text cell views the context's record,
    // the field's memo value or scratch. False when the record cannot be read.
    // Inline: this runs for every field of every record a build stores.
    bool ReadRecordCell(const IFieldContext& context, RecordCell& out, std::string& scratch) const
    {
        if (GetType() == kFieldMemo) {
            out.kind = RecordCell::Kind::Text;
            out.text = m_memo;
            return true;
        }
        // Read in place where the context allows it.
        std::string_view view;
        if (!context.GetRecordView(m_recordOffset, GetDataLength(), view)) {
            if (!context.GetRecordText(m_recordOffset, GetDataLength(), scratch))
                return false;
            view = scratch;
        }
        out = ConvertRecordCell(view, GetType(), GetLength(), GetDecimals());
        return true;
    }

private:
    // The value of the record being loaded, from the context's record buffer.
    bool ReadRecord(Variant& out, IFieldContext& context) const;

public:

    // Writes the field's text for the current record into the record at the
    // record offset; false when the record cannot hold it (nothing written).
    bool Extract(std::string& record);
    // A floating field's text: count characters of the line from start, padded
    // or cut to the width.
    bool ExtractRange(std::string& record, int start, int count);
    // The field's text is empty or white space, or there is no text position.
    bool IsBlank() const;
    // The width characters at the text position, stopping at the line's end.
    std::string_view GetFieldText() const;

private:
    int m_level = 0;
    int m_line = 0;
    int m_offset = 0;
    int m_width = 1;
    const std::string* m_textLine = nullptr;
    bool m_ditto = false;
    std::unique_ptr<CVariableInfo> m_rules;
    bool m_isTree = false;
    int m_recordOffset = 0;
    std::string m_memo;
    bool m_floating = false;
    int m_anchor = 0;
    int m_endAnchor = 0;
    int m_floatOffset = 0;
};

} // namespace tarnwick
