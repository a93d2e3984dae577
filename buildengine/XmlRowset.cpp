/*
 * Builds and runs one SELECT that joins the level tables of a template set, for the XML writer to
 * read row by row. The caller sets the levels, the bottom node and the single-set switch, then
 * calls Open. Open counts each level's rows and chooses its table or filtered view, and fills
 * m_references and m_rowCounts in m_levels order so the three vectors share indexes. BuildQuery
 * then adds the joins, the datum and key columns, the root-level filters, the ORDER BY and the
 * LIMIT, and OpenQuery runs the result.
 */
#include "buildengine/XmlRowset.h"

#include "buildengine/KnitJoin.h"
#include "buildengine/OleDbWrapper.h"
#include "buildengine/WorkDbCollation.h"
#include "core/DebugLog.h"
#include "core/Win1252.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/TableField.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"
#include "schema/WorkTableNames.h"

#include <algorithm>

namespace tarnwick {

namespace {

std::string Quote(std::string_view name) { return COleDbWrapper::QuoteName(name); }

// Line key alias of a template: "_line_3".
std::string LineAlias(int level) { return "_line_" + std::to_string(level); }

// Applies to the level table itself, so it is used only where that table, not its view, stands in
// the FROM clause.
std::string FilterCondition(int level)
{
    return Quote(FormatLevelTableName(level)) + "." + Quote("_filter") + ">0";
}

// Null-safe: a node without an element never counts as repeating.
bool IsRepeating(const CElementNode* element)
{
    return element && (element->GetTriggerMode() == kTriggerPerTemplate ||
                       element->GetTriggerMode() == kTriggerPerKeyValue);
}

} // namespace

// Out-of-range levels and a null field table both yield false; criteria that fail to validate
// leave the filter off.
bool IsFilterInEffect(int level, const CReportDB* fields)
{
    if (level < 0 || level >= CLevelArray::GetSize())
        return false;
    const PlLevel& record = GetLevelArray()[level];
    return record.IsFilterOn() && fields && record.GetCriteria().Validate(fields);
}

// Any old view is dropped first. The column list is read from the table's rowset, and the view
// lists the same quoted columns, so an empty table definition fails before any SQL runs.
bool CreateFilteredView(COleDbWrapper& db, int level)
{
    const std::string view = FormatLevelViewName(level);
    const std::string table = FormatLevelTableName(level);
    if (db.TableExists(view) && !db.DropTable(view, true))
        return false;
    if (!db.OpenRowset(table, true, true))
        return false;
    std::vector<std::string> names;
    db.GetColumnNames(names);
    db.CloseRowset();
    if (names.empty())
        return false;
    std::string columns;
    for (const std::string& name : names) {
        if (!columns.empty())
            columns += ", ";
        columns += Quote(name);
    }
    const std::string sql = "CREATE VIEW " + Quote(view) + " (" + columns + ") AS SELECT " + columns + " FROM " +
                            Quote(table) + " WHERE " + Quote("_filter") + ">0";
    WriteDebugLog(sql);
    return db.ExecuteSql(sql);
}

// A root level (parent < 0) is counted from its table with the filter in the WHERE clause. A child
// level is counted from its view, which CreateFilteredView must already have made. On any failure,
// count stays 0.
bool CountLevelRows(COleDbWrapper& db, int level, const CReportDB* fields, int& count)
{
    count = 0;
    std::string source = Quote(FormatLevelTableName(level));
    if (IsFilterInEffect(level, fields)) {
        if (GetLevelArray()[level].GetParent() < 0)
            source += " WHERE " + FilterCondition(level);
        else
            source = Quote(FormatLevelViewName(level));
    }
    if (!db.OpenRowset("SELECT count(*) FROM " + source, false, true))
        return false;
    Variant value;
    const bool read = db.MoveToRow(0) && db.GetColumnValue(0, value);
    db.CloseRowset();
    if (!read)
        return false;
    // A null count reads as 0; the double is truncated to an int.
    count = static_cast<int>(value.toDouble().value_or(0.0));
    return true;
}

// ---- CXMLRowset ---------------------------------------------------------------

CXMLRowset::CXMLRowset(CVirtualTree& tree, CReportDB* fields)
    : CWorkDbContext(fields, false), m_tree(tree), m_fields(fields)
{
}

// The index returned is also the position for GetKeyColumns, since both vectors are filled in the
// same loop; -1 when the node is absent.
int CXMLRowset::FindTriggerNode(const CVirtualTreeNode* node) const
{
    const auto found = std::find(m_triggerNodes.begin(), m_triggerNodes.end(), node);
    return found == m_triggerNodes.end() ? -1 : static_cast<int>(found - m_triggerNodes.begin());
}

bool CXMLRowset::InSet(int level) const
{
    return std::find(m_levels.begin(), m_levels.end(), level) != m_levels.end();
}

// Looks the level up in m_levels and returns the reference at the same index. The result is empty
// before Open has filled m_references or when the level is absent.
std::string CXMLRowset::Reference(int level) const
{
    for (size_t i = 0; i < m_levels.size() && i < m_references.size(); ++i)
        if (m_levels[i] == level)
            return m_references[i];
    return {};
}

int CXMLRowset::RowsOf(int level) const
{
    for (size_t i = 0; i < m_levels.size() && i < m_rowCounts.size(); ++i)
        if (m_levels[i] == level)
            return m_rowCounts[i];
    return 0;
}

// Returns the column's index in the result row. Every level table has "_line", so that column gets
// a per-level alias: AddColumn(3, "_line") selects ref."_line" as "_line_3". A repeated alias,
// compared case-insensitively, returns the existing index and adds nothing to the select list.
int CXMLRowset::AddColumn(int level, const std::string& name)
{
    const std::string alias = name == "_line" ? LineAlias(level) : name;
    for (size_t i = 0; i < m_aliases.size(); ++i)
        if (cp1252::equalsNoCase(m_aliases[i], alias))
            return static_cast<int>(i);
    if (!m_aliases.empty())
        m_select += ",";
    m_select += Reference(level) + "." + Quote(name);
    m_aliases.push_back(alias);
    return static_cast<int>(m_aliases.size()) - 1;
}

// Walks the whole tree from the given node down. Datums are skipped when their level is outside
// the set or their field's level differs from the datum's.
void CXMLRowset::CollectDatumColumns(CVirtualTreeNode* node)
{
    if (!node)
        return;
    if (const CElementNode* element = node->GetElement()) {
        for (const auto& datum : element->GetDatums()) {
            const int level = datum->GetLevel();
            if (level < 0 || !InSet(level) || !m_fields)
                continue;
            CDisplayField* display = m_fields->FindDisplayField(datum->GetFieldName());
            CTableField* field = display ? display->GetField() : nullptr;
            if (!field || field->GetLevel() != level)
                continue;
            // The calculated field itself is not selected. Only the real fields of its level that
            // it depends on become columns.
            if (auto* calc = dynamic_cast<CCalcField*>(field)) {
                // A calculated value is worked out from the report fields it reads.
                CTableFieldSelector selector;
                selector.SelectReal();
                selector.SelectLevel(level);
                std::vector<CTableField*> reals;
                m_fields->SelectFields(reals, selector);
                for (CTableField* real : reals)
                    if (calc->DependsOnName(real->GetName()))
                        AddColumn(level, real->GetName());
            } else {
                AddColumn(level, field->GetName());
            }
        }
    }
    ForEachChild(node, [this](CVirtualTreeNode* child) { CollectDatumColumns(child); });
}

// Joins depth-first from parent, and each join wraps the text so far in parentheses. With 1 a
// child of 0 and 2 a child of 1, this gives "(r0 JOIN r1 ON ...) JOIN r2 ON ...". An empty
// reference ends this level's loop.
void CXMLRowset::AddJoins(int parent, std::string& from, std::vector<int>& joined)
{
    const CLevelArray& levels = GetLevelArray();
    for (int child : m_levels) {
        // Each template joins once: parents that lead back round would
        // otherwise join the same tables for ever.
        if (!levels[child].IsUsed() || levels[child].GetParent() != parent ||
            std::find(joined.begin(), joined.end(), child) != joined.end())
            continue;
        const std::string parentRef = Reference(parent);
        const std::string childRef = Reference(child);
        if (parentRef.empty() || childRef.empty())
            return;
        // LEFT JOIN only for relationship 0 when the child has fewer rows than its parent, so
        // parent rows without a child row are kept.
        const char* kind =
            levels[child].GetRelationship() == 0 && RowsOf(child) < RowsOf(parent) ? "LEFT JOIN" : "INNER JOIN";
        if (from.empty())
            from = parentRef + " " + kind + " " + childRef + " ON ";
        else
            from = "(" + from + ") " + kind + " " + childRef + " ON ";
        int manyToOne = 0;
        IsManyToOne(levels, child, manyToOne);
        // In a many-to-one link, the child's _line matches the parent's link column for the child;
        // otherwise the parent's _line matches the child's link column for the parent.
        if (manyToOne)
            from += childRef + "." + Quote("_line") + " = " + parentRef + "." + Quote(FormatLinkColumnName(child));
        else
            from += parentRef + "." + Quote("_line") + " = " + childRef + "." + Quote(FormatLinkColumnName(parent));
        joined.push_back(child);
        AddJoins(child, from, joined);
    }
}

void CXMLRowset::BuildQuery()
{
    const std::string head = "SELECT ";
    m_select.clear();
    m_aliases.clear();
    m_triggerNodes.clear();
    m_keyColumns.clear();

    // Only levels the joins reach from the first one can be read.
    std::string from;
    std::vector<int> joined;
    if (!m_levels.empty()) {
        joined.push_back(m_levels.front());
        if (m_levels.size() == 1)
            from = Reference(m_levels.front());
        else
            AddJoins(m_levels.front(), from, joined);
        // No child of the first level joined, so only that level is read.
        if (from.empty())
            from = Reference(m_levels.front());
    }
    const std::vector<int> allLevels = m_levels;
    // Narrowed to the joined levels so the datum columns and the WHERE clause see only reachable
    // levels; restored at the end.
    m_levels = joined;

    // Walks up from the bottom node and inserts each repeating node at the front, so
    // m_triggerNodes runs top-down.
    for (CVirtualTreeNode* node = m_bottom; node; node = node->GetParent())
        if (IsRepeating(node->GetElement()))
            m_triggerNodes.insert(m_triggerNodes.begin(), node);

    CollectDatumColumns(m_tree.GetRoot());
    for (CVirtualTreeNode* node : m_triggerNodes) {
        const CElementNode* element = node->GetElement();
        std::vector<int> columns;
        // A per-template trigger is keyed by its level's _line; a per-key-value trigger is keyed
        // by each of its key fields.
        if (element->GetTriggerMode() == kTriggerPerTemplate)
            columns.push_back(AddColumn(element->GetTriggerLevel(), "_line"));
        else
            for (const std::string& key : element->GetKeyFields())
                columns.push_back(AddColumn(element->GetTriggerLevel(), key));
        m_keyColumns.push_back(std::move(columns));
    }
    // Keeps the select list non-empty when no datum or key asked for a column.
    if (m_aliases.empty() && !m_levels.empty())
        AddColumn(m_levels.front(), "_line");

    m_query = head + m_select + " FROM " + from;

    std::string where;
    for (int level : m_levels) {
        // Only root levels are filtered here; a filtered child level is already read through its
        // view, chosen in Open.
        if (GetLevelArray()[level].GetParent() < 0 && IsFilterInEffect(level, m_fields)) {
            if (!where.empty())
                where += " AND ";
            where += FilterCondition(level);
        }
    }
    if (!where.empty())
        m_query += " WHERE " + where;

    std::string order;
    std::vector<std::string> keysDone;
    for (CVirtualTreeNode* node : m_triggerNodes) {
        const CElementNode* element = node->GetElement();
        const std::string ref = Reference(element->GetTriggerLevel());
        auto add = [&order, &ref](const std::string& name, bool text) {
            order += order.empty() ? " ORDER BY " : ", ";
            order += ref + "." + Quote(name);
            // Key texts sort as the writer compares them when it merges.
            if (text)
                order += std::string(" COLLATE ") + kWin1252NoCase;
        };
        if (element->GetTriggerMode() == kTriggerPerTemplate) {
            add("_line", false);
        } else {
            for (const std::string& key : element->GetKeyFields()) {
                // A key name already sorted by a higher trigger is not added to the ORDER BY
                // again.
                if (std::find(keysDone.begin(), keysDone.end(), key) != keysDone.end())
                    continue;
                keysDone.push_back(key);
                add(key, true);
            }
        }
    }
    m_query += order;
    // One row is all a tree without repetitions writes.
    if (m_singleSet)
        m_query += " LIMIT 1";
    m_levels = allLevels;
}

// Resets the row position, the cached row count and the error before connecting. A failed count
// for any level ends Open before the query is built.
bool CXMLRowset::Open()
{
    m_errorId = 0;
    m_rowCount = -1;
    m_current = -1;
    if (!Connect())
        return false;
    COleDbWrapper* db = Database();
    if (!db)
        return false;
    m_references.clear();
    m_rowCounts.clear();
    for (int level : m_levels) {
        std::string reference = Quote(FormatLevelTableName(level));
        // A filtered child level is read through its view; a filtered root level keeps its table
        // and is filtered in the WHERE clause.
        if (IsFilterInEffect(level, m_fields) && GetLevelArray()[level].GetParent() >= 0)
            reference = Quote(FormatLevelViewName(level));
        int count = 0;
        if (!CountLevelRows(*db, level, m_fields, count))
            return false;
        m_references.push_back(reference);
        m_rowCounts.push_back(count);
    }
    BuildQuery();
    WriteDebugLog(m_query);
    m_atEnd = false;
    try {
        return OpenQuery(m_query, 1, &m_aliases);
    } catch (const std::bad_alloc&) {
        m_errorId = kMsgOutOfMemory;
        return false;
    }
}

// m_current starts at -1, so the first call moves to row 0. A failed move sets m_atEnd and leaves
// m_current unchanged.
bool CXMLRowset::MoveNextRow()
{
    if (MoveToRow(m_current + 1)) {
        ++m_current;
        m_atEnd = false;
        return true;
    }
    m_atEnd = true;
    return false;
}

// Cached after the first read. While no database is connected it stays -1 and is asked again on
// the next call; Open resets it.
int CXMLRowset::GetRowCount()
{
    if (m_rowCount < 0) {
        COleDbWrapper* db = Database();
        m_rowCount = db ? db->GetRowCount() : -1;
    }
    return m_rowCount;
}

} // namespace tarnwick
