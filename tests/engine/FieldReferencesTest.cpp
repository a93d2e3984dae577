// Default column types, formulas parsed again after a profile is read, and
// renamed fields carried into the template filters.

#include "FieldTestSupport.h"

#include "engine/DisplayField.h"
#include "engine/FieldReferences.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::FakeCalcField;
using fieldtest::MakeReal;

// Each case gives a field and the type and length SetDefaultDisplayWidth must leave on it; the
// call works through a CDisplayField that wraps the field.
TEST(SetDefaultDisplayWidth, TypesAndLengthsByKind)
{
    // A negative expected length means the field must keep the data length it had before the call,
    // as the check at the end of the loop compares.
    struct Case {
        const char* what;
        std::unique_ptr<CTableField> field;
        int type;
        int length;
    };
    // Rules stopping at a blank field allow 254 bytes; two lines of 30 fewer.
    auto blankStop = std::make_unique<CVariableInfo>();
    blankStop->SetStopType(kStopBlankFields);
    auto twoLines = std::make_unique<CVariableInfo>();
    twoLines->SetStopType(kStopLines);
    twoLines->SetStopLineCount(2);
    // The two-line width is measured on a probe field rather than written down, so the last case
    // follows however the table computes it.
    const int twoLinesWidth = [&] {
        auto probe = MakeReal("P", kFieldCharacter, 1, 0, 4, 30);
        // The probe takes a copy, as variable does below, because twoLines and blankStop are moved
        // into the memo fields afterwards; the copies must come before those moves.
        probe->SetVariableInfo(std::make_unique<CVariableInfo>(*twoLines));
        return probe->GetDataLength();
    }();
    // Below 254, the last case takes the shorter branch and must come out as text.
    ASSERT_LT(twoLinesWidth, 254);
    auto variable = MakeReal("Note", kFieldCharacter, 1, 0, 4, 30, 254);
    variable->SetVariableInfo(std::make_unique<CVariableInfo>(*blankStop));
    // Already memo: the default keeps it so instead of making it 0 long.
    auto memoVariable = MakeReal("Memo", kFieldMemo, 1, 0, 4, 30, 10);
    memoVariable->SetVariableInfo(std::move(blankStop));
    auto shortVariable = MakeReal("Short", kFieldMemo, 1, 0, 4, 30, 10);
    shortVariable->SetVariableInfo(std::move(twoLines));
    Case cases[] = {
        {"numeric", MakeReal("N", kFieldNumeric, 1, 0, 0, 6), kFieldNumeric, 18},
        {"date", MakeReal("D", kFieldDate, 1, 0, 0, 10), kFieldDate, 8},
        {"logical", std::make_unique<FakeCalcField>("L", kFieldLogical, 5, true), kFieldLogical, 1},
        {"calculated memo", std::make_unique<FakeCalcField>("M", kFieldMemo, 30, true), kFieldCharacter, 30},
        {"calculated text", std::make_unique<FakeCalcField>("C", kFieldCharacter, 12, true), kFieldCharacter, 12},
        {"report text", MakeReal("T", kFieldCharacter, 1, 0, 0, 12), kFieldCharacter, -1},
        {"report memo", MakeReal("R", kFieldMemo, 1, 0, 0, 12), kFieldCharacter, 12},
        {"variable-length 254", std::move(variable), kFieldMemo, 10},
        {"variable-length memo again", std::move(memoVariable), kFieldMemo, 10},
        {"variable-length shorter", std::move(shortVariable), kFieldCharacter, twoLinesWidth},
    };
    for (Case& c : cases) {
        // Read before the call because the call may change it; the report text case expects
        // exactly this earlier value.
        const int dataLength = c.field->GetDataLength();
        CDisplayField display(c.field.get());
        SetDefaultDisplayWidth(&display);
        EXPECT_EQ(c.field->GetType(), c.type) << c.what;
        EXPECT_EQ(c.field->GetLength(), c.length < 0 ? dataLength : c.length) << c.what;
    }
    // These two calls have no expectations: the test checks only that a null display, and a
    // display holding no field, return without failing.
    SetDefaultDisplayWidth(nullptr);
    CDisplayField empty(static_cast<CTableField*>(nullptr));
    SetDefaultDisplayWidth(&empty);
}

