#include "schema/XsdSchema.h"

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/ResourceLoader.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "core/XmlDocument.h"
#include "schema/DtdParser.h"
#include "schema/ElementTree.h"

#include <libxml/xmlschemas.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace tarnwick {

namespace {

// Levels below the start that are listed or built.
constexpr int kMaxLevel = 16;
// A schema whose types fan out at every level could ask for more paths and
// nodes than any tree can show, and one whose types name each other many
// times over for more steps than any walk can take, though its paths are
// few: the walks count what they make and every step they take, and stop at
// these bounds.
constexpr std::size_t kMaxCandidates = 20000;
constexpr std::size_t kMaxCandidateBytes = 4u << 20;
constexpr std::size_t kMaxTreeItems = 50000;
constexpr std::size_t kMaxTreeDatums = 200000;
constexpr std::size_t kMaxTreeBytes = 16u << 20;
// A step is one particle visited; names and paths cost one more step for
// every 64 characters made or compared.
constexpr std::size_t kMaxWalkSteps = 1000000;
constexpr std::size_t kCharactersPerStep = 64;

std::string occursText(int value)
{
    return value == kUnbounded ? std::string("unbounded") : std::to_string(value);
}

unsigned readNamespaces(xmlDoc* doc, std::string& targetNamespace, std::vector<std::string>& prefixes,
                        std::vector<std::string>& namespaces)
{
    prefixes.clear();
    namespaces.clear();
    xmlNode* schema = nullptr;
    for (xmlNode* node = doc->children; node; node = node->next) {
        if (XmlNodeName(node).find("schema") != std::string::npos) {
            schema = node;
            break;
        }
    }
    if (schema == nullptr)
        return kXsdNoSchema;
    if (schema->type == XML_ELEMENT_NODE) {
        for (xmlAttr* attr = schema->properties; attr; attr = attr->next)
            if (XmlAttrName(attr) == "targetNamespace")
                targetNamespace = XmlAttrValue(attr);
        for (xmlNs* ns = schema->nsDef; ns; ns = ns->next) {
            if (ns->prefix == nullptr)
                continue;
            const std::string prefix = cp1252::fromUtf8(reinterpret_cast<const char*>(ns->prefix));
            if (prefix.compare(0, 2, "xs") == 0)
                continue;
            prefixes.push_back(prefix);
            namespaces.push_back(ns->href ? cp1252::fromUtf8(reinterpret_cast<const char*>(ns->href)) : "");
        }
    }
    return 0;
}

// What libxml2 reports while it parses a schema: the first report is the
// reason of a failure; every report, up to a bound, is a note of the load.
struct SchemaParserReports {
    std::string* first;
    std::vector<std::string>* notes;
    std::string schemaUrl; // of the schema's own document
};

// A schema can draw thousands of reports; the first ones say what to mend.
constexpr std::size_t kMaxLoadNotes = 200;

// libxml2 calls it from its C frames, which no exception may cross: a report
// that cannot be kept for want of memory is left out.
void keepReports(void* user, xmlErrorPtr error)
{
    auto* reports = static_cast<SchemaParserReports*>(user);
    if (!error || !error->message)
        return;
    try {
        std::string text = error->message;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        text += XsdErrorPlace(error->line, error->file ? error->file : "", reports->schemaUrl);
        if (reports->first->empty())
            *reports->first = text;
        if (reports->notes->size() < kMaxLoadNotes)
            reports->notes->push_back(std::move(text));
    } catch (...) {
    }
}

// libxml2 reads a document the schema names with a parser of its own, whose
// reports (a part that is not well-formed) go to the thread's handler, not
// to the schema parser's: while this lives they join the schema parser's,
// in the order told. Warnings of that parser (a namespace name that is no
// URI) fail nothing and are left out.
class PartParserReports {
public:
    explicit PartParserReports(SchemaParserReports& reports)
        : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(&reports, &PartParserReports::Keep);
    }
    ~PartParserReports() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    PartParserReports(const PartParserReports&) = delete;
    PartParserReports& operator=(const PartParserReports&) = delete;

private:
    static void Keep(void* user, xmlErrorPtr error)
    {
        if (!error || error->level < XML_ERR_ERROR || IsXmlUriReport(*error))
            return;
        keepReports(user, error);
    }
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

// Steps counted against one bound; once spent, the walk stops everywhere.
class WalkSteps {
public:
    bool Take(std::size_t characters = 0)
    {
        m_steps += 1 + characters / kCharactersPerStep;
        if (m_steps > kMaxWalkSteps)
            m_spent = true;
        return !m_spent;
    }
    bool Spent() const { return m_spent; }

private:
    std::size_t m_steps = 0;
    bool m_spent = false;
};

// A new document holding a copy of doc's root element and its URL (the base
// of its references), each node at its line.
XmlDocOwner CopyOfTree(const xmlDoc* doc)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (root == nullptr)
        return nullptr;
    XmlDocOwner copy(xmlNewDoc(doc->version ? doc->version : reinterpret_cast<const xmlChar*>("1.0")));
    if (!copy)
        return nullptr;
    if (doc->URL && !(copy->URL = xmlStrdup(doc->URL)))
        return nullptr;
    xmlNode* rootCopy = xmlDocCopyNode(root, copy.get(), 1);
    if (rootCopy == nullptr)
        return nullptr;
    xmlDocSetRootElement(copy.get(), rootCopy);
    return copy;
}

} // namespace

