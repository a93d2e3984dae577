// The field wizard on small records: which runs of changing columns become
// fields, their names from labels, their types from the values seen, and
// text blocks that continue over several lines.

#include "engine/TableField.h"
#include "inputui/FieldWizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Lines of a report: records of the template (their rows numbered from 0,
// each beginning a record) and lines outside any record (row -1).
class Report {
public:
    // Each row's number is its index within the record, and only the first row is flagged as a
    // record start, so a two-row record gives rows 0 and 1 with start true, then false.
    Report& Record(std::vector<std::string> rows)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            Add(std::move(rows[i]), static_cast<int>(i), i == 0);
        return *this;
    }
    // Outside lines carry row -1 and never start a record; the continuation tests place them right
    // after a record to act as lines that go on below its rows.
    Report& Outside(std::string text)
    {
        Add(std::move(text), -1, false);
        return *this;
    }
    // Converts the lines in the order they were added, and always passes false as the fourth
    // value; the page-header test builds a line with it true by hand.
    std::vector<WizardLine> Lines() const
    {
        std::vector<WizardLine> lines;
        for (const Line& line : m_lines)
            lines.push_back(WizardLine{line.text, line.row, line.start, false});
        return lines;
    }

private:
    struct Line {
        std::string text;
        int row;
        bool start;
    };
    void Add(std::string text, int row, bool start) { m_lines.push_back({std::move(text), row, start}); }
    std::vector<Line> m_lines;
};

// The run of the trap bar: samples, then every pass over the one page.
std::vector<WizardFieldDescription> Propose(const std::vector<std::string>& samples, const Report& report,
                                            int columns = 60)
{
    // Sample line i is the template row that record rows numbered i are matched against, as the
    // line numbers in the expected descriptions show.
    CFieldWizard wizard(1, static_cast<int>(samples.size()), columns);
    for (size_t i = 0; i < samples.size(); ++i)
        wizard.AddSampleLine(static_cast<int>(i), samples[i]);
    // The same page is passed to every pass, and characters are observed before FindProposals so
    // that proposals can come from the columns that changed.
    const std::vector<WizardLine> page = report.Lines();
    wizard.ObserveCharacters(page);
    wizard.FindProposals(false, 0);
    // Values are observed and multiline candidates marked only when there are proposals; the
    // continuation pass runs only when there are candidates, and EndContinuationPass closes it
    // before the descriptions are read.
    if (wizard.ProposalCount() > 0) {
        wizard.ObserveValues(page);
        wizard.MarkMultilineCandidates();
    }
    if (wizard.CandidateCount() > 0) {
        wizard.ObserveContinuation(page);
        wizard.EndContinuationPass();
    }
    return wizard.Descriptions();
}

// Renders each field as line:start+width 'sample' [name] t<type>, and adds
// v<kind>/<number>/<widestLine> only for variable-length fields, e.g. "0:9+5 '12345' [Account]
// t7".
std::string Describe(const std::vector<WizardFieldDescription>& fields)
{
    std::string text;
    for (const WizardFieldDescription& f : fields) {
        text += std::to_string(f.line) + ":" + std::to_string(f.start) + "+" + std::to_string(f.width) + " '" +
                f.sampleText + "' [" + f.suggestedName + "] t" + std::to_string(f.type);
        if (f.variableLength)
            text += " v" + std::to_string(f.kind) + "/" + std::to_string(f.number) + "/" + std::to_string(f.widestLine);
        text += "\n";
    }
    return text;
}

} // namespace

