// The evaluation context: rows, the row cache, the empty and null rules,
// text and date comparison, the record buffer and the stamped clock.

#include "FormulaTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

class EvaluationContextTest : public ::testing::Test {
protected:
    EvaluationContextTest()
    {
        t.AddReal("num", kFieldNumeric, 10, 2);
        t.AddReal("txt", kFieldCharacter, 20);
        t.AddReal("day", kFieldDate);
    }
    FormulaTable t;
};

TEST_F(EvaluationContextTest, EvaluateNeedsOpenRows)
{
    CEvaluationContext context(&t.table, false);
    CParseContext parser(&t.table);
    auto tree = parser.Parse("1 + 1");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(context.Evaluate(tree.get()), -1);   // no rows, even for a formula that names no field
    EXPECT_EQ(context.Evaluate(nullptr), -1);
    CEvaluationContext noTable(nullptr, false);
    noTable.SetRowSource(std::make_unique<CMemoryRowSource>(std::vector<std::string>{}));
    EXPECT_EQ(noTable.Evaluate(tree.get()), -1);
    context.SetRowSource(std::make_unique<CMemoryRowSource>(std::vector<std::string>{}));
    EXPECT_EQ(context.Evaluate(tree.get()), 0);
    EXPECT_DOUBLE_EQ(tree->number, 2);
    context.CloseRowset();
    EXPECT_EQ(context.Evaluate(tree.get()), -1);
}

TEST_F(EvaluationContextTest, EmptyAndNullRules)
{
    t.AddFormula("calcnum", kFieldNumeric, "iif(num > 100, num, 1/0)");
    ASSERT_TRUE(t.lastCompiled);
    t.AddFormula("calctxt", kFieldCharacter, "iif(num > 100, txt, substr(txt, 1/0))");
    ASSERT_TRUE(t.lastCompiled);
    t.SetRows({{Variant(), Variant(), Variant()}, {Variant::number(5), Variant::text(""), Variant::text("x")}});

    // Row 1: every report field gives no value.
    EXPECT_DOUBLE_EQ(t.Run("num + 1").number, 1);   // an empty numeric report field reads as 0
    EXPECT_EQ(t.Run("isnull(num)").number, 1);      // ... but not inside the null test
    const Outcome calc = t.Run("calcnum + 1");
    EXPECT_FALSE(calc.evaluated);                    // an empty calculated numeric field fails
    EXPECT_EQ(calc.evalError, kErrInvalidValue);
    EXPECT_EQ(t.Run("isnull(calcnum)").number, 1);
    const Outcome date = t.Run("year(day)");
    EXPECT_FALSE(date.evaluated);
    EXPECT_EQ(date.evalError, kErrInvalidValue);
    EXPECT_EQ(t.Run("isnull(day)").number, 1);
    EXPECT_TRUE(t.Run("txt = ''").evaluated);        // no value reads as the empty text
    EXPECT_EQ(t.Run("isempty(txt)").number, 1);
    EXPECT_EQ(t.Run("isnull(txt)").number, 1);
    EXPECT_EQ(t.Run("isnull(calctxt)").number, 1);

    // Row 2: an empty text is a value; a non-date value in a date field is a null date.
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(t.Run("isempty(txt)").number, 1);
    EXPECT_EQ(t.Run("isnull(txt)").number, 0);
    const Outcome nullDate = t.Run("year(day)");
    ASSERT_TRUE(nullDate.evaluated);
    EXPECT_EQ(nullDate.number, -1);
    EXPECT_EQ(t.Run("day = day").number, 0);   // two null dates never compare equal
    EXPECT_EQ(t.Run("day <> day").number, 0);
}

