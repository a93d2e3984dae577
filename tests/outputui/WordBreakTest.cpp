// Word breaking of the expression control: tokens are words, constants and
// comments split into their delimiters and text; a text that is not the
// expression is broken by the default rule, which reads nothing past the
// length it is given.

#include "outputui/WordBreak.h"

#include "FormulaTestSupport.h"

#include "engine/ParseContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace tarnwick;

namespace {

class WordBreakTest : public ::testing::Test {
protected:
    void Use(const std::string& expression) { m_tokens.Tokenize(expression, &m_context); }
    // The control passes the whole expression.
    int Break(int position, int action)
    {
        const std::string& text = m_tokens.Text();
        return FormulaWordBreak(m_tokens, text.data(), position, static_cast<int>(text.size()), action);
    }

    std::unique_ptr<CReportDB> m_table = formulatest::MakeFieldTable();
    CParseContext m_context{m_table.get()};
    CFormulaTokenList m_tokens;
};

struct Move {
    const char* expression;
    int from;
    int action;
    int to;
};

TEST_F(WordBreakTest, MovesGoByTokensAndTheirParts)
{
    const Move moves[] = {
        {"Left(b, 2)", 0, kWbMoveWordRight, 4},
        {"Left(b, 2)", 4, kWbMoveWordRight, 5},
        {"Left(b, 2)", 5, kWbMoveWordRight, 6},
        {"Left(b, 2)", 9, kWbMoveWordRight, 10},
        {"Left(b, 2)", 10, kWbMoveWordRight, 10}, // at the end: no further
        {"Left(b, 2)", 6, kWbMoveWordLeft, 5},     // from a token's start to the one before
        {"Left(b, 2)", 3, kWbMoveWordLeft, 0},
        {"Left(b, 2)", 10, kWbMoveWordLeft, 9},
        {"Left(b, 2)", 0, kWbMoveWordLeft, 0},
        // A quoted constant of five letters at 10: its letters are one word, each quote another.
        {"1234567 + 'abcde'", 12, kWbMoveWordRight, 16},
        {"1234567 + 'abcde'", 12, kWbMoveWordLeft, 11},
        {"1234567 + 'abcde'", 10, kWbMoveWordRight, 11},
        {"1234567 + 'abcde'", 16, kWbMoveWordLeft, 11},
        {"1234567 + 'abcde'", 11, kWbMoveWordLeft, 10},
        {"1234567 + {1/2/2003}", 12, kWbMoveWordRight, 19},
        // A comment: its marks, and the words of its text.
        {"a /* two words */ + b", 10, kWbMoveWordRight, 15},
        {"a /* two words */ + b", 10, kWbMoveWordLeft, 9},
        {"a /* two words */ + b", 9, kWbMoveWordLeft, 5},
        {"a /* two words */ + b", 15, kWbMoveWordLeft, 9},
        {"a /* two words */ + b", 2, kWbMoveWordRight, 4},
        {"a /* two words */ + b", 4, kWbMoveWordLeft, 2},
    };
    for (const Move& m : moves) {
        Use(m.expression);
        EXPECT_EQ(Break(m.from, m.action), m.to) << m.expression << " from " << m.from << " action " << m.action;
    }
}

TEST_F(WordBreakTest, ClassifyAndDelimiterAnswers)
{
    Use("Left(b, 2)");
    EXPECT_EQ(Break(0, kWbClassify), 2);                                       // a function name
    EXPECT_EQ(Break(4, kWbClassify), kWbClassBreakLine | 3);                   // "("
    EXPECT_EQ(Break(7, kWbClassify), kWbClassWhiteSpace | 4);                  // the blank
    EXPECT_EQ(Break(5, kWbClassify), 1);                                       // the field b
    EXPECT_EQ(Break(5, kWbIsDelimiter), 0);
    EXPECT_EQ(Break(5, 8), 0);
}

TEST_F(WordBreakTest, APartOfTheExpressionIsFoundWithinIt)
{
    Use("1 +\nLeft(b, 2)");
    const char line[] = "Left(b, 2)";
    EXPECT_EQ(FormulaWordBreak(m_tokens, line, 0, 10, kWbMoveWordRight), 4);
    EXPECT_EQ(FormulaWordBreak(m_tokens, line, 5, 10, kWbMoveWordRight), 6);
}

TEST_F(WordBreakTest, ATextThatIsNotTheExpressionTakesTheDefaultRuleWithinItsLength)
{
    Use("1 + 2");
    // Exactly six bytes with nothing after them: the sanitizer sees any read past.
    constexpr char kText[] = {'z', 'z', ' ', 't', 'o', 'p'};
    const auto text = std::make_unique<char[]>(sizeof kText);
    std::memcpy(text.get(), kText, sizeof kText);
    const Move moves[] = {
        {"", 0, kWbMoveWordRight, 3}, // the word and the blanks after it
        {"", 3, kWbMoveWordRight, 6},
        {"", 5, kWbMoveWordRight, 5}, // at the last character
        {"", 6, kWbMoveWordLeft, 3},
        {"", 3, kWbMoveWordLeft, 0},  // blanks are skipped with the word before them
        {"", 1, kWbMoveWordLeft, 0},
    };
    for (const Move& m : moves)
        EXPECT_EQ(FormulaWordBreak(m_tokens, text.get(), m.from, 6, m.action), m.to) << m.from << " " << m.action;
    EXPECT_EQ(FormulaWordBreak(m_tokens, text.get(), 2, 6, kWbClassify), 0x31);
    EXPECT_EQ(FormulaWordBreak(m_tokens, text.get(), 6, 6, kWbClassify), 0);
    // An empty token list, or no text: the default rule as well.
    CFormulaTokenList none;
    EXPECT_EQ(FormulaWordBreak(none, text.get(), 0, 6, kWbMoveWordRight), 3);
    EXPECT_EQ(FormulaWordBreak(none, nullptr, 0, 0, kWbMoveWordRight), 0);
}

TEST(WordAround, RunsOfOneClassWithTheirBlanks)
{
    const char text[] = "ab  cd,e";
    const struct {
        int position;
        WordSpan word;
    } cases[] = {{0, {0, 4}}, {1, {0, 4}}, {2, {0, 4}}, {4, {4, 6}}, {6, {6, 7}}, {7, {7, 8}}};
    for (const auto& c : cases) {
        const WordSpan word = FindWordAround(text, 8, c.position);
        EXPECT_EQ(word.start, c.word.start) << c.position;
        EXPECT_EQ(word.end, c.word.end) << c.position;
    }
}

} // namespace
