#pragma once
// A row source over rows held in memory: the table view's preview, tests and
// benchmarks evaluate formulas over it like over the work database.

#include "engine/EvaluationContext.h"

#include <string>
#include <vector>

namespace tarnwick {

class CMemoryRowSource : public IRowSource {
public:
    explicit CMemoryRowSource(std::vector<std::string> columns) : m_columns(std::move(columns)) {}

    // Appends a row: one value per column (missing values are empty).
    void AddRow(std::vector<Variant> values);
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    bool IsOpen() const override { return m_open; }
    bool MoveToRow(int row) override;
    bool GetColumnValue(std::string_view column, Variant& out) override;
    void Close() override { m_open = false; }
    int FindColumn(std::string_view column) override;
    bool GetColumnValueAt(int column, Variant& out) override;

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    int m_current = -1;
    bool m_open = true;
};

} // namespace tarnwick
