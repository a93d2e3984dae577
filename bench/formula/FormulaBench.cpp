// Evaluates a realistic calculated field (arithmetic, iif, a date function,
// substr and trim of a text field) over 1,000,000 rows held in memory, and the
// same expression written directly in C++, and prints rows per second of both.

#include "core/NumberUtils.h"
#include "core/OleDate.h"
#include "core/Win1252.h"
#include "engine/EvaluationContext.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The formula under test; handWritten below computes the same value in C++, so any change here
// must be made there too or the sample check fails.
constexpr const char* kFormula =
    "iif(qty > 10, qty * price * 0.9, qty * price) + year(shipped) - 2000 + len(trim(substr(name, 2, 8)))";

// One vector per field, all filled to the same length in main; row i is index i of each, and
// ColumnRows takes the row count from qty.size().
struct Columns {
    std::vector<double> qty;
    std::vector<double> price;
    std::vector<DATE> shipped;
    std::vector<std::string> name;
};

// Rows held column by column, read through the evaluation context's row source
// as a rowset of the work database is: columns found by name once, then read
// by position.
class ColumnRows : public IRowSource {
public:
    // Holds only a reference, so the Columns must outlive this source; main keeps them alive until
    // after the last evaluation.
    explicit ColumnRows(const Columns& columns) : m_columns(columns) {}
    bool IsOpen() const override { return true; }
    bool MoveToRow(int row) override
    {
        // A row outside [0, row count) is refused and the current row stays where it was.
        if (row < 0 || static_cast<std::size_t>(row) >= m_columns.qty.size())
            return false;
        m_row = static_cast<std::size_t>(row);
        return true;
    }
    // Lookup by name goes through FindColumn on every call; an unknown name gives -1, which falls
    // to the default case and returns false.
    bool GetColumnValue(std::string_view column, Variant& out) override
    {
        return GetColumnValueAt(FindColumn(column), out);
    }
    int FindColumn(std::string_view column) override
    {
        // The order of these names fixes the positions 0 to 3 that GetColumnValueAt switches on;
        // the two must stay in step.
        static const char* const names[] = {"qty", "price", "shipped", "name"};
        for (int i = 0; i < 4; ++i) {
            if (cp1252::equalsNoCase(column, names[i]))
                return i;
        }
        return -1;
    }
    bool GetColumnValueAt(int column, Variant& out) override
    {
        switch (column) {
        // m_row is read unchecked; it is valid only because MoveToRow accepts nothing past the
        // last row.
        case 0: out.setNumber(m_columns.qty[m_row]); return true;
        case 1: out.setNumber(m_columns.price[m_row]); return true;
        case 2: out.setDate(m_columns.shipped[m_row]); return true;
        case 3: out.setText(m_columns.name[m_row]); return true;
        default: return false;
        }
    }
    void Close() override {}

private:
    const Columns& m_columns;
    std::size_t m_row = 0;
};

// Mirrors kFormula directly on the columns; main rounds its result to 2 decimals before summing or
// comparing it with the formula's value.
double handWritten(const Columns& c, std::size_t i)
{
    const double qty = c.qty[i];
    const double price = c.price[i];
    const double base = qty > 10 ? qty * price * 0.9 : qty * price;
    DateTimeParts parts;
    // If the date does not convert, year is -1 and the row comes out 1999 lower than the
    // formula's, which the sample check would count.
    const int year = OleDateToParts(c.shipped[i], parts) ? parts.year : -1;
    const std::string& name = c.name[i];
    // substr(name, 2, 8) starts at the second character, offset 1, and takes up to 8: " Item 5  "
    // gives "Item 5  ", trimmed to "Item 5", length 6; names shorter than 2 give an empty part.
    std::string_view part = name.size() >= 2 ? std::string_view(name).substr(1, 8) : std::string_view();
    // Both ends lose spaces and the characters tab through carriage return ('\t' to '\r').
    while (!part.empty() && (part.front() == ' ' || (part.front() >= '\t' && part.front() <= '\r')))
        part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || (part.back() >= '\t' && part.back() <= '\r')))
        part.remove_suffix(1);
    return base + year - 2000 + static_cast<double>(part.size());
}

} // namespace

