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
    auto tree = parser.Parse("upper(name) + str(amount * 10, 4) + iif(year(when) > 2000, 'y', 'n')");
    ASSERT_NE(tree, nullptr) << parser.ErrorCode();
    std::vector<std::string> results;
    for (bool more = context.MoveFirst(); more; more = context.MoveNext()) {
        ASSERT_EQ(context.Evaluate(tree.get()), 0);
        results.push_back(tree->string);
    }
    EXPECT_EQ(results, (std::vector<std::string>{"ALPHA  10y", "BETA  20y", "GAMMA  30y"}));
    EXPECT_TRUE(context.CloseRowset());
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
    EXPECT_FALSE(OpenEvaluationQuery(context, "NoSuchTable", 1));
}

} // namespace
