// Extraction end to end: reports read through the page-source library into
// the SQLite work file, checked with SQL.

#include "ExtractionFixture.h"

#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

namespace {

class ExtractionTest : public ExtractionFixture {
protected:
    // Two pages of invoices under a two-line page header.
    void InvoiceReport()
    {
        UseReport({{
                       "SALES REPORT                    PAGE 1",
                       "",
                       "INVOICE 1001 01/15/2024 ACME Corp",
                       "  ITEM Widget       3    12.50",
                       "  ITEM Gadget       1     7.25",
                       "INVOICE 1002 02/01/2024 Beta Ltd",
                       "  ITEM Sprocket     2     3.00",
                   },
                   {
                       "SALES REPORT                    PAGE 2",
                       "",
                       "  ITEM Flange      10     1.10",
                       "INVOICE 1003 03/31/2024 Gamma Inc",
                   }});
        Define(0, "SALES REPORT", 2);
        Define(1, "INVOICE", 1);
        Define(2, "  ITEM", 1);
        AddField("PageNo", kFieldNumeric, 0, 0, 37, 3);
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Date", kFieldDate, 1, 0, 13, 10);
        AddField("Customer", kFieldCharacter, 1, 0, 24, 10);
        AddField("Item", kFieldCharacter, 2, 0, 7, 10);
        AddField("Qty", kFieldNumeric, 2, 0, 18, 3);
        AddField("Price", kFieldNumeric, 2, 0, 22, 8, 8, 2);
    }
};

TEST_F(ExtractionTest, EveryTemplateGetsItsTableKeyedByTheRecordsLastLine)
{
    InvoiceReport();
    ASSERT_TRUE(Build());

    // Page headers: the record ends on line 2 of each page.
    EXPECT_EQ(Sql("SELECT PageNo, _line, _filter FROM L0 ORDER BY _line"),
              (std::vector<std::string>{"1.0|1|<null>", "2.0|257|<null>"}));
    EXPECT_EQ(Sql("SELECT InvNo, Date, Customer, _line FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"1001.0|45306.0|ACME Corp|2", "1002.0|45323.0|Beta Ltd|5",
                                        "1003.0|45382.0|Gamma Inc|259"}));
    EXPECT_EQ(Sql("SELECT Item, Qty, Price, _line FROM L2 ORDER BY _line"),
              (std::vector<std::string>{"Widget|3.0|12.5|3", "Gadget|1.0|7.25|4", "Sprocket|2.0|3.0|6",
                                        "Flange|10.0|1.1|258"}));
    // Columns in field order, then the line key and the filter.
    EXPECT_EQ(Sql("SELECT name, type FROM pragma_table_info('L2') ORDER BY cid"),
              (std::vector<std::string>{"Item|varchar(10)", "Qty|double", "Price|double", "_line|INTEGER",
                                        "_filter|INTEGER"}));
}

TEST_F(ExtractionTest, OneTemplateRebuildsOnlyItsTable)
{
    InvoiceReport();
    ASSERT_TRUE(Build());
    GetLevelArray()[2].SetMask("  ITEM Widget");
    GetLevelArray().RecompileMasks();
    ASSERT_TRUE(Build(2));
    EXPECT_EQ(Sql("SELECT Item FROM L2"), (std::vector<std::string>{"Widget"}));
    EXPECT_EQ(Sql("SELECT count(*) FROM L1"), (std::vector<std::string>{"3"}));
}

TEST_F(ExtractionTest, TemplateNoLongerInUseLosesItsTable)
{
    InvoiceReport();
    ASSERT_TRUE(Build());
    ASSERT_TRUE(TableExists("L2"));
    GetLevelArray()[2].Clear();
    ASSERT_TRUE(Build());
    EXPECT_FALSE(TableExists("L2"));
    EXPECT_TRUE(TableExists("L1"));
}

