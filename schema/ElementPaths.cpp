/*
 * Path walks over the element tree. Each mapping walk numbers repeated sibling names through
 * UniqueChildNames, and SelectPath resolves a path with that same numbering, so a marked path from
 * CollectFieldMappings or CollectFreeItems leads back to its own sibling. CUniqueNames gives the
 * same numbers as MakeUniqueName but looks each name up in a hash set instead of scanning a list.
 * CountTemplateUsage and SuggestTemplate count template uses across triggers and mapped datums,
 * and SuggestTemplate picks the template a dialog preselects.
 */
#include "schema/ElementPaths.h"

#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "schema/ElementTree.h"

#include <algorithm>

namespace tarnwick {

namespace {

// With "line" and 2, the result is "line(2)" when parenthesised and "line2" otherwise.
std::string Numbered(const std::string& name, int number, bool parenthesised)
{
    return parenthesised ? name + "(" + std::to_string(number) + ")" : name + std::to_string(number);
}

bool IsRepeating(const CElementNode& node)
{
    return node.GetTriggerMode() == kTriggerPerTemplate || node.GetTriggerMode() == kTriggerPerKeyValue;
}

bool IsMapped(const CDatum& datum)
{
    return IsValidLevel(datum.GetLevel());
}

// Free means a fixed datum whose text is still empty, so it is not mapped and has no value.
bool IsFree(const CDatum& datum)
{
    return datum.IsFixed() && datum.GetStaticValue().empty();
}

// Both mapping walks: the qualifying data items keyed by their marked paths.
template <typename Qualifies>
void CollectDatums(CElementTreeItem& item, const std::string& path, DatumPathMap& map, const Qualifies& qualifies)
{
    // Attribute names are made unique per element, so two attributes named "id" give ".../id " and
    // ".../id(2) ".
    CUniqueNames attributes;
    for (const auto& datum : item.GetNode().GetDatums()) {
        if (!qualifies(*datum))
            continue;
        if (datum->IsAttribute()) {
            std::string name = datum->GetName();
            attributes.MakeUnique(name, true);
            // The trailing blank marks an attribute path, so SelectPath stops at its element.
            map[path + "/" + name + " "] = datum.get();
        } else {
            // A non-attribute datum is keyed by the element's own path, so a later qualifying one
            // on the same element replaces the earlier entry.
            map[path] = datum.get();
        }
    }
    // Names come back in child order, so names[i] belongs to GetChildren()[i].
    const std::vector<std::string> names = UniqueChildNames(item);
    for (std::size_t i = 0; i < names.size(); ++i)
        CollectDatums(*item.GetChildren()[i], path + "/" + names[i], map, qualifies);
}

bool Contains(std::string_view text, std::string_view upperText)
{
    return cp1252::toUpper(text).find(upperText) != std::string::npos;
}

} // namespace

void MakeUniqueName(std::string& name, std::vector<std::string>& used, bool parenthesised)
{
    auto taken = [&used](const std::string& candidate) {
        return std::find(used.begin(), used.end(), candidate) != used.end();
    };
    if (taken(name)) {
        std::string candidate;
        // The search is linear: with used {"a","a2"} and name "a", it tries "a2" (taken), then
        // "a3".
        for (int number = 2;; ++number) {
            candidate = Numbered(name, number, parenthesised);
            if (!taken(candidate))
                break;
        }
        name = std::move(candidate);
    }
    used.push_back(name);
}

void CUniqueNames::MakeUnique(std::string& name, bool parenthesised)
{
    // For "line", "line", "line" the counter starts at 2, so the second gets "line(2)" and the
    // third "line(3)" without trying "line(2)" again. Plain and parenthesised numbering keep
    // separate counters.
    if (m_used.contains(name)) {
        // Every number below the one kept was taken when it was tried, and
        // names are never given back: the search goes on from there.
        int& next = m_next[parenthesised ? 1 : 0].try_emplace(name, 2).first->second;
        std::string candidate = Numbered(name, next, parenthesised);
        while (m_used.contains(candidate))
            candidate = Numbered(name, ++next, parenthesised);
        // The counter moves past the number just given, so the next duplicate starts one higher.
        ++next;
        name = std::move(candidate);
    }
    m_used.insert(name);
}

std::vector<std::string> UniqueChildNames(const CElementTreeItem& item)
{
    std::vector<std::string> names;
    names.reserve(item.GetChildren().size());
    CUniqueNames unique;
    for (const auto& child : item.GetChildren()) {
        std::string name = child->GetNode().GetName();
        unique.MakeUnique(name, true);
        names.push_back(std::move(name));
    }
    return names;
}

CElementTreeItem* SelectPath(const CElementTree& tree, std::string_view path)
{
    CElementTreeItem* current = tree.GetRootItem();
    if (!current)
        return nullptr;
    bool first = true;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        // An attribute's marked path: its element is the one to select.
        if (last && !name.empty() && name.back() == ' ')
            break;
        // A first name other than the root's name stops the walk at the root, which is then
        // returned.
        if (first) {
            if (name != current->GetNode().GetName())
                break;
            first = false;
        } else {
            // The names the mapping walks give: "line(2)" is the second line.
            const std::vector<std::string> names = UniqueChildNames(*current);
            const auto it = std::find(names.begin(), names.end(), name);
            // A name that matches no child leaves current where it is, and the walk goes on with
            // the next name.
            if (it != names.end())
                current = current->GetChildren()[static_cast<std::size_t>(it - names.begin())].get();
        }
        if (last)
            break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

void SearchNames(const CElementTreeItem& item, const std::string& path, std::string_view upperText,
                 std::vector<std::string>& results, bool nameOnly)
{
    const CElementNode& node = item.GetNode();
    std::string_view tested = path;
    // nameOnly tests only the last name of the path; a root path such as "/order" has no later
    // slash and is tested whole.
    if (nameOnly && path.find('/', 1) != std::string::npos)
        tested = tested.substr(tested.rfind('/') + 1);
    if (Contains(tested, upperText))
        results.push_back(node.HasText() ? path + "  " : path);
    for (const auto& datum : node.GetDatums()) {
        if (!datum->IsAttribute())
            continue;
        const std::string attributePath = path + "/" + datum->GetName();
        if (Contains(nameOnly ? std::string_view(datum->GetName()) : std::string_view(attributePath), upperText))
            results.push_back(attributePath + " ");
    }
    for (const auto& child : item.GetChildren())
        SearchNames(*child, path + "/" + child->GetNode().GetName(), upperText, results, nameOnly);
}

void CollectFieldMappings(CElementTreeItem& item, const std::string& path, std::string_view fieldName,
                          DatumPathMap& map)
{
    CollectDatums(item, path, map, [fieldName](const CDatum& datum) {
        return IsMapped(datum) && cp1252::equalsNoCase(datum.GetFieldName(), fieldName);
    });
}

void CollectFreeItems(CElementTreeItem& item, const std::string& path, DatumPathMap& map)
{
    CollectDatums(item, path, map, IsFree);
}

void CountTemplateUsage(const CElementTreeItem* item, TemplateCounts& counts, bool countTriggers,
                        bool countMappings)
{
    // Nothing to count: the walk is skipped when neither kind of count is asked for.
    if (!item || (!countTriggers && !countMappings))
        return;
    const CElementNode& node = item->GetNode();
    // A once or unmapped trigger, or one whose level is not a valid template, is not counted.
    if (countTriggers && IsRepeating(node) && IsValidLevel(node.GetTriggerLevel()))
        ++counts[static_cast<std::size_t>(node.GetTriggerLevel())];
    if (countMappings)
        for (const auto& datum : node.GetDatums())
            if (IsMapped(*datum))
                ++counts[static_cast<std::size_t>(datum->GetLevel())];
    for (const auto& child : item->GetChildren())
        CountTemplateUsage(child.get(), counts, countTriggers, countMappings);
}

int SuggestTemplate(const CElementTreeItem* item, int proposed)
{
    return SuggestTemplate(item, proposed, GetLevelArray());
}

int SuggestTemplate(const CElementTreeItem* item, int proposed, const CLevelArray& levels)
{
    if (!item)
        return proposed;
    const CElementNode& node = item->GetNode();
    // Only the element's own datums and those of its text children are counted, not the deeper
    // branch.
    TemplateCounts counts{};
    auto countMapped = [&counts](const CElementNode& element) {
        for (const auto& datum : element.GetDatums())
            if (IsMapped(*datum))
                ++counts[static_cast<std::size_t>(datum->GetLevel())];
    };
    countMapped(node);
    for (const auto& child : item->GetChildren())
        if (child->GetNode().HasText())
            countMapped(child->GetNode());

    auto inUse = [&levels](int level) { return IsValidLevel(level) && levels[level].IsUsed(); };
    const int own = IsRepeating(node) && IsValidLevel(node.GetTriggerLevel()) ? node.GetTriggerLevel() : -1;
    int best = -1;
    for (int level = 0; level < kLevelCount; ++level) {
        const int count = counts[static_cast<std::size_t>(level)];
        // The comparison is strict, so ties go to the lowest level: counts of 3 at level 2 and 3
        // at level 5 give 2.
        if (inUse(level) && count > 0 && (best < 0 || count > counts[static_cast<std::size_t>(best)]))
            best = level;
    }
    // A proposed template in use wins when it is the element's own trigger template or has at
    // least one mapped datum here; otherwise the element's own trigger template, then the
    // most-mapped template.
    if (inUse(proposed) && (proposed == own || counts[static_cast<std::size_t>(proposed)] >= 1))
        return proposed;
    if (inUse(own))
        return own;
    return best;
}

} // namespace tarnwick
