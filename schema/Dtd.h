#pragma once
// The schema model that the DTD parser and the XDR reader fill: element
// declarations, attribute lists, entities, notations and the document element.
// Names compare exactly everywhere; the maps have no meaningful order and every
// listing sorts by name itself.

#include "schema/AttList.h"
#include "schema/DtdElement.h"
#include "schema/DtdEntity.h"
#include "schema/NameMap.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CDTD {
public:
    template <class T>
    using Map = NameMap<T>;

    CDTD() = default;
    CDTD(const CDTD&) = delete;
    CDTD& operator=(const CDTD&) = delete;

    const CElement* FindElement(std::string_view name) const;
    CElement* FindElement(std::string_view name);
    const CAttList* FindAttList(std::string_view elementName) const;
    CAttList* FindAttList(std::string_view elementName);
    const CEntity* FindParameterEntity(std::string_view name) const;
    const CEntity* FindGeneralEntity(std::string_view name) const;
    const CNotation* FindNotation(std::string_view name) const;

    // Each stores the object under its name (an attribute list under its
    // element name) and takes it, emptying the pointer. False, storing
    // nothing and leaving the object with the caller, when the pointer is null
    // or the name is present already.
    bool AddGeneralEntity(std::unique_ptr<CEntity>& entity);
    bool AddParameterEntity(std::unique_ptr<CEntity>& entity);
    bool AddNotation(std::unique_ptr<CNotation>& notation);
    bool AddElement(std::unique_ptr<CElement>& element);
    bool AddAttList(std::unique_ptr<CAttList>& list);

    const Map<CEntity>& GetGeneralEntities() const { return m_generalEntities; }
    const Map<CEntity>& GetParameterEntities() const { return m_parameterEntities; }
    const Map<CNotation>& GetNotations() const { return m_notations; }
    const Map<CElement>& GetElements() const { return m_elements; }
    const Map<CAttList>& GetAttLists() const { return m_attLists; }

    // Empties the list and adds every element with element or mixed content;
    // with onlyUnreferenced, only those named in no element's content. True
    // when the list is not empty. The order is not meaningful.
    bool GetRootElementCandidates(std::vector<std::string>& names, bool onlyUnreferenced) const;

    const std::string& GetRootElementName() const { return m_documentElement; }
    void SetRootElementName(std::string_view name) { m_documentElement = std::string(name); }

    // Rewrites every name and text of the model through convert (the DTD
    // parser's UTF-8 into the program's Windows-1252). System and public
    // identifiers and bases stay as read: they name files. Of two names that
    // become one, the first found stays.
    void RewriteText(const std::function<std::string(std::string_view)>& convert);

    // The whole model as text, sections sorted by name; nothing for null.
    void Dump(std::ostream* log) const;
    std::string DumpText() const;

private:
    Map<CEntity> m_generalEntities;
    Map<CEntity> m_parameterEntities;
    Map<CNotation> m_notations;
    Map<CElement> m_elements;
    Map<CAttList> m_attLists;
    std::string m_documentElement;
};

} // namespace tarnwick
