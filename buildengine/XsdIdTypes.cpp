#include "buildengine/XsdIdTypes.h"

#include "core/XmlParse.h"

#include <libxml/uri.h>

#include <algorithm>
#include <optional>
#include <cstring>

namespace tarnwick {

namespace {

constexpr char kXsNamespace[] = "http://www.w3.org/2001/XMLSchema";
// Deeper than any schema nests its groups and derivations; a cycle ends here.
constexpr int kMaxIdTypeDepth = 64;

bool IsXsNode(const xmlNode* node, const char* local = nullptr)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXsNamespace) == 0 &&
           (!local || std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0);
}

std::string SchemaText(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    // QNames and names may carry blanks about them.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool HasSchemaAttribute(const xmlNode* node, const char* name)
{
    return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr) != nullptr;
}

// The namespace of a document whose targetNamespace is there but empty.
// libxml2 files its names there, apart from those in no namespace: no name
// of a checked file, nor any a QName resolves to, is in it. No name libxml2
// hands on holds a NUL, so this one stands apart from all of them.
constexpr std::string_view kEmptyNamespace{"\0", 1};

// A name as libxml2's messages give it: "{namespace}local", or "local".
std::string IdReportName(std::string_view ns, std::string_view local)
{
    if (ns == kEmptyNamespace)
        return "{}" + std::string(local);
    return ns.empty() ? std::string(local) : "{" + std::string(ns) + "}" + std::string(local);
}

} // namespace

struct XsdIdTypes::Doc {
    XmlDocOwner doc;
    std::string targetNamespace;
    bool chameleon = false; // without a target namespace of its own: it has the including one's
    bool elementsQualified = false;
    bool attributesQualified = false;
    const std::string* bytes = nullptr; // as the gate holds them: the key of its location
};

struct XsdIdTypes::Info {
    Table<Simple> attributes; // as declared for the type
    Table<Simple> wildAttributes; // global declarations met through its attribute wildcard
    Process attributeWildcard = Process::None;
    Table<std::vector<xmlNode*>> childDecls;
    Table<TypeId> childTypes;
    Process elementWildcard = Process::None;
    bool open = false; // something of the type is not followed here: it types nothing
};

