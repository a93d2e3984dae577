#include "schema/XsdModel.h"

#include "core/ResourceLoader.h"
#include "core/Win1252.h"
#include "core/XmlParse.h"
#include "schema/DtdParser.h"
#include "schema/XsdDoctypeDefaults.h"
#include "schema/XsdNodes.h"
#include "schema/XsdSize.h"
#include "schema/XsdTypes.h"
#include "schema/XmlTreeWalk.h"

#include <libxml/uri.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

using namespace xsdnodes;

// How deep groups and attribute groups may refer to further ones.
constexpr int kMaxDepth = 64;

// The attribute's value in Windows-1252 (empty when absent).
std::string attrText(const xmlNode* node, const char* name)
{
    return cp1252::fromUtf8(XmlAttrValueUtf8(node, name));
}

std::string collapse(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int readOccurs(const xmlNode* node, const char* name)
{
    if (!hasAttr(node, name))
        return 1;
    const std::string text = collapse(XmlAttrValueUtf8(node, name));
    if (text == "unbounded")
        return kUnbounded;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return INT_MAX;
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return 1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The base a reference on node is taken against: the document's location,
// with the xml:base of node's ancestors and of node itself applied in turn,
// outermost first, as libxml2 takes a schema's references.
std::string referenceBase(const xmlNode* node, const std::string& location)
{
    std::vector<std::string> bases;
    for (const xmlNode* at = node; at && at->type == XML_ELEMENT_NODE; at = at->parent) {
        const xmlAttr* base = xmlHasNsProp(at, reinterpret_cast<const xmlChar*>("base"), XML_XML_NAMESPACE);
        if (base)
            bases.push_back(XmlAttrValueUtf8(base));
    }
    std::string folder = location;
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
        ResolvedResource resolved;
        std::string error;
        if (!it->empty() && ResolveResource(folder, *it, resolved, error))
            folder = resolved.location + (it->back() == '/' && resolved.location.back() != '/' ? "/" : "");
    }
    return folder;
}

// Whether a local path names what libxml2's own reader opens and reads
// nothing from (a folder, a pipe, a device), which the loader refuses to
// read: it is there, and libxml2 refuses it as an empty document. Read as
// none, it is refused so here too, and nothing waits on a pipe.
bool OpensAsNoDocument(const std::string& path)
{
    struct stat st {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISSOCK(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// The name libxml2 asks for a part by: the reference built against the base
// of the element naming it (its xml:base, its document's URL), as it builds
// it; it parses each such spelling anew. The reference as written where no
// URI can be built of it.
std::string libxml2Spelling(const xmlNode* node, const std::string& reference)
{
    xmlChar* base = xmlNodeGetBase(node->doc, node);
    const xmlChar* against = base ? base : node->doc->URL;
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(reference.c_str()), against);
    std::string spelling = built ? reinterpret_cast<const char*>(built) : reference;
    xmlFree(built);
    xmlFree(base);
    return spelling;
}

bool isModelGroup(const xmlNode* node)
{
    return isXs(node, "sequence") || isXs(node, "choice") || isXs(node, "all") || isXs(node, "group");
}

} // namespace

std::optional<TextOutside1252> XsdSchemaSet::FindTextOutside1252() const
{
    std::optional<TextOutside1252> found;
    auto check = [&](const xmlNode* node, std::string text, const std::string& location) {
        if (found || cp1252::holdsUtf8(text))
            return;
        found = TextOutside1252{std::move(text), static_cast<int>(xmlGetLineNo(node)), location};
    };
    if (!m_docs.empty()) {
        // The main schema's prefixes name its elements; its namespaces are written out.
        const Document& main = m_docs.front();
        const xmlNode* root = xmlDocGetRootElement(main.doc.get());
        for (const xmlNs* ns = root ? root->nsDef : nullptr; ns; ns = ns->next) {
            if (ns->prefix)
                check(root, reinterpret_cast<const char*>(ns->prefix), main.location);
            if (ns->href)
                check(root, reinterpret_cast<const char*>(ns->href), main.location);
        }
    }
    for (const Document& d : m_docs) {
        ForEachElementBelow(reinterpret_cast<xmlNode*>(d.doc.get()), [&](xmlNode* node) {
            if (found)
                return false;
            const bool valued = isXs(node, "element") || isXs(node, "attribute");
            if (valued || isXs(node, "complexType") || isXs(node, "simpleType") || isXs(node, "group") ||
                isXs(node, "attributeGroup"))
                check(node, XmlAttrValueUtf8(node, "name"), d.location);
            if (valued) {
                check(node, XmlAttrValueUtf8(node, "fixed"), d.location);
                check(node, XmlAttrValueUtf8(node, "default"), d.location);
            }
            return !found;
        });
        if (found)
            break;
    }
    return found;
}

ResourceLoadSession& XsdSchemaSet::Session()
{
    if (m_session == nullptr) {
        m_ownSession = std::make_unique<ResourceLoadSession>();
        m_session = m_ownSession.get();
    }
    return *m_session;
}

bool XsdSchemaSet::Load(std::string_view pathOrUrl, std::string& error)
{
    ResolvedResource resource;
    std::string bytes;
    if (!Session().Load("", pathOrUrl, resource, bytes, error))
        return false;
    return LoadText(bytes, resource.location, error);
}

bool XsdSchemaSet::LoadText(std::string_view bytes, const std::string& location, std::string& error)
{
    m_mainLocation = location;
    if (!AddDocument(bytes, nullptr, location, location, "", error))
        return false;
    m_seenLocations.insert(XmlDocumentUrl(location));
    for (std::size_t i = 0; i < m_docs.size(); ++i)
        ReadReferences(i);
    if (m_readExternal && Session().Spent()) {
        // A load cut short by its budget is refused whole, not used in part.
        error = Session().SpentMessage();
        return false;
    }
    // The documents are held by the set: the load's session is done with.
    m_session = nullptr;
    m_ownSession.reset();
    m_withoutDtd.clear();

    for (const Document& d : m_docs) {
        xmlNode* root = xmlDocGetRootElement(d.doc.get());
        for (xmlNode* c = root->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || !hasAttr(c, "name"))
                continue;
            const Key key{d.targetNamespace, attrText(c, "name")};
            std::map<Key, xmlNode*>* table = nullptr;
            if (isXs(c, "element"))
                table = &m_globals.elements;
            else if (isXs(c, "complexType") || isXs(c, "simpleType"))
                table = &m_globals.types;
            else if (isXs(c, "group"))
                table = &m_globals.groups;
            else if (isXs(c, "attributeGroup"))
                table = &m_globals.attributeGroups;
            else if (isXs(c, "attribute"))
                table = &m_globals.attributes;
            if (table)
                table->emplace(key, c); // the first declaration of a name is kept
        }
    }
    return CheckSize(error);
}

bool XsdSchemaSet::CheckSize(std::string& error) const
{
    // Nothing is unfolded, here or by libxml2, before the whole is known to stay small.
    std::vector<xmlDoc*> documents;
    for (const Document& d : m_docs)
        documents.push_back(d.doc.get());
    const XsdRefResolver resolve = [this](xmlNode* node, const char* attribute, XsdRefKind kind) -> xmlNode* {
        const std::map<Key, xmlNode*>& table = kind == XsdRefKind::Type             ? m_globals.types
                                               : kind == XsdRefKind::Group          ? m_globals.groups
                                               : kind == XsdRefKind::AttributeGroup ? m_globals.attributeGroups
                                                                                    : m_globals.elements;
        const auto it = table.find(ResolveQName(node, attribute));
        return it == table.end() ? nullptr : it->second;
    };
    return CheckXsdSize(documents, resolve, error);
}

bool XsdSchemaSet::AddDocument(std::string_view bytes, const SharedBytes& held, const std::string& location,
                               const std::string& url, const std::string& inheritedNamespace, std::string& error)
{
    // A part (held) is refused where libxml2 reaches it, with the reason
    // given here and its place in the part.
    const bool part = held != nullptr;
    auto refuse = [&](const std::string& reason, long line) {
        error = reason + (line > 0 ? (part ? DtdErrorPlace(line, location) : DtdErrorPlace(line)) : std::string());
        if (part)
            m_resources[RefusedPartKey(location)] = std::make_shared<const std::string>(error);
        return false;
    };
    // libxml2 parses the documents again with entity substitution on: it gets
    // them without their DOCTYPE's entities (blanked where they stood, so
    // that the lines it tells are the author's), so it declares, reads and
    // substitutes nothing, and the set reads them the same way. What is
    // handed on is shared by every spelling of one file read (held).
    HandedOn fresh;
    HandedOn& handed = part ? m_withoutDtd[held] : fresh;
    if (!handed.made) {
        XmlWithoutDtd without = XmlBytesWithoutDtd(bytes);
        handed.made = true;
        handed.attributeDefaults = std::move(without.attributeDefaults);
        handed.undecodedTail = without.undecodedTail;
        if (without.kind == XmlWithoutDtd::Kind::Refused) {
            handed.refused = std::move(without.error);
            handed.refusedLine = without.line;
        } else if (without.kind == XmlWithoutDtd::Kind::Rewritten) {
            handed.bytes = std::make_shared<const std::string>(std::move(without.bytes));
        } else {
            handed.bytes = part ? held : std::make_shared<const std::string>(bytes);
        }
    }
    // A document that does not read is still held for libxml2, which then
    // refuses the schema where it reaches it, as it refuses a document it
    // reads itself; but bytes of a part that do not decode are told where
    // they stand, which libxml2 does not tell when it reads the part itself.
    auto unreadable = [&](XmlReportsHeld& told, const SharedBytes& forLibxml2) {
        if (const xmlError* first = told.First(); part && first && first->domain == XML_FROM_I18N) {
            std::string message = first->message ? first->message : "";
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
                message.pop_back();
            const long line = first->line;
            told.Drop();
            return refuse(message, line);
        }
        told.Tell();
        m_resources[location] = forLibxml2;
        return false;
    };
    if (!handed.refused.empty()) {
        // The document's own fault first, in libxml2's words.
        XmlReportsHeld asRead;
        if (!ReadXmlBytes(bytes, url, &error, &asRead))
            return unreadable(asRead, part ? held : std::make_shared<const std::string>(bytes));
        return refuse(handed.refused, handed.refusedLine);
    }
    XmlReportsHeld reports;
    XmlDocOwner doc = ReadXmlBytes(*handed.bytes, url, &error, &reports);
    if (!doc && handed.undecodedTail) {
        // The text before bytes that do not decode does not read: the file
        // is told as libxml2 reads it, those bytes where they stand.
        XmlReportsHeld asRead;
        std::string asWritten;
        if (!ReadXmlBytes(bytes, url, &asWritten, &asRead)) {
            error = asWritten;
            reports.Take(asRead);
        }
    }
    DoctypeDefaultReach reach = FindDoctypeDefaultOnSchemaElement(doc.get(), handed.attributeDefaults);
    if (!doc && !handed.attributeDefaults.empty()) {
        // A document that does not read as handed on may still read as
        // written, where what stops it is a use of the DOCTYPE's entity:
        // a default it gives a schema element is what the author has to
        // mend first.
        XmlReportsHeld unheard;
        const XmlDocOwner original = ReadXmlBytes(bytes, url, nullptr, &unheard);
        reach = FindDoctypeDefaultOnSchemaElement(original.get(), handed.attributeDefaults);
    }
    if (reach.found) {
        reports.Drop();
        return refuse(DoctypeDefaultReason(reach), reach.line);
    }
    if (!doc)
        return unreadable(reports, handed.bytes);
    reports.Tell();
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!isXs(root, "schema")) {
        error = "The document is not an XML Schema.";
        m_resources[location] = handed.bytes;
        return false;
    }
    Document d;
    d.location = location;
    d.targetNamespace = hasAttr(root, "targetNamespace") ? attrText(root, "targetNamespace") : inheritedNamespace;
    d.elementsQualified = collapse(XmlAttrValueUtf8(root, "elementFormDefault")) == "qualified";
    d.attributesQualified = collapse(XmlAttrValueUtf8(root, "attributeFormDefault")) == "qualified";
    d.doc = std::move(doc);
    m_docs.push_back(std::move(d));
    m_resources[location] = handed.bytes;
    return true;
}