struct CXsdSchema::PathWalk {
    WalkSteps steps;
    std::size_t bytes = 0;
    bool stopped = false; // by a bound: the list is cut short
    // Every path met, with the types whose content was walked below it and
    // the shallowest depth each was walked from: walking it again from there
    // or deeper finds no path that is not listed already.
    std::map<std::string, std::vector<std::pair<const XsdType*, int>>> walked;
};

struct CXsdSchema::TreeWalk {
    WalkSteps steps;
    std::size_t items = 0;
    std::size_t datums = 0;
    std::size_t bytes = 0;
    bool stopped = false; // by a bound: the tree is cut short
    bool tooDeep = false; // the tree refused nodes below its depth limit
    bool rootBuilt = false;
    // Searches for the rest of the root path (by its length) below a type
    // that found nothing, with the shallowest depth each was made from.
    std::map<std::pair<std::size_t, const XsdType*>, int> searched;

    // Counts a node about to be made; false, stopping the walk, past a bound.
    bool TakeNode(const CElementNode& node)
    {
        std::size_t size = node.GetName().size();
        for (const auto& datum : node.GetDatums())
            size += datum->GetName().size() + datum->GetStaticValue().size() + datum->GetDatatype().size();
        return Take(1, node.GetDatums().size(), size);
    }
    bool TakeAudit(std::string_view text) { return Take(0, 0, text.size()); }

private:
    bool Take(std::size_t newItems, std::size_t newDatums, std::size_t newBytes)
    {
        if (stopped || items + newItems > kMaxTreeItems || datums + newDatums > kMaxTreeDatums ||
            bytes + newBytes > kMaxTreeBytes) {
            stopped = true;
            return false;
        }
        items += newItems;
        datums += newDatums;
        bytes += newBytes;
        return true;
    }
};

unsigned ReadXsdSchemaNamespaces(std::string_view pathOrUrl, std::string& targetNamespace,
                                 std::vector<std::string>& prefixes, std::vector<std::string>& namespaces)
{
    prefixes.clear();
    namespaces.clear();
    XmlDocOwner doc = LoadXmlDocument("", pathOrUrl);
    if (!doc)
        return kXsdCannotParse;
    return readNamespaces(doc.get(), targetNamespace, prefixes, namespaces);
}

std::string XsdErrorPlace(long line, std::string_view file, std::string_view schemaUrl)
{
    if (file.empty() || file == schemaUrl)
        return DtdErrorPlace(line);
    std::string path = PathFromFileUrl(file);
    if (!path.empty() && path == PathFromFileUrl(schemaUrl))
        return DtdErrorPlace(line);
    return DtdErrorPlace(line, path.empty() ? file : std::string_view(path));
}

CXsdSchema::CXsdSchema() = default;
CXsdSchema::~CXsdSchema() = default;

