// The field table with the real formula language: renames carried into
// formulas, removed and re-added fields, and filter criteria.

#include "FieldTestSupport.h"

#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/FormulaRewriters.h"
#include "engine/FormulaServices.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::MakeReal;

namespace {

// Fixture with a table holding the real fields Price and Qty and the formula field Total, built
// from "Price * Qty". SetUp swaps in the field table services, and TearDown puts the earlier ones
// back so later tests see what they had.
class ReportDBFormulaTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The services the application installs: the mention test sees the table's
        // fields, so "Price * Qty" still mentions Qty after Qty was removed.
        previous = SetFieldTableServices(std::make_shared<CFormulaServices>());
        Add(MakeReal("Price", kFieldNumeric, 1, 0, 0, 8, 8, 2));
        Add(MakeReal("Qty", kFieldNumeric, 1, 0, 10, 4));
        // Total is wrapped in a CDisplayField because ApplyFieldChange takes display fields for
        // both the old and the new state.
        CDisplayField total(std::make_unique<CFormulaField>("Total", kFieldNumeric, 10, 2, true));
        total.SetColumn(0);
        ASSERT_TRUE(total.GetField());
        // Compiled with a null context, so no table is known yet; whether it is bound to the
        // table's fields is checked by AddedFormulaIsCompiledAgainstTheTable.
        static_cast<CCalcField*>(total.GetField())->Compile("Price * Qty", nullptr);
        // A null old state and a new one add the field; the tests below pass a null new state to
        // remove one.
        ASSERT_TRUE(table.ApplyFieldChange(nullptr, &total, true));
    }
    void TearDown() override { SetFieldTableServices(previous); }

    void Add(std::unique_ptr<CRealField> field)
    {
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base, -1, 0, false));
    }
    CCalcField* Total() { return static_cast<CCalcField*>(table.FindField("Total")); }

    // The services that were installed before SetUp, restored by TearDown.
    std::shared_ptr<IFieldTableServices> previous;
    CReportDB table;
};

} // namespace

TEST_F(ReportDBFormulaTest, AddedFormulaIsCompiledAgainstTheTable)
{
    ASSERT_NE(Total(), nullptr);
    EXPECT_TRUE(Total()->IsValid());
    EXPECT_TRUE(Total()->DependsOnField(table.FindField("Price")));
}

TEST_F(ReportDBFormulaTest, RenameIsCarriedIntoFormulas)
{
    CDisplayField before(table.FindField("Price"));
    // after starts from before and is then renamed, so the change is given as a before/after pair.
    CDisplayField after(before, true);
    after.GetField()->SetName("Cost");
    ASSERT_TRUE(table.ApplyFieldChange(&before, &after, true));
    // The rename must reach the expression text itself: Cost appears, Price is gone, and Total
    // still compiles.
    EXPECT_NE(Total()->GetExpression().find("Cost"), std::string::npos) << Total()->GetExpression();
    EXPECT_EQ(Total()->GetExpression().find("Price"), std::string::npos) << Total()->GetExpression();
    EXPECT_TRUE(Total()->IsValid());
}

TEST_F(ReportDBFormulaTest, RemovedFieldInvalidatesAndReAddingRepairs)
{
    CDisplayField qty(table.FindField("Qty"));
    // The copy is taken before removal so the same field can be added back afterwards.
    CDisplayField kept(qty, true);
    // Removing Qty leaves Total naming a field that is gone, so Total stops being valid.
    ASSERT_TRUE(table.ApplyFieldChange(&qty, nullptr, true));
    EXPECT_FALSE(Total()->IsValid());
    std::vector<CTableField*> invalid;
    // Returns true while the table holds an invalid calculated field.
    EXPECT_TRUE(table.CollectInvalidCalcFields(invalid));
    // Re-adding Qty makes Total valid again without Total itself being changed.
    ASSERT_TRUE(table.ApplyFieldChange(nullptr, &kept, true));
    EXPECT_TRUE(Total()->IsValid());
}

TEST_F(ReportDBFormulaTest, FilterCriteriaAgainstRealFormulas)
{
    CCriteriaObject criteria;
    criteria.SetName("00C0FFEE");
    criteria.SetExpression("Total > 10");
    ASSERT_TRUE(table.ApplyFilterChange(nullptr, &criteria));
    // The filter field is named "_f" followed by the criteria's name.
    CTableField* filter = table.FindField("_f00C0FFEE");
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->IsFilter());
    EXPECT_TRUE(criteria.Validate(&table));

    // The formula the filter uses stops compiling: the filter cannot be built.
    CDisplayField qty(table.FindField("Qty"));
    ASSERT_TRUE(table.ApplyFieldChange(&qty, nullptr, true));
    EXPECT_FALSE(Total()->IsValid());
    // Validate goes through Total, so an invalid Total makes the criteria fail too.
    EXPECT_FALSE(criteria.Validate(&table));

    // Renamed on a copy, leaving criteria as it was; the rename works even while Total is invalid.
    CCriteriaObject renamed = criteria;
    EXPECT_TRUE(renamed.RenameField("Total", "Amount", &table));
    EXPECT_NE(renamed.GetExpression().find("Amount"), std::string::npos);
}

// Nothing is installed here, so the default services must already be CFormulaServices for adding,
// renaming and filtering to work.
TEST(ReportDBDefaultServices, FormulasWorkWithoutInstallingAnything)
{
    ASSERT_NE(dynamic_cast<CFormulaServices*>(GetFieldTableServices().get()), nullptr);
    CReportDB table;
    std::unique_ptr<CTableField> price = MakeReal("Price", kFieldNumeric, 1, 0, 0, 8, 8, 2);
    ASSERT_TRUE(table.AddField(price, -1, 0, false));
    CDisplayField total(std::make_unique<CFormulaField>("Total", kFieldNumeric, 10, 2, true));
    static_cast<CCalcField*>(total.GetField())->Compile("Price * 2", nullptr);
    ASSERT_TRUE(table.ApplyFieldChange(nullptr, &total, true));
    auto* added = static_cast<CCalcField*>(table.FindField("Total"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsValid());

    CDisplayField before(table.FindField("Price"));
    CDisplayField after(before, true);
    after.GetField()->SetName("Cost");
    ASSERT_TRUE(table.ApplyFieldChange(&before, &after, true));
    // added was taken before the rename and is read after it, so the rename has to update the
    // existing Total in place.
    EXPECT_NE(added->GetExpression().find("Cost"), std::string::npos) << added->GetExpression();

    CCriteriaObject criteria;
    criteria.SetName("0000BEEF");
    criteria.SetExpression("Total > 1");
    EXPECT_TRUE(table.ApplyFilterChange(nullptr, &criteria));
    EXPECT_NE(table.FindField("_f0000BEEF"), nullptr);
}