TEST(FieldWizardTest, ClassifiesValues)
{
    struct Case {
        const char* text;
        int kind;
        int number;
        double value;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"7", 3, 7, 7},
        {"0123", 3, 123, 123},
        {"12345", 1, 0, 12345},
        {"123.45", 1, 2, 123.45},
        {"1,234.56  ", 1, 2, 1234.56},
        {"$ 1,234", 3, 1234, 1234},
        {"(12.50)", 1, 2, -12.5},
        {"12.50-", 1, 2, -12.5},
        {"-12.50", 1, 2, -12.5},
        {"12.50CR", 1, 2, -12.5},
        {"12.50DB", 1, 2, 12.5},
        {"12.50 S", 1, 2, -12.5},
        {"1-2", 2, 0, 0},          // a sign between digits
        {"(12", 2, 0, 0},          // unclosed bracket
        {"12)", 2, 0, 0},          // closing bracket without an opening one
        {"1.2.3", 2, 0, 0},        // two decimal characters
        {"CR12", 2, 0, 0},         // CR only at the end
        {"12.50CR-", 2, 0, 0},     // CR not last
        {"ABC", 2, 0, 0},
        {"1234567890123456", 2, 0, 0}, // 16 digits
        {"123456789012345", 1, 0, 123456789012345.0},
        {"12/31/99", 4, 0, 0},
        {"99/99/99", 2, 0, 0},
        {"-", 2, 0, 0},
    };
    for (const Case& c : cases) {
        // The -1 sentinels show whether the outputs were written; they are compared only for kinds
        // 1 and 3.
        int number = -1;
        double value = -1;
        EXPECT_EQ(ClassifyValue(c.text, &number, &value), c.kind) << c.text;
        if (c.kind == 1 || c.kind == 3) {
            EXPECT_EQ(number, c.number) << c.text;
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // Null output pointers are accepted, and the kind is still returned.
    EXPECT_EQ(ClassifyValue("5", nullptr, nullptr), 3);
}

TEST(FieldWizardTest, TypeFromTheValuesSeen)
{
    struct Case {
        std::vector<std::string> values;
        int type;
        int decimals;
    };
    // Decimals are the most seen in any value ("7" and "123.45" give 2) and are capped at 9. A
    // leading zero on a nonzero value makes the field character, and dates mixed with numbers fall
    // back to character.
    const Case cases[] = {
        {{"7", "123.45", "  "}, kFieldNumeric, 2},
        {{"007", "7"}, kFieldCharacter, 0},        // a code with leading zeros
        {{"0123"}, kFieldCharacter, 0},
        {{"0.50", "0"}, kFieldNumeric, 2},         // zero itself and decimals are numbers
        {{"12/31/99", "01/02/03"}, kFieldDate, 0},
        {{"12/31/99", "17"}, kFieldCharacter, 0}, // dates and numbers together
        {{"abc", "17"}, kFieldCharacter, 0},
        {{"", ""}, kFieldCharacter, 0},
        {{}, kFieldCharacter, 0},
        {{"1.1234567890123"}, kFieldNumeric, 9},   // decimals at most 9
    };
    for (const Case& c : cases) {
        // Every value is prefixed with two blanks so that it lands at the field's start of 2
        // inside its width of 16.
        CFieldInfoObject field;
        field.start = 2;
        field.width = 16;
        for (const std::string& value : c.values)
            field.ObserveValue("  " + value);
        EXPECT_EQ(field.GuessType(), c.type) << testing::PrintToString(c.values);
        EXPECT_EQ(field.Describe().decimals, c.decimals) << testing::PrintToString(c.values);
    }
    // Here valuesSeen counts all four values, including the blank one. Only the first "10" equals
    // the sample text, the blank is counted in blankValues, and smallest and largest span -3.5 to
    // 250.
    CFieldInfoObject field;
    field.width = 8;
    field.sampleText = "10";
    for (const char* value : {"10", "-3.5", "", "250"})
        field.ObserveValue(value);
    EXPECT_EQ(field.valuesSeen, 4);
    EXPECT_EQ(field.equalValues, 1);
    EXPECT_EQ(field.blankValues, 1);
    EXPECT_DOUBLE_EQ(field.smallest, -3.5);
    EXPECT_DOUBLE_EQ(field.largest, 250);
}

TEST(FieldWizardTest, ChangingColumnsBecomeFieldsNamedByTheirLabels)
{
    const std::vector<std::string> samples = {
        "Account: 12345     Date: 12/31/99   INVOICE",
        "Name:    John Smith     Total:   123.45",
    };
    Report report;
    report.Record({"Account: 7         Date: 01/15/04   INVOICE", "Name:    Al Bo          Total:   9.5"})
        .Record({"Account: 99120     Date: 06/30/05   INVOICE", "Name:    Chris Long     Total:   1234.50"})
        .Outside("a line between records")
        .Record({"Account: 310       Date: 11/11/11   INVOICE", "Name:    Dee            Total:   -17.25"});
    // The fixed "INVOICE" and the labels give no field. Each name is the label before its colon,
    // and each width is the widest value seen; for example, Total is 7 wide from "1234.50" at
    // column 33. Numbers give t7, dates t8 and names t10.
    EXPECT_EQ(Describe(Propose(samples, report)), "0:9+5 '12345' [Account] t7\n"
                                                  "0:25+8 '12/31/99' [Date] t8\n"
                                                  "1:9+10 'John Smith' [Name] t10\n"
                                                  "1:33+7 '123.45' [Total] t7\n");
}

TEST(FieldWizardTest, WhereRunsEnd)
{
    struct Case {
        const char* name;
        std::vector<std::string> samples;
        std::vector<std::string> lines;
        std::string expected;
    };
    const Case cases[] = {
        {"a blank column before a letter column ends the field; the letter starts the next",
         {"AB CD"},
         {"XY ZW", "KL MN"},
         "0:0+2 'AB' [] t10\n0:3+2 'CD' [] t10\n"},
        {"a gap inside a text bridges",
         {"ab cd   x"},
         {"ef g    x", "hij kl  x"},
         "0:0+6 'ab cd' [] t10\n"},
        {"after a number the field ends at the gap; a column that cannot start a field starts none",
         {"12 3  "},
         {"45 x", "6   ", "78 9"},
         "0:0+2 '12' [] t7\n"},
        {"two blank columns end a field", {"ab  cd"}, {"xy  zw", "qr  st"}, "0:0+2 'ab' [] t10\n0:4+2 'cd' [] t10\n"},
        {"fixed text proposes nothing", {"TOTAL: 5"}, {"TOTAL: 6", "TOTAL: 7"}, "0:7+1 '5' [TOTAL] t7\n"},
        {"a label of two words", {"Due Date : 17"}, {"Due Date : 4", "Due Date : 1200"}, "0:11+4 '17' [Due Date] t7\n"},
        {"a label ends at two blanks", {"X  Amount: 4"}, {"X  Amount: 42"}, "0:11+2 '4' [Amount] t7\n"},
        {"no colon, no label", {"Amount 4"}, {"Amount 42"}, "0:7+2 '4' [] t7\n"},
        {"a changing label is no label", {"A: 4"}, {"B: 42"}, "0:0+2 'A:' [] t10\n0:3+2 '4' [] t7\n"},
    };
    // Each line becomes its own one-row record, and the page is 20 columns wide.
    for (const Case& c : cases) {
        Report report;
        for (const std::string& line : c.lines)
            report.Record({line});
        EXPECT_EQ(Describe(Propose(c.samples, report, 20)), c.expected) << c.name;
    }
}

// A run of 280 changing columns on a 300-column page is cut to width 254 and is not made
// variable-length.
TEST(FieldWizardTest, WidthIsCutTo254)
{
    Report report;
    report.Record({std::string(280, 'y')}).Record({std::string(270, 'z')});
    const auto fields = Propose({std::string(280, 'x')}, report, 300);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].width, 254);
    EXPECT_FALSE(fields[0].variableLength);
}

