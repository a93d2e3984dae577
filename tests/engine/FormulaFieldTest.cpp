// Formula and filter fields: compiling, computing by type, and the field
// table keeping them compiled when the fields they use change.

#include "FormulaTestSupport.h"

#include "core/ShellServices.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FormulaRewriters.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

// Every test starts from three report fields, in this column order for SetRows: num (numeric, 10
// long, 2 decimals), txt (character, 20 long) and day (date).
class FormulaFieldTest : public ::testing::Test {
protected:
    FormulaFieldTest()
    {
        t.AddReal("num", kFieldNumeric, 10, 2);
        t.AddReal("txt", kFieldCharacter, 20);
        t.AddReal("day", kFieldDate);
    }

    Variant compute(CCalcField& field)
    {
        Variant out;
        // The row is invalidated before each evaluation, so calls made after MoveNext see the new
        // row's values.
        t.context->InvalidateRow();
        field.Evaluate(out, t.context.get());
        return out;
    }

    FormulaTable t;
};

TEST_F(FormulaFieldTest, ComputesByFieldType)
{
    // A logical field takes a numeric result as true when it is not zero: 12.5 - 12.5 gives false
    // on the first row, and 13 - 12.5 = 0.5 gives true on the second.
    CFormulaField& logical = t.AddFormula("flag", kFieldLogical, "num - 12.5");
    ASSERT_TRUE(t.lastCompiled);
    CFormulaField& number = t.AddFormula("amount", kFieldNumeric, "num / 3", 10, 2);
    CFormulaField& huge = t.AddFormula("huge", kFieldNumeric, "10 ^ 20", 10, 2);
    CFormulaField& date = t.AddFormula("later", kFieldDate, "day + 1");
    CFormulaField& text = t.AddFormula("greeting", kFieldCharacter, "'Hi ' + txt");
    CFormulaField& failing = t.AddFormula("broken", kFieldNumeric, "num / 0");
    t.SetRows({{Variant::number(12.5), Variant::text("Ann"), Variant::date(MakeDate(2000, 1, 15))},
               {Variant::number(13), Variant::text("Bo"), Variant::date(MakeDate(2000, 1, 16))}});

    EXPECT_EQ(compute(logical), Variant::logical(false));   // 0.0 gives 0
    // 12.5 / 3 = 4.1666... is rounded to the field's 2 decimals, giving 4.17.
    EXPECT_EQ(compute(number), Variant::number(4.17));
    EXPECT_TRUE(compute(huge).isEmpty());                   // beyond the field's digits
    EXPECT_EQ(compute(date), Variant::date(MakeDate(2000, 1, 16)));
    EXPECT_EQ(compute(text), Variant::text("Hi Ann"));
    EXPECT_TRUE(compute(failing).isEmpty());
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(logical), Variant::logical(true));
    EXPECT_EQ(compute(text), Variant::text("Hi Bo"));
}

// A profile may stack formulas that each use both fields of the layer below:
// asking what the top depends on must not walk every one of the 2^40 paths.
TEST_F(FormulaFieldTest, DependencyWalksStayLinearThroughLayeredFormulas)
{
    // Layer 1 sets both a1 and b1 to num + num, and each later layer sets both of its fields to
    // the previous a + b. The top b therefore reaches num along 2^40 paths.
    std::string below = "num + num";
    CFormulaField* top = nullptr;
    for (int layer = 1; layer <= 40; ++layer) {
        const std::string a = "a" + std::to_string(layer);
        const std::string b = "b" + std::to_string(layer);
        t.AddFormula(a, kFieldNumeric, below);
        ASSERT_TRUE(t.lastCompiled) << a;
        top = &t.AddFormula(b, kFieldNumeric, below);
        ASSERT_TRUE(t.lastCompiled) << b;
        below = a + " + " + b;
    }
    EXPECT_TRUE(top->DependsOnName("num"));
    EXPECT_TRUE(top->DependsOnName("A1"));
    EXPECT_FALSE(top->DependsOnName("txt"));
    // A second walk starts afresh and gives the same answers.
    EXPECT_TRUE(top->DependsOnName("b20"));
    EXPECT_FALSE(top->DependsOnName("day"));
}