unsigned CXsdSchema::Load(std::string_view pathOrUrl)
{
    // The schema and every part it names are read in one load, within one budget.
    ResourceLoadSession session(m_budget);
    ResolvedResource resource;
    std::string bytes;
    m_set.reset();
    m_globalParticles.clear();
    m_parseError.clear();
    m_loadNotes.clear();
    if (!session.Load("", pathOrUrl, resource, bytes, m_parseError))
        return kXsdCannotParse;
    return LoadWith(bytes, resource.location, true, session);
}

unsigned CXsdSchema::LoadText(std::string_view bytes, const std::string& location, bool readExternal)
{
    ResourceLoadSession session(m_budget);
    return LoadWith(bytes, location, readExternal, session);
}

unsigned CXsdSchema::LoadWith(std::string_view bytes, const std::string& location, bool readExternal,
                              ResourceLoadSession& session)
{
    m_set.reset();
    m_globalParticles.clear();
    m_parseError.clear();
    m_loadNotes.clear();
    std::string targetNamespace;
    auto set = std::make_unique<XsdSchemaSet>();
    set->SetReadExternal(readExternal);
    set->SetLoadSession(&session);
    // What libxml2 reports while the set reads the documents comes before
    // anything its compile reports, as it does when libxml2 reads them.
    m_readFirst.clear();
    m_readNotes.clear();
    bool loaded = false;
    {
        SchemaParserReports reports{&m_readFirst, &m_readNotes, XmlDocumentUrl(location)};
        const PartParserReports heard(reports);
        loaded = set->LoadText(bytes, location, m_parseError);
    }
    if (!loaded) {
        // A document that is no schema at all, or that does not read, is
        // told as such before what the set made of it.
        std::string readError;
        XmlDocOwner doc = ReadXmlBytes(bytes, location, &readError);
        if (!doc) {
            m_parseError = readError;
            return kXsdCannotParse;
        }
        if (const unsigned id = readNamespaces(doc.get(), targetNamespace, m_prefixes, m_namespaces)) {
            m_parseError.clear();
            return id;
        }
        return kXsdCannotParse;
    }
    if (const unsigned id = readNamespaces(set->GetMainDocument(), targetNamespace, m_prefixes,
                                           m_namespaces))
        return id;
    m_prefixOf.clear();
    for (std::size_t i = 0; i < m_namespaces.size(); ++i)
        m_prefixOf.emplace(m_namespaces[i], m_prefixes[i]); // the first entry of a namespace wins
    m_set = std::move(set);
    if (const unsigned id = Check(targetNamespace)) {
        m_set.reset();
        return id;
    }
    for (const XsdElement* element : m_set->GetGlobalElements()) {
        XsdParticle particle;
        particle.kind = XsdParticle::Kind::Element;
        particle.element = element;
        m_globalParticles.push_back(particle);
    }
    if (m_globalParticles.empty()) {
        m_set.reset();
        return kXsdNoElements;
    }
    return 0;
}

unsigned CXsdSchema::Check(const std::string& /*targetNamespace*/)
{
    // libxml2 decides whether the schema is usable, from the documents the
    // loader read and nothing else.
    const auto& resources = m_set->GetResources();
    if (resources.find(m_set->GetMainLocation()) == resources.end())
        return kXsdCannotParse;
    // libxml2's compile takes its own copy of the document the set read
    // (it changes what it is given). The copy is of the tree alone: what
    // the DOCTYPE gives it is in the tree already (namespace declarations,
    // values normalized), and no other default of the DOCTYPE is handed on,
    // so nothing is read anew.
    XmlDocOwner copy = CopyOfTree(m_set->GetMainDocument());
    if (!copy) {
        m_parseError = "There is not enough memory to read the file.";
        return kXsdCannotParse;
    }
    XmlResourceGate gate(resources);
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctxt(
        xmlSchemaNewDocParserCtxt(copy.get()), &xmlSchemaFreeParserCtxt);
    if (!ctxt)
        return kXsdCannotParse;
    SchemaParserReports reports{&m_parseError, &m_loadNotes,
                                copy->URL ? reinterpret_cast<const char*>(copy->URL) : ""};
    xmlSchemaSetParserStructuredErrors(ctxt.get(), &keepReports, &reports);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(nullptr, &xmlSchemaFree);
    {
        const PartParserReports partReports(reports);
        schema.reset(xmlSchemaParse(ctxt.get()));
    }
    // A part the loader would not read, where libxml2 reaches it, refuses the
    // schema with the loader's reason.
    if (!gate.RefusedPartReached().empty()) {
        m_parseError = gate.RefusedPartReached();
        return kXsdCannotParse;
    }
    if (!schema) {
        // libxml2's first report is the reason: one its reading of the
        // documents gave comes before those of its compile.
        if (!m_readFirst.empty()) {
            m_parseError = m_readFirst;
            m_loadNotes.insert(m_loadNotes.begin(), m_readNotes.begin(), m_readNotes.end());
        }
        return kXsdCannotParse;
    }
    return 0;
}