namespace {

class FieldReferencesTest : public testing::Test {
protected:
    void AddFormula(const char* name, const char* text)
    {
        // With a null parse context the field keeps only its text and is not valid, as a profile
        // leaves it. An ASSERT failing in this helper leaves only the helper, not the test.
        auto field = std::make_unique<CFormulaField>(name, kFieldNumeric, 10, 2, true);
        field->Compile(text, nullptr); // as a profile leaves it: text only
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base, -1, 0, false));
    }
    // Used only with names the test has added as formulas; the cast is not checked.
    CCalcField* Calc(const char* name) { return static_cast<CCalcField*>(table.FindField(name)); }

    CReportDB table;
};

} // namespace

TEST_F(FieldReferencesTest, ReparseAllFormulasAfterAProfileIsRead)
{
    std::unique_ptr<CTableField> price = MakeReal("Price", kFieldNumeric, 1, 0, 0, 8, 8, 2);
    ASSERT_TRUE(table.AddField(price, -1, 0, false));
    // "Net" names a calculated field that comes after it in the list.
    AddFormula("Net", "Gross - 1");
    AddFormula("Gross", "Price * 2");
    // Still invalid here because AddFormula never compiled it against the table.
    EXPECT_FALSE(Calc("Net")->IsValid());

    // Net names Gross, which comes later in the list, so a single pass in list order could not
    // compile Net; success shows the order does not matter.
    EXPECT_TRUE(ReparseAllFormulas(table));
    EXPECT_TRUE(Calc("Gross")->IsValid());
    EXPECT_TRUE(Calc("Net")->IsValid());
    EXPECT_TRUE(Calc("Net")->DependsOnField(table.FindField("Gross")));

    // A formula naming a field that does not exist stays invalid and says so.
    AddFormula("Broken", "Missing + 1");
    // One broken formula makes the whole call return false, but the expression text is kept and
    // the other formulas stay valid.
    EXPECT_FALSE(ReparseAllFormulas(table));
    EXPECT_FALSE(Calc("Broken")->IsValid());
    EXPECT_EQ(Calc("Broken")->GetExpression(), "Missing + 1");
    EXPECT_TRUE(Calc("Net")->IsValid());
}

TEST_F(FieldReferencesTest, ReparseReachesCyclesWithoutLooping)
{
    AddFormula("A", "B + 1");
    AddFormula("B", "A + 1");
    // A and B use each other; the call must end and report failure rather than recurse forever.
    EXPECT_FALSE(ReparseAllFormulas(table));
}

TEST_F(FieldReferencesTest, RenamedFieldsReachTheTemplateFilters)
{
    std::unique_ptr<CTableField> price = MakeReal("Price", kFieldNumeric, 1, 0, 0, 8, 8, 2);
    ASSERT_TRUE(table.AddField(price, -1, 0, false));
    CLevelArray levels;
    levels[2].GetCriteria().SetExpression("Price > 10");
    levels[4].GetCriteria().SetExpression("Price < 3 .and. Price > 1");

    // None of these three may change anything: the old and new names are equal, the old name is
    // empty, or the new name is empty. Level 2 is checked right after.
    RenameFieldInTemplateFilters(levels, "Price", "Price", &table);
    RenameFieldInTemplateFilters(levels, "", "Cost", &table);
    RenameFieldInTemplateFilters(levels, "Price", "", &table);
    EXPECT_EQ(levels[2].GetCriteria().GetExpression(), "Price > 10");

    // The table field is renamed first, so the filters are rewritten while the table already holds
    // Cost.
    ASSERT_TRUE(table.RenameField("Price", "Cost"));
    RenameFieldInTemplateFilters(levels, "Price", "Cost", &table);
    EXPECT_EQ(levels[2].GetCriteria().GetExpression(), "Cost > 10");
    EXPECT_EQ(levels[4].GetCriteria().GetExpression(), "Cost < 3 .and. Cost > 1");
    // Level 3 never had an expression and must stay empty.
    EXPECT_TRUE(levels[3].GetCriteria().GetExpression().empty());
}
