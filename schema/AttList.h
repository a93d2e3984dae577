#pragma once
// Attribute declarations of the schema model: one CAttList per element, holding
// its CAttribute records by name.

#include "schema/NameMap.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Attribute type codes (the names are those SetTypeFromName accepts).
inline constexpr int kAttrNoType = 0;
inline constexpr int kAttrString = 1;
inline constexpr int kAttrCData = 2; // "CDATA" and "normalizedString"
inline constexpr int kAttrId = 32;
inline constexpr int kAttrIdRef = 33;
inline constexpr int kAttrIdRefs = 34;
inline constexpr int kAttrEntity = 35;
inline constexpr int kAttrEntities = 36;
inline constexpr int kAttrNmToken = 37;
inline constexpr int kAttrNmTokens = 38;
inline constexpr int kAttrNotation = 39;   // values: the notation names
inline constexpr int kAttrEnumerated = 45; // values: the enumeration
inline constexpr int kAttrTypeCount = 46;

// Default kinds.
inline constexpr int kDefaultValue = 0;
inline constexpr int kDefaultFixed = 1;
inline constexpr int kDefaultRequired = 2;
inline constexpr int kDefaultImplied = 3;

// The type code of a name (exact case); -1 for any other name. "NOTATION" and
// enumerations are not names: the parser sets them from the syntax.
int AttributeTypeFromName(std::string_view name);
// The name shown in listings: "no type" for 0, "normalizedString" for 2,
// "Enumerated" for 45, the table's name otherwise; empty for unknown codes.
std::string_view AttributeTypeDisplayName(int code);

struct CAttribute {
    std::string name;
    // The element whose list holds it.
    std::string element;
    int type = kAttrCData;
    // Enumeration values (45) or notation names (39), in declaration order.
    std::vector<std::string> values;
    int defaultKind = kDefaultValue;
    // The quoted default of kinds 0 and 1; empty otherwise.
    std::string defaultValue;

    // Sets the type code from the table; false (type unchanged) for any other name.
    bool SetTypeFromName(std::string_view typeName);
    void SetValues(std::vector<std::string> list) { values = std::move(list); }
    void AddValue(std::string value) { values.push_back(std::move(value)); }

    bool operator==(const CAttribute&) const = default;
};

class CAttList {
public:
    CAttList() = default;
    explicit CAttList(std::string elementName) : m_elementName(std::move(elementName)) {}
    CAttList(const CAttList& other);
    CAttList& operator=(const CAttList& other);
    CAttList(CAttList&&) noexcept = default;
    CAttList& operator=(CAttList&&) noexcept = default;

    const std::string& GetElementName() const { return m_elementName; }
    void SetElementName(std::string name) { m_elementName = std::move(name); }

    const CAttribute* FindAttribute(std::string_view name) const;
    CAttribute* FindAttribute(std::string_view name);
    // Empties the list and adds every attribute name, sorted by byte value.
    void GetAttributeNames(std::vector<std::string>& names) const;
    std::vector<std::string> GetAttributeNames() const;
    std::size_t GetCount() const { return m_attributes.size(); }

    // Takes the attribute (the pointer is emptied). False, and the pointer
    // keeps it, when it is null or its name is present already.
    bool AddAttribute(std::unique_ptr<CAttribute>& attribute);
    // The same for a value; false when the name is present.
    bool AddAttribute(CAttribute attribute);
    // Adds a copy of each attribute of the other list whose name is not
    // present yet; existing attributes are never replaced.
    void Merge(const CAttList& other);

    // The list's lines of the model dump (each attribute by name; the element
    // name on the first line only).
    void Dump(std::ostream* log) const;

private:
    std::string m_elementName;
    NameMap<CAttribute> m_attributes;
};

} // namespace tarnwick
