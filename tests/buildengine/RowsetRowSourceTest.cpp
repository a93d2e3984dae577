// Formulas evaluated over rows of the work database.

#include "WorkDbFixture.h"

#include "buildengine/RowsetRowSource.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

namespace {

using namespace tarnwick;

class RowsetRowSourceTest : public WorkDbFixture {
protected:
    // Installs the formula services and adds NAME, AMOUNT and WHEN to the report table so parsed
    // formulas can resolve those names, then builds table L1 with three rows. The tests below rely
    // on its amounts 1 to 3 and line keys 10, 20 and 30.
    void SetUp() override
    {
        WorkDbFixture::SetUp();
        InstallFormulaServices();
        for (const auto& [name, type] : {std::pair{"NAME", kFieldCharacter}, std::pair{"AMOUNT", kFieldNumeric},
                                         std::pair{"WHEN", kFieldDate}}) {
            std::unique_ptr<CTableField> field =
                std::make_unique<CRealField>(name, type, 20, 2, true, 1, 0, 0, 20, nullptr, false, nullptr, false);
            ASSERT_TRUE(table.AddField(field));
        }
        COleDbWrapper db;
        MakeTable(db, "L1", {"alpha", "beta", "gamma"});
        db.Disconnect();
    }

    CReportDB table;
};

TEST_F(RowsetRowSourceTest, EvaluatesFormulasRowByRow)
{
    CEvaluationContext context(&table, false);
    ASSERT_TRUE(OpenEvaluationQuery(context, "L1", 1));
    CParseContext parser(&table);
    // For the first row, upper gives ALPHA, amount 1 times 10 formatted to width 4 gives two
    // spaces and 10, and a year after 2000 adds y, so the result is ALPHA  10y.
    auto tree = parser.Parse("upper(name) + str(amount * 10, 4) + iif(year(when) > 2000, 'y', 'n')");
    ASSERT_NE(tree, nullptr) << parser.ErrorCode();
    std::vector<std::string> results;
    for (bool more = context.MoveFirst(); more; more = context.MoveNext()) {
        // Evaluate returns 0 on success and leaves the text result in the tree's string.
        ASSERT_EQ(context.Evaluate(tree.get()), 0);
        results.push_back(tree->string);
    }
    EXPECT_EQ(results, (std::vector<std::string>{"ALPHA  10y", "BETA  20y", "GAMMA  30y"}));
    EXPECT_TRUE(context.CloseRowset());
    // Once the rowset is closed, evaluation fails with -1.
    EXPECT_EQ(context.Evaluate(tree.get()), -1);
}

TEST_F(RowsetRowSourceTest, QueriesAndMissingTables)
{
    CEvaluationContext context(&table, false);
    ASSERT_TRUE(OpenEvaluationQuery(context, "SELECT * FROM L1 WHERE _line > 15 ORDER BY _line", 1));
    ASSERT_TRUE(context.MoveFirst());
    CParseContext parser(&table);
    auto tree = parser.Parse("name");
    ASSERT_EQ(context.Evaluate(tree.get()), 0);
    EXPECT_EQ(tree->string, "beta");
    // A name that is not a table fails to open.
    EXPECT_FALSE(OpenEvaluationQuery(context, "NoSuchTable", 1));
}

// Columns are found once by name and then read by position, row after row,
// with the same values the name gives.
TEST_F(RowsetRowSourceTest, ColumnsAreReadByTheirPosition)
{
    CRowsetRowSource source;
    ASSERT_TRUE(source.OpenQuery("L1", 1, nullptr));
    // Lookups ignore case: name, AMOUNT and _Line all match, and asking again for name gives the
    // same position.
    const int name = source.FindColumn("name");
    const int amount = source.FindColumn("AMOUNT");
    const int line = source.FindColumn("_Line");
    ASSERT_GE(name, 0);
    ASSERT_GE(amount, 0);
    ASSERT_GE(line, 0);
    EXPECT_EQ(source.FindColumn("NoSuchColumn"), -1);
    EXPECT_EQ(source.FindColumn("name"), name);

    const std::vector<std::string> names{"alpha", "beta", "gamma"};
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(source.MoveToRow(row));
        Variant byPosition, byName;
        ASSERT_TRUE(source.GetColumnValueAt(name, byPosition));
        ASSERT_TRUE(source.GetColumnValue("NAME", byName));
        EXPECT_EQ(byPosition, byName);
        EXPECT_EQ(byPosition.asText(), names[static_cast<size_t>(row)]);
        ASSERT_TRUE(source.GetColumnValueAt(amount, byPosition));
        EXPECT_DOUBLE_EQ(byPosition.asNumber(), row + 1.0);
        ASSERT_TRUE(source.GetColumnValueAt(line, byPosition));
        EXPECT_EQ(byPosition, Variant::int32(10 * (row + 1)));
    }
    Variant none;
    // Positions below zero or past the last column fail instead of reading.
    EXPECT_FALSE(source.GetColumnValueAt(-1, none));
    EXPECT_FALSE(source.GetColumnValueAt(1000, none));
}

// A position stays the column it was found for when the source opens another
// query with its columns in another order, or names them otherwise.
TEST_F(RowsetRowSourceTest, PositionsFollowTheirColumnIntoTheNextQuery)
{
    CRowsetRowSource source;
    ASSERT_TRUE(source.OpenQuery("SELECT name, amount FROM L1 ORDER BY _line", 1, nullptr));
    const int amount = source.FindColumn("amount");
    const int name = source.FindColumn("name");
    ASSERT_TRUE(source.MoveToRow(0));
    Variant value;
    ASSERT_TRUE(source.GetColumnValueAt(amount, value));
    EXPECT_DOUBLE_EQ(value.asNumber(), 1.0);

    // The new query puts the columns in another order and sorts descending, so row 0 is gamma with
    // amount 3, and the positions found for the first query still reach amount and name.
    ASSERT_TRUE(source.OpenQuery("SELECT _line, amount, name FROM L1 ORDER BY _line DESC", 1, nullptr));
    ASSERT_TRUE(source.MoveToRow(0));
    ASSERT_TRUE(source.GetColumnValueAt(amount, value));
    EXPECT_DOUBLE_EQ(value.asNumber(), 3.0);
    ASSERT_TRUE(source.GetColumnValueAt(name, value));
    EXPECT_EQ(value.asText(), "gamma");

    // Requested names map onto the columns in order.
    const std::vector<std::string> aliases{"KEY", "SUM", "WHO"};
    // The alias list renames the three selected columns to KEY, SUM and WHO; row 1 in ascending
    // line order is beta, found through WHO written in lower case.
    ASSERT_TRUE(source.OpenQuery("SELECT _line, amount, name FROM L1 ORDER BY _line", 1, &aliases));
    ASSERT_TRUE(source.MoveToRow(1));
    ASSERT_TRUE(source.GetColumnValueAt(source.FindColumn("who"), value));
    EXPECT_EQ(value.asText(), "beta");
    // A name the new query lacks reads as nothing.
    EXPECT_FALSE(source.GetColumnValueAt(name, value));
}

} // namespace
