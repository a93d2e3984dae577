// Get Input Field Values over a real work file: a report read through the
// page-source library and built into the work tables, then the distinct
// values of report fields (read with SQL, one with a quote in its name) and
// of calculated fields (evaluated) gathered, sorted and written so that the
// input column's own check reads each back as the value in the table, under
// the program's decimal point or decimal comma and date orders, and whatever
// the process locale; and the bound on what one gathering adds.

#include "tests/buildengine/ExtractionFixture.h"
#include "tests/core/DecimalCommaLocale.h"

#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/HelpPropertySheet.h"
#include "engine/DisplayField.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "outputui/TableLookupGrid.h"
#include "outputui/TableLookupPage.h"
#include "outputui/TableLookupValues.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Invoice {
    const char* number;
    const char* customer;
    const char* date;
    const char* amount;
};

// Duplicates in every column: a date, an amount, a customer in two cases.
constexpr Invoice kInvoices[] = {
    {"1001", "Acme", "03/15/2024", "12.50"},     {"1002", "ACME", "03/15/2024", "0.10"},
    {"1003", "Beta", "01/02/2023", "1234567.25"}, {"1004", "Gamma", "12/31/2024", "12.25"},
    {"1005", "beta", "01/02/2023", "-3.75"},     {"1006", "Gamma", "12/31/2024", "12.50"},
};

const char kAmount[] = "Amt \"Net\"";

class TableLookupValuesTest : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        m_savedNumbers = GetNumberDateSettings();
        SetNumberDateSettings(NumberDateSettings{});
        for (const char* name : {"TableLookupTitleLines", "TableLookupDataLines", "TableLookupColumnWidths"})
            settings::remove(keys::kSettings, name);
    }
    void TearDown() override
    {
        m_sheet.reset();
        SetNumberDateSettings(m_savedNumbers);
        ExtractionFixture::TearDown();
    }

    // The invoices as report lines of template 1, with report fields and
    // calculated fields of each kind, built into the work tables.
    void BuildInvoices()
    {
        std::vector<std::string> lines;
        for (const Invoice& invoice : kInvoices)
            lines.push_back(Place({{0, "INVOICE"}, {8, invoice.number}, {13, invoice.customer}, {25, invoice.date},
                                   {37, invoice.amount}}));
        UseReport({lines});
        Define(1, "INVOICE", 1);
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Customer", kFieldCharacter, 1, 0, 13, 10);
        AddField("When", kFieldDate, 1, 0, 25, 10);
        AddField(kAmount, kFieldNumeric, 1, 0, 37, 12, 12, 2);
        AddFormula("Label", kFieldCharacter, "Customer + \"!\"");
        AddFormula("AmtCopy", kFieldNumeric, "[Amt \"Net\"] + 0", 2);
        AddFormula("WhenCopy", kFieldDate, "When");
        ASSERT_TRUE(Build());
    }

    CTableField* AddFormula(const std::string& name, int type, const std::string& expression, int decimals = 0)
    {
        auto formula = std::make_unique<CFormulaField>(name, type, type == kFieldCharacter ? 20 : 18, decimals, true);
        formula->SetLevel(1);
        CFormulaField* raw = formula.get();
        std::unique_ptr<CTableField> owned = std::move(formula);
        EXPECT_TRUE(table.AddField(owned)) << name;
        CParseContext parse(&table);
        EXPECT_TRUE(raw->Compile(expression, &parse)) << name;
        table.UpdateRecordLayout();
        return raw;
    }

    std::vector<std::string> Distinct(const std::string& name, std::size_t limit = kMaxLookupRows)
    {
        const DistinctValues values = GetDistinctFieldValues(table.FindField(name), table, limit);
        EXPECT_FALSE(values.more) << name;
        return values.texts;
    }

    // The Lookup page of a new lookup field of template 1 in a sheet, with
    // the input field chosen.
    CTableLookupPage& OpenPage(const std::string& input, int lookupType = kFieldCharacter)
    {
        m_sheet.reset();
        auto lookup = std::make_unique<CLookupField>("", lookupType, 20, 0, true);
        lookup->SetLevel(1);
        lookup->SetInputFieldName(input);
        m_copy = std::make_unique<CDisplayField>(std::move(lookup));
        m_sheet = std::make_unique<CHelpPropertySheet>(243);
        auto* page = new CTableLookupPage(*m_copy, table);
        m_sheet->AddPage(page, QStringLiteral("Lookup"));
        m_sheet->show();
        QApplication::processEvents();
        EXPECT_EQ(page->GetInputField(), table.FindField(input));
        return *page;
    }
    void GetValues()
    {
        QTest::mouseClick(m_sheet->findChild<QPushButton*>(QString::number(kIdLookupGetValues)), Qt::LeftButton);
        QApplication::processEvents();
    }

    // Each input cell read back by the column's check: none in the error
    // colour, and each the value the work table holds.
    static void ExpectInputsReadBackAs(const CTableLookupGrid& grid, const CTableField& field,
                                       const std::vector<Variant>& values)
    {
        ASSERT_EQ(grid.GetRowCount(), static_cast<int>(values.size()));
        for (int row = 1; row <= grid.GetRowCount(); ++row) {
            const std::string text = grid.GetCellText(row, CTableLookupGrid::kInputColumn);
            EXPECT_FALSE(grid.IsErrorCell(row, CTableLookupGrid::kInputColumn)) << text;
            Variant value;
            ASSERT_TRUE(ConvertTextToVariant(text, field.GetType(), field.GetDecimals(), -1, value)) << text;
            EXPECT_EQ(CompareLookupValues(value, values[static_cast<std::size_t>(row - 1)], false), 1)
                << text << " in row " << row;
        }
    }

    NumberDateSettings m_savedNumbers;
    std::unique_ptr<CDisplayField> m_copy;
    std::unique_ptr<CHelpPropertySheet> m_sheet;
};

