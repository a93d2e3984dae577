#include "schema/Dtd.h"

#include "core/NumberUtils.h"

#include <unordered_set>

namespace tarnwick {

namespace {

template <class T>
T* FindIn(const CDTD::Map<T>& map, std::string_view name)
{
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

template <class T>
bool AddTo(CDTD::Map<T>& map, std::unique_ptr<T>& object, const std::string& name)
{
    if (map.contains(name))
        return false;
    std::string key = name;
    map.emplace(std::move(key), std::move(object));
    return true;
}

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

    std::unordered_set<std::string_view> candidates;
    candidates.reserve(NextPrime(static_cast<unsigned>(m_elements.size() + m_elements.size() / 5)));
    for (const auto& [name, element] : m_elements) {
        if (HasChildContent(element->GetKind()))
            candidates.insert(name);
    }
    std::vector<std::string> children;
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

} // namespace tarnwick