TEST_F(ExtractionTest, FilterColumnHoldsTheFilterResultPerRow)
{
    InvoiceReport();
    SetFilter(2, "F2", "Qty > 2");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Item, _filter FROM L2 ORDER BY _line"),
              (std::vector<std::string>{"Widget|1", "Gadget|0", "Sprocket|0", "Flange|1"}));
    // A template without a filter keeps NULL.
    EXPECT_EQ(Sql("SELECT DISTINCT _filter FROM L1"), (std::vector<std::string>{"<null>"}));
}

TEST_F(ExtractionTest, FilterValuesCountFromOneHundredBillionth)
{
    InvoiceReport();
    struct Case {
        const char* expression;
        const char* expected;
    };
    for (const Case c : {Case{"Qty / 3000000000000", "0"}, Case{"Qty / 300000000000", "1"},
                         Case{"-Qty / 300000000000", "1"}, Case{"Qty * 0", "0"}}) {
        SCOPED_TRACE(c.expression);
        table.RemoveField("_fF2");
        SetFilter(2, "F2", c.expression);
        ASSERT_TRUE(Build());
        EXPECT_EQ(Sql("SELECT _filter FROM L2 WHERE Item = 'Widget'"), (std::vector<std::string>{c.expected}));
    }
}

TEST_F(ExtractionTest, FilterFieldWithoutCriteriaIsNotUsed)
{
    InvoiceReport();
    SetFilter(2, "F2", "Qty > 2");
    auto* filter = dynamic_cast<CFilterField*>(table.FindField("_fF2"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->IsValid());
    filter->SetCriteria(nullptr);
    EXPECT_FALSE(filter->IsValid());
    EXPECT_FALSE(GetLevelArray()[2].GetCriteria().Validate(&table));
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT DISTINCT _filter FROM L2"), (std::vector<std::string>{"<null>"}));
}

TEST_F(ExtractionTest, LookaheadStartsTheRecordAboveItsTrapLine)
{
    // A three-line block whose trap ("TOTAL") is on its last line.
    UseReport({{
        "header one",
        "noise",
        "Block A",
        "amount 10",
        "TOTAL",
        "Block B",
        "amount 20",
        "TOTAL",
    }});
    Define(1, "TOTAL", 3, 2);
    AddField("Name", kFieldCharacter, 1, 0, 6, 1);
    AddField("Amount", kFieldNumeric, 1, 1, 7, 2);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Name, Amount, _line FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"A|10.0|4", "B|20.0|7"}));
}

TEST_F(ExtractionTest, TrapFoundOneLineAheadStartsAtRecordLineOne)
{
    UseReport({{"first", "x 7", "TOTAL", "after"}});
    Define(1, "TOTAL", 3, 2);
    AddField("Top", kFieldCharacter, 1, 0, 0, 5);
    AddField("Mid", kFieldNumeric, 1, 1, 2, 1);
    ASSERT_TRUE(Build());
    // The lookahead starts at "first": its trap is one line ahead... two in fact:
    // the record's first line is "first" itself.
    EXPECT_EQ(Sql("SELECT Top, Mid, _line FROM L1"), (std::vector<std::string>{"first|7.0|2"}));
}

// A trap that does not occur again takes its template out of the run for good:
// however many lines follow, no record is made of them.
TEST_F(ExtractionTest, TrapThatNeverRecursMakesNoFurtherRecords)
{
    std::vector<std::vector<std::string>> pages;
    pages.push_back({"a", "b", "TOTAL 1"});
    for (int p = 0; p < 110; ++p)
        pages.push_back(std::vector<std::string>(100, "filler line"));
    UseReport(pages);
    Define(1, "TOTAL", 3, 2);
    AddField("Value", kFieldNumeric, 1, 2, 6, 2);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Value, _line FROM L1"), (std::vector<std::string>{"1.0|2"}));
}

TEST_F(ExtractionTest, LookaheadBeyond32000LinesFailsTheBuild)
{
    std::vector<std::vector<std::string>> pages;
    pages.push_back({"TOTAL 1"});
    for (int p = 0; p < 322; ++p)
        pages.push_back(std::vector<std::string>(100, "filler"));
    pages.push_back({"TOTAL 2"});
    UseReport(pages);
    Define(1, "TOTAL", 2, 1);
    AddField("Value", kFieldNumeric, 1, 1, 6, 2);
    EXPECT_FALSE(Build());
    EXPECT_FALSE(TableExists("L1")) << Log();
    EXPECT_TRUE(table.AreTablesOutOfDate());
}

