#pragma once
// CXMLOutput: the knitted level tables and a copy of the output element tree
// become XML files. The mapping is checked and the templates grouped into
// template sets (TemplateSets.cpp); one joined row set per set is opened,
// their rows merged into one ordered item list, and the tree walked once per
// repetition of the root, writing one file or a numbered series.

#include "buildengine/XmlRowset.h"
#include "core/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSaveFile;

namespace tarnwick {

class CDatum;
class CElementNode;
class CReportDB;
class CTableField;
class CVirtualTree;
class CVirtualTreeNode;
class CXMLContext;
class IBuildStepHost;
struct CXmlProblemLists;

class CXMLOutput {
public:
    // build: an XML build (problems collected, unusable datums emptied);
    // clear for the mapping analysis.
    CXMLOutput(CXMLContext& context, CVirtualTree& tree, CReportDB* fields, IBuildStepHost* host, bool build);
    ~CXMLOutput();
    CXMLOutput(const CXMLOutput&) = delete;
    CXMLOutput& operator=(const CXMLOutput&) = delete;

    // ---- Build order ----
    bool Prepare(CXmlProblemLists& problems);
    bool CreateRowsets();
    bool OpenRowsetsAndMerge();
    int CountRootRecords();
    bool WriteFiles();
    int GetErrorId() const { return m_errorId; }

    // ---- What the preparation found ----
    const std::vector<std::vector<int>>& GetTemplateSets() const { return m_sets; }
    const std::vector<int>& GetUsedSets() const { return m_usedSets; }
    const std::vector<int>& GetUsedLevels() const { return m_usedLevels; }
    int GetRowCount(int level) const;
    int GetRowsetCount() const { return static_cast<int>(m_rowsets.size()); }
    CXMLRowset* GetRowset(int index) const { return m_rowsets[static_cast<size_t>(index)].get(); }

    // Template sets of the used levels; countRows leaves out levels without rows.
    bool BuildTemplateSets(bool countRows);
    void CollectUsedLevels();
    // The templates that can drive the node's repetition, ascending: the
    // levels of the template sets holding the levels met on the way from the
    // root to the node (or to its nearest ancestor with a trigger and datums;
    // every used level when there is none). False, out empty, when no set can
    // be built or the way holds levels that no set holds together.
    bool GetTemplatesForNode(const CVirtualTreeNode* node, std::vector<int>& out);

    // ---- The mapping analysis (build switch clear; AnalysisEntryPoints.cpp) ----
    // Connects the embedded client, collects the used levels, builds the
    // template sets counting every used level and collects the repeating
    // nodes. False when the client cannot connect or no set can be built.
    bool PrepareForAnalysis();
    // Counts the rows of every used template into the row-count map
    // (filtered rows where a filter is in effect); the names of those
    // without rows, in level order. False when a count fails.
    bool CountTemplateRows(std::vector<std::string>& zeroRecordTemplates);
    // The zero-rows test: every used root template counts 0 rows.
    bool AllRootTemplatesEmpty() const;
    // Repetition keys that more than one element uses: "template.path, path"
    // for an "Each Occurrence" key, "template\field.path, path" for a
    // "Distinct Values" key; none set when the tree repeats nowhere.
    void CollectSharedRepetitions(std::vector<std::string>& templates, std::vector<std::string>& fields,
                                  bool& none) const;
    // The tree check in list mode: "template to element" and
    // "template:field to element" for paths that no template set holds.
    void CheckMappingsAsLists(std::vector<std::string>& templates, std::vector<std::string>& fields);
    // Bottom trigger nodes whose trigger template lies in more than one
    // set: their names and those of their ancestors, each once.
    void CollectMoreRepetitionsNeeded(std::vector<std::string>& names) const;
    // "template in element" for every repetition on a one-to-one template.
    void ListOneToOneRepetitions(std::vector<std::string>& entries) const;
    // "template.path" for every repeating element with fewer records than
    // the nearest repeating element above it (the root counting 1 when it
    // does not repeat). Needs the row counts.
    void CheckRecordCounts(std::vector<std::string>& entries);

private:
    struct RowItem {
        std::uint8_t set = 0; // rowset index
        int row = 0;
    };
    using Key = std::vector<Variant>;

