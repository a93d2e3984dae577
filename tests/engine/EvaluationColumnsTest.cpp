// Field reads over a row source: each field's column is found by name once
// per query and then read by position, and a renamed field or a new query
// finds its column again.

#include "FormulaTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;

// Rows held in memory that count how they are asked.
class CountingRows : public IRowSource {
public:
    CountingRows(std::vector<std::string> columns, std::vector<std::vector<double>> rows, bool byPosition = true)
        : m_columns(std::move(columns)), m_rows(std::move(rows)), m_byPosition(byPosition)
    {
    }

    bool IsOpen() const override { return true; }
    bool MoveToRow(int row) override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
            return false;
        m_row = static_cast<std::size_t>(row);
        return true;
    }
    bool GetColumnValue(std::string_view column, Variant& out) override
    {
        ++byName;
        return Read(Find(column), out);
    }
    void Close() override {}
    int FindColumn(std::string_view column) override
    {
        ++finds;
        return m_byPosition ? Find(column) : -1;
    }
    bool GetColumnValueAt(int column, Variant& out) override
    {
        ++byPositionReads;
        return Read(column, out);
    }

    int finds = 0;
    int byName = 0;
    int byPositionReads = 0;

private:
    int Find(std::string_view column) const
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i] == column)
                return static_cast<int>(i);
        }
        return -1;
    }
    bool Read(int column, Variant& out) const
    {
        if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size())
            return false;
        out.setNumber(m_rows[m_row][static_cast<std::size_t>(column)]);
        return true;
    }

    std::vector<std::string> m_columns;
    std::vector<std::vector<double>> m_rows;
    bool m_byPosition;
    std::size_t m_row = 0;
};

class EvaluationColumnsTest : public ::testing::Test {
protected:
    EvaluationColumnsTest()
    {
        a = &t.AddReal("a", kFieldNumeric, 10, 2);
        t.AddReal("b", kFieldNumeric, 10, 2);
        t.AddFormula("twice", kFieldNumeric, "a * 2");
    }

    // Opens the rows and returns them (owned by the context).
    CountingRows& Open(std::vector<std::string> columns, std::vector<std::vector<double>> rows, bool byPosition = true)
    {
        auto source = std::make_unique<CountingRows>(std::move(columns), std::move(rows), byPosition);
        CountingRows& raw = *source;
        context.InitializeBuffers();
        context.SetRowSource(std::move(source));
        return raw;
    }

    double Value(parsenode& tree, int row)
    {
        EXPECT_TRUE(context.MoveToRow(row));
        EXPECT_EQ(context.Evaluate(&tree), 0);
        return tree.number;
    }

    std::unique_ptr<parsenode> Parse(std::string_view formula)
    {
        CParseContext parser(&t.table);
        auto tree = parser.Parse(formula);
        EXPECT_NE(tree, nullptr) << formula;
        return tree;
    }

    FormulaTable t;
    CTableField* a = nullptr;
    CEvaluationContext context{&t.table, false};
};

TEST_F(EvaluationColumnsTest, EachColumnIsFoundOncePerQueryAndReadByPosition)
{
    CountingRows& rows = Open({"b", "a", "twice"}, {{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
    auto tree = Parse("a + b * 100 + twice + a");
    ASSERT_NE(tree, nullptr);
    for (int row = 0; row < 3; ++row)
        EXPECT_DOUBLE_EQ(Value(*tree, row), 10.0 * (row + 1) * 4 + 100.0 * (row + 1)) << row;
    // Once for each report field; the calculated field is computed, never read.
    EXPECT_EQ(rows.finds, 2);
    EXPECT_EQ(rows.byName, 0);
    // One read of each report column per row: the second "a" comes from the row cache.
    EXPECT_EQ(rows.byPositionReads, 6);
}

TEST_F(EvaluationColumnsTest, ARenamedFieldOrANewQueryFindsItsColumnAgain)
{
    Open({"a", "b", "c"}, {{1, 2, 3}});
    auto tree = Parse("a");
    ASSERT_NE(tree, nullptr);
    EXPECT_DOUBLE_EQ(Value(*tree, 0), 1);

    // The tree keeps the field; the field now names another column.
    ASSERT_TRUE(a->SetName("c"));
    context.InvalidateRow();
    EXPECT_DOUBLE_EQ(Value(*tree, 0), 3);

    // A query with its columns in another order.
    CountingRows& rows = Open({"b", "c"}, {{7, 8}});
    EXPECT_DOUBLE_EQ(Value(*tree, 0), 8);
    EXPECT_EQ(rows.finds, 1);
}

TEST_F(EvaluationColumnsTest, SourcesThatReadByNameOnlyAndMissingColumns)
{
    CountingRows& rows = Open({"a", "b"}, {{4, 5}, {6, 7}}, false);
    auto tree = Parse("a + b");
    ASSERT_NE(tree, nullptr);
    EXPECT_DOUBLE_EQ(Value(*tree, 0), 9);
    EXPECT_DOUBLE_EQ(Value(*tree, 1), 13);
    EXPECT_EQ(rows.byName, 4);
    EXPECT_EQ(rows.byPositionReads, 0);

    // A field without a column fails the formula, as a read by name does.
    Open({"b"}, {{1}});
    context.SetErrorCode(0);
    ASSERT_TRUE(context.MoveToRow(0));
    EXPECT_EQ(context.Evaluate(tree.get()), -1);
    EXPECT_EQ(context.GetErrorCode(), formula::kErrInternal);
}

} // namespace
