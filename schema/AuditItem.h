#pragma once
// One note taken while an element tree is built from a schema; the schema log
// lists the notes by category.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CElementTreeItem;

// Categories, with the string id of the schema log heading of each.
inline constexpr int kAuditTruncated = 0;        // 910 elements truncated to avoid infinite loops
inline constexpr int kAuditRequired = 1;         // 912 required elements that have to be mapped
inline constexpr int kAuditOptional = 2;         // 914 optional elements that can be mapped or removed
inline constexpr int kAuditChoice = 3;           // 911 choice groups with extra elements to be removed
inline constexpr int kAuditRequiredAny = 4;      // 913 required "any" wildcards to be extended
inline constexpr int kAuditOptionalAny = 5;      // 915 optional "any" wildcards to be extended
inline constexpr int kAuditCategoryCount = 6;

// The string id of a category's heading; 0 for an unknown category.
unsigned AuditHeadingId(int category);

class CAuditItem {
public:
    CAuditItem(const CElementTreeItem* item, int category, std::string_view text)
        : m_item(item), m_category(category), m_text(text)
    {
    }

    // The element concerned (an item of the tree being built; may be null).
    const CElementTreeItem* GetTreeItem() const { return m_item; }
    int GetCategory() const { return m_category; }
    const std::string& GetText() const { return m_text; }

    bool operator==(const CAuditItem&) const = default;

private:
    const CElementTreeItem* m_item = nullptr;
    int m_category = 0;
    std::string m_text;
};

using CAuditList = std::vector<CAuditItem>;

} // namespace tarnwick
