/*
 * Keeps the built-in XSD simple type names in fixed category tables, each name with a numeric
 * code, and answers lookups by category, by name and by code. The tables feed a compile-time index
 * from code to name. anySimpleType is in no table, so each lookup adds it by hand, under the
 * others category and with its own code.
 */
#include "schema/XsdTypes.h"

#include <array>

namespace tarnwick {

namespace {

struct TypeEntry {
    int code;
    std::string_view name;
};

// In listing order within each category; "anySimpleType" is added in code.
constexpr TypeEntry kStrings[] = {{8485, "string"}, {8480, "normalizedString"}, {8487, "token"},
                                  {8473, "Name"},   {8474, "NCName"},           {8469, "language"}};
constexpr TypeEntry kNumbers[] = {
    {8462, "float"},           {8458, "double"},          {8457, "decimal"},
    {8468, "integer"},         {8470, "long"},            {8467, "int"},
    {8484, "short"},           {8453, "byte"},            {8482, "positiveInteger"},
    {8475, "negativeInteger"}, {8478, "nonNegativeInteger"}, {8479, "nonPositiveInteger"},
    {8490, "unsignedLong"},    {8489, "unsignedInt"},     {8491, "unsignedShort"},
    {8488, "unsignedByte"}};
constexpr TypeEntry kDates[] = {{8454, "date"},   {8486, "time"},       {8455, "dateTime"}, {8492, "gYear"},
                                {8493, "gYearMonth"}, {8471, "gMonth"}, {8472, "gMonthDay"}, {8456, "gDay"}};
constexpr TypeEntry kIdentifiers[] = {{8464, "ID"},       {8465, "IDREF"},   {8466, "IDREFS"},
                                      {8461, "ENTITY"},   {8460, "ENTITIES"}, {8476, "NMTOKEN"},
                                      {8477, "NMTOKENS"}, {8481, "NOTATION"}};
constexpr TypeEntry kOthers[] = {{8483, "QName"},        {8452, "boolean"},  {8463, "hexBinary"},
                                 {8451, "base64Binary"}, {8459, "duration"}, {8450, "anyURI"}};

constexpr std::string_view kAnySimpleType = "anySimpleType";

struct Category {
    const TypeEntry* begin;
    const TypeEntry* end;
};

// The array order sets the category numbers that GetXsdTypeNames and XsdTypeCategory use.
constexpr std::array<Category, kXsdCategoryCount> kCategories = {{
    {std::begin(kStrings), std::end(kStrings)},
    {std::begin(kNumbers), std::end(kNumbers)},
    {std::begin(kDates), std::end(kDates)},
    {std::begin(kIdentifiers), std::end(kIdentifiers)},
    {std::begin(kOthers), std::end(kOthers)},
}};

// Names by code minus 8450; built at compile time, so every thread may read it.
constexpr std::array<std::string_view, 100> MakeNameIndex()
{
    // Slots with no code stay empty views, so a code inside the range that names no type maps to
    // an empty name. A code past the 100 slots would make the constant evaluation fail.
    std::array<std::string_view, 100> index{};
    for (const Category& category : kCategories) {
        for (const TypeEntry* entry = category.begin; entry != category.end; ++entry)
            index[static_cast<std::size_t>(entry->code - kXsdFirstCode)] = entry->name;
    }
    return index;
}

constexpr std::array<std::string_view, 100> kNameIndex = MakeNameIndex();

} // namespace

void GetXsdTypeNames(std::vector<std::string>& names, int category)
{
    // An out-of-range category leaves names untouched; names are appended to whatever the vector
    // already holds.
    if (category < 0 || category >= kXsdCategoryCount)
        return;
    const Category& entries = kCategories[static_cast<std::size_t>(category)];
    for (const TypeEntry* entry = entries.begin; entry != entries.end; ++entry)
        names.emplace_back(entry->name);
    if (category == kXsdOthers)
        names.emplace_back(kAnySimpleType);
}

int XsdTypeCategory(std::string_view name)
{
    if (name.empty())
        return -1;
    // A linear search over the five tables; comparison is case-sensitive, so "Token" gives -1.
    for (std::size_t category = 0; category < kCategories.size(); ++category) {
        for (const TypeEntry* entry = kCategories[category].begin; entry != kCategories[category].end; ++entry) {
            if (entry->name == name)
                return static_cast<int>(category);
        }
    }
    return name == kAnySimpleType ? kXsdOthers : -1;
}

bool IsXsdTypeName(std::string_view name)
{
    return XsdTypeCategory(name) >= 0;
}

std::string_view XsdTypeNameFromCode(int code)
{
    // anySimpleType's code is checked before the range test, as it has no slot in the index.
    if (code == kXsdAnySimpleTypeCode)
        return kAnySimpleType;
    // Codes outside the index yield an empty name, the same as gaps inside it.
    if (code < kXsdFirstCode || code >= kXsdFirstCode + static_cast<int>(kNameIndex.size()))
        return {};
    return kNameIndex[static_cast<std::size_t>(code - kXsdFirstCode)];
}

} // namespace tarnwick
