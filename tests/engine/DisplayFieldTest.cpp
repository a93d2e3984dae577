/*
 * Covers CDisplayField, the column wrapper around a table field. The tests check value formatting
 * through the installed display services, default and fitted widths, which operations a calculated
 * or a real field allows, and comparison of copies. They also check layout limits set by
 * neighbouring fields in a CReportDB and by the global level array. The fixture installs its own
 * services and clears the level array before and after each test, so no state passes between
 * tests.
 */
#include "FieldTestSupport.h"

#include "core/OleDate.h"
#include "engine/DisplayField.h"
#include "engine/DisplayServices.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::FakeCalcField;
using fieldtest::MakeReal;

namespace {

// Plain formatting, a null-value text and a switchable suppression of zeros.
class TestDisplayServices : public IDisplayServices {
public:
    // Gives plain digits and adds "$" only for style 2 with non-empty text, so a test can see
    // whether the column's format type was applied.
    std::string FormatNumber(double value, int decimals, int style) const override
    {
        std::string text = FormatPlainNumber(value, decimals);
        return style == 2 && !text.empty() ? "$" + text : text;
    }
    // Fixed date text and a width of 17; the width is what FitWidthToText gives a date column.
    std::string FormatDateTime(const Variant&, int) const override { return "31 December 2001"; }
    int GetDateTimeWidth(int) const override { return 17; }
    std::string GetNullValueText() const override { return "(null)"; }
    bool GetSuppressZeroes() const override { return suppressZeroes; }
    bool suppressZeroes = false;
};

class DisplayFieldTest : public testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_shared<TestDisplayServices>();
        // Keeps the old services so TearDown can put them back.
        previous = SetDisplayServices(services);
        GetLevelArray().ClearAll();
    }
    void TearDown() override
    {
        SetDisplayServices(previous);
        GetLevelArray().ClearAll();
    }
    // Adds a real character field at the given level, line, offset and width to the shared table,
    // then returns the table's display field for that name.
    CDisplayField* AddReal(const std::string& name, int line, int offset, int width, int level = 1)
    {
        std::unique_ptr<CTableField> field = MakeReal(name, kFieldCharacter, level, line, offset, width);
        EXPECT_TRUE(table.AddField(field, -1, 0, false));
        return table.FindDisplayField(name);
    }

    std::shared_ptr<TestDisplayServices> services;
    std::shared_ptr<const IDisplayServices> previous;
    CReportDB table;
};

} // namespace

TEST_F(DisplayFieldTest, NumbersInCells)
{
    CDisplayField column(std::make_unique<FakeCalcField>("N", kFieldNumeric, 10, true));
    column.SetDecimals(2);
    column.SetDisplayWidth(6);
    // "12345.60" has 8 characters, more than the width of 6, so with the fit flag the cell is
    // filled with six stars; without it the full text is returned.
    EXPECT_EQ(column.FormatValue(Variant::number(12345.6), false, true), "******");
    EXPECT_EQ(column.FormatValue(Variant::number(12345.6), false, false), "12345.60");
    EXPECT_EQ(column.FormatValue(Variant::number(1.5), false, true), "1.50");
    column.SetFormatType(2);
    // "$" appears only when the second argument asks for the format type.
    EXPECT_EQ(column.FormatValue(Variant::number(1.5), true, false), "$1.50");
    EXPECT_EQ(column.FormatValue(Variant::number(1.5), false, false), "1.50");  // plain without the format type
    EXPECT_EQ(column.FormatValue(Variant::number(0), true, false), "$0.00");
    services->suppressZeroes = true;
    // With zero suppression on, a value as small as 1e-12 gives empty text, but only through the
    // format type; plain digits still show "0.00".
    EXPECT_EQ(column.FormatValue(Variant::number(1e-12), true, false), "");
    EXPECT_EQ(column.FormatValue(Variant::number(0), false, false), "0.00");
}