TEST_F(EvaluationContextTest, WildcardsOnlyOutsideFieldValues)
{
    t.SetRows({{Variant(), Variant::text("AXB")}, {Variant(), Variant::text("A*B")}, {Variant(), Variant::text("AB   ")},
               {Variant(), Variant::text("ABC")}});
    EXPECT_EQ(t.Run("'A*C' = txt").number, 1);
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(t.Run("txt = 'AB'").number, 0);     // the field's "*" is an ordinary character
    EXPECT_EQ(t.Run("txt = 'A*'").number, 1);
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(t.Run("'AB' = txt").number, 1);     // trailing blanks never matter
    EXPECT_EQ(t.Run("'A' < txt").number, 1);
    EXPECT_EQ(t.Run("'ab' = txt").number, 1);     // case is ignored
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(t.Run("'A?C' = txt").number, 1);
    EXPECT_EQ(t.Run("'A?C?' = txt").number, 1);
    EXPECT_EQ(t.Run("'A?' = txt").number, 0);
}

TEST_F(EvaluationContextTest, CaseSensitiveContext)
{
    CParseContext parser(&t.table);
    auto tree = parser.Parse("'ab' = 'AB'");
    ASSERT_NE(tree, nullptr);
    CEvaluationContext sensitive(&t.table, true);
    sensitive.SetRowSource(std::make_unique<CMemoryRowSource>(std::vector<std::string>{}));
    ASSERT_EQ(sensitive.Evaluate(tree.get()), 0);
    EXPECT_EQ(tree->number, 0);
    auto at = parser.Parse("at('B', 'abc')");
    ASSERT_EQ(sensitive.Evaluate(at.get()), 0);
    EXPECT_EQ(at->number, 0);
}

TEST_F(EvaluationContextTest, CalculatedFieldsAreComputedOncePerRow)
{
    CFormulaField& calc = t.AddFormula("twice", kFieldNumeric, "num * 2");
    ASSERT_TRUE(t.lastCompiled);
    t.SetRows({{Variant::number(1)}, {Variant::number(2)}});
    EXPECT_DOUBLE_EQ(t.context->RowData().GetValue(calc.GetFieldIndex()).asNumber(), 0);
    CParseContext parser(&t.table);
    auto tree = parser.Parse("twice + twice");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(t.context->Evaluate(tree.get()), 0);
    EXPECT_DOUBLE_EQ(tree->number, 4);
    EXPECT_TRUE(t.context->RowData().IsValid(calc.GetFieldIndex()));

    // The cached value stays until the row moves.
    t.context->StoreCachedValue(calc.GetFieldIndex(), Variant::number(100));
    ASSERT_EQ(t.context->Evaluate(tree.get()), 0);
    EXPECT_DOUBLE_EQ(tree->number, 200);
    EXPECT_TRUE(t.context->MoveToRow(0));   // the current row: the cache is kept
    EXPECT_TRUE(t.context->RowData().IsValid(calc.GetFieldIndex()));
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_FALSE(t.context->RowData().IsValid(calc.GetFieldIndex()));
    ASSERT_EQ(t.context->Evaluate(tree.get()), 0);
    EXPECT_DOUBLE_EQ(tree->number, 8);
    EXPECT_FALSE(t.context->MoveNext());
    EXPECT_FALSE(t.context->MoveToRow(-1));
}

TEST_F(EvaluationContextTest, RowDataSlots)
{
    CRowData data;
    EXPECT_TRUE(data.SetSize(3));
    EXPECT_FALSE(data.SetValue(3, Variant::number(1)));
    EXPECT_FALSE(data.SetValue(-1, Variant::number(1)));
    EXPECT_TRUE(data.SetValue(2, Variant::text("x")));
    EXPECT_TRUE(data.IsValid(2));
    EXPECT_EQ(data.GetValue(2).asText(), "x");
    EXPECT_TRUE(data.GetValue(7).isEmpty());
    data.Invalidate();
    EXPECT_FALSE(data.IsValid(2));
    EXPECT_TRUE(data.GetValue(2).isEmpty());
    EXPECT_FALSE(data.SetSize(-1));
}

