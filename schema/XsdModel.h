#pragma once
// A small schema object model over the libxml2 DOM of an XML Schema and the
// schemas it includes or imports: global elements and types, sequence,
// choice and all groups with their occurrence bounds, element wildcards,
// attributes (attribute groups expanded), derivation by extension and
// restriction, named groups. Content models and attributes are presented as
// the derivations make them, which is what the element tree is built from.
// Objects are made on first use and belong to the schema set; pointers stay
// valid while it lives.

#include "core/ResourceLoader.h"
#include "core/XmlParse.h"
#include "schema/TextOutside1252.h"
#include "schema/XsdNamespace.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr int kUnbounded = -1;

struct XsdType;
struct XsdElement;

// Content types of a complex type.
enum class XsdContent { Empty, TextOnly, ElementOnly, Mixed };

struct XsdParticle {
    enum class Kind { Element, Sequence, Choice, All, Any };
    Kind kind = Kind::Sequence;
    int minOccurs = 1;
    int maxOccurs = 1; // kUnbounded for "unbounded"
    const XsdElement* element = nullptr;  // Kind::Element
    std::vector<XsdParticle> particles;   // groups
    bool IsGroup() const { return kind == Kind::Sequence || kind == Kind::Choice || kind == Kind::All; }
};

struct XsdAttribute {
    std::string name;
    std::string ns;
    const XsdType* type = nullptr;
    std::string fixedValue;
    std::string defaultValue;
    bool hasFixed = false;
    bool hasDefault = false;
    bool required = false;
};

struct XsdType {
    std::string name; // empty for an anonymous type
    std::string ns;
    bool complex = false;
    bool builtin = false;     // a datatype of the XML Schema namespace
    const XsdType* base = nullptr;
    // Complex types only.
    XsdContent content = XsdContent::Empty;
    bool hasModel = false;
    XsdParticle model; // the content model (a group), when hasModel
    std::vector<XsdAttribute> attributes;
};

struct XsdElement {
    std::string name;
    std::string ns;
    const XsdType* type = nullptr; // null: no type could be found
    std::string fixedValue;
    std::string defaultValue;
    bool hasFixed = false;
    bool hasDefault = false;
};

class XsdSchemaSet {
public:
    XsdSchemaSet() = default;
    XsdSchemaSet(const XsdSchemaSet&) = delete;
    XsdSchemaSet& operator=(const XsdSchemaSet&) = delete;

    // Loads the schema and, through the load session, every schema it
    // includes or imports by location (local files relative to the schema;
    // http and https within limits; nothing local from a remote schema; each
    // spelling read once, as libxml2 asks for it). False with a reason when
    // the main schema cannot be read or parsed, when the session's budget is
    // spent, or when its content models or attribute lists would unfold
    // beyond the bounds of CheckXsdSize. A local part that is there but that
    // the loader refuses (larger than its limit) is held as refused (see
    // RefusedPartKey), for libxml2's parse to be refused where it reaches it.
    bool Load(std::string_view pathOrUrl, std::string& error);
    // The same for a schema held in memory; location is its base.
    bool LoadText(std::string_view bytes, const std::string& location, std::string& error);
    // Every read of the next load goes through this session, which must
    // outlive that load; without one the set makes its own with the default
    // budget. The set holds on to neither after the load.
    void SetLoadSession(ResourceLoadSession* session) { m_session = session; }
    // Forbids reading included and imported schemas (used by the fuzz target).
    void SetReadExternal(bool on) { m_readExternal = on; }

    // Every document of the set, location -> bytes, for libxml2's own schema
    // parse: as read, or written out again without the DOCTYPE they had (the
    // set itself reads them so, too). The spellings of one file share its
    // bytes. Documents read that are no schema are held as well (a folder as
    // no bytes), for libxml2 to refuse where it reaches them; only what is not
    // there is missing.
    const SharedDocuments& GetResources() const { return m_resources; }
    const std::string& GetMainLocation() const { return m_mainLocation; }
    xmlDoc* GetMainDocument() const { return m_docs.empty() ? nullptr : m_docs.front().doc.get(); }