    // Preparation and checks.
    void CollectNeededLevels(CVirtualTreeNode* node, std::vector<int>& needed) const;
    void CollectRepeatingNodes(CVirtualTreeNode* node);
    void CollectRepetitionKeys(CVirtualTreeNode* node, std::map<std::string, std::vector<std::string>>& keys,
                               std::vector<std::string>& order) const;
    void ClearUnfilledMappings(CVirtualTreeNode* node);
    bool TreeCheck(CVirtualTreeNode* node, std::vector<int> path, bool strict, CXmlProblemLists* lists);
    std::vector<int> SetsContaining(const std::vector<int>& path) const;
    bool IsBottomTriggerNode(CVirtualTreeNode* node) const;
    bool HasRows(int level) const;
    std::string FormatLevels(const std::vector<int>& levels) const;

    // Merging and walking.
    Key ReadKey(CXMLRowset& rowset, int position) const;
    void ReadKey(CXMLRowset& rowset, int position, Key& key) const;
    static int CompareKeys(const Key& a, const Key& b);
    bool SelectItem(int index);
    // False on cancel or a failed move; pastEnd when the one rowset ran out.
    bool MoveToNextItem(bool& pastEnd);
    bool WriteElement(CVirtualTreeNode* node, int depth, int itemIndex);
    bool WriteLeafElement(CVirtualTreeNode* node, int depth, int itemIndex);
    bool WriteNode(CVirtualTreeNode* node, int depth, int itemIndex, bool& skipped);
    bool WriteStartTag(CVirtualTreeNode* node, int depth, bool lineEnd, bool& suppressed);
    bool Advance(CVirtualTreeNode* node);
    std::string GetDatumValue(const CDatum& datum);
    bool WriteProlog();
    bool WriteLine(std::string_view text, int depth, bool lineEnd);
    bool FlushOutput();
    // The line of the block being written that holds the byte at offset.
    std::string LineAtOffset(size_t offset) const;
    // The job's cancel flag, noted in the log when it is set.
    bool CancelRequested() const;
    bool OpenFile(const std::string& path);
    bool CloseFile();
    void DiscardFile();
    bool IsRepeatingNode(const CVirtualTreeNode* node) const;
    // Occurrences of a repeating element: rows of its template, or distinct
    // values of its key fields; false when they cannot be counted.
    bool CountOccurrences(const CVirtualTreeNode* node, long long& count);
    void CheckRecordCounts(CVirtualTreeNode* node, long long above, std::vector<std::string>& entries);

    CXMLContext& m_context;
    CVirtualTree& m_tree;
    CReportDB* m_fields;
    IBuildStepHost* m_host;
    bool m_build;

    std::unique_ptr<QSaveFile> m_file;
    std::string m_filePath;
    std::string m_buffer;
    std::vector<size_t> m_lineStarts; // offsets of the lines in the buffer
    bool m_lineOpen = false;          // the last line has no line end yet

    std::vector<CVirtualTreeNode*> m_repeatingNodes;
    std::vector<int> m_usedLevels;
    std::vector<int> m_neededLevels;
    std::vector<std::vector<int>> m_sets;
    std::map<int, CVirtualTreeNode*> m_setNodes;
    std::vector<int> m_usedSets;
    std::vector<std::unique_ptr<CXMLRowset>> m_rowsets;
    std::vector<RowItem> m_items; // empty when one rowset gives every item in order
    // One rowset: item i is its row i, and the count is known only when the
    // walk runs past the last row (no counting pass over the query).
    bool m_implicitItems = false;
    int m_itemCount = 0;
    long long m_progressRange = 0;
    int m_currentItem = -1;
    int m_currentRowset = -1;
    std::vector<Key> m_savedKeys; // per trigger node of the current rowset
    std::vector<Key> m_previousKeys; // the saved keys while the walk moves on a row
    Key m_nextKey;                   // a key of the row moved to
    std::string m_line;              // the tag or line being built
    std::map<int, int> m_rowCounts;
    int m_errorId = 0;
    bool m_singleSet = false;
    COleDbWrapper m_db;
    CVirtualTreeNode* m_changed = nullptr;
    long long m_progressStep = 1;
    long long m_lastProgress = -1;
    std::map<const CDatum*, CTableField*> m_fieldCache;
};

} // namespace tarnwick
