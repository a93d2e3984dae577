/*
 * Constructs an element from a name and a content kind; the value-returning GetChildNames builds
 * its result through the filling overload, which clears the caller's vector first, so a reused
 * vector never keeps names from an earlier call.
 */
#include "schema/DtdElement.h"

namespace tarnwick {

CElement::CElement(std::string name, int kind) : m_name(std::move(name)), m_kind(kind) {}

void CElement::GetChildNames(std::vector<std::string>& names) const
{
    names.clear();
    if (m_kind == kContentElements) {
        if (m_model)
            m_model->CollectLeafNames(names);
    } else if (m_kind == kContentMixed) {
        names = m_childNames;
    }
}

std::vector<std::string> CElement::GetChildNames() const
{
    std::vector<std::string> names;
    GetChildNames(names);
    return names;
}

} // namespace tarnwick
