/*
 * Tests CVariableInfo, the rules that decide where a variable-length text field starts and stops
 * across report lines, on one character field whose rules are linked to a level array. Collect
 * drives CheckStart, CheckStop, AppendLine and TrimTrailingLines in the order an extraction does,
 * so each test sets a start or stop rule (and sometimes a level's mask) and compares the joined
 * text. Collected lines are joined with CR LF, and their leading column blanks are dropped.
 */
#include "FieldTestSupport.h"

#include "engine/LevelArray.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarnwick;
using fieldtest::MakeReal;

namespace {

class VariableInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        field = MakeReal("Notes", kFieldCharacter, 1, 1, 10, 20);
        // The rules belong to the field; rules below is a borrowed pointer into it.
        field->SetVariableInfo(std::make_unique<CVariableInfo>());
        rules = field->GetVariableInfo();
        rules->SetLevels(&levels);
    }

    // Walks lines as the extraction does; returns the collected text.
    std::string Collect(const std::vector<std::string>& lines, bool ownContinues = true)
    {
        // Clears any capture left by an earlier Collect, so one test can call it twice.
        rules->ResetCapture();
        for (const auto& line : lines) {
            if (!rules->IsStarted())
                rules->CheckStart(line);
            if (!rules->IsStarted())
                continue;
            // The stop check comes before AppendLine, so the line that ends the field is never
            // part of its text.
            if (rules->CheckStop(line, ownContinues))
                break;
            rules->AppendLine(line);
        }
        rules->TrimTrailingLines();
        return rules->GetText();
    }

    // Declared before field, so it is destroyed after the field whose rules point at it.
    CLevelArray levels;
    std::unique_ptr<CRealField> field;
    CVariableInfo* rules = nullptr;
};

} // namespace

TEST_F(VariableInfoTest, MaxWidthByStopRule)
{
    rules->SetStopType(kStopLines);
    rules->SetStopLineCount(3);
    // The expected width is three lines of 22 less a final 2, that is 64; at 20 lines the result
    // is 254, the same as under the blank-fields rule.
    EXPECT_EQ(rules->GetMaxWidth(), 3 * 22 - 2);
    rules->SetStopLineCount(20);
    EXPECT_EQ(rules->GetMaxWidth(), 254);
    // A count of 0 never gives a negative length: the start line is still taken.
    rules->SetStopLineCount(0);
    EXPECT_EQ(rules->GetMaxWidth(), 20);
    rules->SetStopLineCount(-40);
    EXPECT_GT(rules->GetMaxWidth(), 0);
    rules->SetStopType(kStopBlankFields);
    EXPECT_EQ(rules->GetMaxWidth(), 254);
}

TEST_F(VariableInfoTest, TypeNamesAndRanges)
{
    EXPECT_EQ(StartTypeName(kStartAfterLast), "after_last");
    EXPECT_EQ(StartTypeFromName("previous_line"), kStartPreviousLine);
    EXPECT_EQ(StopTypeFromName("blank_fields"), kStopBlankFields);
    EXPECT_EQ(StopTypeFromName("bogus"), -1);
    EXPECT_EQ(StartTypeName(9), "");
    rules->SetStartType(17);
    // An out-of-range start type falls back to the line-number start, and an out-of-range stop
    // type to the lines stop.
    EXPECT_EQ(rules->GetStartType(), kStartLineNumber);
    rules->SetStopType(-1);
    EXPECT_EQ(rules->GetStopType(), kStopLines);
}

TEST_F(VariableInfoTest, LineNumberStartAndLinesStop)
{
    rules->SetStopLineCount(2);
    // The field's line is record line 1: it starts on the second line.
    const std::string text = Collect({"header line", "          first part", "          second part",
                                      "          third part"});
    EXPECT_EQ(text, "first part\r\nsecond part");
    EXPECT_EQ(rules->GetLinesCollected(), 2);
}

TEST_F(VariableInfoTest, PrecedingStartLooksLeftOfTheColumnOnly)
{
    rules->SetStartType(kStartPreceding);
    rules->SetStartString("Total");
    rules->SetStopType(kStopNone);
    rules->ResetCapture();
    EXPECT_FALSE(rules->CheckStart("          TOTAL right of the column"));
    // The match ignores case: "Total" finds "TOTAL".
    EXPECT_TRUE(rules->CheckStart("TOTAL:    amounts"));
}