TEST_F(DisplayFieldTest, EmptyValuesShowTheNullTextOnlyWithTheFormatType)
{
    CDisplayField column(std::make_unique<FakeCalcField>("C", kFieldCharacter, 10, true));
    // A default Variant and an explicit null both show the services' null text, but only with the
    // format type.
    EXPECT_EQ(column.FormatValue(Variant(), true, false), "(null)");
    EXPECT_EQ(column.FormatValue(Variant::null(), true, false), "(null)");
    EXPECT_EQ(column.FormatValue(Variant(), false, false), "");
}

TEST_F(DisplayFieldTest, DatesTextsAndOtherTypes)
{
    CDisplayField date(std::make_unique<FakeCalcField>("D", kFieldDate, 0, true));
    DATE value = 0;
    ASSERT_TRUE(PartsToOleDate(2001, 12, 31, 13, 5, 0, value));
    // The 13:05 time is dropped, leaving a date in year-month-day form; a width of 7 then cuts it
    // to "2001-12".
    EXPECT_EQ(date.FormatValue(Variant::date(value), true, false), "2001-12-31");
    date.SetDisplayWidth(7);
    EXPECT_EQ(date.FormatValue(Variant::date(value), true, true), "2001-12");

    CDisplayField text(std::make_unique<FakeCalcField>("C", kFieldCharacter, 30, true));
    // Each CRLF becomes one space, and the trailing one leaves no space at the end.
    EXPECT_EQ(text.FormatValue(Variant::text("one\r\ntwo\r\nthree\r\n"), false, false), "one two three");
    text.SetDisplayWidth(5);
    EXPECT_EQ(text.FormatValue(Variant::text("abcdefgh"), false, true), "abcde");

    CDisplayField logical(std::make_unique<FakeCalcField>("L", kFieldLogical, 1, true));
    // Logical and memo values give empty text from FormatValue.
    EXPECT_EQ(logical.FormatValue(Variant::logical(true), false, false), "");
    CDisplayField memo(std::make_unique<FakeCalcField>("M", kFieldMemo, 0, true));
    EXPECT_EQ(memo.FormatValue(Variant::text("x"), false, false), "");
}

TEST_F(DisplayFieldTest, DefaultWidths)
{
    CDisplayField memo(std::make_unique<FakeCalcField>("M", kFieldMemo, 0, true));
    // A memo column defaults to 40, and a character column to its field width of 12.
    EXPECT_EQ(memo.GetDisplayWidth(), 40);
    CDisplayField text(std::make_unique<FakeCalcField>("C", kFieldCharacter, 12, true));
    EXPECT_EQ(text.GetDisplayWidth(), 12);
    text.SetDisplayWidth(3);
    // Setting 0 after 3 goes back to the default, not to 0.
    text.SetDisplayWidth(0);
    EXPECT_EQ(text.GetDisplayWidth(), 12);
    CDisplayField empty(std::make_unique<FakeCalcField>("E", kFieldCharacter, 0, true));
    // A zero-width field and a null field both get a width of 1.
    EXPECT_EQ(empty.GetDisplayWidth(), 1);
    CDisplayField none(static_cast<CTableField*>(nullptr));
    EXPECT_EQ(none.GetDisplayWidth(), 1);
    EXPECT_EQ(GetDefaultAlignment(kFieldNumeric), 2);
    EXPECT_EQ(GetDefaultAlignment(kFieldDate), 0);
}

