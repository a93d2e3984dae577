// The mapping checks of an XML build and the grouping of the used templates
// into template sets, each of which becomes one joined row set.

#include "buildengine/XmlContext.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlRowset.h"
#include "core/DebugLog.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace tarnwick {

namespace {

// The step that fails stores one of these in m_errorId beside its false return.
constexpr int kMsgIncompleteRepetitions = 1433;
constexpr int kMsgIncorrectMappings = 1434;
constexpr int kMsgTopTemplateNoRecords = 1437;
constexpr int kMsgSetsDontMatchTree = 1438;

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Appends only values not yet present, so each list keeps the order in which values were first
// seen.
void AddOnce(std::vector<int>& list, int value)
{
    if (!Contains(list, value))
        list.push_back(value);
}

// A null element, or any trigger mode other than these two, does not count as repeating.
bool IsRepeatingElement(const CElementNode* element)
{
    return element && (element->GetTriggerMode() == kTriggerPerTemplate ||
                       element->GetTriggerMode() == kTriggerPerKeyValue);
}

// A skipped node hides its whole subtree, because every walk below returns here before it visits
// the children.
bool IsSkipped(const CVirtualTreeNode* node)
{
    return !node || !node->GetElement() || node->GetElement()->GetTriggerMode() == kTriggerUnmapped;
}

// Only relationship codes 1 and 2 count as repeating; every other code, 0 included, falls into the
// one-to-one group in BuildTemplateSets.
bool IsRepeatingLevel(int level)
{
    const int relationship = GetLevelArray()[level].GetRelationship();
    return relationship == 1 || relationship == 2;
}

const std::string& TemplateName(int level) { return GetLevelArray()[level].GetName(); }

} // namespace

bool CXMLOutput::IsRepeatingNode(const CVirtualTreeNode* node) const
{
    return node && IsRepeatingElement(node->GetElement());
}

// A level that was never counted reads 0, so HasRows is false for it.
int CXMLOutput::GetRowCount(int level) const
{
    const auto found = m_rowCounts.find(level);
    return found == m_rowCounts.end() ? 0 : found->second;
}

bool CXMLOutput::HasRows(int level) const { return GetRowCount(level) > 0; }

// For example, {1, 3, 5} becomes "1, 3, 5".
std::string CXMLOutput::FormatLevels(const std::vector<int>& levels) const
{
    std::string text;
    for (int level : levels) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(level);
    }
    return text;
}

// Rebuilt from scratch on each call, in ascending level order.
void CXMLOutput::CollectUsedLevels()
{
    m_usedLevels.clear();
    for (int level = 0; level < CLevelArray::GetSize(); ++level)
        if (GetLevelArray()[level].IsUsed())
            m_usedLevels.push_back(level);
}

// Trigger levels count only for repeating elements; datum levels below zero are not read from a
// template and are left out.
void CXMLOutput::CollectNeededLevels(CVirtualTreeNode* node, std::vector<int>& needed) const
{
    if (IsSkipped(node))
        return;
    const CElementNode* element = node->GetElement();
    if (IsRepeatingElement(element) && element->GetTriggerLevel() >= 0)
        AddOnce(needed, element->GetTriggerLevel());
    for (const auto& datum : element->GetDatums())
        if (datum->GetLevel() >= 0)
            AddOnce(needed, datum->GetLevel());
    ForEachChild(node, [&](CVirtualTreeNode* child) { CollectNeededLevels(child, needed); });
}

// Preorder, so in m_repeatingNodes a node comes before its repeating descendants.
void CXMLOutput::CollectRepeatingNodes(CVirtualTreeNode* node)
{
    if (IsSkipped(node))
        return;
    if (IsRepeatingNode(node))
        m_repeatingNodes.push_back(node);
    ForEachChild(node, [this](CVirtualTreeNode* child) { CollectRepeatingNodes(child); });
}