TEST_F(ExtractionTest, OpenRecordAtTheEndIsCompletedWithBlankLines)
{
    UseReport({{"NAME Smith", "CITY Leeds", "NAME Jones"}});
    Define(1, "NAME", 2);
    AddField("Name", kFieldCharacter, 1, 0, 5, 6);
    AddField("City", kFieldCharacter, 1, 1, 5, 6);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Name, City, _line FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"Smith|Leeds|1", "Jones||2"}));
}

// The blank lines that complete open records at the end start none of their
// own, even for a trap that matches blank lines (which would never end).
TEST_F(ExtractionTest, BlankLinesAtTheEndStartNoRecords)
{
    // Two templates whose trap is a blank first column, of different lengths:
    // restarting on the filler lines, each would keep the other open for ever.
    UseReport({{"ROW 1", "", "x"}});
    Define(1, "\xDF", 2);
    Define(2, "\xDF", 3);
    AddField("Short", kFieldCharacter, 1, 1, 0, 1);
    AddField("Long", kFieldCharacter, 2, 2, 0, 1);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Short, _line FROM L1"), (std::vector<std::string>{"x|2"}));
    EXPECT_EQ(Sql("SELECT Long, _line FROM L2"), (std::vector<std::string>{"|2"}));
}

TEST_F(ExtractionTest, BlankDittoFieldKeepsThePreviousValue)
{
    UseReport({{"ROW North  5", "ROW        6", "ROW South  7"}});
    Define(1, "ROW", 1);
    AddField("Region", kFieldCharacter, 1, 0, 4, 6)->SetDitto(true);
    AddField("Amount", kFieldNumeric, 1, 0, 11, 1);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Region, Amount FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"North|5.0", "North|6.0", "South|7.0"}));
}

TEST_F(ExtractionTest, RepeatedRowsAreSuppressedAgainstThePreviousRecord)
{
    UseReport({{"ROW    ", "ROW   1", "ROW   1", "ROW   1", "ROW   2", "ROW   1", "ROW    "}});
    Define(1, "ROW", 1).SetSuppressRepeatedRows(true);
    AddField("Value", kFieldNumeric, 1, 0, 6, 1);
    ASSERT_TRUE(Build());
    // The first record is all NULL like the start; the repeats of 1 go.
    EXPECT_EQ(Sql("SELECT Value, _line FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"1.0|1", "2.0|4", "1.0|5", "<null>|6"}));
}

// Records are stored from the record buffer straight into the row, or through
// field values where repeated rows are compared: both give the same rows,
// with numbers and dates that do not convert as NULL and empty texts as "".
TEST_F(ExtractionTest, EveryKindOfValueIsStoredTheSameWithAndWithoutSuppression)
{
    UseReport({{"ROW 12.5  01/31/2024 Alpha",
                "ROW x     13/45/2024 Beta",
                "ROW -0    12/31/1999",
                "ROW 1e400 02/29/2023 \x80uro",
                "ROW    7. 7/4/76     Tail  "}});
    Define(1, "ROW", 1);
    AddField("Amount", kFieldNumeric, 1, 0, 4, 6, 8, 2);
    AddField("Day", kFieldDate, 1, 0, 10, 10);
    AddField("Name", kFieldCharacter, 1, 0, 21, 6, 4);
    const std::string query = "SELECT quote(Amount), quote(Day), quote(Name), _line, quote(_filter) FROM L1 ORDER BY _line";
    ASSERT_TRUE(Build());
    const std::vector<std::string> direct = Sql(query);
    GetLevelArray()[1].SetSuppressRepeatedRows(true);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql(query), direct);
    EXPECT_EQ(direct, (std::vector<std::string>{"12.5|45322.0|'Alph'|0|NULL", "NULL|NULL|'Beta'|1|NULL",
                                                "0.0|36525.0|''|2|NULL", "NULL|NULL|'\xE2\x82\xACuro'|3|NULL",
                                                "7.0|27945.0|'Tail'|4|NULL"}));
}

TEST_F(ExtractionTest, FloatingFieldIsCutFromWhereTheTrapMatched)
{
    UseReport({{"TOTAL   44.75", "   TOTAL    6.00", "      TOTAL   100.10"}});
    Define(1, "TOTAL", 1).SetFloating(true);
    auto* amount = AddField("Amount", kFieldNumeric, 1, 0, 8, 6, 8, 2);
    amount->SetFloat(true, 1, 7, 1); // seven columns right of the "O"
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Amount FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"44.75", "6.0", "100.1"}));
}

