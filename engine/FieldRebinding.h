#pragma once
// Where the field references of a table's calculated fields go when the
// fields they name are replaced: a copy of the table moves each reference to
// the copy's field in the same place, and a field that leaves the table
// leaves no reference to itself behind.

#include <unordered_map>

namespace tarnwick {

class CTableField;

class CFieldRebinding {
public:
    void Map(const CTableField* from, CTableField* to) { m_fields[from] = to; }
    // The field that takes the place of `from`; null when none does. The
    // pointer is only compared, never read through.
    CTableField* Find(const CTableField* from) const
    {
        const auto found = m_fields.find(from);
        return found == m_fields.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<const CTableField*, CTableField*> m_fields;
};

} // namespace tarnwick