void XsdSchemaSet::ReadReferences(std::size_t docIndex)
{
    if (!m_readExternal)
        return;
    xmlNode* root = xmlDocGetRootElement(m_docs[docIndex].doc.get());
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool include = isXs(c, "include") || isXs(c, "redefine");
        if ((!include && !isXs(c, "import")) || !hasAttr(c, "schemaLocation"))
            continue;
        // The location is taken as written; the loader decides what it may reach.
        const std::string location = XmlAttrValueUtf8(c, "schemaLocation");
        ResolvedResource resource;
        std::string error;
        if (!ResolveResource(referenceBase(c, m_docs[docIndex].location), location, resource, error))
            continue;
        // A local part counts once for each spelling libxml2 asks for it by;
        // it takes the part's own references against that spelling, as the
        // gate hands it over (the file's URL where it holds "#" or "?").
        std::string url = resource.location;
        if (resource.local) {
            resource.spelling = libxml2Spelling(c, location);
            url = resource.spelling.find_first_of("#?") == std::string::npos ? resource.spelling
                                                                             : XmlDocumentUrl(resource.location);
        }
        if (!m_seenLocations.insert(resource.local ? resource.spelling : resource.location).second)
            continue;
        // A part that is not there or cannot be opened is left out (libxml2
        // then skips an import, and refuses a missing include); once the
        // budget is spent nothing more is read.
        const SharedBytes bytes = Session().Share(resource, error);
        if (bytes == nullptr) {
            if (Session().Spent())
                return;
            if (resource.local && OpensAsNoDocument(resource.location))
                m_resources[resource.location] = std::make_shared<const std::string>();
            else if (resource.local && CanReadLocalFile(resource.location))
                m_resources[RefusedPartKey(resource.location)] = std::make_shared<const std::string>(error);
            continue;
        }
        const std::string inherited = include ? m_docs[docIndex].targetNamespace : std::string();
        AddDocument(*bytes, bytes, resource.location, url, inherited, error);
    }
}