TEST_F(FormulaFieldTest, CompileFailures)
{
    CFormulaField& self = t.AddFormula("selfish", kFieldNumeric, "selfish + 1");
    EXPECT_FALSE(t.lastCompiled);
    EXPECT_EQ(t.lastCompileError, kErrCircular);
    EXPECT_FALSE(self.IsValid());

    // day + 1 has a date result, which a numeric field refuses with kErrExprType.
    CFormulaField& wrongType = t.AddFormula("wrong", kFieldNumeric, "day + 1");
    EXPECT_FALSE(t.lastCompiled);
    EXPECT_EQ(t.lastCompileError, kErrExprType);
    EXPECT_FALSE(wrongType.IsValid());

    // Indirect cycles: b uses a, then a is given a formula that uses b.
    CFormulaField& a = t.AddFormula("a", kFieldNumeric, "num");
    ASSERT_TRUE(t.lastCompiled);
    t.AddFormula("b", kFieldNumeric, "a * 2");
    ASSERT_TRUE(t.lastCompiled);
    CParseContext context(&t.table);
    // Compiling b + 1 into a would close the loop a to b to a. The compile fails, and the stored
    // text is kept while the field becomes invalid.
    EXPECT_FALSE(a.Compile("b + 1", &context));
    EXPECT_EQ(context.ErrorCode(), kErrCircular);
    EXPECT_EQ(a.GetExpression(), "num");   // the previous text stays
    EXPECT_FALSE(a.IsValid());

    // Without a context only the text is stored; an empty text compiles to nothing.
    EXPECT_TRUE(a.Compile("num * 3", nullptr));
    EXPECT_EQ(a.GetExpression(), "num * 3");
    EXPECT_FALSE(a.IsValid());
    // Recompile parses the stored text with a context, which makes the field valid again.
    EXPECT_TRUE(a.Recompile(&context));
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(a.Compile("", &context));
    EXPECT_FALSE(a.IsValid());
}

TEST_F(FormulaFieldTest, DependencyQueries)
{
    CFormulaField& a = t.AddFormula("a", kFieldNumeric, "num");
    CFormulaField& b = t.AddFormula("b", kFieldNumeric, "a * 2");
    // b reaches num only through a, so the query follows dependencies through other formula
    // fields, and it ignores case.
    EXPECT_TRUE(b.DependsOnName("NUM"));
    EXPECT_TRUE(b.DependsOnName("a"));
    EXPECT_FALSE(b.DependsOnName("txt"));
    // Dependency runs one way only: b uses a, but a does not use b.
    EXPECT_TRUE(b.DependsOnField(&a));
    EXPECT_FALSE(a.DependsOnField(&b));

}

TEST_F(FormulaFieldTest, CloneCopiesTheTree)
{
    CFormulaField& f = t.AddFormula("f", kFieldNumeric, "num * 2");
    ASSERT_TRUE(t.lastCompiled);
    std::unique_ptr<CTableField> copy = f.Clone();
    auto* formula = dynamic_cast<CFormulaField*>(copy.get());
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(formula->IsValid());
    // The clone owns a separate tree but holds the same text, so neither ExpressionDiffers nor
    // DefinitionDiffers reports a difference.
    EXPECT_NE(formula->GetTree(), f.GetTree());
    EXPECT_EQ(formula->GetExpression(), "num * 2");
    EXPECT_FALSE(formula->ExpressionDiffers(f));
    EXPECT_FALSE(formula->DefinitionDiffers(f));
    EXPECT_EQ(f.GetDescription(), "Style:\tFormula\r\n\r\nnum * 2");
    EXPECT_FALSE(f.UsesDateFormat());
    // dtoc formats a date, so a formula calling it reports that it uses the date format; num * 2
    // does not.
    CFormulaField& dated = t.AddFormula("dated", kFieldCharacter, "dtoc(day)");
    EXPECT_TRUE(dated.UsesDateFormat());
}

TEST_F(FormulaFieldTest, RenameRewritesAndRecompiles)
{
    CFormulaField& f = t.AddFormula("f", kFieldNumeric, "num * 2 + [num]");
    ASSERT_TRUE(t.lastCompiled);
    // The table is renamed first, so the context passed to f.RenameField resolves the new name
    // when the rewritten text is recompiled.
    ASSERT_TRUE(t.table.RenameField("num", "net amount"));
    CParseContext context(&t.table);
    EXPECT_TRUE(f.RenameField("num", "net amount", &context));
    // Both the bare and the bracketed mention are rewritten, and the new name holds a space, so it
    // is written in brackets.
    EXPECT_EQ(f.GetExpression(), "[net amount] * 2 + [net amount]");
    EXPECT_TRUE(f.IsValid());
    EXPECT_TRUE(f.RenameField("net amount", "Net", nullptr) == false);
}

TEST_F(FormulaFieldTest, FieldTableRenamesThroughApplyFieldChange)
{
    CFormulaField& f = t.AddFormula("f", kFieldNumeric, "num * 2");
    ASSERT_TRUE(t.lastCompiled);
    CDisplayField* old = t.table.FindDisplayField("num");
    ASSERT_NE(old, nullptr);
    // A copy of the num display field with its field renamed; ApplyFieldChange carries the new
    // name into the formulas that use the old one.
    CDisplayField renamed(*old, true);
    renamed.GetField()->SetName("total");
    ASSERT_TRUE(t.table.ApplyFieldChange(old, &renamed, false));
    EXPECT_EQ(f.GetExpression(), "total * 2");
    EXPECT_TRUE(f.IsValid());
}

TEST_F(FormulaFieldTest, DecimalSeparatorSwitch)
{
    CFormulaField& f = t.AddFormula("f", kFieldNumeric, "round(num * 1.5, 1) + max(1, 2)");
    ASSERT_TRUE(t.lastCompiled);
    CParseContext context(&t.table);
    // The switch rewrites 1.5 as 1,5 and the argument commas as semicolons. It also changes the
    // process-wide decimal character that GetDecimalChar reports, and the second call turns both
    // back.
    EXPECT_TRUE(f.ConvertDecimalSeparator(';', '.', &context));
    EXPECT_EQ(f.GetExpression(), "round(num * 1,5; 1) + max(1; 2)");
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(GetDecimalChar(), ',');
    EXPECT_TRUE(f.ConvertDecimalSeparator(',', ',', &context));
    EXPECT_EQ(f.GetExpression(), "round(num * 1.5, 1) + max(1, 2)");
    EXPECT_EQ(GetDecimalChar(), '.');
    EXPECT_TRUE(f.IsValid());
}

