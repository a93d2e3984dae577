// The XML writer's checks for the mapping analysis page: the same template
// sets, walks and counts an XML build makes, run with the build switch clear
// so that nothing in the tree copy changes and every finding becomes an entry.

#include "buildengine/XmlContext.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlRowset.h"
#include "core/Variant.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"
#include "schema/WorkTableNames.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {

// True for a null node, a node without an element, or an unmapped one; CheckRecordCounts neither
// reports such a node nor walks its children.
bool IsSkipped(const CVirtualTreeNode* node)
{
    return !node || !node->GetElement() || node->GetElement()->GetTriggerMode() == kTriggerUnmapped;
}

// Empty for a level outside the level array.
std::string TemplateName(int level)
{
    return level >= 0 && level < CLevelArray::GetSize() ? GetLevelArray()[level].GetName() : std::string();
}

void AddOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

// What a template's occurrences are counted over: its table, only the rows
// its filter passes when one is in effect.
std::string RowSource(int level, const CReportDB* fields)
{
    // A filtered root template is narrowed in place to the rows whose _filter column is above 0. A
    // filtered child is counted through its view, which CountTemplateRows makes afresh.
    const std::string table = COleDbWrapper::QuoteName(FormatLevelTableName(level));
    if (!IsFilterInEffect(level, fields))
        return table;
    if (GetLevelArray()[level].GetParent() < 0)
        return table + " WHERE " + table + "." + COleDbWrapper::QuoteName("_filter") + ">0";
    return COleDbWrapper::QuoteName(FormatLevelViewName(level));
}

} // namespace

// Must run before the other checks. It fills the used levels, builds the template sets and gathers
// m_repeatingNodes, which CollectMoreRepetitionsNeeded and ListOneToOneRepetitions read. It fails
// when no template is in use or the sets cannot be built.
bool CXMLOutput::PrepareForAnalysis()
{
    if (!m_db.IsConnected() && !m_db.Connect())
        return false;
    CollectUsedLevels();
    if (m_usedLevels.empty() || !BuildTemplateSets(false))
        return false;
    m_repeatingNodes.clear();
    CollectRepeatingNodes(m_tree.GetRoot());
    return true;
}

bool CXMLOutput::CountTemplateRows(std::vector<std::string>& zeroRecordTemplates)
{
    // Both outputs are cleared first; when a level fails, false comes back with the counts made so
    // far.
    zeroRecordTemplates.clear();
    m_rowCounts.clear();
    if (!m_db.IsConnected() && !m_db.Connect())
        return false;
    for (int level : m_usedLevels) {
        // A filtered child's rows are those of its view, made afresh from
        // the filter as it stands now.
        if (GetLevelArray()[level].GetParent() >= 0 && IsFilterInEffect(level, m_fields) &&
            !CreateFilteredView(m_db, level))
            return false;
        int count = 0;
        if (!CountLevelRows(m_db, level, m_fields, count))
            return false;
        m_rowCounts[level] = count;
        if (count == 0)
            zeroRecordTemplates.push_back(TemplateName(level));
    }
    return true;
}

bool CXMLOutput::AllRootTemplatesEmpty() const
{
    // True only when at least one used template is a root and every root counted zero rows; with
    // no root template in use the answer is false.
    bool anyRoot = false;
    for (int level : m_usedLevels) {
        if (GetLevelArray()[level].GetParent() >= 0)
            continue;
        anyRoot = true;
        if (GetRowCount(level) != 0)
            return false;
    }
    return anyRoot;
}

void CXMLOutput::CollectSharedRepetitions(std::vector<std::string>& templates, std::vector<std::string>& fields,
                                          bool& none) const
{
    templates.clear();
    fields.clear();
    // keys maps a repetition key to the element paths that use it; order keeps the keys in the
    // order CollectRepetitionKeys first met them, so the lists come out in that order.
    std::map<std::string, std::vector<std::string>> keys;
    std::vector<std::string> order;
    CollectRepetitionKeys(m_tree.GetRoot(), keys, order);
    // none reports that there is no repetition key at all, not that none is shared.
    none = keys.empty();
    for (const std::string& key : order) {
        const auto& paths = keys[key];
        if (paths.size() < 2)
            continue;
        std::string joined;
        for (const std::string& path : paths)
            joined += (joined.empty() ? "" : ", ") + path;
        // A "_line_<level>" key belongs to a template: "_line_3" gives level 3 and an entry such
        // as "Name.path1, path2", with the key itself standing in when the level has no name.
        // Other keys are fields, listed as "Owner\key.paths"; the owner is empty when the field is
        // unknown or has no level.
        if (key.rfind("_line_", 0) == 0) {
            const int level = std::atoi(key.c_str() + 6);
            const std::string name = level >= 0 && level < CLevelArray::GetSize() ? TemplateName(level) : key;
            templates.push_back((name.empty() ? key : name) + "." + joined);
        } else {
            std::string owner;
            if (m_fields)
                if (CTableField* field = m_fields->FindField(key); field && field->GetLevel() >= 0)
                    owner = TemplateName(field->GetLevel());
            fields.push_back(owner + "\\" + key + "." + joined);
        }
    }
}