TEST_F(ExtractionTest, VariableLengthFieldCapturesUntilABlankField)
{
    UseReport({{"NOTE", "    first", "    second", "", "NOTE", "    only", "", "tail"}});
    Define(1, "NOTE", 4);
    auto note = fieldtest::MakeReal("Text", kFieldCharacter, 1, 1, 4, 30, 254);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopType(kStopBlankFields);
    rules->SetBlankFieldCount(1);
    note->SetVariableInfo(std::move(rules));
    AddField(std::move(note));
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT replace(Text, char(13, 10), '/') FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"first/second", "only"}));
}

// The report view analyses pages with the fields' own rules on the user-interface
// thread; extraction captures with copies and leaves the view's state alone.
TEST_F(ExtractionTest, ExtractionLeavesTheFieldsOwnCaptureStateAlone)
{
    UseReport({{"NOTE", "    first", "", "tail"}});
    Define(1, "NOTE", 2);
    auto note = fieldtest::MakeReal("Text", kFieldCharacter, 1, 1, 4, 30, 254);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopType(kStopBlankFields);
    note->SetVariableInfo(std::move(rules));
    CRealField* field = AddField(std::move(note));
    CVariableInfo& own = *field->GetVariableInfo();
    own.ResetCapture();
    own.AppendLine("    shown in the view");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Text FROM L1"), (std::vector<std::string>{"first"}));
    EXPECT_EQ(own.GetText(), "shown in the view");
    EXPECT_EQ(own.GetLinesCollected(), 1);
}

// A memo whose record never ends is cut at the longest text the work database holds.
TEST_F(ExtractionTest, EndlessMemoIsCutAt8191Bytes)
{
    std::vector<std::string> page = {"MEMO"};
    for (int i = 0; i < 200; ++i)
        page.push_back("  " + std::string(60, static_cast<char>('a' + i % 26)));
    UseReport({page, {"after"}});
    Define(1, "MEMO", 2);
    auto memo = fieldtest::MakeReal("Body", kFieldMemo, 1, 1, 2, 60);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopType(kStopNone);
    memo->SetVariableInfo(std::move(rules));
    AddField(std::move(memo));
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT length(Body), substr(Body, 1, 3) FROM L1"), (std::vector<std::string>{"8191|aaa"}));
}

TEST_F(ExtractionTest, PostalRecordIsAssembledFromTheLinesAboveItsLastLine)
{
    UseReport({{
        "Customers",
        "",
        "John Smith",
        "12 High Street",
        "Springfield, IL 62704",
        "",
        "Mary Jones",
        "Austin TX 73301",
    }});
    PlLevel& postal = Define(1, "<ZIP>", 3);
    ASSERT_TRUE(postal.IsPostal());
    postal.SetPostalColumns(0, 40);
    AddField("Name", kFieldCharacter, 1, 0, 0, 25);
    AddField("Street", kFieldCharacter, 1, 1, 0, 25);
    AddField("City", kFieldCharacter, 1, 2, 0, 25);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Sql("SELECT Name, Street, City, _line FROM L1 ORDER BY _line"),
              (std::vector<std::string>{"John Smith|12 High Street|Springfield, IL 62704|4",
                                        "Mary Jones||Austin TX 73301|7"}));
}

} // namespace