TEST_F(FormulaFieldTest, FilterFieldsAreHiddenLogicalFormulas)
{
    CCriteriaObject criteria;
    // The criteria name 0000ABCD gives the hidden filter field _f0000ABCD, a logical formula over
    // num > 10.
    criteria.SetName("0000ABCD");
    criteria.SetExpression("num > 10");
    ASSERT_TRUE(t.table.AddFilterField(criteria));
    CTableField* field = t.table.FindField("_f0000ABCD");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsFilter());
    EXPECT_FALSE(field->IsDisplayed());
    EXPECT_EQ(field->GetType(), kFieldLogical);
    EXPECT_TRUE(field->IsValid());
    // The row holding 12 passes num > 10 and the row holding 3 does not, so evaluation gives true
    // and then false.
    t.SetRows({{Variant::number(12)}, {Variant::number(3)}});
    Variant out;
    ASSERT_TRUE(field->Evaluate(out, t.context.get()));
    EXPECT_EQ(out, Variant::logical(true));
    ASSERT_TRUE(t.context->MoveNext());
    ASSERT_TRUE(field->Evaluate(out, t.context.get()));
    EXPECT_EQ(out, Variant::logical(false));
    // A filter that is not numeric is refused by its caller with error 11.
    CCriteriaObject textual = criteria;
    textual.SetExpression("txt");
    // The change is accepted even though txt is not numeric; the rebuilt field is left invalid.
    ASSERT_TRUE(t.table.ApplyFilterChange(&criteria, &textual));
    EXPECT_FALSE(t.table.FindField("_f0000ABCD")->IsValid());
}

TEST(FormulaRewritersTest, RenameMentionsAndSeparators)
{
    FormulaTable t;
    t.AddReal("price", kFieldNumeric);
    t.AddReal("qty", kFieldNumeric);
    CParseContext context(&t.table);
    std::string out;
    // A mention inside a comment is left alone, and the bracketed [PRICE] matches without regard
    // to case. cost needs no brackets, so it is written bare.
    EXPECT_TRUE(RenameFieldInExpression(&context, "price", "cost", "price*qty /* price */ + [PRICE]", out));
    EXPECT_EQ(out, "cost*qty /* price */ + cost");
    // A name that is not in the table is still renamed, and the new name holds a space, so it is
    // bracketed.
    EXPECT_TRUE(RenameFieldInExpression(&context, "gone", "new name", "gone + qty", out));
    EXPECT_EQ(out, "[new name] + qty");
    // A text that does not parse, because of the $, makes the rename fail and leaves out empty.
    EXPECT_FALSE(RenameFieldInExpression(&context, "price", "cost", "price + $", out));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(ExpressionMentionsName(&context, "PRICE", "qty + [price]"));
    EXPECT_TRUE(ExpressionMentionsName(&context, "gone", "qty + gone"));
    // Here gone follows another unresolved name, other, and is not found; in the line above it is
    // the first unresolved name and is found.
    EXPECT_FALSE(ExpressionMentionsName(&context, "gone", "qty + other + gone"));
    EXPECT_FALSE(ExpressionMentionsName(&context, "price", "qty * 2"));
}

} // namespace

namespace {

using namespace formulatest;

TEST(FormulaServicesTest, MentionsWithTheTableKnown)
{
    FormulaTable t;
    t.AddReal("qty", kFieldNumeric);
    t.AddReal("price", kFieldNumeric);
    // CFormulaServices offers the same scans and rewrites against a given table, and it also makes
    // filter fields and parse contexts.
    CFormulaServices services;
    // With the table known, names that resolve do not end the scan.
    EXPECT_TRUE(services.ExpressionMentionsNameIn("qty * [price]", "PRICE", t.table));
    EXPECT_TRUE(services.ExpressionMentionsNameIn("qty * gone", "gone", t.table));
    EXPECT_FALSE(services.ExpressionMentionsNameIn("qty * 2", "price", t.table));
    // Without it every name is unresolved, and only a first-name mention is seen.
    EXPECT_TRUE(services.ExpressionMentionsName("price * 2", "price"));
    EXPECT_FALSE(services.ExpressionMentionsName("qty * price", "price"));

    std::string text = "qty * price";
    // price is found in the table, and the new name holds a space, so it is written in brackets.
    EXPECT_TRUE(services.RenameFieldInExpression(text, "price", "unit price", t.table));
    EXPECT_EQ(text, "qty * [unit price]");
    auto filter = services.CreateFilterField("_fX");
    EXPECT_TRUE(filter->IsFilter());
    EXPECT_NE(services.CreateParseContext(t.table)->FindField("qty"), nullptr);
}

} // namespace