// A repeating node is the bottom one unless it is an ancestor of some other repeating node; the
// cost grows with node count times depth.
bool CXMLOutput::IsBottomTriggerNode(CVirtualTreeNode* node) const
{
    if (!IsRepeatingNode(node))
        return false;
    for (CVirtualTreeNode* other : m_repeatingNodes)
        for (CVirtualTreeNode* up = other->GetParent(); up; up = up->GetParent())
            if (up == node)
                return false;
    return true;
}

// Indexes of the sets that hold every level of path; an empty path matches every set.
std::vector<int> CXMLOutput::SetsContaining(const std::vector<int>& path) const
{
    std::vector<int> found;
    for (size_t i = 0; i < m_sets.size(); ++i) {
        bool all = true;
        for (int level : path)
            all = all && Contains(m_sets[i], level);
        if (all)
            found.push_back(static_cast<int>(i));
    }
    return found;
}

bool CXMLOutput::BuildTemplateSets(bool countRows)
{
    const CLevelArray& levels = GetLevelArray();
    m_sets.clear();
    auto usable = [&](int level) { return !countRows || HasRows(level); };
    auto isUsed = [&](int level) { return level >= 0 && Contains(m_usedLevels, level); };

    m_neededLevels.clear();
    CollectNeededLevels(m_tree.GetRoot(), m_neededLevels);
    // An index loop rather than iterators, because AddOnce can reallocate the vector while it is
    // walked.
    for (size_t i = 0; i < m_neededLevels.size(); ++i)
        for (int up : levels.GetAncestors(m_neededLevels[i]))
            AddOnce(m_neededLevels, up);

    // With a single used template that template is the only set; when counting, a template without
    // rows is an error.
    if (m_usedLevels.size() == 1) {
        if (!usable(m_usedLevels.front())) {
            m_errorId = kMsgTopTemplateNoRecords;
            return false;
        }
        m_sets.push_back({m_usedLevels.front()});
        return true;
    }

    // Used descendants of a level, parents before children; each once, so
    // that parents leading back to the root cannot make the list endless.
    auto descendants = [&](int root) {
        std::vector<int> out{root};
        for (size_t i = 0; i < out.size(); ++i)
            for (int level : m_usedLevels)
                if (levels[level].GetParent() == out[i] && !Contains(out, level))
                    out.push_back(level);
        return out;
    };

    std::vector<int> repeating;
    std::vector<int> others;
    for (int level : m_usedLevels)
        (IsRepeatingLevel(level) ? repeating : others).push_back(level);

    if (!repeating.empty()) {
        for (int level : repeating) {
            const std::vector<int> below = descendants(level);
            const bool hasRepeatingBelow =
                std::any_of(below.begin() + 1, below.end(), [](int d) { return IsRepeatingLevel(d); });
            // Chains start only at bottom repeating templates; a repeating template above another
            // one is covered by the lower template's chain.
            if (hasRepeatingBelow)
                continue;
            std::vector<int> chain;
            if (isUsed(level))
                chain.push_back(level);
            // Ancestors are put in front, giving a root-first chain: level 5 with ancestors 3 and
            // 1 gives {1, 3, 5}. The chain stops at the first ancestor that is not used.
            for (int up : levels.GetAncestors(level)) {
                if (chain.empty() || !isUsed(up))
                    break;
                chain.insert(chain.begin(), up);
            }
            const bool needed = std::any_of(chain.begin(), chain.end(),
                                            [&](int l) { return Contains(m_neededLevels, l); });
            // A chain that holds no level the tree reads is logged and dropped.
            if (!needed) {
                char line[64];
                std::snprintf(line, sizeof line, "Template %d not needed by output tree.", level);
                WriteDebugLog(line);
                continue;
            }
            if (countRows) {
                // The rows join only the tables the tree reads: a child below
                // the last needed template would repeat its parent's rows.
                const auto firstUnneeded =
                    std::find_if(chain.begin(), chain.end(), [&](int l) { return !Contains(m_neededLevels, l); });
                // Traced: {1, 3, 5} with 5 unread becomes {1, 3}; if 3 then has no rows, it
                // becomes {1}.
                chain.erase(firstUnneeded, chain.end());
                const auto firstEmpty = std::find_if(chain.begin(), chain.end(), [&](int l) { return !HasRows(l); });
                chain.erase(firstEmpty, chain.end());
            }
            if (chain.empty())
                continue;
            bool placed = false;
            for (auto& set : m_sets) {
                // A set that is a prefix of the chain is widened to it: set {1, 3} with chain {1,
                // 3, 5} becomes {1, 3, 5}.
                if (set.size() <= chain.size() && std::equal(set.begin(), set.end(), chain.begin())) {
                    set = chain;
                    placed = true;
                    break;
                }
                // A chain cut short by an empty template is already held.
                if (set.size() > chain.size() && std::equal(chain.begin(), chain.end(), set.begin())) {
                    placed = true;
                    break;
                }
            }
            // A chain that neither extends nor is covered by any set starts a set of its own.
            if (!placed)
                m_sets.push_back(chain);
        }
        // A one-to-one template joins every set that holds the templates it
        // hangs from; parents first, so that its join can be built.
        for (bool changed = true; changed;) {
            changed = false;
            for (int level : others) {
                std::vector<int> links;
                std::vector<int> path{level};
                const std::vector<int> ancestors = levels.GetAncestors(level);
                path.insert(path.end(), ancestors.begin(), ancestors.end());
                // Path is the level, then its ancestors nearest first. Each template on that path
                // whose relationship is not 0 makes its parent a link, and every link must already
                // be in the set.
                for (size_t k = 0; k + 1 < path.size(); ++k)
                    if (levels[path[k]].GetRelationship() != 0)
                        links.push_back(path[k + 1]);
                if (countRows && std::any_of(links.begin(), links.end(), [&](int l) { return !HasRows(l); }))
                    continue;
                // When counting, a template joins only if it has rows and the tree reads it.
                if (countRows && (!HasRows(level) || !Contains(m_neededLevels, level)))
                    continue;
                const int parent = levels[level].GetParent();
                for (auto& set : m_sets) {
                    // A top-level template (parent below zero) never joins this way, and no set
                    // takes a level twice, so the loop ends.
                    if (Contains(set, level) || parent < 0 || !Contains(set, parent))
                        continue;
                    if (std::all_of(links.begin(), links.end(), [&](int l) { return Contains(set, l); })) {
                        set.push_back(level);
                        changed = true;
                    }
                }
            }
        }
    } else {
        // Without repeating templates, each top-level used template with rows gets one set of its
        // usable descendants.
        for (int level : m_usedLevels) {
            if (levels[level].GetParent() >= 0 || !usable(level))
                continue;
            std::vector<int> set;
            for (int d : descendants(level)) {
                const int parent = levels[d].GetParent();
                const bool read = d == level || !countRows || Contains(m_neededLevels, d);
                // Descendants come parents first, so a dropped template also drops its subtree:
                // its children find no parent in the set.
                if (usable(d) && read && (d == level || Contains(set, parent)))
                    set.push_back(d);
            }
            m_sets.push_back(set);
        }
    }
    // Only the counting run reports an empty result as an error; the uncounted run just returns
    // false.
    if (m_sets.empty() && countRows) {
        m_errorId = kMsgTopTemplateNoRecords;
        return false;
    }
    return !m_sets.empty();
}

