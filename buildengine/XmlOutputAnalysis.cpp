/*
 * Runs the XML writer's table and repetition checks for the mapping analysis page, and writes that
 * page. Each CXmlOutputAnalysis owns a context, a virtual tree and a CXMLOutput built over them.
 * It copies the caller's element tree into that virtual tree, and every IMappingAnalysis call is
 * handed on to the writer. WriteAnalysisPage fills the inputs from the engine, holding the engine
 * busy, and supplies this factory when the caller gave none.
 */
#include "buildengine/XmlOutputAnalysis.h"

#include "buildengine/XmlContext.h"
#include "buildengine/XmlEngine.h"
#include "buildengine/XmlExport.h"
#include "buildengine/XmlOutput.h"
#include "schema/ElementTree.h"
#include "schema/VirtualTree.h"

namespace tarnwick {

namespace {

// The members are declared context, tree, then writer, so m_context and m_tree are already
// constructed when m_writer's initializer takes references to them.
class CXmlOutputAnalysis final : public IMappingAnalysis {
public:
    explicit CXmlOutputAnalysis(CReportDB* fields) : m_writer(m_context, m_tree, fields, nullptr, false) {}

    // An owning copy: the checks never reach the live nodes, which the user
    // may change as soon as the page is written.
    bool Copy(const CElementTree& tree) { return CopyElementTree(const_cast<CElementTree&>(tree), m_tree); }

    bool PrepareForAnalysis() override { return m_writer.PrepareForAnalysis(); }

    // Records in m_counted whether the template rows were counted, so CheckRecordCounts can reuse
    // that count. allRootsEmpty is cleared first and is set only from a successful count.
    bool ListZeroRecordTables(std::vector<std::string>& names, bool& allRootsEmpty) override
    {
        allRootsEmpty = false;
        m_counted = m_writer.CountTemplateRows(names);
        if (m_counted)
            allRootsEmpty = m_writer.AllRootTemplatesEmpty();
        return m_counted;
    }

    // When ListZeroRecordTables has not counted, or its count failed, the rows are counted here;
    // the zero-record names are discarded. On a failed count, entries stay empty.
    void CheckRecordCounts(std::vector<std::string>& entries) override
    {
        entries.clear();
        std::vector<std::string> zero;
        if (!m_counted && !(m_counted = m_writer.CountTemplateRows(zero)))
            return;
        m_writer.CheckRecordCounts(entries);
    }

    void CheckRepetitions(std::vector<std::string>& templates, std::vector<std::string>& fields,
                          bool& allOnce) override
    {
        m_writer.CollectSharedRepetitions(templates, fields, allOnce);
    }

    void CheckMappings(std::vector<std::string>& templates, std::vector<std::string>& fields) override
    {
        m_writer.CheckMappingsAsLists(templates, fields);
    }

    void CheckMissingRepetitions(std::vector<std::string>& elements) override
    {
        m_writer.CollectMoreRepetitionsNeeded(elements);
    }

    void ListOneToOneRepetitions(std::vector<std::string>& entries) override
    {
        m_writer.ListOneToOneRepetitions(entries);
    }

private:
    CXMLContext m_context;
    CVirtualTree m_tree{true};
    CXMLOutput m_writer;
    bool m_counted = false;
};

} // namespace

// Returns null when the copy fails, so the caller never gets checks over a partial tree.
std::unique_ptr<IMappingAnalysis> MakeXmlOutputAnalysis(const CElementTree& tree, CReportDB* fields)
{
    auto analysis = std::make_unique<CXmlOutputAnalysis>(fields);
    if (!analysis->Copy(tree))
        return nullptr;
    return analysis;
}

// The lambda captures the field table pointer by value, and every tree it is later given shares
// that table.
MappingAnalysisFactory XmlOutputAnalysisFactory(CReportDB* fields)
{
    return [fields](const CElementTree& tree) { return MakeXmlOutputAnalysis(tree, fields); };
}

// The busy guard is constructed after IsIdle is read, and it lasts until the return, across
// WriteAnalysis.
std::string WriteAnalysisPage(CXmlEngine& engine, CAnalysisInputs inputs)
{
    // No build starts while the page reads the tables.
    const bool buildRunning = !engine.IsIdle();
    const CEngineIsBusy busy(engine);
    CReportDB* fields = engine.GetFieldTable();
    inputs.fields = fields;
    inputs.tree = engine.GetElementTree();
    // A running build marks the tables out of date even when the engine does not report them so.
    inputs.tablesOutOfDate = buildRunning || engine.AreTablesOutOfDate();
    // A factory the caller supplied is kept; only an empty one is replaced.
    if (!inputs.mappingAnalysis)
        inputs.mappingAnalysis = XmlOutputAnalysisFactory(fields);
    std::string path;
    if (!WriteAnalysis(inputs, path))
        return kNoAnalysisPage;
    return path;
}

} // namespace tarnwick