int main(int argc, char** argv)
{
    // Row count from the first argument, 1,000,000 if none.
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    Columns columns;
    columns.qty.reserve(rows);
    columns.price.reserve(rows);
    columns.shipped.reserve(rows);
    columns.name.reserve(rows);
    // qty cycles 0 to 22, so the 0.9 branch is taken for 12 rows in 23; years run 1995 to 2024 and
    // days stop at 28, a day that exists in every month.
    for (std::size_t i = 0; i < rows; ++i) {
        columns.qty.push_back(static_cast<double>(i % 23));
        columns.price.push_back(1.25 + static_cast<double>(i % 97));
        DATE day = 0;
        PartsToOleDate(1995 + static_cast<int>(i % 30), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28),
                       static_cast<int>(i % 24), 0, 0, day);
        columns.shipped.push_back(day);
        columns.name.push_back(" Item " + std::to_string(i % 1000) + "  ");
    }

    InstallFormulaServices();
    CReportDB table;
    // The four fields carry the same names ColumnRows resolves, so the compiled formula can find
    // each of its columns there.
    for (const auto& [name, type] : {std::pair{"qty", kFieldNumeric}, std::pair{"price", kFieldNumeric},
                                     std::pair{"shipped", kFieldDate}, std::pair{"name", kFieldCharacter}}) {
        std::unique_ptr<CTableField> field =
            std::make_unique<CRealField>(name, type, 20, 2, true, 1, 0, 0, 20, nullptr, false, nullptr, false);
        table.AddField(field);
    }
    // The raw pointer is taken before ownership moves into the table; calc stays usable only while
    // table lives.
    auto formula = std::make_unique<CFormulaField>("total", kFieldNumeric, 12, 2, true);
    CFormulaField* calc = formula.get();
    std::unique_ptr<CTableField> owned = std::move(formula);
    table.AddField(owned);
    CParseContext parser(&table);
    if (!calc->Compile(kFormula, &parser)) {
        std::fprintf(stderr, "formula does not compile: error %d at %d\n", parser.ErrorCode(),
                     parser.GetErrorPosition());
        return 1;
    }

    // The context reads the table's fields; SetRowSource hands it ownership of the ColumnRows, so
    // MoveToRow on the context reaches the columns above.
    CEvaluationContext context(&table, false);
    context.InitializeBuffers();
    context.SetRowSource(std::make_unique<ColumnRows>(columns));

    using Clock = std::chrono::steady_clock;
    double formulaSum = 0;
    std::size_t mismatches = 0;
    Variant value;
    const auto start = Clock::now();
    // Timed loop: move to the row, evaluate, and fold the value into a sum that is printed so the
    // work shows in the output.
    for (std::size_t i = 0; i < rows; ++i) {
        context.MoveToRow(static_cast<int>(i));
        calc->Evaluate(value, &context);
        formulaSum += value.asNumber();
    }
    const double formulaSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    double nativeSum = 0;
    const auto nativeStart = Clock::now();
    for (std::size_t i = 0; i < rows; ++i)
        nativeSum += RoundToDecimals(handWritten(columns, i), 2);
    const double nativeSeconds = std::chrono::duration<double>(Clock::now() - nativeStart).count();

    // The two must agree row for row (checked on a sample, outside the timing).
    for (std::size_t i = 0; i < rows; i += 997) {
        context.MoveToRow(static_cast<int>(i));
        calc->Evaluate(value, &context);
        if (std::fabs(value.asNumber() - RoundToDecimals(handWritten(columns, i), 2)) > 1e-6)
            ++mismatches;
    }

    std::printf("formula: %s\n", kFormula);
    std::printf("rows: %zu\n", rows);
    std::printf("formula evaluation: %.0f rows/s (%.3f s, sum %.2f)\n", rows / formulaSeconds, formulaSeconds, formulaSum);
    std::printf("hand-written C++:   %.0f rows/s (%.3f s, sum %.2f)\n", rows / nativeSeconds, nativeSeconds, nativeSum);
    // Above 1 means the formula takes longer than the C++.
    std::printf("ratio: %.1f times the hand-written C++\n", formulaSeconds / nativeSeconds);
    std::printf("sample mismatches: %zu\n", mismatches);
    // Any mismatched sample makes the exit status 1.
    return mismatches == 0 ? 0 : 1;
}