void CXMLOutput::CollectRepetitionKeys(CVirtualTreeNode* node, std::map<std::string, std::vector<std::string>>& keys,
                                       std::vector<std::string>& order) const
{
    if (IsSkipped(node))
        return;
    const CElementNode* element = node->GetElement();
    // Keys are recorded in first-seen order, and each key collects the path of every element that
    // uses it.
    auto add = [&](const std::string& key) {
        auto& paths = keys[key];
        if (paths.empty())
            order.push_back(key);
        paths.push_back(BuildElementPath(node));
    };
    if (element->GetTriggerMode() == kTriggerPerTemplate)
        add("_line_" + std::to_string(element->GetTriggerLevel()));
    else if (element->GetTriggerMode() == kTriggerPerKeyValue)
        for (const std::string& key : element->GetKeyFields())
            add(key);
    ForEachChild(node, [&](CVirtualTreeNode* child) { CollectRepetitionKeys(child, keys, order); });
}

// A datum whose template has no rows becomes an empty fixed value.
void CXMLOutput::ClearUnfilledMappings(CVirtualTreeNode* node)
{
    if (IsSkipped(node))
        return;
    for (const auto& datum : node->GetElement()->GetDatums()) {
        if (datum->GetLevel() >= 0 && !HasRows(datum->GetLevel())) {
            datum->SetLevel(kFixedValueLevel);
            datum->SetStaticValue({});
        }
    }
    ForEachChild(node, [this](CVirtualTreeNode* child) { ClearUnfilledMappings(child); });
}