// FindProposals gets true and a predicate matching lines that begin with "<tr>"; with these
// arguments, no proposal is made even though both template lines change.
TEST(FieldWizardTest, FloatingTrapLineAndMarkerLinesProposeNothing)
{
    CFieldWizard wizard(1, 2, 20);
    wizard.AddSampleLine(0, "NAME: Ann");
    wizard.AddSampleLine(1, "<tr> 1");
    Report report;
    report.Record({"NAME: Bob", "<tr> 2"}).Record({"NAME: Carla", "<tr> 33"});
    const auto page = report.Lines();
    wizard.ObserveCharacters(page);
    wizard.FindProposals(true, 0, [](std::string_view line) { return line.starts_with("<tr>"); });
    EXPECT_EQ(wizard.ProposalCount(), 0);
}

// Width 27 comes from "call before delivery please", the longest first note line. The field is
// variable-length with kind 1.
TEST(FieldWizardTest, TextContinuingBelowItsRowIsVariableLength)
{
    // The notes go on at their column for a varying number of lines; a blank
    // line ends them before the next order.
    const std::vector<std::string> samples = {"ORDER 1001", "Note: first line of a long note"};
    Report report;
    const char* notes[] = {"delivered to the back door", "call before delivery please", "paid in advance by card"};
    // Here order % 3 both cycles the three notes and gives each order one to three continuation
    // lines before its blank line.
    for (int order = 0; order < 9; ++order) {
        report.Record({"ORDER " + std::to_string(1002 + order), std::string("Note: ") + notes[order % 3]});
        for (int more = 0; more < 1 + order % 3; ++more)
            report.Outside("      and continued on line " + std::to_string(more + order) + " of the note");
        report.Outside("");
    }
    const auto fields = Propose(samples, report);
    EXPECT_EQ(Describe(fields), "0:6+4 '1001' [] t7\n"
                                "1:6+27 'first line of a long note' [Note] t10 v1/1/36\n");
}