XsdIdTypes::XsdIdTypes(const SharedDocuments& resources, const std::string& mainLocation)
{
    ReadDocuments(resources, mainLocation);
    for (const auto& doc : m_docs) {
        for (xmlNode* child = xmlDocGetRootElement(doc->doc.get())->children; child; child = child->next) {
            if (!IsXsNode(child))
                continue;
            const Key key{doc->targetNamespace, SchemaText(child, "name")};
            const std::string_view name = reinterpret_cast<const char*>(child->name);
            // A name declared twice keeps its first declaration, as libxml2
            // refuses the second.
            if (name == "element")
                m_elements.emplace(key, child);
            else if (name == "complexType" || name == "simpleType")
                m_types.emplace(key, child);
            else if (name == "attribute")
                m_attributes.emplace(key, child);
            else if (name == "attributeGroup")
                m_attributeGroups.emplace(key, child);
            else if (name == "group")
                m_groups.emplace(key, child);
        }
    }
    for (const auto& [key, decl] : m_elements) {
        Key head;
        if (ResolveQName(decl, "substitutionGroup", head))
            m_substitutes.emplace(head, decl);
    }
    auto anyType = std::make_unique<Info>();
    anyType->attributeWildcard = Process::Lax;
    anyType->elementWildcard = Process::Lax;
    m_anyType = NewInfo(std::move(anyType));
    m_simple = NewInfo(std::make_unique<Info>());

    // Whether any attribute is of an ID type: every attribute declaration of
    // every document, wherever it stands. A redefinition replaces types and
    // groups in ways not followed here: such a set keeps no IDs.
    std::vector<xmlNode*> pending;
    for (const auto& doc : m_docs)
        for (xmlNode* child = xmlDocGetRootElement(doc->doc.get())->children; child; child = child->next)
            if (IsXsNode(child, "redefine"))
                return;
    for (const auto& doc : m_docs)
        pending.push_back(xmlDocGetRootElement(doc->doc.get()));
    while (!pending.empty() && !m_hasIdAttributes) {
        xmlNode* node = pending.back();
        pending.pop_back();
        if (IsXsNode(node, "attribute") && !HasSchemaAttribute(node, "ref") && AttributeType(node, 0).kind == Simple::Kind::Id)
            m_hasIdAttributes = true;
        for (xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
    }
}

namespace {

// The value of a schema attribute as libxml2 takes it, blanks and all;
// nothing when it is not there.
std::optional<std::string> RawText(const xmlNode* node, const char* name)
{
    if (!HasSchemaAttribute(node, name))
        return std::nullopt;
    return XmlAttrValueUtf8(node, name);
}

// The address libxml2 reads a schemaLocation from: the value taken as a URI
// reference against the element's base (its xml:base, and its ancestors',
// over the document's own address). Nothing when it is no URI reference
// (blanks about it): libxml2 then takes the element as naming no location.
std::optional<std::string> SchemaAddress(const xmlNode* node, const std::string& location)
{
    xmlChar* base = xmlNodeGetBase(node->doc, node);
    xmlChar* uri = xmlBuildURI(reinterpret_cast<const xmlChar*>(location.c_str()),
                               base ? base : node->doc->URL);
    xmlFree(base);
    if (!uri)
        return std::nullopt;
    std::string address(reinterpret_cast<const char*>(uri));
    xmlFree(uri);
    return address;
}

} // namespace

void XsdIdTypes::ReadDocuments(const SharedDocuments& resources, const std::string& mainLocation)
{
    // The documents of the set as libxml2 2.9 reads and files them
    // (xmlSchemaAddSchemaDoc): the main one, then what each includes,
    // redefines or imports, depth first in document order. Each document read
    // is a "bucket" kept under the address it was read from, with the target
    // namespace it declares (none, for a document without one; the empty
    // one, apart from none, for a targetNamespace that is there but empty).
    // - An include or redefine of an address read already reads nothing
    //   more, unless that document has no target namespace of its own and
    //   was read for another namespace: it is read again for this one (a
    //   chameleon include), once per namespace.
    // - An import of an address read already, or of a namespace a document
    //   was imported for (the main one counts as imported), reads nothing;
    //   only a document read by an import marks its namespace as imported,
    //   under the namespace it declares, not the one the import names.
    // - An import whose document is not there is skipped (libxml2 warns).
    // - A location that is no URI reference is no location.
    // A document the request holds but the set does not reach declares
    // nothing (the loader reads every location a schema names).
    struct Bucket {
        std::string address;
        std::optional<std::string> declared; // the target namespace the document declares
        std::string ns;                      // the one its components are filed under
        bool imported = false;
        const Doc* doc = nullptr;
    };
    std::vector<Bucket> buckets;
    XmlResourceGate gate(resources);
    // Reads the document at address into a new bucket; null when it is not
    // there or no schema (libxml2 then skips an import, refuses the rest).
    // The document's own references are taken against the address the
    // loader gives libxml2 for it (see XmlResourceGate::Find).
    auto read = [&](const std::string& address, const std::string* including, bool imported) -> Doc* {
        std::string base;
        const std::string* bytes = gate.Find(address, base);
        if (!bytes && buckets.empty()) {
            // The main document, by the key it is held under.
            bytes = gate.Find(mainLocation);
            base = address;
        }
        if (!bytes)
            return nullptr;
        auto doc = std::make_unique<Doc>();
        doc->doc = ReadXmlBytes(*bytes, base);
        xmlNode* root = doc->doc ? xmlDocGetRootElement(doc->doc.get()) : nullptr;
        if (!IsXsNode(root, "schema"))
            return nullptr;
        Bucket bucket;
        bucket.address = address;
        bucket.declared = RawText(root, "targetNamespace");
        doc->targetNamespace = SchemaText(root, "targetNamespace");
        if (bucket.declared && doc->targetNamespace.empty())
            doc->targetNamespace = std::string(kEmptyNamespace);
        if (including && !bucket.declared && !including->empty()) {
            doc->targetNamespace = *including;
            doc->chameleon = true;
        }
        bucket.ns = doc->targetNamespace;
        bucket.imported = imported;
        doc->elementsQualified = SchemaText(root, "elementFormDefault") == "qualified";
        doc->attributesQualified = SchemaText(root, "attributeFormDefault") == "qualified";
        doc->bytes = bytes;
        bucket.doc = doc.get();
        buckets.push_back(std::move(bucket));
        m_docs.push_back(std::move(doc));
        return m_docs.back().get();
    };
    auto byAddress = [&](const std::string& address) -> const Bucket* {
        for (const Bucket& bucket : buckets)
            if (bucket.address == address)
                return &bucket;
        return nullptr;
    };
    // The main document is handed to libxml2 parsed, with its location's URL.
    const std::string mainAddress = XmlDocumentUrl(mainLocation);
    // Each document being read, with its next child.
    std::vector<std::pair<const Doc*, xmlNode*>> reading;
    if (const Doc* main = read(mainAddress, nullptr, true))
        reading.emplace_back(main, xmlDocGetRootElement(main->doc.get())->children);
    while (!reading.empty()) {
        const Doc* doc = reading.back().first;
        xmlNode* child = reading.back().second;
        if (!child) {
            reading.pop_back();
            continue;
        }
        reading.back().second = child->next;
        const bool import = IsXsNode(child, "import");
        if (!import && !IsXsNode(child, "include") && !IsXsNode(child, "redefine"))
            continue;
        const std::optional<std::string> location = RawText(child, "schemaLocation");
        const std::optional<std::string> address = location ? SchemaAddress(child, *location) : std::nullopt;
        if (!address)
            continue;
        const Bucket* known = byAddress(*address);
        if (known && known->doc == doc)
            continue; // a document naming itself: libxml2 refuses the schema
        Doc* added = nullptr;
        if (import) {
            const std::optional<std::string> ns = RawText(child, "namespace");
            if (known)
                continue;
            bool taken = false;
            for (const Bucket& bucket : buckets)
                taken = taken || (bucket.imported && bucket.declared == ns);
            if (taken)
                continue;
            added = read(*address, nullptr, true);
        } else {
            if (known) {
                if (known->declared || known->ns == doc->targetNamespace)
                    continue;
                bool again = false; // read already for this namespace
                for (const Bucket& bucket : buckets)
                    again = again || (!bucket.declared && bucket.address == *address && bucket.ns == doc->targetNamespace);
                if (again)
                    continue;
            }
            added = read(*address, &doc->targetNamespace, false);
        }
        if (added)
            reading.emplace_back(added, xmlDocGetRootElement(added->doc.get())->children);
    }
}

XsdIdTypes::~XsdIdTypes() = default;

XsdIdTypes::TypeId XsdIdTypes::NewInfo(std::unique_ptr<Info> info)
{
    m_infos.push_back(std::move(info));
    return static_cast<TypeId>(m_infos.size() - 1);
}

const XsdIdTypes::Doc* XsdIdTypes::DocOf(const xmlNode* node) const
{
    for (const auto& doc : m_docs)
        if (doc->doc.get() == node->doc)
            return doc.get();
    return nullptr;
}

std::string XsdIdTypes::Namespace(const xmlNode* node) const
{
    const Doc* doc = DocOf(node);
    return doc ? doc->targetNamespace : std::string();
}

std::string XsdIdTypes::NoNamespace(const xmlNode* node) const
{
    const Doc* doc = DocOf(node);
    return doc && doc->chameleon ? doc->targetNamespace : std::string();
}

bool XsdIdTypes::ResolveQName(const xmlNode* node, const char* attribute, Key& key) const
{
    const std::string qname = SchemaText(node, attribute);
    if (qname.empty())
        return false;
    const auto colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    key.local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    xmlNs* ns = xmlSearchNs(node->doc, const_cast<xmlNode*>(node),
                            prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    if (!ns && !prefix.empty())
        return false;
    key.ns = ns && ns->href ? reinterpret_cast<const char*>(ns->href) : "";
    if (key.ns.empty())
        key.ns = NoNamespace(node);
    return true;
}

xmlNode* XsdIdTypes::Global(const Table<xmlNode*>& table, const Key& key)
{
    const auto it = table.find(key);
    return it == table.end() ? nullptr : it->second;
}

XsdIdTypes::Simple XsdIdTypes::SimpleByName(const Key& key, int depth)
{
    Simple simple;
    if (key.ns == kXsNamespace) {
        if (key.local == "ID") {
            simple.kind = Simple::Kind::Id;
            simple.words = "the atomic type 'xs:ID'";
        }
        return simple;
    }
    xmlNode* decl = Global(m_types, key);
    if (!IsXsNode(decl, "simpleType")) {
        simple.kind = Simple::Kind::Open;
        return simple;
    }
    return SimpleOf(decl, true, depth + 1);
}

XsdIdTypes::Simple XsdIdTypes::SimpleOf(xmlNode* decl, bool global, int depth)
{
    if (const auto known = m_simpleTypes.find(decl); known != m_simpleTypes.end())
        return known->second;
    Simple open;
    open.kind = Simple::Kind::Open;
    if (depth > kMaxIdTypeDepth || !Spend() || !m_inProgress.insert(decl).second)
        return open;
    Simple result;
    for (xmlNode* child = decl->children; child; child = child->next) {
        if (!IsXsNode(child))
            continue;
        const std::string_view name = reinterpret_cast<const char*>(child->name);
        // The type named or written inside, by the attribute given.
        auto inner = [&](const char* attribute) {
            Key key;
            if (ResolveQName(child, attribute, key))
                return SimpleByName(key, depth + 1);
            for (xmlNode* type = child->children; type; type = type->next)
                if (IsXsNode(type, "simpleType"))
                    return SimpleOf(type, false, depth + 1);
            return open;
        };
        if (name == "restriction") {
            result = inner("base");
            if (result.kind == Simple::Kind::Id)
                result.words = global ? "the atomic type '" + IdReportName(Namespace(decl), SchemaText(decl, "name")) + "'"
                                      : std::string("the local atomic type");
            break;
        }
        if (name == "list") {
            // libxml2 keeps the IDs of a list's items; they are not kept here.
            result.kind = inner("itemType").kind == Simple::Kind::NotId ? Simple::Kind::NotId : Simple::Kind::Open;
            break;
        }
        if (name == "union") {
            // A union tries its members in turn: an ID taken twice may be
            // valid as another member. Not followed here.
            Key key;
            bool maybeId = false;
            const std::string members = SchemaText(child, "memberTypes");
            for (std::size_t at = 0; at < members.size();) {
                const std::size_t end = std::min(members.find_first_of(" \t\r\n", at), members.size());
                if (end > at) {
                    const std::string qname = members.substr(at, end - at);
                    const auto colon = qname.find(':');
                    xmlNs* ns = xmlSearchNs(child->doc, child,
                                            colon == std::string::npos
                                                ? nullptr
                                                : reinterpret_cast<const xmlChar*>(qname.substr(0, colon).c_str()));
                    key.ns = ns && ns->href && *ns->href ? reinterpret_cast<const char*>(ns->href) : NoNamespace(child);
                    key.local = colon == std::string::npos ? qname : qname.substr(colon + 1);
                    maybeId = maybeId || SimpleByName(key, depth + 1).kind != Simple::Kind::NotId;
                }
                at = end + 1;
            }
            for (xmlNode* type = child->children; type; type = type->next)
                if (IsXsNode(type, "simpleType"))
                    maybeId = maybeId || SimpleOf(type, false, depth + 1).kind != Simple::Kind::NotId;
            result.kind = maybeId ? Simple::Kind::Open : Simple::Kind::NotId;
            break;
        }
    }
    m_inProgress.erase(decl);
    m_simpleTypes.emplace(decl, result);
    return result;
}

XsdIdTypes::Simple XsdIdTypes::AttributeType(xmlNode* decl, int depth)
{
    Key key;
    if (ResolveQName(decl, "type", key))
        return SimpleByName(key, depth + 1);
    for (xmlNode* child = decl->children; child; child = child->next)
        if (IsXsNode(child, "simpleType"))
            return SimpleOf(child, false, depth + 1);
    return {}; // anySimpleType
}

XsdIdTypes::TypeId XsdIdTypes::TypeByName(const Key& key, int depth)
{
    if (key.ns == kXsNamespace)
        return key.local == "anyType" ? m_anyType : m_simple;
    xmlNode* decl = Global(m_types, key);
    if (IsXsNode(decl, "simpleType"))
        return m_simple;
    if (IsXsNode(decl, "complexType"))
        return ComplexType(decl, depth + 1);
    return kUntyped;
}

XsdIdTypes::TypeId XsdIdTypes::ElementType(xmlNode* decl, int depth)
{
    if (const auto it = m_elementIds.find(decl); it != m_elementIds.end())
        return it->second;
    if (depth > kMaxIdTypeDepth || !m_inProgress.insert(decl).second)
        return kUntyped;
    TypeId type = m_anyType;
    Key key;
    if (ResolveQName(decl, "ref", key)) {
        xmlNode* global = Global(m_elements, key);
        type = global ? ElementType(global, depth + 1) : kUntyped;
    } else if (ResolveQName(decl, "type", key)) {
        type = TypeByName(key, depth + 1);
    } else {
        bool inline_ = false;
        for (xmlNode* child = decl->children; child && !inline_; child = child->next) {
            if (IsXsNode(child, "complexType")) {
                type = ComplexType(child, depth + 1);
                inline_ = true;
            } else if (IsXsNode(child, "simpleType")) {
                type = m_simple;
                inline_ = true;
            }
        }
        if (!inline_ && ResolveQName(decl, "substitutionGroup", key)) {
            xmlNode* head = Global(m_elements, key);
            type = head ? ElementType(head, depth + 1) : kUntyped;
        }
    }
    m_inProgress.erase(decl);
    m_elementIds.emplace(decl, type);
    return type;
}

XsdIdTypes::TypeId XsdIdTypes::ComplexType(xmlNode* decl, int depth)
{
    if (const auto it = m_complexIds.find(decl); it != m_complexIds.end())
        return it->second;
    if (depth > kMaxIdTypeDepth || !m_inProgress.insert(decl).second)
        return kUntyped;
    auto info = std::make_unique<Info>();
    bool derived = false;
    for (xmlNode* content = decl->children; content; content = content->next) {
        if (!IsXsNode(content, "simpleContent") && !IsXsNode(content, "complexContent"))
            continue;
        derived = true;
        const bool complexContent = IsXsNode(content, "complexContent");
        for (xmlNode* how = content->children; how; how = how->next) {
            const bool extension = IsXsNode(how, "extension");
            if (!extension && !IsXsNode(how, "restriction"))
                continue;
            Key base;
            if (!ResolveQName(how, "base", base)) {
                info->open = true;
                break;
            }
            const TypeId baseType = base.ns == kXsNamespace && base.local == "anyType" ? kUntyped : TypeByName(base, depth + 1);
            if (base.ns == kXsNamespace && base.local == "anyType") {
                if (extension)
                    info->open = true;
            } else if (baseType == kUntyped) {
                info->open = true;
            } else {
                const Info& from = *m_infos[static_cast<std::size_t>(baseType)];
                info->open = from.open;
                info->attributes = from.attributes;
                if (extension) {
                    info->attributeWildcard = from.attributeWildcard;
                    if (complexContent) {
                        info->childDecls = from.childDecls;
                        info->elementWildcard = from.elementWildcard;
                    }
                }
            }
            const Process inherited = info->attributeWildcard;
            info->attributeWildcard = Process::None;
            ReadContent(how, *info, depth + 1);
            if (info->attributeWildcard == Process::None)
                info->attributeWildcard = inherited;
            break;
        }
    }
    if (!derived)
        ReadContent(decl, *info, depth + 1);
    m_inProgress.erase(decl);
    const TypeId type = info->open ? kUntyped : NewInfo(std::move(info));
    m_complexIds.emplace(decl, type);
    return type;
}

void XsdIdTypes::ReadContent(xmlNode* parent, Info& info, int depth)
{
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (IsXsNode(child, "attribute") || IsXsNode(child, "attributeGroup"))
            ReadAttributes(child, info, depth + 1);
        else if (IsXsNode(child, "sequence") || IsXsNode(child, "choice") || IsXsNode(child, "all") || IsXsNode(child, "group"))
            ReadParticle(child, info, depth + 1);
    }
    info.attributeWildcard = AttributeWildcard(parent, depth + 1);
}

namespace {

// How a wildcard's matches are checked.
std::string_view WildcardProcess(const xmlNode* wildcard)
{
    const std::string text = SchemaText(wildcard, "processContents");
    return text == "skip" ? "skip" : text == "lax" ? "lax" : "strict";
}

} // namespace

bool XsdIdTypes::Spend()
{
    if (m_budget == 0)
        return false;
    --m_budget;
    return true;
}

void XsdIdTypes::ReadAttributes(xmlNode* node, Info& info, int depth)
{
    if (depth > kMaxIdTypeDepth || !Spend()) {
        info.open = true;
        return;
    }
    if (IsXsNode(node, "attributeGroup")) {
        Key key;
        xmlNode* group = ResolveQName(node, "ref", key) ? Global(m_attributeGroups, key) : node;
        if (!group || !m_inProgress.insert(group).second) {
            info.open = true;
            return;
        }
        for (xmlNode* child = group->children; child; child = child->next)
            if (IsXsNode(child, "attribute") || IsXsNode(child, "attributeGroup"))
                ReadAttributes(child, info, depth + 1);
        m_inProgress.erase(group);
        return;
    }
    Key key;
    xmlNode* decl = node;
    if (ResolveQName(node, "ref", key)) {
        decl = Global(m_attributes, key);
        if (!decl) {
            info.open = true;
            return;
        }
    } else {
        const std::string form = SchemaText(node, "form");
        const Doc* doc = DocOf(node);
        const bool qualified = form.empty() ? doc && doc->attributesQualified : form == "qualified";
        key.ns = qualified ? Namespace(node) : std::string();
        key.local = SchemaText(node, "name");
    }
    if (SchemaText(node, "use") == "prohibited") {
        info.attributes.erase(key);
        return;
    }
    info.attributes[key] = AttributeType(decl, depth + 1);
}

// The attribute wildcard of a type's content or of an attribute group: its
// own, else the first its attribute groups have, in their order: libxml2
// checks by that one's process contents (it meets the others' namespaces,
// which are not followed here).
XsdIdTypes::Process XsdIdTypes::AttributeWildcard(xmlNode* parent, int depth)
{
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsXsNode(child, "anyAttribute")) {
            const std::string_view how = WildcardProcess(child);
            return how == "skip" ? Process::Skip : how == "lax" ? Process::Lax : Process::Strict;
        }
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (!IsXsNode(child, "attributeGroup"))
            continue;
        if (depth > kMaxIdTypeDepth || !Spend())
            return Process::None;
        Key key;
        xmlNode* group = ResolveQName(child, "ref", key) ? Global(m_attributeGroups, key) : child;
        if (!group || !m_inProgress.insert(group).second)
            continue;
        const Process process = AttributeWildcard(group, depth + 1);
        m_inProgress.erase(group);
        if (process != Process::None)
            return process;
    }
    return Process::None;
}

