// A template's filter field carries its criteria: the field table attaches
// them when it makes the field, and a filter field without them is not valid.

#include "FieldTestSupport.h"

#include "engine/CriteriaObject.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/ReportDB.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

class FilterFieldCriteriaTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = SetFieldTableServices(std::make_shared<CFormulaServices>());
        std::unique_ptr<CTableField> qty = fieldtest::MakeReal("Qty", kFieldNumeric, 1, 0, 0, 4);
        ASSERT_TRUE(table.AddField(qty, -1, 0, false));
        criteria.SetName("0A1B");
        criteria.SetExpression("Qty > 2");
    }
    void TearDown() override { SetFieldTableServices(previous); }

    std::shared_ptr<IFieldTableServices> previous;
    CReportDB table;
    CCriteriaObject criteria;
};

TEST_F(FilterFieldCriteriaTest, AddedFilterFieldKeepsItsOwnCopyOfItsCriteria)
{
    auto made = std::make_unique<CCriteriaObject>(criteria);
    ASSERT_TRUE(table.AddFilterField(*made));
    auto* filter = dynamic_cast<CFilterField*>(table.FindField("_f0A1B"));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->GetCriteria(), nullptr);
    EXPECT_NE(filter->GetCriteria(), made.get());
    EXPECT_EQ(*filter->GetCriteria(), criteria);
    EXPECT_TRUE(filter->IsValid());
    EXPECT_TRUE(criteria.Validate(&table));
    // The criteria it was made from may go (a profile reader's are its own);
    // the field and a copy of the table (an editor's) keep theirs.
    made.reset();
    CReportDB copy(table);
    auto* copied = dynamic_cast<CFilterField*>(copy.FindField("_f0A1B"));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->GetCriteria(), nullptr);
    EXPECT_NE(copied->GetCriteria(), filter->GetCriteria());
    EXPECT_EQ(*copied->GetCriteria(), criteria);
    EXPECT_TRUE(copied->IsValid());
}

TEST_F(FilterFieldCriteriaTest, FilterFieldWithoutCriteriaIsNotValid)
{
    CFilterField bare("_fX");
    const auto context = GetFieldTableServices()->CreateParseContext(table);
    ASSERT_TRUE(bare.Compile("Qty > 2", context.get()));
    EXPECT_FALSE(bare.IsValid());
    bare.SetCriteria(&criteria);
    EXPECT_TRUE(bare.IsValid());
    // Criteria alone do not make a formula that does not compile valid.
    bare.Compile("Nothing > 2", context.get());
    EXPECT_FALSE(bare.IsValid());
}

} // namespace