// A blank line right after every record means the note never continues, so both fields are
// proposed and the note stays fixed-length.
TEST(FieldWizardTest, TextThatNeverContinuesIsNotVariableLength)
{
    Report report;
    for (int order = 0; order < 6; ++order) {
        report.Record({"ORDER " + std::to_string(order), "Note: some text that differs " + std::to_string(order)});
        report.Outside("");
    }
    const auto fields = Propose({"ORDER 1", "Note: first line of a long note"}, report);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_FALSE(fields[1].variableLength);

    // Narrower than 16 columns: never a candidate.
    Report narrow;
    // The note value "short N" is only 7 columns wide, so the lines below it do not make it
    // variable-length.
    for (int order = 0; order < 6; ++order)
        narrow.Record({"ORDER " + std::to_string(order), "Note: short " + std::to_string(order)})
            .Outside("      more " + std::to_string(order));
    const auto short_ = Propose({"ORDER 1", "Note: short 1"}, narrow);
    ASSERT_EQ(short_.size(), 2u);
    EXPECT_FALSE(short_[1].variableLength);
}

TEST(FieldWizardTest, BlockOverSeveralRowsBecomesOneFixedLineField)
{
    const std::vector<std::string> samples = {"ITEM 1", "    A_description_that_goes", "    on_over_a_second_row"};
    Report report;
    for (int item = 0; item < 5; ++item)
        report.Record({"ITEM " + std::to_string(item), "    description number " + std::to_string(item) + " here",
                       "    and its second line " + std::to_string(item * 7)});
    EXPECT_EQ(Describe(Propose(samples, report)), "0:5+1 '1' [] t7\n"
                                                  "1:4+25 'A_description_that_goes' [] t10 v4/2/25\n");
}

TEST(FieldWizardTest, PageHeadersAndPageGapsInContinuations)
{
    // One note row, continued at its column until a blank line.
    CFieldWizard wizard(1, 1, 40);
    wizard.AddSampleLine(0, "Note: the first line of the note");
    Report first;
    first.Record({"Note: another line of some length"}).Outside("      goes on").Outside("");
    first.Record({"Note: third note of a length here"});
    const auto page1 = first.Lines();
    // A row -1 line whose two flags are both true, which is a combination Report never produces.
    std::vector<WizardLine> header = {WizardLine{"PAGE 2        REPORT", -1, true, true}};
    Report second;
    second.Outside("      still the third note").Outside("      and more").Outside("");
    const auto page2 = second.Lines();
    wizard.ObserveCharacters(page1);
    wizard.FindProposals(false, 0);
    wizard.ObserveValues(page1);
    wizard.MarkMultilineCandidates();
    // Of the two values, only the note field becomes a candidate.
    ASSERT_EQ(wizard.CandidateCount(), 1);

    // The page after: the header line neither ends nor continues the open note.
    CFieldWizard following = wizard;
    following.ObserveContinuation(page1);
    following.ObserveContinuation(header);
    following.ObserveContinuation(page2);
    // runs 2 counts the first note (its row and "goes on") and the third note, which runs across
    // the header onto the next page.
    const CMultilineState& atStart = following.Proposals().front().rules[2];
    EXPECT_EQ(atStart.runs, 2);
    EXPECT_EQ(atStart.longest, 3) << "the note's row and the two lines on the next page";

    // A page that does not follow: the open note is dropped, not recorded.
    wizard.ObserveContinuation(page1);
    // PageGap drops the open third note, so only the first note, which is two lines long, is
    // counted.
    wizard.PageGap();
    wizard.ObserveContinuation(page2);
    const CMultilineState& dropped = wizard.Proposals().front().rules[2];
    EXPECT_EQ(dropped.runs, 1);
    EXPECT_EQ(dropped.longest, 2);
}
