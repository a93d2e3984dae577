#pragma once
// A template's filter: the formula text and the name of its hidden filter field.
// Renaming fields inside the formula and validating it against the field table
// belong to the field table's code.

#include <string>

namespace tarnwick {

class CCriteriaObject {
public:
    const std::string& GetExpression() const { return m_expression; }
    void SetExpression(std::string expression) { m_expression = std::move(expression); }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // "_f" followed by the name: the filter field of the field table.
    std::string GetFilterFieldName() const { return "_f" + m_name; }

    void Clear()
    {
        m_expression.clear();
        m_name.clear();
    }

    bool operator==(const CCriteriaObject&) const = default;

private:
    std::string m_expression;
    std::string m_name;
};

} // namespace tarnwick
