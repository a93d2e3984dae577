// The caret analysis names the function call around the caret and the
// argument the caret is in, over the token list of a whole expression.

#include "outputui/CaretAnalysis.h"

#include "FormulaTestSupport.h"

#include "engine/FormulaTokens.h"
#include "engine/ParseContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;
using namespace tarnwick::formula;

namespace {

class CaretAnalysisTest : public ::testing::Test {
protected:
    CaretCall At(const std::string& expression, int caret)
    {
        m_tokens.Tokenize(expression, &m_context);
        return FindCallAtCaret(m_tokens.Tokens(), caret);
    }

    std::unique_ptr<CReportDB> m_table = formulatest::MakeFieldTable();
    CParseContext m_context{m_table.get()};
    CFormulaTokenList m_tokens;
};

struct CaretCase {
    int caret;
    int functionCode;
    int argument;
};

TEST_F(CaretAnalysisTest, EveryPositionOfANestedCall)
{
    // 0         1         2
    // 0123456789012345678901234
    // If(a > 1, Left(b, 2), c)
    const std::string expression = "If(a > 1, Left(b, 2), c)";
    const CaretCase cases[] = {
        {0, 0, 0},          // on the first letter of the outer name: no call
        {1, kFnIf, 0},      // in the name
        {2, kFnIf, 0},      // its "("
        {3, kFnIf, 1},      {4, kFnIf, 1}, {5, kFnIf, 1}, {6, kFnIf, 1}, {7, kFnIf, 1},
        {8, kFnIf, 1},      // the separator after argument 1
        {9, kFnIf, 2},
        {10, kFnIf, 2},     // the first letter of the nested name belongs to the outer call
        {11, kFnLeft, 0},   {12, kFnLeft, 0}, {13, kFnLeft, 0},
        {14, kFnLeft, 0},   // Left's "("
        {15, kFnLeft, 1},   // b
        {16, kFnLeft, 1},
        {17, kFnLeft, 2},   // the blank before 2
        {18, kFnLeft, 2},
        {19, kFnLeft, 2},   // Left's ")": the number of its arguments
        {20, kFnIf, 2},
        {21, kFnIf, 3},     {22, kFnIf, 3},
        {23, kFnIf, 3},     // If's ")"
        {24, 0, 0},         // the end of the text
    };
    for (const CaretCase& c : cases) {
        const CaretCall call = At(expression, c.caret);
        EXPECT_TRUE(call.found) << c.caret;
        EXPECT_EQ(call.functionCode, c.functionCode) << "caret " << c.caret;
        EXPECT_EQ(call.argument, c.argument) << "caret " << c.caret;
    }
}

TEST_F(CaretAnalysisTest, NoCallOutsideEveryCallOrInAnEmptyText)
{
    EXPECT_EQ(At("", 0).functionCode, 0);
    EXPECT_EQ(At("x + 1", 2).functionCode, 0);
    // After a top-level separator nothing holds the caret's call either.
    EXPECT_EQ(At("Abs(x) + y", 8).functionCode, 0);
    // A call whose ")" is missing still names its argument.
    const CaretCall open = At("Left(b, ", 8);
    EXPECT_EQ(open.functionCode, kFnLeft);
    EXPECT_EQ(open.argument, 2);
}

TEST_F(CaretAnalysisTest, ParenthesesInsideAnArgumentDoNotEndIt)
{
    // Max((x + 1) * 2, y): the caret in y is argument 2.
    const CaretCall call = At("Max((x + 1) * 2, y)", 17);
    EXPECT_EQ(call.functionCode, kFnMax);
    EXPECT_EQ(call.argument, 2);
    const CaretCall semicolon = At("Max(x; y)", 7);
    EXPECT_EQ(semicolon.functionCode, kFnMax);
    EXPECT_EQ(semicolon.argument, 2);
}

TEST_F(CaretAnalysisTest, CallsNestedBeyondTheBoundGiveNoCall)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "Abs(";
    deep += "x";
    deep.append(20000, ')');
    const CaretCall call = At(deep, 80000);
    EXPECT_EQ(call.functionCode, 0);
    // Within the bound the innermost call is found.
    const CaretCall shallow = At("Abs(Abs(Int(x)))", 12);
    EXPECT_EQ(shallow.functionCode, kFnInt);
    EXPECT_EQ(shallow.argument, 1);
}

} // namespace