void CXMLOutput::CheckMappingsAsLists(std::vector<std::string>& templates, std::vector<std::string>& fields)
{
    CXmlProblemLists lists;
    // TreeCheck fills the problem lists, and their not-mapped templates and fields replace what
    // the caller passed.
    TreeCheck(m_tree.GetRoot(), {}, false, &lists);
    templates = std::move(lists.templatesNotMapped);
    fields = std::move(lists.fieldsNotMapped);
}

void CXMLOutput::CollectMoreRepetitionsNeeded(std::vector<std::string>& names) const
{
    names.clear();
    for (CVirtualTreeNode* node : m_repeatingNodes) {
        // Only bottom trigger nodes whose trigger level belongs to more than one template set
        // count. For each one, its name and the names of all its ancestors with elements are
        // added, once each, from the node upward.
        if (!IsBottomTriggerNode(node))
            continue;
        if (SetsContaining({node->GetElement()->GetTriggerLevel()}).size() <= 1)
            continue;
        for (CVirtualTreeNode* up = node; up && up->GetElement(); up = up->GetParent())
            AddOnce(names, up->GetElement()->GetName());
    }
}

void CXMLOutput::ListOneToOneRepetitions(std::vector<std::string>& entries) const
{
    entries.clear();
    for (const CVirtualTreeNode* node : m_repeatingNodes) {
        const int level = node->GetElement()->GetTriggerLevel();
        // Entries read "Template in Element", one for each template whose relationship value is 0.
        if (level >= 0 && level < CLevelArray::GetSize() && GetLevelArray()[level].GetRelationship() == 0)
            entries.push_back(TemplateName(level) + " in " + node->GetElement()->GetName());
    }
}

bool CXMLOutput::CountOccurrences(const CVirtualTreeNode* node, long long& count)
{
    count = 0;
    const CElementNode* element = node->GetElement();
    const int level = element->GetTriggerLevel();
    // CountTemplateRows must have counted the level first; otherwise the result is false and count
    // stays 0.
    if (level < 0 || level >= CLevelArray::GetSize() || !m_rowCounts.contains(level))
        return false;
    // Per-template triggers, and elements without key fields, occur once per row of the template.
    if (element->GetTriggerMode() == kTriggerPerTemplate || element->GetKeyFields().empty()) {
        count = GetRowCount(level);
        return true;
    }
    // Otherwise the occurrences are the distinct combinations of the key fields: with keys A and
    // B, the query counts the rows of a SELECT DISTINCT of A and B over the row source.
    std::string columns;
    for (const std::string& key : element->GetKeyFields())
        columns += (columns.empty() ? "" : ",") + COleDbWrapper::QuoteName(key);
    if (!m_db.OpenRowset("SELECT count(*) FROM (SELECT DISTINCT " + columns + " FROM " + RowSource(level, m_fields) +
                             ")",
                         false, true))
        return false;
    Variant value;
    const bool read = m_db.MoveToRow(0) && m_db.GetColumnValue(0, value);
    // The rowset is closed before returning, whether or not the value was read; a non-numeric
    // value counts as 0.
    m_db.CloseRowset();
    if (read)
        count = static_cast<long long>(value.toDouble().value_or(0.0));
    return read;
}

void CXMLOutput::CheckRecordCounts(CVirtualTreeNode* node, long long above, std::vector<std::string>& entries)
{
    if (IsSkipped(node))
        return;
    // here is what the children are measured against: the node's own count when it repeats and
    // could be counted, otherwise the count from above.
    long long here = above;
    if (IsRepeatingNode(node)) {
        long long count = 0;
        if (CountOccurrences(node, count)) {
            // A parent that occurs 10 times over a repeating child that occurs 4 times reports the
            // child as "Template.path".
            if (count < above)
                entries.push_back(TemplateName(node->GetElement()->GetTriggerLevel()) + "." +
                                  BuildElementPath(node));
            here = count;
        }
    }
    ForEachChild(node, [&](CVirtualTreeNode* child) { CheckRecordCounts(child, here, entries); });
}

void CXMLOutput::CheckRecordCounts(std::vector<std::string>& entries)
{
    entries.clear();
    CVirtualTreeNode* root = m_tree.GetRoot();
    if (IsSkipped(root))
        return;
    // The root's own occurrences are its files: it has no parent to fall short of.
    long long count = 1;
    // A repeating root that cannot be counted ends the check with no entries.
    if (IsRepeatingNode(root) && !CountOccurrences(root, count))
        return;
    ForEachChild(root, [&](CVirtualTreeNode* child) { CheckRecordCounts(child, count, entries); });
}

} // namespace tarnwick