    // The first name the model may keep (of an element, attribute, type or
    // group), fixed or default value, or namespace prefix or name declared on
    // the main schema's root, that holds a character Windows-1252 lacks: in
    // the order the documents were read, each in document order; nothing
    // when none does.
    std::optional<TextOutside1252> FindTextOutside1252() const;

    // Global elements in document order (included schemas at their place).
    const std::vector<const XsdElement*>& GetGlobalElements();
    // The datatype name for output: "anySimpleType", a built-in name, or that
    // of the first built-in base; empty for anyType or an unknown type.
    static std::string BuiltinTypeName(const XsdType* type);

private:
    struct Document {
        XmlDocOwner doc;
        std::string location;
        std::string targetNamespace; // chameleon includes take the includer's
        bool elementsQualified = false;
        bool attributesQualified = false;
    };
    struct Key {
        std::string ns;
        std::string local;
        bool operator<(const Key& o) const { return ns != o.ns ? ns < o.ns : local < o.local; }
    };
    struct Globals {
        std::map<Key, xmlNode*> elements, types, groups, attributeGroups, attributes;
    };

    // url: the document's own address as libxml2 has it, against which it
    // takes the document's references.
    bool AddDocument(std::string_view bytes, const SharedBytes& held, const std::string& location,
                     const std::string& url, const std::string& inheritedNamespace, std::string& error);
    ResourceLoadSession& Session();
    void ReadReferences(std::size_t docIndex);
    bool CheckSize(std::string& error) const;
    const Document* DocumentOf(const xmlNode* node) const;
    Key ResolveQName(xmlNode* node, const char* attribute) const;
    std::string NamespaceOfLocal(xmlNode* decl, bool isAttribute) const;

    const XsdElement* MakeElement(xmlNode* decl, bool global);
    const XsdType* TypeByName(const Key& key);
    const XsdType* MakeType(xmlNode* decl);
    const XsdType* Builtin(const std::string& local);
    void FillComplex(XsdType& type, xmlNode* decl);
    void FillSimple(XsdType& type, xmlNode* decl);
    bool ReadParticle(xmlNode* node, XsdParticle& out, int depth);
    void ReadAttributes(xmlNode* parent, std::vector<XsdAttribute>& out, int depth);
    void MergeAttribute(std::vector<XsdAttribute>& list, XsdAttribute attribute);

    std::unique_ptr<ResourceLoadSession> m_ownSession;
    ResourceLoadSession* m_session = nullptr;
    std::vector<Document> m_docs;
    SharedDocuments m_resources;
    // What a document read is handed on as, and why it is not where it is refused.
    struct HandedOn {
        bool made = false;
        SharedBytes bytes;
        std::string refused;
        long refusedLine = 0;
        bool undecodedTail = false;
        std::vector<DoctypeAttributeDefault> attributeDefaults;
    };
    std::map<SharedBytes, HandedOn> m_withoutDtd; // during a load: the bytes read -> those handed on
    std::set<std::string> m_seenLocations; // each as libxml2 spells it
    std::string m_mainLocation;
    Globals m_globals;
    bool m_readExternal = true;
    bool m_globalsListed = false;
    std::vector<const XsdElement*> m_globalElements;
    std::map<const xmlNode*, std::unique_ptr<XsdElement>> m_elements;
    std::map<const xmlNode*, std::unique_ptr<XsdType>> m_types;
    std::map<std::string, std::unique_ptr<XsdType>> m_builtins;
    std::set<const xmlNode*> m_typesInProgress;
    std::set<const xmlNode*> m_groupsInProgress;
    std::set<const xmlNode*> m_attributeGroupsInProgress;
};

} // namespace tarnwick
