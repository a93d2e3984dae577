/*
 * Converts attribute type names and codes, and implements CAttList, which owns one heap-allocated
 * CAttribute per name. Copying and Merge clone each record, so two lists never share one. Dump
 * writes one line per attribute, in sorted name order, using the display names.
 */
#include "schema/AttList.h"

#include "core/XmlText.h"
#include "schema/PadRight.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace tarnwick {

namespace {

// Names by code; code 2 also answers to "normalizedString", and 39 and 45
// take no name (the declaration's syntax sets them).
constexpr std::array<std::string_view, kAttrTypeCount> kTypeNames = {
    "",                   "string",        "CDATA",            "token",
    "Name",               "NCName",        "language",         "float",
    "double",             "decimal",       "integer",          "long",
    "int",                "short",         "byte",             "positiveInteger",
    "nonPositiveInteger", "negativeInteger", "nonNegativeInteger", "unsignedLong",
    "unsignedInt",        "unsignedShort", "unsignedByte",     "date",
    "time",               "dateTime",      "gYear",            "gYearMonth",
    "gMonth",             "gMonthDay",     "gDay",             "duration",
    "ID",                 "IDREF",         "IDREFS",           "ENTITY",
    "ENTITIES",           "NMTOKEN",       "NMTOKENS",         "NOTATION",
    "QName",              "boolean",       "hexBinary",        "base64Binary",
    "anyURI",             "",
};

} // namespace

// Exact-case linear search, so "int" gives 12 while "Int" gives -1; "normalizedString" is checked
// first because its table slot reads "CDATA".
int AttributeTypeFromName(std::string_view name)
{
    // An empty name would otherwise match the blank entries at codes 0 and 45.
    if (name.empty())
        return -1;
    if (name == "normalizedString")
        return kAttrCData;
    for (int code = 1; code < kAttrTypeCount; ++code) {
        // Code 39 is skipped, so "NOTATION" gives -1 even though the table holds that name.
        if (code != kAttrNotation && kTypeNames[code] == name)
            return code;
    }
    return -1;
}

// Code 2 is shown as "normalizedString" rather than the table's "CDATA", and codes 0 and 45
// replace their blank entries.
std::string_view AttributeTypeDisplayName(int code)
{
    if (code == kAttrNoType)
        return "no type";
    if (code == kAttrCData)
        return "normalizedString";
    if (code == kAttrEnumerated)
        return "Enumerated";
    // The range check must precede the table index; codes such as -1 or 46 give an empty view.
    if (code < 0 || code >= kAttrTypeCount)
        return {};
    return kTypeNames[code];
}

// A failed lookup leaves the current type as it was.
bool CAttribute::SetTypeFromName(std::string_view typeName)
{
    const int code = AttributeTypeFromName(typeName);
    if (code < 0)
        return false;
    type = code;
    return true;
}

// Deep copy: each record is cloned so that the two lists own separate attributes.
CAttList::CAttList(const CAttList& other) : m_elementName(other.m_elementName)
{
    for (const auto& [name, attribute] : other.m_attributes)
        m_attributes.emplace(name, std::make_unique<CAttribute>(*attribute));
}

CAttList& CAttList::operator=(const CAttList& other)
{
    if (this != &other) {
        // The full copy is built before anything is replaced, so if copying throws, this list is
        // left unchanged.
        CAttList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const CAttribute* CAttList::FindAttribute(std::string_view name) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : it->second.get();
}

CAttribute* CAttList::FindAttribute(std::string_view name)
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : it->second.get();
}

// Whatever order the map keeps, the result is in byte order, so "Zone" (0x5A) comes before "area"
// (0x61).
void CAttList::GetAttributeNames(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(m_attributes.size());
    for (const auto& entry : m_attributes)
        names.push_back(entry.first);
    // std::string compares as unsigned bytes (char_traits<char>::compare).
    std::sort(names.begin(), names.end());
}

std::vector<std::string> CAttList::GetAttributeNames() const
{
    std::vector<std::string> names;
    GetAttributeNames(names);
    return names;
}

bool CAttList::AddAttribute(std::unique_ptr<CAttribute>& attribute)
{
    // The duplicate test comes before any move, so on failure the caller's pointer still owns the
    // attribute.
    if (!attribute || m_attributes.contains(attribute->name))
        return false;
    // The key is copied out first because the attribute's name cannot be read once the pointer has
    // been moved into the map.
    std::string key = attribute->name;
    m_attributes.emplace(std::move(key), std::move(attribute));
    return true;
}

bool CAttList::AddAttribute(CAttribute attribute)
{
    // On a duplicate name, the wrapped copy is destroyed when this returns.
    auto owned = std::make_unique<CAttribute>(std::move(attribute));
    return AddAttribute(owned);
}

void CAttList::Merge(const CAttList& other)
{
    // A list merged into itself already holds every name, so it returns at once.
    if (&other == this)
        return;
    for (const auto& [name, attribute] : other.m_attributes) {
        if (!m_attributes.contains(name))
            m_attributes.emplace(name, std::make_unique<CAttribute>(*attribute));
    }
}

void CAttList::Dump(std::ostream* log) const
{
    if (!log)
        return;
    bool first = true;
    for (const std::string& name : GetAttributeNames()) {
        // Each name came from this map, so the lookup cannot miss.
        const CAttribute& attribute = *m_attributes.find(name)->second;
        // Only the first line carries the element name; later lines get an empty first column, so
        // a list's lines group under one heading.
        std::string line = PadRight(first ? std::string_view(m_elementName) : std::string_view(), 30);
        first = false;
        line += ' ';
        line += PadRight(name, 30);
        line += ' ';
        line += PadRight(AttributeTypeDisplayName(attribute.type), 10);
        line += ' ';
        // Values are joined inside parentheses, e.g. values "a" and "b" give "(a|b) ".
        if (attribute.type == kAttrNotation || attribute.type == kAttrEnumerated) {
            line += '(';
            for (std::size_t i = 0; i < attribute.values.size(); ++i) {
                if (i)
                    line += '|';
                line += attribute.values[i];
            }
            line += ") ";
        }
        // Kind 0 and any unknown kind fall to the default branch and print only the value passed
        // through QuoteValue.
        switch (attribute.defaultKind) {
        case kDefaultRequired: line += "#REQUIRED"; break;
        case kDefaultImplied: line += "#IMPLIED"; break;
        case kDefaultFixed: line += "#FIXED " + QuoteValue(attribute.defaultValue); break;
        default: line += QuoteValue(attribute.defaultValue); break;
        }
        *log << line << '\n';
    }
}

} // namespace tarnwick