// Path is taken by value, so each child starts from its parent's path and no branch changes what
// its siblings see.
bool CXMLOutput::TreeCheck(CVirtualTreeNode* node, std::vector<int> path, bool strict, CXmlProblemLists* lists)
{
    if (IsSkipped(node))
        return true;
    CElementNode* element = node->GetElement();
    // Adds a level to the path; false when no set holds the whole path.
    auto extend = [&](int level, const std::string& logText, const std::string& listEntry,
                      std::vector<std::string>* list, CDatum* datum) {
        // Remembers whether this call added the level, so that the pop below removes only that
        // addition.
        const bool added = !Contains(path, level);
        if (added)
            path.push_back(level);
        const std::vector<int> sets = SetsContaining(path);
        if (sets.empty()) {
            // A strict check fails at the first level no set can hold. The lenient check lists the
            // problem, clears the datum when building, and takes the level back out so that later
            // checks on the branch are not blamed for it.
            if (strict) {
                WriteDebugLog(logText);
                m_errorId = kMsgIncorrectMappings;
                return false;
            }
            if (list)
                list->push_back(listEntry);
            if (datum && m_build) {
                datum->SetLevel(kFixedValueLevel);
                datum->SetStaticValue({});
            }
            if (added)
                path.pop_back();
        } else if (strict && sets.size() == 1) {
            AddOnce(m_usedSets, sets.front());
        }
        return true;
    };

    // The trigger is checked before the datums, so each datum is checked against a path that
    // already holds the trigger level.
    if (IsRepeatingElement(element)) {
        const int level = element->GetTriggerLevel();
        std::vector<int> tried = path;
        AddOnce(tried, level);
        const std::string log = "Current template set " + FormatLevels(tried) + " doesn't match level " +
                                std::to_string(level) + " of trigger mapped to output node " + element->GetName() + ".";
        const std::string entry = (level >= 0 ? TemplateName(level) : std::string()) + " to " + element->GetName();
        if (!extend(level, log, entry, lists ? &lists->templatesNotMapped : nullptr, nullptr))
            return false;
    }
    for (const auto& datum : element->GetDatums()) {
        const int level = datum->GetLevel();
        if (level < 0)
            continue;
        std::vector<int> tried = path;
        AddOnce(tried, level);
        const std::string log = "Current template set " + FormatLevels(tried) + " doesn't match level " +
                                std::to_string(level) + " of field " + datum->GetFieldName() +
                                " mapped to output node " + element->GetName() + ".";
        const std::string entry = TemplateName(level) + ":" + datum->GetFieldName() + " to " + element->GetName();
        if (!extend(level, log, entry, lists ? &lists->fieldsNotMapped : nullptr, datum.get()))
            return false;
    }
    bool ok = true;
    // Once a child fails, the short-circuit skips the remaining children.
    ForEachChild(node, [&](CVirtualTreeNode* child) { ok = ok && TreeCheck(child, path, strict, lists); });
    return ok;
}