const XsdSchemaSet::Document* XsdSchemaSet::DocumentOf(const xmlNode* node) const
{
    for (const Document& d : m_docs)
        if (d.doc.get() == node->doc)
            return &d;
    return nullptr;
}

XsdSchemaSet::Key XsdSchemaSet::ResolveQName(xmlNode* node, const char* attribute) const
{
    const std::string value = collapse(XmlAttrValueUtf8(node, attribute));
    const auto colon = value.find(':');
    std::string prefix, local = value;
    if (colon != std::string::npos) {
        prefix = value.substr(0, colon);
        local = value.substr(colon + 1);
    }
    xmlNs* ns = xmlSearchNs(node->doc, node,
                            prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    std::string uri = ns && ns->href ? cp1252::fromUtf8(reinterpret_cast<const char*>(ns->href)) : "";
    // An included schema without a target namespace takes its includer's.
    if (uri.empty()) {
        const Document* d = DocumentOf(node);
        xmlNode* root = d ? xmlDocGetRootElement(d->doc.get()) : nullptr;
        if (d && root && !hasAttr(root, "targetNamespace"))
            uri = d->targetNamespace;
    }
    return Key{uri, cp1252::fromUtf8(local)};
}

std::string XsdSchemaSet::NamespaceOfLocal(xmlNode* decl, bool isAttribute) const
{
    const Document* d = DocumentOf(decl);
    if (d == nullptr)
        return {};
    bool qualified = isAttribute ? d->attributesQualified : d->elementsQualified;
    if (hasAttr(decl, "form"))
        qualified = collapse(XmlAttrValueUtf8(decl, "form")) == "qualified";
    return qualified ? d->targetNamespace : std::string();
}

const std::vector<const XsdElement*>& XsdSchemaSet::GetGlobalElements()
{
    if (m_globalsListed)
        return m_globalElements;
    m_globalsListed = true;
    for (const Document& d : m_docs) {
        xmlNode* root = xmlDocGetRootElement(d.doc.get());
        for (xmlNode* c = root->children; c; c = c->next) {
            if (!isXs(c, "element") || !hasAttr(c, "name"))
                continue;
            // A name declared twice lists its first declaration only.
            const auto it = m_globals.elements.find(Key{d.targetNamespace, attrText(c, "name")});
            if (it != m_globals.elements.end() && it->second == c)
                m_globalElements.push_back(MakeElement(c, true));
        }
    }
    return m_globalElements;
}

const XsdElement* XsdSchemaSet::MakeElement(xmlNode* decl, bool global)
{
    if (auto it = m_elements.find(decl); it != m_elements.end())
        return it->second.get();
    auto owned = std::make_unique<XsdElement>();
    XsdElement* element = owned.get();
    m_elements.emplace(decl, std::move(owned));

    element->name = attrText(decl, "name");
    const Document* d = DocumentOf(decl);
    element->ns = global ? (d ? d->targetNamespace : std::string()) : NamespaceOfLocal(decl, false);
    element->hasFixed = hasAttr(decl, "fixed");
    element->fixedValue = attrText(decl, "fixed");
    element->hasDefault = hasAttr(decl, "default");
    element->defaultValue = attrText(decl, "default");
    if (hasAttr(decl, "type")) {
        element->type = TypeByName(ResolveQName(decl, "type"));
    } else if (xmlNode* inline_ = findXsChild(decl, "complexType")) {
        element->type = MakeType(inline_);
    } else if (xmlNode* simple = findXsChild(decl, "simpleType")) {
        element->type = MakeType(simple);
    } else {
        element->type = Builtin("anyType");
    }
    return element;
}

const XsdType* XsdSchemaSet::Builtin(const std::string& local)
{
    auto& slot = m_builtins[local];
    if (!slot) {
        slot = std::make_unique<XsdType>();
        slot->name = local;
        slot->ns = kXsdNamespace;
        slot->builtin = true;
    }
    return slot.get();
}

const XsdType* XsdSchemaSet::TypeByName(const Key& key)
{
    if (key.ns == kXsdNamespace)
        return Builtin(key.local);
    const auto it = m_globals.types.find(key);
    return it == m_globals.types.end() ? nullptr : MakeType(it->second);
}

const XsdType* XsdSchemaSet::MakeType(xmlNode* decl)
{
    if (auto it = m_types.find(decl); it != m_types.end())
        return it->second.get();
    auto owned = std::make_unique<XsdType>();
    XsdType* type = owned.get();
    m_types.emplace(decl, std::move(owned));
    if (m_typesInProgress.size() >= static_cast<std::size_t>(kMaxDepth))
        return type;
    type->name = attrText(decl, "name");
    const Document* d = DocumentOf(decl);
    type->ns = type->name.empty() || !d ? std::string() : d->targetNamespace;
    m_typesInProgress.insert(decl);
    if (isXs(decl, "complexType"))
        FillComplex(*type, decl);
    else
        FillSimple(*type, decl);
    m_typesInProgress.erase(decl);
    return type;
}

void XsdSchemaSet::FillSimple(XsdType& type, xmlNode* decl)
{
    type.complex = false;
    if (xmlNode* restriction = findXsChild(decl, "restriction")) {
        if (hasAttr(restriction, "base"))
            type.base = TypeByName(ResolveQName(restriction, "base"));
        else if (xmlNode* inline_ = findXsChild(restriction, "simpleType"))
            type.base = MakeType(inline_);
    } else {
        // Lists and unions have no single built-in base.
        type.base = Builtin("anySimpleType");
    }
}

void XsdSchemaSet::FillComplex(XsdType& type, xmlNode* decl)
{
    type.complex = true;
    const auto isTrue = [](const std::string& v) {
        const std::string t = collapse(v);
        return t == "true" || t == "1";
    };
    bool mixed = isTrue(XmlAttrValueUtf8(decl, "mixed"));

    auto readOwnModel = [&](xmlNode* parent, XsdParticle& out) {
        for (xmlNode* c = parent->children; c; c = c->next)
            if (isModelGroup(c))
                return ReadParticle(c, out, 0);
        return false;
    };
    // The base type when it is complete; a base still being built (a cycle) counts as none.
    auto completeBase = [&](xmlNode* derivation) -> const XsdType* {
        const Key key = ResolveQName(derivation, "base");
        if (key.ns != kXsdNamespace) {
            const auto it = m_globals.types.find(key);
            if (it != m_globals.types.end() && m_typesInProgress.count(it->second))
                return nullptr;
        }
        return TypeByName(key);
    };

    if (xmlNode* simple = findXsChild(decl, "simpleContent")) {
        type.content = XsdContent::TextOnly;
        xmlNode* derivation = findXsChild(simple, "extension");
        if (!derivation)
            derivation = findXsChild(simple, "restriction");
        if (derivation) {
            type.base = completeBase(derivation);
            if (type.base && type.base->complex)
                type.attributes = type.base->attributes;
            ReadAttributes(derivation, type.attributes, 0);
        }
        return;
    }

    bool hasModel = false;
    XsdParticle model;
    if (xmlNode* complex = findXsChild(decl, "complexContent")) {
        if (hasAttr(complex, "mixed"))
            mixed = isTrue(XmlAttrValueUtf8(complex, "mixed"));
        xmlNode* extension = findXsChild(complex, "extension");
        xmlNode* restriction = findXsChild(complex, "restriction");
        xmlNode* derivation = extension ? extension : restriction;
        if (derivation) {
            type.base = completeBase(derivation);
            const XsdType* base = type.base && type.base->complex ? type.base : nullptr;
            if (base)
                type.attributes = base->attributes;
            XsdParticle own;
            const bool hasOwn = readOwnModel(derivation, own);
            if (extension && base && base->hasModel) {
                // An extension's content is the base's followed by its own.
                if (base->content == XsdContent::Mixed)
                    mixed = true;
                if (hasOwn) {
                    model.kind = XsdParticle::Kind::Sequence;
                    model.particles.push_back(base->model);
                    model.particles.push_back(std::move(own));
                } else {
                    model = base->model;
                }
                hasModel = true;
            } else if (hasOwn) {
                model = std::move(own);
                hasModel = true;
            }
            ReadAttributes(derivation, type.attributes, 0);
        }
    } else {
        hasModel = readOwnModel(decl, model);
        ReadAttributes(decl, type.attributes, 0);
    }

    type.hasModel = hasModel;
    type.model = std::move(model);
    const bool hasElements = hasModel && (!type.model.IsGroup() || !type.model.particles.empty());
    type.content = mixed ? XsdContent::Mixed : hasElements ? XsdContent::ElementOnly : XsdContent::Empty;
}

bool XsdSchemaSet::ReadParticle(xmlNode* node, XsdParticle& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    out = XsdParticle{};
    out.minOccurs = readOccurs(node, "minOccurs");
    out.maxOccurs = readOccurs(node, "maxOccurs");
    if (isXs(node, "element")) {
        out.kind = XsdParticle::Kind::Element;
        if (hasAttr(node, "ref")) {
            const auto it = m_globals.elements.find(ResolveQName(node, "ref"));
            if (it == m_globals.elements.end())
                return false;
            out.element = MakeElement(it->second, true);
        } else {
            out.element = MakeElement(node, false);
        }
        return true;
    }
    if (isXs(node, "any")) {
        out.kind = XsdParticle::Kind::Any;
        return true;
    }
    if (isXs(node, "group")) {
        const auto it = m_globals.groups.find(ResolveQName(node, "ref"));
        if (!hasAttr(node, "ref") || it == m_globals.groups.end())
            return false;
        // A group named inside its own content is left out there: the cycle
        // (which libxml2 refuses) would double the content at every turn.
        xmlNode* group = it->second;
        if (!m_groupsInProgress.insert(group).second)
            return false;
        bool read = false;
        for (xmlNode* c = group->children; c; c = c->next) {
            if (isXs(c, "sequence") || isXs(c, "choice") || isXs(c, "all")) {
                const int minOccurs = out.minOccurs, maxOccurs = out.maxOccurs;
                read = ReadParticle(c, out, depth + 1);
                // The reference carries the occurrence of the group.
                out.minOccurs = minOccurs;
                out.maxOccurs = maxOccurs;
                break;
            }
        }
        m_groupsInProgress.erase(group);
        return read;
    }
    if (isXs(node, "sequence"))
        out.kind = XsdParticle::Kind::Sequence;
    else if (isXs(node, "choice"))
        out.kind = XsdParticle::Kind::Choice;
    else if (isXs(node, "all"))
        out.kind = XsdParticle::Kind::All;
    else
        return false;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (!isModelGroup(c) && !isXs(c, "element") && !isXs(c, "any"))
            continue;
        XsdParticle child;
        if (ReadParticle(c, child, depth + 1))
            out.particles.push_back(std::move(child));
    }
    return true;
}

