// Display fields formatted through the services the application uses: the
// process-wide formatter and the input document's print settings.

#include "FieldTestSupport.h"

#include "core/Formatter.h"
#include "core/OleDate.h"
#include "core/ReportServices.h"
#include "engine/DisplayField.h"
#include "engine/DisplayServices.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::FakeCalcField;

namespace {

// Installs the English (United States) formatter and the default display services, and saves the
// input document, so tests can change its print settings and have them restored.
class DisplayFormattingTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallFormatter(LocaleSnapshot::englishUnitedStates());
        previous = SetDisplayServices(nullptr); // the default services
        // GetInputDoc returns an assignable reference; TearDown copies this snapshot back to undo
        // the null text and zero suppression set below.
        saved = GetInputDoc();
    }
    void TearDown() override
    {
        GetInputDoc() = saved;
        SetDisplayServices(previous);
    }
    static std::unique_ptr<CDisplayField> Numeric(int decimals, int style)
    {
        auto column = std::make_unique<CDisplayField>(std::make_unique<FakeCalcField>("N", kFieldNumeric, 18, true));
        column->SetDecimals(decimals);
        column->SetFormatType(style);
        return column;
    }

    std::shared_ptr<const IDisplayServices> previous;
    CGInputDoc saved;
};

} // namespace

TEST_F(DisplayFormattingTest, NumbersInTheColumnsStyle)
{
    struct Case {
        double value;
        int decimals;
        int style;
        bool useFormatType;
        const char* expected;
    };
    // Positive currency values end with a space, so they line up with negative values in
    // parentheses. -0.004 rounds to "0.00" with no minus sign.
    const Case cases[] = {
        {1234.5, 2, kNumberPlain, true, "1234.50"},
        {1234.5, 2, kNumberGrouped, true, "1,234.50"},
        {1234.5, 2, kNumberCurrency, true, "$1,234.50 "},
        {-1234.5, 2, kNumberCurrency, true, "($1,234.50)"},
        {0.125, 3, kNumberPercent, true, "12.5%"},
        {3725.5, 1, kNumberDuration, true, "01:02:05.5"},
        // Without the format type the digits are plain, whatever the style.
        {1234.5, 2, kNumberCurrency, false, "1234.50"},
        {-0.004, 2, kNumberGrouped, false, "0.00"},
        // Too many digits for a double: no text rather than a wrong one.
        {1e14, 2, kNumberGrouped, true, ""},
    };
    for (const Case& c : cases) {
        // A new column per case, so decimals and style never carry over between rows.
        const auto column = Numeric(c.decimals, c.style);
        EXPECT_EQ(column->FormatValue(Variant::number(c.value), c.useFormatType, false), c.expected)
            << c.value << " style " << c.style;
    }
}

TEST_F(DisplayFormattingTest, FormattedTextWiderThanTheColumnShowsStars)
{
    auto column = Numeric(2, kNumberCurrency);
    column->SetDisplayWidth(9);
    // "$1,234.50 " is 10 characters, so a width of 9 shows nine stars, and a width of 10 fits
    // exactly, trailing space included.
    EXPECT_EQ(column->FormatValue(Variant::number(1234.5), true, true), "*********");
    column->SetDisplayWidth(10);
    EXPECT_EQ(column->FormatValue(Variant::number(1234.5), true, true), "$1,234.50 ");
}

TEST_F(DisplayFormattingTest, PrintSettingsOfTheInputDocument)
{
    const auto column = Numeric(2, kNumberGrouped);
    // With the default document, an empty value gives empty text and zero is not suppressed.
    EXPECT_EQ(column->FormatValue(Variant(), true, false), "");
    EXPECT_EQ(column->FormatValue(Variant::number(0), true, false), "0.00");

    // A loaded profile's settings apply at once, without reinstalling anything.
    GetInputDoc().nullValueText = "n/a";
    GetInputDoc().suppressZeroes = true;
    EXPECT_EQ(column->FormatValue(Variant(), true, false), "n/a");
    EXPECT_EQ(column->FormatValue(Variant::null(), true, false), "n/a");
    EXPECT_EQ(column->FormatValue(Variant(), false, false), "");
    EXPECT_EQ(column->FormatValue(Variant::number(1e-12), true, false), "");
    // One cent is kept while 1e-12 is suppressed.
    EXPECT_EQ(column->FormatValue(Variant::number(0.01), true, false), "0.01");
    // Plain digits (no format type) never suppress zeros.
    EXPECT_EQ(column->FormatValue(Variant::number(0), false, false), "0.00");
}

TEST_F(DisplayFormattingTest, DecimalCommaLocaleAndItsOwnSettings)
{
    LocaleSnapshot snapshot = LocaleSnapshot::englishUnitedStates();
    snapshot.decimalSeparator = ",";
    snapshot.thousandSeparator = ".";
    // Same locale, with the decimal and grouping separators swapped, and its own document whose
    // null text is "-".
    const CFormatter formatter(snapshot);
    CGInputDoc doc;
    doc.nullValueText = "-";
    const auto services = std::make_shared<CFormatterDisplayServices>(&formatter, &doc);
    // Replaces the default services for this test only; TearDown reinstalls the previous ones.
    SetDisplayServices(services);

    EXPECT_EQ(Numeric(1, kNumberPlain)->FormatValue(Variant::number(1.5), true, false), "1,5");
    EXPECT_EQ(Numeric(2, kNumberGrouped)->FormatValue(Variant::number(1234.5), true, false), "1.234,50");
    // Without the format type the decimal point stays "." whatever the locale.
    EXPECT_EQ(Numeric(1, kNumberPlain)->FormatValue(Variant::number(1.5), false, false), "1.5");
    EXPECT_EQ(Numeric(1, kNumberPlain)->FormatValue(Variant(), true, false), "-");
}

TEST_F(DisplayFormattingTest, DateColumnsWidenToTheStylesWidestText)
{
    for (const int style : {kDateShort, kDateLong, kDateLongTime, kTimeOnly}) {
        CDisplayField date(std::make_unique<FakeCalcField>("D", kFieldDate, 0, true));
        date.SetFormatType(style);
        date.SetDisplayWidth(1);
        date.FitWidthToText("12/31/2001");
        // The expected width comes from the installed formatter for each style, so the sample text
        // "12/31/2001" must not decide it.
        const int widest = GetFormatter().GetDateTimeWidth(style);
        EXPECT_GT(widest, 1) << style;
        EXPECT_EQ(date.GetDisplayWidth(), widest) << style;
    }
    // A numeric column widens to the formatted (grouped, padded) text.
    auto number = Numeric(2, kNumberCurrency);
    number->SetDisplayWidth(1);
    number->FitWidthToText("1234.5");
    EXPECT_EQ(number->GetDisplayWidth(), 10); // "$1,234.50 "
    number->FitWidthToRange(0, -1234567.5);
    EXPECT_EQ(number->GetDisplayWidth(), 15); // "($1,234,567.50)"
}