Variant Date(int year, int month, int day)
{
    COleDateTime date(year, month, day, 0, 0, 0);
    return Variant::date(date.m_dt);
}

// ---- The texts, under the program's number and date settings ----

struct SettingsCase {
    const char* name;
    char decimal;
    const char* datePattern;
    std::vector<std::string> amounts;
    std::vector<std::string> dates;
};

class TableLookupValuesUnder : public TableLookupValuesTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(TableLookupValuesUnder, AreWrittenAsTheInputColumnReadsThem)
{
    BuildInvoices();
    const SettingsCase& c = GetParam();
    NumberDateSettings numbers;
    numbers.decimal = c.decimal;
    numbers.datePattern = c.datePattern;
    SetNumberDateSettings(numbers);

    EXPECT_EQ(Distinct("InvNo"), (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005", "1006"}));
    EXPECT_EQ(Distinct(kAmount), c.amounts);
    EXPECT_EQ(Distinct("AmtCopy"), c.amounts);
    EXPECT_EQ(Distinct("When"), c.dates);
    EXPECT_EQ(Distinct("WhenCopy"), c.dates);
    // Texts without regard to case, the first spelling met, by collation.
    EXPECT_EQ(Distinct("Label"), (std::vector<std::string>{"Acme!", "Beta!", "Gamma!"}));
    EXPECT_EQ(Distinct("Customer"), (std::vector<std::string>{"Acme", "Beta", "Gamma"}));

    // Through the page: every gathered value reads back as the table's value.
    const std::vector<Variant> amounts{Variant::number(-3.75), Variant::number(0.1), Variant::number(12.25),
                                       Variant::number(12.5), Variant::number(1234567.25)};
    const std::vector<Variant> dates{Date(2023, 1, 2), Date(2024, 3, 15), Date(2024, 12, 31)};
    for (const auto& [input, values] : std::vector<std::pair<std::string, std::vector<Variant>>>{
             {kAmount, amounts}, {"AmtCopy", amounts}, {"When", dates}, {"WhenCopy", dates}}) {
        SCOPED_TRACE(input);
        CTableLookupPage& page = OpenPage(input);
        GetValues();
        ExpectInputsReadBackAs(page.Grid(), *table.FindField(input), values);
        // The table check passes as it stands (a character lookup takes empty outputs).
        EXPECT_FALSE(page.Grid().ValidateTable(true));
    }
    EXPECT_TRUE(messages->boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TableLookupValuesUnder,
    testing::Values(
        SettingsCase{"DecimalPointMonthFirst", '.', "M/D/Y", {"-3.75", "0.1", "12.25", "12.5", "1234567.25"},
                     {"01/02/2023", "03/15/2024", "12/31/2024"}},
        SettingsCase{"DecimalCommaDayFirst", ',', "D/M/Y", {"-3,75", "0,1", "12,25", "12,5", "1234567,25"},
                     {"02/01/2023", "15/03/2024", "31/12/2024"}},
        SettingsCase{"DecimalCommaYearFirst", ',', "Y-M-D", {"-3,75", "0,1", "12,25", "12,5", "1234567,25"},
                     {"2023/01/02", "2024/03/15", "2024/12/31"}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST_F(TableLookupValuesTest, NumbersIgnoreADecimalCommaProcessLocale)
{
    BuildInvoices();
    DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << DecimalCommaLocale::kMissing;
    // Evaluated in the order of the rows (12.5 before 12.25), sorted by value.
    EXPECT_EQ(Distinct("AmtCopy"), (std::vector<std::string>{"-3.75", "0.1", "12.25", "12.5", "1234567.25"}));
    EXPECT_EQ(Distinct(kAmount), (std::vector<std::string>{"-3.75", "0.1", "12.25", "12.5", "1234567.25"}));
    CTableLookupPage& page = OpenPage("AmtCopy");
    GetValues();
    ExpectInputsReadBackAs(page.Grid(), *table.FindField("AmtCopy"),
                           {Variant::number(-3.75), Variant::number(0.1), Variant::number(12.25),
                            Variant::number(12.5), Variant::number(1234567.25)});
}

TEST_F(TableLookupValuesTest, LookupTextOfWritesNumbersWithoutNoiseOrExponent)
{
    SetNumberDateSettings(NumberDateSettings{});
    const std::map<double, std::string> cases{{0.1 + 0.2, "0.3"},        {1e-7, "0.0000001"},
                                              {123456789012345.0, "123456789012345"}, {-0.0, "0"},
                                              {2.5e14, "250000000000000"}, {-1234.5678, "-1234.5678"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(LookupTextOf(Variant::number(number), kFieldNumeric), text) << number;
    EXPECT_EQ(LookupTextOf(Variant::null(), kFieldNumeric), "");
    EXPECT_EQ(LookupTextOf(Variant::text("12"), kFieldNumeric), "");
    EXPECT_EQ(LookupTextOf(Variant::text("two\r\nlines  "), kFieldMemo), "two lines");
}

// ---- Get Input Field Values ----

TEST_F(TableLookupValuesTest, TwiceAddsNothingTheSecondTime)
{
    BuildInvoices();
    CTableLookupPage& page = OpenPage("When");
    // A date already typed in another spelling counts as present.
    page.Grid().AddRow("3/15/2024", "x");
    GetValues();
    EXPECT_EQ(page.Grid().GetRowCount(), 3);
    EXPECT_EQ(page.Grid().GetCellText(2, 1), "01/02/2023");
    EXPECT_EQ(page.Grid().GetCellText(3, 1), "12/31/2024");
    EXPECT_EQ(page.Grid().GetCellText(3, 2), "");
    GetValues();
    EXPECT_EQ(page.Grid().GetRowCount(), 3);

    // Texts are present without regard to case.
    CTableLookupPage& names = OpenPage("Label");
    names.Grid().AddRow("BETA!", "");
    GetValues();
    GetValues();
    std::vector<std::string> inputs, outputs;
    names.Grid().ReadTable(inputs, outputs);
    EXPECT_EQ(inputs, (std::vector<std::string>{"BETA!", "Acme!", "Gamma!"}));
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(TableLookupValuesTest, ATemplateWithoutTableGivesNoValuesAndNoMessage)
{
    BuildInvoices();
    AddField("Part", kFieldCharacter, 2, 0, 0, 10);
    AddFormula("PartCopy", kFieldCharacter, "Part");
    static_cast<CFormulaField*>(table.FindField("PartCopy"))->SetLevel(2);
    EXPECT_TRUE(Distinct("Part").empty());
    EXPECT_TRUE(Distinct("PartCopy").empty());
    CTableLookupPage& page = OpenPage("Part");
    GetValues();
    EXPECT_EQ(page.Grid().GetRowCount(), 0);
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(TableLookupValuesTest, GatheringStopsAtTheBound)
{
    BuildInvoices();
    for (const char* name : {"InvNo", "Label", "When", "WhenCopy"}) {
        const DistinctValues values = GetDistinctFieldValues(table.FindField(name), table, 2);
        EXPECT_EQ(values.texts.size(), 2u) << name;
        EXPECT_TRUE(values.more) << name;
    }
    const DistinctValues exact = GetDistinctFieldValues(table.FindField("Label"), table, 3);
    EXPECT_EQ(exact.texts.size(), 3u);
    EXPECT_FALSE(exact.more);
}

TEST_F(TableLookupValuesTest, APageTakesAtMostTheBoundOfAManyValuedField)
{
    // One more invoice number than a lookup table takes.
    std::vector<std::vector<std::string>> pages(1);
    for (std::size_t i = 0; i <= kMaxLookupRows; ++i) {
        if (pages.back().size() >= 60)
            pages.emplace_back();
        pages.back().push_back("INVOICE " + std::to_string(100000 + i));
    }
    UseReport(pages);
    Define(1, "INVOICE", 1);
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 6);
    AddFormula("Next", kFieldNumeric, "InvNo + 1");
    ASSERT_TRUE(Build());
    for (const char* input : {"InvNo", "Next"}) {
        SCOPED_TRACE(input);
        const std::size_t before = messages->boxes().size();
        CTableLookupPage& page = OpenPage(input, kFieldNumeric);
        GetValues();
        EXPECT_EQ(page.Grid().GetRowCount(), static_cast<int>(kMaxLookupRows));
        ASSERT_EQ(messages->boxes().size(), before + 1);
        EXPECT_EQ(messages->boxes().back().stringId, lookupmsg::kRowsLeftOut);
        // Full: a second gathering adds nothing and says so again.
        GetValues();
        EXPECT_EQ(page.Grid().GetRowCount(), static_cast<int>(kMaxLookupRows));
        EXPECT_EQ(messages->boxes().size(), before + 2);
    }
}

} // namespace
