#pragma once
// An element declaration of the schema model: its content kind, the child
// names of mixed content and the content model of element content.

#include "schema/ContentNode.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Content kinds.
inline constexpr int kContentAny = 0;
inline constexpr int kContentEmpty = 1;
inline constexpr int kContentText = 2;     // (#PCDATA)
inline constexpr int kContentElements = 3; // a content model
inline constexpr int kContentMixed = 4;    // (#PCDATA|a|b)*

class CElement {
public:
    CElement() = default;
    explicit CElement(std::string name, int kind = kContentAny);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

    // The names as declared (kind 4: the names of '(#PCDATA|a|b)*').
    const std::vector<std::string>& GetDeclaredChildNames() const { return m_childNames; }
    void SetChildNames(std::vector<std::string> names) { m_childNames = std::move(names); }
    void AddChildName(std::string name) { m_childNames.push_back(std::move(name)); }

    // Empties the list, then for element content adds the model's leaf names
    // in depth-first order (repeats kept), for mixed content the declared
    // names; other kinds leave it empty.
    void GetChildNames(std::vector<std::string>& names) const;
    std::vector<std::string> GetChildNames() const;

    // Null when the element has no model.
    const CContentNode* GetContentModel() const { return m_model ? &*m_model : nullptr; }
    CContentNode* GetContentModel() { return m_model ? &*m_model : nullptr; }
    // Replaces the previous model.
    void SetContentModel(CContentNode model) { m_model = std::move(model); }
    void ClearContentModel() { m_model.reset(); }

private:
    std::string m_name;
    int m_kind = kContentAny;
    std::vector<std::string> m_childNames;
    std::optional<CContentNode> m_model;
};

} // namespace tarnwick