TEST_F(DisplayFieldTest, WidthsFitSamples)
{
    CDisplayField number(std::make_unique<FakeCalcField>("N", kFieldNumeric, 10, true));
    number.SetDecimals(2);
    number.SetDisplayWidth(2);
    // The grouping comma is dropped and the number is shown with 2 decimals, giving "12345.50" (8
    // characters); text that cannot be parsed leaves the width as it is.
    number.FitWidthToText("12,345.5");
    EXPECT_EQ(number.GetDisplayWidth(), 8);  // 12345.50
    number.FitWidthToText("not a number");
    EXPECT_EQ(number.GetDisplayWidth(), 8);
    // "-123456.25" is 10 characters; the larger end of the range sets the width.
    number.FitWidthToRange(0, -123456.25);
    EXPECT_EQ(number.GetDisplayWidth(), 10);

    CDisplayField date(std::make_unique<FakeCalcField>("D", kFieldDate, 0, true));
    date.FitWidthToText("12/31/2001");
    // A date fits to the services' width of 17, whatever the sample text.
    EXPECT_EQ(date.GetDisplayWidth(), 17);
    CDisplayField text(std::make_unique<FakeCalcField>("C", kFieldCharacter, 4, true));
    text.FitWidthToRange(1e9, 1e9);
    EXPECT_EQ(text.GetDisplayWidth(), 4);
}

TEST_F(DisplayFieldTest, KindOperationsOnCalculatedFields)
{
    // A calculated field has no line or offset (-1). Its layout setters return false, and variable
    // info set on it is not kept.
    CDisplayField calc(std::make_unique<FakeCalcField>("C", kFieldCharacter, 9, true));
    EXPECT_EQ(calc.GetLine(), -1);
    EXPECT_EQ(calc.GetOffset(), -1);
    EXPECT_EQ(calc.GetWidth(), 9);
    EXPECT_FALSE(calc.SetWidth(4));
    EXPECT_FALSE(calc.SetOffset(4));
    EXPECT_FALSE(calc.SetDitto(true));
    EXPECT_FALSE(calc.SetFloatOffset(2));
    EXPECT_EQ(calc.GetVariableInfo(), nullptr);
    calc.SetVariableInfo(std::make_unique<CVariableInfo>());
    EXPECT_EQ(calc.GetVariableInfo(), nullptr);
    calc.SetLevel(7);
    EXPECT_EQ(calc.GetField()->GetLevel(), 7);
    EXPECT_TRUE(calc.IsLongText());
    EXPECT_FALSE(calc.AllowsAdvancedPage());

    CDisplayField real(std::unique_ptr<CTableField>(MakeReal("R", kFieldMemo, 1, 2, 3, 4)));
    EXPECT_EQ(real.GetLine(), 2);
    EXPECT_TRUE(real.SetWidth(30));
    EXPECT_EQ(real.GetWidth(), 30);
    EXPECT_TRUE(real.IsLongText());
    EXPECT_EQ(real.GetExpression(), "");
    EXPECT_FALSE(real.Compile("x", nullptr));
}

TEST_F(DisplayFieldTest, DifferencesBetweenColumns)
{
    CDisplayField a(std::unique_ptr<CTableField>(MakeReal("A", kFieldCharacter, 1, 0, 0, 5)));
    CDisplayField b(a, true);
    EXPECT_TRUE(b.OwnsField());
    EXPECT_NE(b.GetField(), a.GetField());
    EXPECT_FALSE(a.VariableInfoDiffers(&b));
    // A null column counts as differing; two columns without variable info, or with default info
    // on both, do not.
    EXPECT_TRUE(a.VariableInfoDiffers(nullptr));
    b.SetVariableInfo(std::make_unique<CVariableInfo>());
    EXPECT_TRUE(a.VariableInfoDiffers(&b));
    a.SetVariableInfo(std::make_unique<CVariableInfo>());
    EXPECT_FALSE(a.VariableInfoDiffers(&b));
    b.GetVariableInfo()->SetStopLineCount(3);
    EXPECT_TRUE(a.VariableInfoDiffers(&b));

    auto context = fieldtest::FakeServices().CreateParseContext(table);
    CDisplayField x(std::make_unique<FakeCalcField>("X", kFieldNumeric, 5, true));
    CDisplayField y(x, true);
    EXPECT_FALSE(x.CalculationDiffers(&y));
    // Recompiling the copy with another formula makes its calculation differ. A calculated field
    // also differs from a real one, while two copies of one real field do not.
    y.Compile("other", context.get());
    EXPECT_TRUE(x.CalculationDiffers(&y));
    EXPECT_TRUE(x.CalculationDiffers(&a));
    EXPECT_TRUE(x.CalculationDiffers(nullptr));
    EXPECT_FALSE(a.CalculationDiffers(&b));
    CDisplayField shared(x, false);
    EXPECT_FALSE(shared.OwnsField());
    EXPECT_EQ(shared.GetField(), x.GetField());
}

