#pragma once
// Where one value of an output element comes from: a field of a template, or
// a fixed text. A datum is the element's text (kind 1) or one attribute (kind 2).

#include <string>
#include <string_view>

namespace tarnwick {

class CLevelArray;

// Datum kinds (profile letters "e" and "a"); 0 only in a working copy.
inline constexpr int kDatumNone = 0;
inline constexpr int kDatumText = 1;
inline constexpr int kDatumAttribute = 2;

// The level of a datum with a fixed value.
inline constexpr int kFixedValueLevel = -1;

class CDatum {
public:
    CDatum() = default;
    explicit CDatum(std::string_view name, int kind = kDatumNone) : m_name(name), m_kind(kind) {}

    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = std::string(name); }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    bool IsText() const { return m_kind == kDatumText; }
    bool IsAttribute() const { return m_kind == kDatumAttribute; }

    // Template index 0-49 whose rows give the value, or -1 for a fixed value.
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    bool IsFixed() const { return m_level < 0; }

    // Meaningful while the level is 0 or above.
    const std::string& GetFieldName() const { return m_fieldName; }
    void SetFieldName(std::string_view name) { m_fieldName = std::string(name); }
    // Meaningful while the level is negative.
    const std::string& GetStaticValue() const { return m_staticValue; }
    void SetStaticValue(std::string_view value) { m_staticValue = std::string(value); }
    // Optional XML Schema datatype name; empty when none.
    const std::string& GetDatatype() const { return m_datatype; }
    void SetDatatype(std::string_view datatype) { m_datatype = std::string(datatype); }
    // The text or attribute is left out when its value is empty.
    bool GetSuppressIfEmpty() const { return m_suppressIfEmpty; }
    void SetSuppressIfEmpty(bool suppress) { m_suppressIfEmpty = suppress; }

    // Same name, kind, level, suppression and datatype, and the same fixed
    // value (fixed datums) or field name (mapped ones); exact comparison.
    bool operator==(const CDatum& other) const;

    // "Template:Field" for a mapped datum (the template's name from the
    // level array, the process-wide one when null); the quoted fixed value,
    // or empty text when it is empty.
    std::string GetDisplayText(const CLevelArray* levels = nullptr) const;

    // Moves a datum of template oldLevel to newLevel; a negative newLevel
    // (template deleted) leaves an empty fixed value with no datatype and
    // no suppression.
    void RenumberTemplate(int oldLevel, int newLevel);
    // Renames the field of a mapped datum whose field name is exactly oldName.
    void RenameField(std::string_view oldName, std::string_view newName);

private:
    std::string m_name;
    int m_kind = kDatumNone;
    int m_level = kFixedValueLevel;
    std::string m_fieldName;
    std::string m_staticValue;
    std::string m_datatype;
    bool m_suppressIfEmpty = false;
};

} // namespace tarnwick
