#pragma once
// A loaded XML Schema: lists the elements that can be the root of the output
// and builds the output element tree from the chosen root down, one element
// node per element declaration with attribute and text datums typed by the
// built-in type names, noting optional and repeated elements, choice groups,
// wildcards and recursion for the schema log. Whether a schema can be used at
// all is decided by libxml2's own schema parser; the tree is built from the
// program's small schema object model.

#include "core/ResourceLoader.h"
#include "schema/XsdModel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;

// Message ids of a load.
inline constexpr unsigned kXsdCannotParse = 1451;
inline constexpr unsigned kXsdNoElements = 1452;
inline constexpr unsigned kXsdNoSchema = 1453;

// Reads the schema file's root element (the first top-level element whose
// name contains "schema"): its target namespace and the namespace prefixes it
// declares, except those beginning with "xs". 0, 1451 or 1453.
unsigned ReadXsdSchemaNamespaces(std::string_view pathOrUrl, std::string& targetNamespace,
                                 std::vector<std::string>& prefixes, std::vector<std::string>& namespaces);

// Where an error libxml2 told while it read a schema lies, to follow its
// reason: " (line 5)" in the schema itself (whose URL is schemaUrl), and
// " (line 5 of "<file>")" in a document the schema includes, imports or
// redefines, a local one named by its path; empty for no line.
std::string XsdErrorPlace(long line, std::string_view file, std::string_view schemaUrl);

class CXsdSchema {
public:
    CXsdSchema();
    ~CXsdSchema();
    CXsdSchema(const CXsdSchema&) = delete;
    CXsdSchema& operator=(const CXsdSchema&) = delete;

    // 0 on success, else the message id (1451, 1452, 1453) to show with the path.
    // The schema and everything it includes or imports are one load: each
    // location is read once, and the whole stays within the load budget.
    unsigned Load(std::string_view pathOrUrl);
    // The same for a schema held in memory (its location is the base of its
    // includes); with readExternal off nothing else is read.
    unsigned LoadText(std::string_view bytes, const std::string& location, bool readExternal = true);
    // What one load may read in all (bytes, documents, time); the loader's
    // default otherwise.
    void SetLoadBudget(const LoadBudget& budget) { m_budget = budget; }

    // Global elements with element or mixed content (topmostOnly), or paths to
    // every such element up to 17 levels down. True when the list is not empty.
    // The walk is bounded by its steps and by the paths it lists, however the
    // schema's types refer to one another.
    bool GetRootElementCandidates(std::vector<std::string>& list, bool topmostOnly);
    // Inserts the tree from the root element path down under parent (at the
    // top level of the tree when null): the first element the path leads to
    // becomes the branch's top. Bounded by the steps of the walk and by the
    // elements, datums and text it makes; what would stand deeper than the
    // tree may hold is left out.
    void BuildElementTree(CElementTree& tree, CElementTreeItem* parent = nullptr);

    // The chosen root: a global element's name or a path of names joined by "/".
    std::string m_rootElementPath;

    const std::vector<std::string>& GetPrefixes() const { return m_prefixes; }
    const std::vector<std::string>& GetNamespaces() const { return m_namespaces; }
    // After a load that succeeded: the first name or value of the schema that
    // Windows-1252 cannot hold (see XsdSchemaSet::FindTextOutside1252).
    std::optional<TextOutside1252> FindTextOutside1252() const
    {
        return m_set ? m_set->FindTextOutside1252() : std::nullopt;
    }

    // libxml2's reason for a 1451, with its line where it gave one.
    const std::string& GetParseError() const { return m_parseError; }
    // What libxml2 reported while it parsed the schema of the last load, in
    // order, each with its line (bounded in number).
    const std::vector<std::string>& GetLoadNotes() const { return m_loadNotes; }

private:
    struct PathWalk;
    struct TreeWalk;

    unsigned LoadWith(std::string_view bytes, const std::string& location, bool readExternal,
                      ResourceLoadSession& session);
    std::string QualifiedName(const std::string& name, const std::string& ns) const;
    void CollectPaths(const std::vector<const XsdParticle*>& items, const std::string& path, bool descend,
                      int depth, const XsdType* typeToSkip, std::vector<std::string>& list, PathWalk& walk);
    void BuildLevel(const std::vector<const XsdParticle*>& particles, CElementTreeItem* parent,
                    std::string_view path, int depth, CElementTree& tree, TreeWalk& walk);
    void ChoiceAudit(const XsdParticle& group, CElementTreeItem* item, CElementTree& tree, TreeWalk& walk);
    unsigned Check(const std::string& targetNamespace);

    LoadBudget m_budget;
    std::unique_ptr<XsdSchemaSet> m_set;
    std::vector<std::string> m_prefixes;
    std::vector<std::string> m_namespaces;
    // Namespace URI -> the prefix of its first entry, for qualified names.
    std::map<std::string, std::string> m_prefixOf;
    std::string m_parseError;
    std::vector<std::string> m_loadNotes;
    // libxml2's reports while the documents were read, before its compile.
    std::string m_readFirst;
    std::vector<std::string> m_readNotes;
    // Global elements as particles that occur once, for the walks.
    std::vector<XsdParticle> m_globalParticles;
};

} // namespace tarnwick