TEST_F(DisplayFieldTest, NeighboursOfFixedFields)
{
    CDisplayField* left = AddReal("Left", 0, 10, 5);
    CDisplayField* middle = AddReal("Middle", 0, 30, 8);
    CDisplayField* far = AddReal("Far", 0, 900, 20);
    AddReal("OtherLine", 1, 20, 5);
    AddReal("OtherTemplate", 0, 20, 5, 2);
    EXPECT_EQ(left->GetMinimumOffset(&table), 0);
    // Left may grow up to Middle's start (30 − 10 = 20), and Middle may start just after Left's
    // end (10 + 5 = 15).
    EXPECT_EQ(left->GetMaximumWidth(&table), 20);
    EXPECT_EQ(middle->GetMinimumOffset(&table), 15);
    // Middle gets 254, not the 870 columns up to Far, and Far gets 100 with no field to its right.
    // Far's minimum offset is Middle's end (30 + 8 = 38).
    EXPECT_EQ(middle->GetMaximumWidth(&table), 254);
    EXPECT_EQ(far->GetMaximumWidth(&table), 100);
    EXPECT_EQ(far->GetMinimumOffset(&table), 38);

    // On a postal template the right neighbour does not limit the width.
    GetLevelArray()[1].SetMask("<ZIP>");
    EXPECT_TRUE(left->IsOnZipTemplate());
    EXPECT_EQ(left->GetMaximumWidth(&table), 254);
    EXPECT_FALSE(left->AllowsAdvancedPage());

    CDisplayField calc(std::make_unique<FakeCalcField>("C", kFieldCharacter, 9, true));
    // A calculated field has no position, so both limits are 0.
    EXPECT_EQ(calc.GetMinimumOffset(&table), 0);
    EXPECT_EQ(calc.GetMaximumWidth(&table), 0);
}

TEST_F(DisplayFieldTest, NeighboursOfFloatingFields)
{
    CDisplayField* first = AddReal("First", 0, 10, 5);
    CDisplayField* second = AddReal("Second", 0, 20, 5);
    CDisplayField* third = AddReal("Third", 0, 40, 5);
    first->SetFloat(true, 1, 2, 1);
    second->SetFloat(true, 1, 12, 1);
    third->SetFloat(true, 3, 4, 3);
    // With floating set, First's minimum offset is 8 rather than the 0 a fixed field with no left
    // neighbour gets. Second's minimum is First's end (10 + 5), and First may grow up to Second's
    // start (20 − 10 = 10).
    EXPECT_EQ(first->GetMinimumOffset(&table), 8);  // the anchor's own column
    EXPECT_EQ(second->GetMinimumOffset(&table), 15);
    EXPECT_EQ(third->GetMinimumOffset(&table), 36);
    EXPECT_EQ(first->GetMaximumWidth(&table), 10);
    EXPECT_EQ(second->GetMaximumWidth(&table), 254);  // the right neighbour has another anchor
}

TEST_F(DisplayFieldTest, AdvancedPageOnFloatingTemplates)
{
    PlLevel& level = GetLevelArray()[1];
    level.SetMask("TOTAL");
    level.SetNoOfLines(3);
    level.SetTrapLine(1);
    level.SetFloating(true);
    CDisplayField* onTrap = AddReal("OnTrap", 1, 0, 5);
    CDisplayField* below = AddReal("Below", 2, 0, 5);
    EXPECT_FALSE(onTrap->AllowsAdvancedPage());
    EXPECT_TRUE(below->AllowsAdvancedPage());
    level.SetFloating(false);
    EXPECT_TRUE(onTrap->AllowsAdvancedPage());
}