bool CXMLOutput::Prepare(CXmlProblemLists& problems)
{
    problems = {};
    if (!m_db.Connect())
        return false;
    CollectUsedLevels();
    const CLevelArray& levels = GetLevelArray();

    // Repetition keys used by more than one element.
    CollectSharedRepetitions(problems.sharedOccurrences, problems.sharedKeyFields, problems.noRepetition);

    // A failure while making a filtered view or counting rows ends Prepare with false.
    for (int level : m_usedLevels)
        if (levels[level].GetParent() >= 0 && IsFilterInEffect(level, m_fields) && !CreateFilteredView(m_db, level))
            return false;

    m_rowCounts.clear();
    for (int level : m_usedLevels) {
        int count = 0;
        if (!CountLevelRows(m_db, level, m_fields, count))
            return false;
        m_rowCounts[level] = count;
        if (count == 0)
            problems.zeroRecordTemplates.push_back(TemplateName(level));
    }
    // Uses every ancestor rather than just the parent, so a zero count reaches all levels below an
    // empty template, whatever the order of m_usedLevels.
    if (m_build) {
        // Below a template without rows nothing can be written either.
        for (int level : m_usedLevels)
            for (int up : levels.GetAncestors(level))
                if (Contains(m_usedLevels, up) && m_rowCounts[up] == 0)
                    m_rowCounts[level] = 0;
        // Runs after the zero counts have spread, so descendants of empty templates are cleared as
        // well.
        ClearUnfilledMappings(m_tree.GetRoot());
    }

    if (!BuildTemplateSets(true))
        return false;
    m_repeatingNodes.clear();
    CollectRepeatingNodes(m_tree.GetRoot());
    // The lenient walk only fills problems and, when building, clears datums; its result is not
    // needed.
    TreeCheck(m_tree.GetRoot(), {}, false, &problems);

    CollectMoreRepetitionsNeeded(problems.moreRepetitions);
    // With no repeating element the whole tree is written from one set.
    m_singleSet = m_repeatingNodes.empty();
    return true;
}

bool CXMLOutput::CreateRowsets()
{
    m_setNodes.clear();
    for (CVirtualTreeNode* node : m_repeatingNodes) {
        if (!IsBottomTriggerNode(node))
            continue;
        const int level = node->GetElement()->GetTriggerLevel();
        // The trigger level must be in exactly one set, since that set's rows drive the node; a
        // later bottom node whose level is in the same set replaces the earlier one.
        const std::vector<int> sets = SetsContaining({level});
        if (sets.size() != 1) {
            char line[96];
            std::snprintf(line, sizeof line, "Node with level %d does not occur in one and only one template set.",
                          level);
            WriteDebugLog(line);
            m_errorId = kMsgIncompleteRepetitions;
            return false;
        }
        m_setNodes[sets.front()] = node;
    }
    if (m_repeatingNodes.empty())
        for (size_t i = 0; i < m_sets.size(); ++i)
            m_setNodes[static_cast<int>(i)] = m_tree.GetRoot();
    if (m_setNodes.size() != m_sets.size()) {
        m_errorId = kMsgSetsDontMatchTree;
        return false;
    }

    m_usedSets.clear();
    // The strict walk fills m_usedSets with the sets the tree narrows to. The loop below then
    // appends the remaining sets by index, and this order fixes the order of the row sets.
    if (!TreeCheck(m_tree.GetRoot(), {}, true, nullptr))
        return false;
    // Sets that the walk never singled out still have rows to give.
    for (size_t i = 0; i < m_sets.size(); ++i)
        AddOnce(m_usedSets, static_cast<int>(i));

    m_rowsets.clear();
    try {
        for (int index : m_usedSets) {
            const auto node = m_setNodes.find(index);
            if (node == m_setNodes.end()) {
                WriteDebugLog("Bottom most trigger node not found for template set " +
                              FormatLevels(m_sets[static_cast<size_t>(index)]) + ".");
                m_errorId = kMsgIncompleteRepetitions;
                return false;
            }
            auto rowset = std::make_unique<CXMLRowset>(m_tree, m_fields);
            rowset->SetLevels(m_sets[static_cast<size_t>(index)]);
            rowset->SetBottomNode(node->second);
            rowset->SetSingleSet(m_singleSet);
            m_rowsets.push_back(std::move(rowset));
            // In single-set mode only the first set in m_usedSets gets a row set.
            if (m_singleSet)
                break;
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure while building the row sets is reported as a message id rather
        // than passed on as an exception.
        m_errorId = kMsgOutOfMemory;
        return false;
    }
    return true;
}

} // namespace tarnwick
