/*
 * Keeps the schema model as five maps from name to owned object, plus the document element's name,
 * and supplies lookup, insertion, root-candidate search and text rewriting over them. Every lookup
 * and insertion goes through two shared helpers, so all maps behave alike: a lookup gives a
 * non-owning pointer or null, and an insertion takes ownership only when the key is new.
 * GetRootElementCandidates only reads the maps. RewriteText rebuilds each map under converted
 * keys, converts the stored objects' fields in the same pass, and converts the document element
 * name last.
 */
#include "schema/Dtd.h"

#include "core/NumberUtils.h"

#include <unordered_set>

namespace tarnwick {

namespace {

// Gives a non-owning pointer to the stored object, or null when no key equals name exactly.
template <class T>
T* FindIn(const CDTD::Map<T>& map, std::string_view name)
{
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

// Fails without touching object when the name is taken, so the first declaration of a name stays
// and the caller still owns the rejected one. The key is a copy of name, which each caller passes
// as a field of the object itself.
template <class T>
bool AddTo(CDTD::Map<T>& map, std::unique_ptr<T>& object, const std::string& name)
{
    if (map.contains(name))
        return false;
    std::string key = name;
    map.emplace(std::move(key), std::move(object));
    return true;
}

using TextRewrite = std::function<std::string(std::string_view)>;

// A key cannot change in place, so a fresh map is filled: each object is fixed first, then moved
// under its converted key. When try_emplace finds the converted key taken, it does not move the
// object, which is then destroyed with the old map on assignment.
template <class T, class Fix>
void RekeyAll(CDTD::Map<T>& map, const TextRewrite& convert, Fix fix)
{
    CDTD::Map<T> rewritten;
    for (auto& [name, object] : map) {
        fix(*object);
        rewritten.try_emplace(convert(name), std::move(object));
    }
    map = std::move(rewritten);
}

// Converts names through the whole content-model tree, depth first; a node with an empty name
// keeps it empty.
void RewriteNode(CContentNode& node, const TextRewrite& convert)
{
    if (!node.GetName().empty())
        node.SetName(convert(node.GetName()));
    for (CContentNode& child : node.GetChildren())
        RewriteNode(child, convert);
}

void RewriteEntity(CEntity& entity, const TextRewrite& convert)
{
    entity.name = convert(entity.name);
    entity.literal = convert(entity.literal);
    entity.replacementText = convert(entity.replacementText);
    entity.notation = convert(entity.notation);
}

// Only element and mixed content count; every other kind, ANY included, rules an element out as a
// root candidate.
bool HasChildContent(int kind)
{
    return kind == kContentElements || kind == kContentMixed;
}

} // namespace

const CElement* CDTD::FindElement(std::string_view name) const { return FindIn(m_elements, name); }
CElement* CDTD::FindElement(std::string_view name) { return FindIn(m_elements, name); }
const CAttList* CDTD::FindAttList(std::string_view elementName) const { return FindIn(m_attLists, elementName); }
CAttList* CDTD::FindAttList(std::string_view elementName) { return FindIn(m_attLists, elementName); }
const CEntity* CDTD::FindParameterEntity(std::string_view name) const { return FindIn(m_parameterEntities, name); }
const CEntity* CDTD::FindGeneralEntity(std::string_view name) const { return FindIn(m_generalEntities, name); }
const CNotation* CDTD::FindNotation(std::string_view name) const { return FindIn(m_notations, name); }

bool CDTD::AddGeneralEntity(std::unique_ptr<CEntity>& entity)
{
    return entity && AddTo(m_generalEntities, entity, entity->name);
}

bool CDTD::AddParameterEntity(std::unique_ptr<CEntity>& entity)
{
    return entity && AddTo(m_parameterEntities, entity, entity->name);
}

bool CDTD::AddNotation(std::unique_ptr<CNotation>& notation)
{
    return notation && AddTo(m_notations, notation, notation->name);
}

bool CDTD::AddElement(std::unique_ptr<CElement>& element)
{
    return element && AddTo(m_elements, element, element->GetName());
}

bool CDTD::AddAttList(std::unique_ptr<CAttList>& list)
{
    return list && AddTo(m_attLists, list, list->GetElementName());
}

bool CDTD::GetRootElementCandidates(std::vector<std::string>& names, bool onlyUnreferenced) const
{
    names.clear();
    if (m_elements.empty())
        return false;
    if (!onlyUnreferenced) {
        for (const auto& [name, element] : m_elements) {
            if (HasChildContent(element->GetKind()))
                names.push_back(name);
        }
        return !names.empty();
    }

    // The set holds views of the map's own keys, which stay valid because nothing changes the map
    // during the call.
    std::unordered_set<std::string_view> candidates;
    // Buckets for about 1.2 times the element count: 10 elements pass 10 + 10 / 5 = 12 to
    // NextPrime.
    candidates.reserve(NextPrime(static_cast<unsigned>(m_elements.size() + m_elements.size() / 5)));
    for (const auto& [name, element] : m_elements) {
        if (HasChildContent(element->GetKind()))
            candidates.insert(name);
    }
    std::vector<std::string> children;
    // Every element is scanned, candidate or not, and an element naming itself drops out too; the
    // scan ends early once no candidate is left.
    for (const auto& entry : m_elements) {
        if (candidates.empty())
            break;
        entry.second->GetChildNames(children);
        for (const std::string& child : children)
            candidates.erase(child);
    }
    for (std::string_view name : candidates)
        names.emplace_back(name);
    return !names.empty();
}

void CDTD::RewriteText(const std::function<std::string(std::string_view)>& convert)
{
    RekeyAll(m_generalEntities, convert, [&](CEntity& entity) { RewriteEntity(entity, convert); });
    RekeyAll(m_parameterEntities, convert, [&](CEntity& entity) { RewriteEntity(entity, convert); });
    RekeyAll(m_notations, convert, [&](CNotation& notation) { notation.name = convert(notation.name); });
    RekeyAll(m_elements, convert, [&](CElement& element) {
        element.SetName(convert(element.GetName()));
        std::vector<std::string> children = element.GetDeclaredChildNames();
        for (std::string& child : children)
            child = convert(child);
        element.SetChildNames(std::move(children));
        if (CContentNode* model = element.GetContentModel())
            RewriteNode(*model, convert);
    });
    RekeyAll(m_attLists, convert, [&](CAttList& list) {
        // The list is rebuilt rather than changed in place, so each attribute is re-added under
        // its converted name; the rebuilt list is then moved into the stored object.
        CAttList rewritten(convert(list.GetElementName()));
        for (const std::string& name : list.GetAttributeNames()) {
            CAttribute attribute = *list.FindAttribute(name);
            attribute.name = convert(attribute.name);
            attribute.element = convert(attribute.element);
            for (std::string& value : attribute.values)
                value = convert(value);
            attribute.defaultValue = convert(attribute.defaultValue);
            rewritten.AddAttribute(std::move(attribute));
        }
        list = std::move(rewritten);
    });
    m_documentElement = convert(m_documentElement);
}

} // namespace tarnwick