std::string CXsdSchema::QualifiedName(const std::string& name, const std::string& ns) const
{
    if (!ns.empty()) {
        if (const auto it = m_prefixOf.find(ns); it != m_prefixOf.end())
            return it->second + ":" + name;
    }
    return name;
}

bool CXsdSchema::GetRootElementCandidates(std::vector<std::string>& list, bool topmostOnly)
{
    list.clear();
    if (!m_set)
        return false;
    std::vector<const XsdParticle*> items;
    for (const XsdParticle& p : m_globalParticles)
        items.push_back(&p);
    PathWalk walk;
    CollectPaths(items, "", !topmostOnly, 0, nullptr, list, walk);
    if (walk.stopped || walk.steps.Spent())
        WriteDebugLog("The list of root elements of the schema was cut at " + std::to_string(list.size()) +
                      " paths.");
    return !list.empty();
}

void CXsdSchema::CollectPaths(const std::vector<const XsdParticle*>& items, const std::string& path, bool descend,
                              int depth, const XsdType* typeToSkip, std::vector<std::string>& list, PathWalk& walk)
{
    if (depth > kMaxLevel)
        return;
    for (const XsdParticle* item : items) {
        if (list.size() >= kMaxCandidates)
            walk.stopped = true;
        if (walk.stopped || !walk.steps.Take())
            return;
        if (item->IsGroup()) {
            if (descend) {
                std::vector<const XsdParticle*> inner;
                for (const XsdParticle& p : item->particles)
                    inner.push_back(&p);
                CollectPaths(inner, path, true, depth + 1, nullptr, list, walk);
            }
            continue;
        }
        if (item->kind != XsdParticle::Kind::Element || item->element == nullptr)
            continue;
        const XsdType* type = item->element->type;
        if (type == nullptr || !type->complex)
            continue;
        // An element of its parent's type is not followed again (named types
        // by name, anonymous ones by identity).
        if (typeToSkip && (type == typeToSkip || (!typeToSkip->name.empty() && type->name == typeToSkip->name)))
            continue;
        if (type->content != XsdContent::ElementOnly && type->content != XsdContent::Mixed)
            continue;
        const std::string name = QualifiedName(item->element->name, item->element->ns);
        std::string elementPath = path.empty() ? name : path + "/" + name;
        if (!walk.steps.Take(elementPath.size()))
            return;
        auto [entry, added] = walk.walked.try_emplace(elementPath);
        if (added) {
            walk.bytes += elementPath.size();
            if (walk.bytes > kMaxCandidateBytes) {
                walk.stopped = true;
                return;
            }
            list.push_back(std::move(elementPath));
        }
        if (!descend || !type->hasModel)
            continue;
        auto& walkedTypes = entry->second;
        const auto seen = std::find_if(walkedTypes.begin(), walkedTypes.end(),
                                       [type](const auto& walked) { return walked.first == type; });
        if (seen != walkedTypes.end() && seen->second <= depth)
            continue;
        if (seen != walkedTypes.end())
            seen->second = depth;
        else
            walkedTypes.emplace_back(type, depth);
        std::vector<const XsdParticle*> inner;
        if (type->model.IsGroup()) {
            for (const XsdParticle& p : type->model.particles)
                inner.push_back(&p);
        } else {
            inner.push_back(&type->model);
        }
        CollectPaths(inner, entry->first, true, depth + 1, type, list, walk);
    }
}