TEST_F(VariableInfoTest, PreviousLineStartsAfterTheStringLine)
{
    rules->SetStartType(kStartPreviousLine);
    rules->SetStartString("remarks");
    rules->ResetCapture();
    EXPECT_FALSE(rules->CheckStart("nothing here"));
    EXPECT_FALSE(rules->CheckStart("REMARKS follow"));
    // The line holding the string is not taken; the start is the line after it.
    EXPECT_TRUE(rules->CheckStart("          the remark"));
}

TEST_F(VariableInfoTest, StopRules)
{
    struct Case {
        const char* name;
        int stopType;
        int count;
        std::vector<std::string> lines;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"blank fields, count 2", kStopBlankFields, 2,
         {"x", "          a", "          ", "          b", "          ", "          ", "          c"},
         "a\r\n\r\nb"},
        {"nonblank left", kStopNonblankCharacters, 3,
         {"x", "          a", "          b", "        X c", "          d"}, "a\r\nb"},
        {"no left justify", kStopNoLeftJustify, 0,
         {"x", "          a", "          b", "           c", "          d"}, "a\r\nb"},
        {"line too short", kStopNoLeftJustify, 0, {"x", "          a", "short", "          d"}, "a"},
        {"none", kStopNone, 0, {"x", "          a", "", "          b"}, "a\r\n\r\nb"},
    };
    for (const Case& c : cases) {
        rules->SetStopType(c.stopType);
        rules->SetStopNumber(c.count);
        EXPECT_EQ(Collect(c.lines), c.text) << c.name;
    }
}

TEST_F(VariableInfoTest, AnotherTemplatesTrapEndsTheField)
{
    levels[3].SetMask("ORDER");
    levels[3].SetNoOfLines(2);
    levels[3].SetTrapLine(1);
    rules->SetStopType(kStopNone);
    const std::vector<std::string> lines = {"x", "          a", "          b", "ORDER 12", "          c"};
    // The line above the new record's trap line belongs to the new record.
    EXPECT_EQ(Collect(lines), "a");
}

TEST_F(VariableInfoTest, OwnTemplateContinuesOnlyWhenAsked)
{
    levels[1].SetMask("ITEM");
    levels[1].SetNoOfLines(3);
    rules->SetStopType(kStopNone);
    const std::vector<std::string> lines = {"x", "          a", "ITEM      b", "          c"};
    // With ownContinues set, a line matching the field's own template is taken as text ("b");
    // without it, that line stops the field.
    EXPECT_EQ(Collect(lines, true), "a\r\nb\r\nc");
    EXPECT_EQ(Collect(lines, false), "a");
}

TEST_F(VariableInfoTest, AppendLineCutsAtTheFieldsLastColumn)
{
    rules->ResetCapture();
    rules->AppendLine("          abc                 overflow");
    rules->AppendLine("short");
    rules->AppendLine("          def   ");
    // "short" ends before the field's column and gives an empty line; trailing blanks go, and text
    // past the last column is cut.
    EXPECT_EQ(rules->GetText(), "abc\r\n\r\ndef");
    EXPECT_EQ(rules->GetLinesCollected(), 3);
}

TEST_F(VariableInfoTest, EqualityComparesTheRulesThatMatter)
{
    CVariableInfo a;
    CVariableInfo b;
    EXPECT_TRUE(a.IsEqual(b));
    b.SetStopLineCount(4);
    EXPECT_FALSE(a.IsEqual(b));
    a.SetStopType(kStopNoLeftJustify);
    b.SetStopType(kStopNoLeftJustify);
    // Under the no-left-justify stop, the differing line counts no longer make the rules unequal.
    EXPECT_TRUE(a.IsEqual(b));  // no count belongs to that stop rule
    a.SetStartType(kStartPreceding);
    b.SetStartType(kStartPreceding);
    a.SetStartString("A");
    EXPECT_FALSE(a.IsEqual(b));
    a.SetStartType(kStartPreviousLine);
    b.SetStartType(kStartPreviousLine);
    EXPECT_FALSE(a.IsEqual(b));  // a changed start string is a changed rule
}
