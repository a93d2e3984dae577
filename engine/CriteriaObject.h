#pragma once
// A template's filter: the formula text and the name of its hidden filter field
// ("_f" + name), which the field table creates, renames and removes.

#include <string>
#include <string_view>

namespace tarnwick {

class CReportDB;

class CCriteriaObject {
public:
    const std::string& GetExpression() const { return m_expression; }
    void SetExpression(std::string expression) { m_expression = std::move(expression); }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // "_f" followed by the name: the filter field of the field table.
    std::string GetFilterFieldName() const { return "_f" + m_name; }

    // Rewrites the formula for a renamed field; true when it changed.
    bool RenameField(std::string_view oldName, std::string_view newName, CReportDB* fields);
    // The filter field exists in the table, is a valid filter field and uses no
    // calculated field that is not valid.
    bool Validate(const CReportDB* fields) const;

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