void XsdIdTypes::ReadParticle(xmlNode* node, Info& info, int depth)
{
    if (depth > kMaxIdTypeDepth || !Spend()) {
        info.open = true;
        return;
    }
    if (IsXsNode(node, "sequence") || IsXsNode(node, "choice") || IsXsNode(node, "all")) {
        for (xmlNode* child = node->children; child; child = child->next)
            ReadParticle(child, info, depth + 1);
    } else if (IsXsNode(node, "group")) {
        Key key;
        xmlNode* group = ResolveQName(node, "ref", key) ? Global(m_groups, key) : node;
        if (!group || !m_inProgress.insert(group).second) {
            info.open = true;
            return;
        }
        for (xmlNode* child = group->children; child; child = child->next)
            ReadParticle(child, info, depth + 1);
        m_inProgress.erase(group);
    } else if (IsXsNode(node, "element")) {
        Key key;
        if (ResolveQName(node, "ref", key)) {
            xmlNode* global = Global(m_elements, key);
            if (!global) {
                info.open = true;
                return;
            }
            AddChild(info, key, global);
            AddSubstitutes(info, global, depth + 1);
        } else {
            const std::string form = SchemaText(node, "form");
            const Doc* doc = DocOf(node);
            const bool qualified = form.empty() ? doc && doc->elementsQualified : form == "qualified";
            key.ns = qualified ? Namespace(node) : std::string();
            key.local = SchemaText(node, "name");
            AddChild(info, key, node);
        }
    } else if (IsXsNode(node, "any")) {
        const std::string_view how = WildcardProcess(node);
        const Process process = how == "skip" ? Process::Skip : how == "lax" ? Process::Lax : Process::Strict;
        if (info.elementWildcard == Process::None)
            info.elementWildcard = process;
        else if (info.elementWildcard != process)
            info.elementWildcard = Process::Mixed;
    }
}

