#pragma once
// Which attributes of a checked file an XML schema types as xs:ID (or a type
// derived from it by restriction), element by element as the file is read.
// libxml2's validation of a stream keeps no IDs (it registers them on the
// attribute nodes of a tree, and a stream has none), so the check keeps them
// itself; libxml2 tells nothing of the types it assigns, so they are found
// here from the schema documents: the declaration of each element follows
// from its parent's type (or, at the root, the global declarations), as in
// a file that is valid up to there.
//
// An element a wildcard skips is not validated and adds no ID. Where a
// reading of names leaves a type open (a list or union of IDs, a name given
// two types in one content model, a schema that redefines another), the
// element and what it holds are left untyped too: the check then keeps fewer
// IDs than the whole-file check, and never tells one that check would not.

#include "core/SharedDocuments.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class XsdIdTypes {
public:
    // A type of the tables: kUntyped for an element whose type is not known
    // here (or that is not validated).
    using TypeId = int;
    static constexpr TypeId kUntyped = -1;

    // Reads the schema documents (location -> bytes) of one schema set whose
    // main document is at mainLocation.
    XsdIdTypes(const SharedDocuments& resources, const std::string& mainLocation);
    ~XsdIdTypes();
    XsdIdTypes(const XsdIdTypes&) = delete;
    XsdIdTypes& operator=(const XsdIdTypes&) = delete;

    // Whether any attribute of the schema can be of an ID type at all:
    // without one there is nothing to keep.
    bool HasIdAttributes() const { return m_hasIdAttributes; }

    // The type of the root element, or of an element under one of the type.
    TypeId RootType(std::string_view ns, std::string_view local);
    TypeId ChildType(TypeId parent, std::string_view ns, std::string_view local);
    // The type an xsi:type names.
    TypeId NamedType(std::string_view ns, std::string_view local);
    // For an attribute of an element of the type: the words that name its
    // type in libxml2's message ("the atomic type 'xs:ID'") when it is an ID
    // type, else null.
    const std::string* IdAttribute(TypeId type, std::string_view ns, std::string_view local);

private:
    struct Doc;
    struct Info;
    struct Key {
        std::string ns;
        std::string local;
    };
    // Names compare without being copied into a Key.
    struct KeyLess {
        using is_transparent = void;
        using View = std::pair<std::string_view, std::string_view>;
        static View Of(const Key& key) { return {key.ns, key.local}; }
        static View Of(const View& view) { return view; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return Of(a) < Of(b);
        }
    };
    template <typename Value>
    using Table = std::map<Key, Value, KeyLess>;
    enum class Process { None, Skip, Lax, Strict, Mixed };
    // What an attribute's simple type is: an ID (with the words that name
    // it), not one, or a type whose IDs are not kept here (list, union).
    struct Simple {
        enum class Kind { NotId, Id, Open } kind = Kind::NotId;
        std::string words;
    };

    // Reads the documents of the set, as libxml2 finds and files them.
    void ReadDocuments(const SharedDocuments& resources, const std::string& mainLocation);
    const Doc* DocOf(const xmlNode* node) const;
    std::string Namespace(const xmlNode* node) const; // the target namespace of node's document
    // The namespace of a QName without one in node's document: none, or in a
    // chameleon document the including one's.
    std::string NoNamespace(const xmlNode* node) const;
    bool ResolveQName(const xmlNode* node, const char* attribute, Key& key) const;
    static xmlNode* Global(const Table<xmlNode*>& table, const Key& key);

    TypeId ElementType(xmlNode* decl, int depth);
    TypeId ComplexType(xmlNode* decl, int depth);
    TypeId TypeByName(const Key& key, int depth);
    Simple SimpleByName(const Key& key, int depth);
    Simple SimpleOf(xmlNode* decl, bool global, int depth);
    Simple AttributeType(xmlNode* decl, int depth);
    void ReadContent(xmlNode* parent, Info& info, int depth);
    void ReadParticle(xmlNode* node, Info& info, int depth);
    void ReadAttributes(xmlNode* parent, Info& info, int depth);
    Process AttributeWildcard(xmlNode* parent, int depth);
    void AddChild(Info& info, const Key& key, xmlNode* decl);
    void AddSubstitutes(Info& info, xmlNode* head, int depth);
    TypeId NewInfo(std::unique_ptr<Info> info);
    // One step of reading the schema, within a bound: groups used many times
    // over in each other unfold without end. Past it, what is left is open.
    bool Spend();
    TypeId ResolveChild(Info& info, const Key& key);

    std::vector<std::unique_ptr<Doc>> m_docs;
    Table<xmlNode*> m_elements, m_types, m_attributes, m_attributeGroups, m_groups;
    std::multimap<Key, xmlNode*, KeyLess> m_substitutes; // head -> global elements that name it
    std::vector<std::unique_ptr<Info>> m_infos;
    std::map<const xmlNode*, TypeId> m_complexIds;
    std::map<const xmlNode*, TypeId> m_elementIds;
    std::map<const xmlNode*, Simple> m_simpleTypes;
    std::set<const xmlNode*> m_inProgress;
    std::uint64_t m_budget = 4'000'000;
    TypeId m_anyType = kUntyped;
    TypeId m_simple = kUntyped; // an element of a simple type: no attributes, no children
    bool m_hasIdAttributes = false;
};

} // namespace tarnwick