void CXsdSchema::BuildElementTree(CElementTree& tree, CElementTreeItem* parent)
{
    if (!m_set || m_rootElementPath.empty())
        return;
    std::vector<const XsdParticle*> items;
    for (const XsdParticle& p : m_globalParticles)
        items.push_back(&p);
    TreeWalk walk;
    BuildLevel(items, parent, m_rootElementPath, 0, tree, walk);
    if (walk.stopped || walk.steps.Spent())
        WriteDebugLog("The element tree of the schema was cut at " + std::to_string(walk.items) + " elements.");
    if (walk.tooDeep)
        WriteDebugLog("Elements of the schema deeper than " + std::to_string(kMaxElementDepth) +
                      " levels were left out of the element tree.");
}

void CXsdSchema::ChoiceAudit(const XsdParticle& group, CElementTreeItem* item, CElementTree& tree, TreeWalk& walk)
{
    if (group.kind != XsdParticle::Kind::Choice)
        return;
    const int n = static_cast<int>(group.particles.size());
    const int maxOccurs = group.maxOccurs;
    if (!(maxOccurs == kUnbounded || (maxOccurs >= 0 && maxOccurs <= n - 1)))
        return;
    std::string names;
    bool onlyElementsAndWildcards = true;
    for (const XsdParticle& p : group.particles) {
        if (!names.empty())
            names += ", ";
        if (p.kind == XsdParticle::Kind::Element && p.element)
            names += QualifiedName(p.element->name, p.element->ns);
        else if (p.kind == XsdParticle::Kind::Any)
            names += "'ANY'";
        else
            onlyElementsAndWildcards = false;
    }
    std::string text;
    if (!onlyElementsAndWildcards) {
        text = LoadResString(200);
    } else {
        const std::string bound = maxOccurs == kUnbounded ? std::string("an unbounded")
                                                          : "a " + std::to_string(maxOccurs);
        text = FormatResString(210, n, bound.c_str(), names.c_str());
    }
    if (walk.steps.Take(names.size()) && walk.TakeAudit(text))
        tree.AddAuditItem(item, kAuditChoice, text);
}

namespace {

void addAttributeDatums(CElementNode& node, const XsdType* type,
                        const std::function<std::string(const XsdAttribute&)>& nameOf)
{
    if (type == nullptr)
        return;
    for (const XsdAttribute& attribute : type->attributes) {
        CDatum datum(nameOf(attribute), kDatumAttribute);
        datum.SetStaticValue(attribute.hasFixed ? attribute.fixedValue : attribute.defaultValue);
        datum.SetSuppressIfEmpty(!attribute.required);
        datum.SetDatatype(XsdSchemaSet::BuiltinTypeName(attribute.type));
        node.AddDatum(datum);
    }
}

void addTextDatum(CElementNode& node, const XsdElement& element, int minOccurs)
{
    CDatum datum(node.GetName(), kDatumText);
    if (!node.HasUnsuppressedDatum() && minOccurs == 0)
        datum.SetSuppressIfEmpty(true);
    datum.SetStaticValue(element.hasFixed ? element.fixedValue : element.defaultValue);
    datum.SetDatatype(XsdSchemaSet::BuiltinTypeName(element.type));
    node.AddDatum(datum);
}

std::vector<const XsdParticle*> modelParticles(const XsdType& type)
{
    std::vector<const XsdParticle*> inner;
    if (!type.hasModel)
        return inner;
    if (type.model.IsGroup()) {
        for (const XsdParticle& p : type.model.particles)
            inner.push_back(&p);
    } else {
        inner.push_back(&type.model);
    }
    return inner;
}

} // namespace