TEST_F(EvaluationContextTest, RecordBuffer)
{
    CEvaluationContext context(&t.table, false);
    EXPECT_FALSE(context.AllocateRecordBuffer(-1));
    std::string out;
    EXPECT_FALSE(context.GetRecordText(0, 1, out));   // no buffer yet
    ASSERT_TRUE(context.AllocateRecordBuffer(10));
    EXPECT_EQ(context.RecordBuffer(), std::string(10, ' '));
    context.RecordBuffer().replace(2, 5, "ab   ");
    EXPECT_TRUE(context.GetRecordText(2, 5, out));
    EXPECT_EQ(out, "ab");
    EXPECT_TRUE(context.GetRecordText(2, -1, out));
    EXPECT_EQ(out, "ab");
    EXPECT_FALSE(context.GetRecordText(8, 3, out));
    EXPECT_FALSE(context.GetRecordText(-1, 3, out));
    EXPECT_FALSE(context.GetRecordText(11, -1, out));
    context.ClearRecordBuffer();
    EXPECT_EQ(context.RecordBuffer(), std::string(10, ' '));
}

TEST_F(EvaluationContextTest, ClockIsStampedAndInjectable)
{
    std::int64_t now = 1000;
    SetClockSource([&] { return now; });
    StampCurrentTime();
    EXPECT_EQ(GetStampedTime(), 1000);
    now = 2000;
    EXPECT_EQ(GetStampedTime(), 1000);   // every formula of one load sees the same time
    StampCurrentTime();
    EXPECT_EQ(GetStampedTime(), 2000);
    SetClockSource(nullptr);
    StampCurrentTime();
    EXPECT_GT(GetStampedTime(), 1600000000);
}

TEST_F(EvaluationContextTest, NestedCalculatedFieldsAreBounded)
{
    // A chain of formulas each using the previous one evaluates; the nesting
    // bound only stops definitions that slipped past the compile checks.
    t.AddFormula("c0", kFieldNumeric, "num + 1");
    for (int i = 1; i < 20; ++i)
        t.AddFormula("c" + std::to_string(i), kFieldNumeric, "c" + std::to_string(i - 1) + " + 1");
    ASSERT_TRUE(t.lastCompiled);
    t.SetRows({{Variant::number(0)}});
    const Outcome out = t.Run("c19");
    ASSERT_TRUE(out.evaluated);
    EXPECT_DOUBLE_EQ(out.number, 20);
}

TEST_F(EvaluationContextTest, DeepChainsOfDeepFormulasFailInsteadOfOverflowing)
{
    // Every formula nests 200 levels and uses the previous field: together far
    // deeper than one walk may go.
    std::string deep = "num";
    for (int i = 0; i < 200; ++i)
        deep = "(" + deep + ")";
    t.AddFormula("d0", kFieldNumeric, deep);
    for (int i = 1; i < 40; ++i) {
        std::string text = "d" + std::to_string(i - 1);
        for (int k = 0; k < 200; ++k)
            text = "(" + text + ")";
        t.AddFormula("d" + std::to_string(i), kFieldNumeric, text);
        ASSERT_TRUE(t.lastCompiled) << i;
    }
    t.SetRows({{Variant::number(3)}});
    EXPECT_DOUBLE_EQ(t.Run("d5").number, 3);
    const Outcome out = t.Run("d39");
    EXPECT_FALSE(out.evaluated);
}

TEST_F(EvaluationContextTest, FieldsAddedAfterTheBuffersWereSizedGetASlot)
{
    t.SetRows({{Variant::number(4)}});
    t.AddFormula("late", kFieldNumeric, "num * 3");
    ASSERT_TRUE(t.lastCompiled);
    const Outcome out = t.Run("late + 1");
    ASSERT_TRUE(out.evaluated);
    EXPECT_DOUBLE_EQ(out.number, 13);
    CRowData data;
    data.SetSize(1);
    data.SetValue(0, Variant::number(1));
    data.Grow(3);
    EXPECT_TRUE(data.IsValid(0));
    EXPECT_FALSE(data.IsValid(2));
    EXPECT_EQ(data.GetSize(), 3);
}

} // namespace
