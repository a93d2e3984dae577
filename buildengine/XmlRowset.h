#pragma once
// CXMLRowset: one joined query over the level tables of a template set, with
// exactly the columns the element tree needs, filtered rows only, ordered by
// the repetition keys from the top of the tree down. It is also the
// evaluation context in which the writer evaluates fields for its row.
// Beside it the filtered views "L%dVIEW" and the row counts of the tables.

#include "buildengine/WorkDbContext.h"

#include <string>
#include <vector>

namespace tarnwick {

class COleDbWrapper;
class CReportDB;
class CVirtualTree;
class CVirtualTreeNode;

// The template's filter switch is on and its criteria validate.
bool IsFilterInEffect(int level, const CReportDB* fields);
// Drops and recreates the view of the template's filtered rows.
bool CreateFilteredView(COleDbWrapper& db, int level);
// The rows a template contributes (filtered ones only when its filter is in effect).
bool CountLevelRows(COleDbWrapper& db, int level, const CReportDB* fields, int& count);

class CXMLRowset : public CWorkDbContext {
public:
    CXMLRowset(CVirtualTree& tree, CReportDB* fields);

    void SetLevels(std::vector<int> levels) { m_levels = std::move(levels); }
    const std::vector<int>& GetLevels() const { return m_levels; }
    void SetBottomNode(CVirtualTreeNode* node) { m_bottom = node; }
    CVirtualTreeNode* GetBottomNode() const { return m_bottom; }
    void SetSingleSet(bool single) { m_singleSet = single; }

    bool Open();
    bool MoveNextRow();
    bool IsAtEnd() const { return m_atEnd; }
    int GetErrorId() const { return m_errorId; }
    int GetRowCount();

    const std::string& GetQuery() const { return m_query; }
    const std::vector<std::string>& GetAliases() const { return m_aliases; }
    // The repeating nodes over the bottom node, top-down, with their key columns.
    const std::vector<CVirtualTreeNode*>& GetTriggerNodes() const { return m_triggerNodes; }
    const std::vector<int>& GetKeyColumns(int position) const
    {
        return m_keyColumns[static_cast<size_t>(position)];
    }
    int FindTriggerNode(const CVirtualTreeNode* node) const;

    // Builds the query text from the levels, the tree and the table
    // references (Open does this after counting).
    void BuildQuery();

private:
    int AddColumn(int level, const std::string& name);
    std::string Reference(int level) const;
    int RowsOf(int level) const;
    bool InSet(int level) const;
    void AddJoins(int parent, std::string& from, std::vector<int>& joined);
    void CollectDatumColumns(CVirtualTreeNode* node);

    CVirtualTree& m_tree;
    CReportDB* m_fields;
    std::vector<CVirtualTreeNode*> m_triggerNodes;
    std::vector<std::vector<int>> m_keyColumns;
    std::string m_select;
    std::string m_from;
    std::string m_query;
    std::vector<std::string> m_aliases;
    int m_current = -1;
    bool m_atEnd = false;
    int m_errorId = 0;
    std::vector<int> m_levels;
    CVirtualTreeNode* m_bottom = nullptr;
    std::vector<int> m_rowCounts;
    std::vector<std::string> m_references;
    bool m_singleSet = false;
    int m_rowCount = -1;
};

} // namespace tarnwick