void XsdSchemaSet::MergeAttribute(std::vector<XsdAttribute>& list, XsdAttribute attribute)
{
    for (XsdAttribute& existing : list) {
        if (existing.name == attribute.name && existing.ns == attribute.ns) {
            existing = std::move(attribute);
            return;
        }
    }
    list.push_back(std::move(attribute));
}

void XsdSchemaSet::ReadAttributes(xmlNode* parent, std::vector<XsdAttribute>& out, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (isXs(c, "attributeGroup")) {
            const auto it = m_globals.attributeGroups.find(ResolveQName(c, "ref"));
            // As with groups, an attribute group is not read again inside itself.
            if (hasAttr(c, "ref") && it != m_globals.attributeGroups.end() &&
                m_attributeGroupsInProgress.insert(it->second).second) {
                ReadAttributes(it->second, out, depth + 1);
                m_attributeGroupsInProgress.erase(it->second);
            }
            continue;
        }
        if (!isXs(c, "attribute"))
            continue;
        XsdAttribute attribute;
        xmlNode* decl = c;
        if (hasAttr(c, "ref")) {
            const Key key = ResolveQName(c, "ref");
            const auto it = m_globals.attributes.find(key);
            attribute.name = key.local;
            attribute.ns = key.ns;
            decl = it == m_globals.attributes.end() ? nullptr : it->second;
        } else {
            attribute.name = attrText(c, "name");
            attribute.ns = NamespaceOfLocal(c, true);
        }
        const std::string use = collapse(XmlAttrValueUtf8(c, "use"));
        if (use == "prohibited") {
            std::erase_if(out, [&](const XsdAttribute& a) { return a.name == attribute.name && a.ns == attribute.ns; });
            continue;
        }
        attribute.required = use == "required";
        if (decl && hasAttr(decl, "type"))
            attribute.type = TypeByName(ResolveQName(decl, "type"));
        else if (xmlNode* simple = decl ? findXsChild(decl, "simpleType") : nullptr)
            attribute.type = MakeType(simple);
        else
            attribute.type = Builtin("anySimpleType");
        // Values given at the use win over those of the declaration.
        for (xmlNode* source : {decl, c}) {
            if (source == nullptr)
                continue;
            if (hasAttr(source, "fixed")) {
                attribute.hasFixed = true;
                attribute.fixedValue = attrText(source, "fixed");
            }
            if (hasAttr(source, "default")) {
                attribute.hasDefault = true;
                attribute.defaultValue = attrText(source, "default");
            }
        }
        MergeAttribute(out, std::move(attribute));
    }
}

std::string XsdSchemaSet::BuiltinTypeName(const XsdType* type)
{
    for (int guard = 0; type && guard < kMaxDepth; ++guard, type = type->base) {
        if (!type->builtin)
            continue;
        if (type->name == "anySimpleType" || IsXsdTypeName(type->name))
            return type->name;
        return {};
    }
    return {};
}

} // namespace tarnwick