void XsdIdTypes::AddChild(Info& info, const Key& key, xmlNode* decl)
{
    std::vector<xmlNode*>& decls = info.childDecls[key];
    for (const xmlNode* known : decls)
        if (known == decl)
            return;
    decls.push_back(decl);
}

void XsdIdTypes::AddSubstitutes(Info& info, xmlNode* head, int depth)
{
    if (depth > kMaxIdTypeDepth || !Spend()) {
        info.open = true;
        return;
    }
    const Key headKey{Namespace(head), SchemaText(head, "name")};
    const auto [first, last] = m_substitutes.equal_range(headKey);
    for (auto it = first; it != last; ++it) {
        const Key key{Namespace(it->second), SchemaText(it->second, "name")};
        const auto known = info.childDecls.find(key);
        if (known != info.childDecls.end() &&
            std::find(known->second.begin(), known->second.end(), it->second) != known->second.end())
            continue;
        AddChild(info, key, it->second);
        AddSubstitutes(info, it->second, depth + 1);
    }
}

XsdIdTypes::TypeId XsdIdTypes::ResolveChild(Info& info, const Key& key)
{
    TypeId type = kUntyped;
    // Through the wildcard: the global declaration, unless it skips.
    auto wild = [&] {
        if (info.elementWildcard != Process::Lax && info.elementWildcard != Process::Strict)
            return kUntyped;
        xmlNode* global = Global(m_elements, key);
        return global ? ElementType(global, 0) : kUntyped;
    };
    const auto decls = info.childDecls.find(key);
    if (decls == info.childDecls.end()) {
        type = wild();
    } else {
        type = ElementType(decls->second.front(), 0);
        for (xmlNode* decl : decls->second)
            if (ElementType(decl, 0) != type)
                type = kUntyped;
        // Where a wildcard could take the element too, both must agree.
        if (info.elementWildcard != Process::None && wild() != type)
            type = kUntyped;
    }
    info.childTypes.emplace(key, type);
    return type;
}