void CXsdSchema::BuildLevel(const std::vector<const XsdParticle*>& particles, CElementTreeItem* parent,
                            std::string_view path, int depth, CElementTree& tree, TreeWalk& walk)
{
    if (depth > kMaxLevel)
        return;
    const bool insertMode = path.empty();
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const bool more = slash != std::string_view::npos;
    const std::string_view rest = more ? path.substr(slash + 1) : std::string_view();
    auto attributeName = [this](const XsdAttribute& a) { return QualifiedName(a.name, a.ns); };
    auto audit = [&](const CElementTreeItem* item, int category, const std::string& text) {
        if (walk.TakeAudit(text))
            tree.AddAuditItem(item, category, text);
    };

    for (const XsdParticle* particle : particles) {
        // The chosen root is built once, from the first element its path leads to.
        if (walk.stopped || (!insertMode && walk.rootBuilt) || !walk.steps.Take())
            return;
        if (particle->IsGroup()) {
            ChoiceAudit(*particle, parent, tree, walk);
            std::vector<const XsdParticle*> inner;
            for (const XsdParticle& p : particle->particles)
                inner.push_back(&p);
            BuildLevel(inner, parent, path, depth + 1, tree, walk);
            continue;
        }
        if (particle->kind == XsdParticle::Kind::Any) {
            audit(parent, particle->minOccurs == 0 ? kAuditOptionalAny : kAuditRequiredAny,
                  FormatResString(206, occursText(particle->minOccurs).c_str(),
                                  occursText(particle->maxOccurs).c_str()));
            continue;
        }
        if (particle->element == nullptr || particle->element->type == nullptr)
            continue;
        const XsdElement& element = *particle->element;
        const XsdType& type = *element.type;
        const std::string name = QualifiedName(element.name, element.ns);
        // The name is compared with each ancestor's.
        if (!walk.steps.Take(name.size() * static_cast<std::size_t>(depth + 1)))
            return;

        if (CElementTree::HasAncestorNamed(parent, name)) {
            audit(parent, kAuditTruncated, FormatResString(199, name.c_str()));
            continue;
        }
        const bool once = particle->minOccurs == 1 && particle->maxOccurs == 1;

        if (type.complex && type.content != XsdContent::TextOnly) {
            CElementTreeItem* item = nullptr;
            std::string_view childPath;
            bool isRoot = false;
            if (insertMode) {
                CElementNode node(name);
                if (!once)
                    node.SetTrigger(kTriggerUnmapped, -1);
                addAttributeDatums(node, &type, attributeName);
                if (!walk.TakeNode(node))
                    return;
                item = tree.InsertElement(std::move(node), parent);
                if (item == nullptr) {
                    // Refused by the tree (too deep): nothing is built below it.
                    walk.tooDeep = true;
                    continue;
                }
                if (!once)
                    audit(item, particle->minOccurs == 0 ? kAuditOptional : kAuditRequired,
                          FormatResString(204, occursText(particle->minOccurs).c_str(),
                                          occursText(particle->maxOccurs).c_str()));
            } else {
                if (name != first)
                    continue;
                if (more) {
                    // A search for the same rest below the same type that found
                    // nothing from as high up finds nothing again.
                    const auto key = std::make_pair(rest.size(), &type);
                    if (const auto it = walk.searched.find(key); it != walk.searched.end() && it->second <= depth)
                        continue;
                    walk.searched[key] = depth;
                    // Above the chosen top no item is made: the search goes
                    // on under the branch's parent.
                    item = parent;
                    childPath = rest;
                } else {
                    CElementNode node(name);
                    addAttributeDatums(node, &type, attributeName);
                    if (!walk.TakeNode(node))
                        return;
                    item = tree.InsertElement(std::move(node), parent);
                    if (item == nullptr) {
                        // The chosen top does not fit below the parent: nothing is built.
                        walk.tooDeep = true;
                        walk.rootBuilt = true;
                        continue;
                    }
                    isRoot = true;
                }
            }
            if (type.hasModel)
                ChoiceAudit(type.model, item, tree, walk);
            BuildLevel(modelParticles(type), item, childPath, depth + 1, tree, walk);
            if (isRoot)
                walk.rootBuilt = true;
            continue;
        }
        if (!insertMode)
            continue;
        CElementNode node(name);
        if (type.complex)
            addAttributeDatums(node, &type, attributeName);
        addTextDatum(node, element, particle->minOccurs);
        if (!walk.TakeNode(node))
            return;
        if (tree.InsertElement(std::move(node), parent) == nullptr)
            walk.tooDeep = true;
    }
}

} // namespace tarnwick