XsdIdTypes::TypeId XsdIdTypes::RootType(std::string_view ns, std::string_view local)
{
    xmlNode* global = Global(m_elements, Key{std::string(ns), std::string(local)});
    return global ? ElementType(global, 0) : kUntyped;
}

XsdIdTypes::TypeId XsdIdTypes::ChildType(TypeId parent, std::string_view ns, std::string_view local)
{
    if (parent < 0)
        return kUntyped;
    Info& info = *m_infos[static_cast<std::size_t>(parent)];
    const auto known = info.childTypes.find(KeyLess::View{ns, local});
    if (known != info.childTypes.end())
        return known->second;
    return ResolveChild(info, Key{std::string(ns), std::string(local)});
}

XsdIdTypes::TypeId XsdIdTypes::NamedType(std::string_view ns, std::string_view local)
{
    return TypeByName(Key{std::string(ns), std::string(local)}, 0);
}

const std::string* XsdIdTypes::IdAttribute(TypeId type, std::string_view ns, std::string_view local)
{
    if (type < 0)
        return nullptr;
    Info& info = *m_infos[static_cast<std::size_t>(type)];
    auto declared = info.attributes.find(KeyLess::View{ns, local});
    if (declared == info.attributes.end()) {
        if (info.attributeWildcard != Process::Lax && info.attributeWildcard != Process::Strict)
            return nullptr;
        declared = info.wildAttributes.find(KeyLess::View{ns, local});
        if (declared == info.wildAttributes.end()) {
            const Key key{std::string(ns), std::string(local)};
            xmlNode* global = Global(m_attributes, key);
            declared = info.wildAttributes.emplace(key, global ? AttributeType(global, 0) : Simple{}).first;
        }
    }
    return declared->second.kind == Simple::Kind::Id ? &declared->second.words : nullptr;
}

} // namespace tarnwick
