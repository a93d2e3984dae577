// The formula parser: trees, result types, error codes and positions.

#include "FormulaTestSupport.h"

#include "core/ShellServices.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

// Fields a, b and x are numeric, "name" is text, "when" is a date, "flag" is logical, and "Unit
// Price" has a blank in its name, so formulas must bracket it.
class ParseContextTest : public ::testing::Test {
protected:
    ParseContextTest()
    {
        t.AddReal("a", kFieldNumeric);
        t.AddReal("b", kFieldNumeric);
        t.AddReal("x", kFieldNumeric);
        t.AddReal("name", kFieldCharacter);
        t.AddReal("when", kFieldDate);
        t.AddReal("flag", kFieldLogical);
        t.AddReal("Unit Price", kFieldNumeric);
        context.LoadFields(&t.table);
    }

    // One test switches the process-wide decimal character to a comma. Setting it back to '.' here
    // keeps that change from reaching later tests.
    void TearDown() override
    {
        NumberDateSettings settings = GetNumberDateSettings();
        settings.decimal = '.';
        SetNumberDateSettings(settings);
    }

    FormulaTable t;
    CParseContext context;
};

// A text that must fail to parse, with the error code and the zero-based character position
// expected afterwards.
struct ErrorCase {
    const char* text;
    int code;
    int position;
};

TEST_F(ParseContextTest, ErrorCodesAndPositions)
{
    // Positions point at the offending character. "(a" reports 2, the end of the text where ")"
    // was due. "abs(1 2)" reports 6, the "2". "a +" reports 3, the end. ".not. .not. a" reports 6,
    // the second ".not.". Errors of a whole call, such as a wrong argument count or a bad ctod
    // order, report 0, the start of the call.
    const ErrorCase cases[] = {
        {"", kErrMissingTerm, 0},
        {"a b", kErrDelimiter, 0},
        {"(a", kErrDelimiter, 2},
        {"abs(1 2)", kErrDelimiter, 6},
        {"1 + .not. 2", kErrInvalidTerm, 4},
        {"a = .not. b", kErrInvalidTerm, 4},
        {".not. .not. a", kErrInvalidTerm, 6},
        {"x .in. ()", kErrOperandCount, 2},
        {"x .in. (1, 'a')", kErrOperandTypes, 2},
        {"x .in. 1", kErrDelimiter, 7},
        {"flag", 0, 0},
        {"-'abc'", kErrOperandTypes, 0},
        {"a + name", kErrOperandTypes, 2},
        {"abs(1, 2)", kErrOperandCount, 0},
        {"today(1)", kErrOperandCount, 0},
        {"ctod('1/2/2000', name)", kErrInvalidTerm, 0},
        {"ctod('1/2/2000', 'd/d/y')", kErrInvalidTerm, 0},
        {"lsplit('a;b', 2, ';;', 1)", kErrSeparatorChar, 0},
        {"a + $", kErrInvalidTerm, 4},
        {"a +", kErrMissingTerm, 3},
        {"a + * b", kErrInvalidTerm, 4},
        {"nosuch(1)", kErrInvalidTerm, 0},
        {"abs 1", kErrInvalidTerm, 0},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(context.Parse(c.text), nullptr) << c.text;
        EXPECT_EQ(context.ErrorCode(), c.code) << c.text;
        EXPECT_EQ(context.GetErrorPosition(), c.position) << c.text;
    }
}

struct TypeCase {
    const char* text;
    int type;
};

TEST_F(ParseContextTest, ResultTypesFromSignatures)
{
    // Types follow operand signatures. Date plus date is a date, date minus date is numeric, and a
    // date plus a number is a date in either order. A comparison and isnull are numeric. iif takes
    // its branches' type. substr accepts an empty last argument.
    const TypeCase cases[] = {
        {"1 + 2", kTypeNumeric},
        {"'a' - 'b'", kTypeChar},
        {"{1/2/2000} + {1/3/2000}", kTypeDate},
        {"{1/2/2000} - {1/3/2000}", kTypeNumeric},
        {"when + 1", kTypeDate},
        {"1 + when", kTypeDate},
        {"name = 'x'", kTypeNumeric},
        {"iif(a > 1, 'y', 'n')", kTypeChar},
        {"max(when, when, when)", kTypeDate},
        {"[Unit Price] * 2", kTypeNumeric},
        {"substr('abc', 2,)", kTypeChar},
        {"isnull(when)", kTypeNumeric},
        {"time()", kTypeDate},
        {".not. a = b", kTypeNumeric},
    };
    for (const TypeCase& c : cases) {
        auto tree = context.Parse(c.text);
        ASSERT_NE(tree, nullptr) << c.text << " error " << context.ErrorCode();
        EXPECT_EQ(tree->resultType, c.type) << c.text;
    }
}

TEST_F(ParseContextTest, TreeShapes)
{
    // An .in. node has the tested field as its first child and one child per listed value, so
    // three values give four children.
    auto in = context.Parse("x .in. (1, 2, 3)");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Code(), kTokIn);
    ASSERT_EQ(in->ChildCount(), 4u);
    EXPECT_EQ(in->Child(0).Code(), kTokField);

    // .not. binds more loosely than "=": .not. (a = b).
    auto notEq = context.Parse(".not. a = b");
    ASSERT_NE(notEq, nullptr);
    EXPECT_EQ(notEq->Code(), kTokNot);
    EXPECT_EQ(notEq->Child(0).Code(), kTokEqual);

    // Power is right-associative; unary minus applies to a primary.
    auto power = context.Parse("2^3^2");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->Child(1).Code(), kTokPower);
    // "-2^2" parses as (-2)^2: the power node is the root and the minus is its left child. A minus
    // right after "^" is accepted too.
    auto minus = context.Parse("-2^2");
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(minus->Code(), kTokPower);
    EXPECT_EQ(minus->Child(0).Code(), kTokMinus);
    EXPECT_NE(context.Parse("2^-1"), nullptr);

    // Grouping nodes stay in the tree; sums are left-associative.
    auto sum = context.Parse("(1 - 2) - 3");
    ASSERT_NE(sum, nullptr);
    // Parentheses remain as a kTokOpen node, so a caller walking the tree must step through it.
    EXPECT_EQ(sum->Child(0).Code(), kTokOpen);
    auto chain = context.Parse("1 - 2 - 3");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Child(0).Code(), kTokMinus);
    // "1 - 2 - 3" is read as (1 - 2) - 3, so the root's right child is the literal 3.
    EXPECT_DOUBLE_EQ(chain->Child(1).number, 3);
}

TEST_F(ParseContextTest, CtodOrderIsNormalised)
{
    // The literal order 'd.m.y' is stored upper-cased with slashes as "D/M/Y". NormalizeDateOrder
    // also takes "T-M-J" as D/M/Y, and it rejects a repeated letter or a doubled Y.
    auto tree = context.Parse("ctod(name, 'd.m.y')");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Child(1).string, "D/M/Y");
    std::string out;
    EXPECT_TRUE(NormalizeDateOrder(out, "T-M-J"));
    EXPECT_EQ(out, "D/M/Y");
    EXPECT_TRUE(NormalizeDateOrder(out, "M/D/Y"));
    EXPECT_EQ(out, "M/D/Y");
    EXPECT_FALSE(NormalizeDateOrder(out, "D/D/Y"));
    EXPECT_FALSE(NormalizeDateOrder(out, "D/M/YY"));
    // A computed separator passes the literal check.
    EXPECT_NE(context.Parse("lsplit('a;b', 2, name, 1)"), nullptr);
}

TEST_F(ParseContextTest, DecimalCommaSeparatesArgumentsWithSemicolons)
{
    // With a decimal comma, "1,5" is the number 1.5 and ';' separates arguments, so round gets two
    // children. In "max(1, 2)" the comma is not accepted as a separator, and the error is reported
    // at it, position 5.
    NumberDateSettings settings = GetNumberDateSettings();
    settings.decimal = ',';
    SetNumberDateSettings(settings);
    auto round = context.Parse("round(1,5; 0)");
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->ChildCount(), 2u);
    EXPECT_DOUBLE_EQ(round->Child(0).number, 1.5);
    EXPECT_EQ(context.Parse("max(1, 2)"), nullptr);
    EXPECT_EQ(context.ErrorCode(), kErrInvalidTerm);
    EXPECT_EQ(context.GetErrorPosition(), 5);
}

TEST_F(ParseContextTest, DeepNestingIsRefusedNotOverflowed)
{
    // Nesting parentheses, a run of unary minus, a long sum and a long power chain are each 100000
    // deep. Each one is refused with kErrTextTooLong. A sum of 101 terms parses.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(context.Parse(deep), nullptr);
    EXPECT_EQ(context.ErrorCode(), kErrTextTooLong);

    std::string minus(100000, '-');
    EXPECT_EQ(context.Parse(minus + "1"), nullptr);
    EXPECT_EQ(context.ErrorCode(), kErrTextTooLong);

    std::string longSum = "1";
    for (int i = 0; i < 100000; ++i)
        longSum += "+1";
    EXPECT_EQ(context.Parse(longSum), nullptr);
    EXPECT_EQ(context.ErrorCode(), kErrTextTooLong);

    std::string power = "2";
    for (int i = 0; i < 100000; ++i)
        power += "^2";
    EXPECT_EQ(context.Parse(power), nullptr);
    EXPECT_EQ(context.ErrorCode(), kErrTextTooLong);

    // Ordinary formulas are far below the bound.
    std::string fine = "1";
    for (int i = 0; i < 100; ++i)
        fine += "+1";
    EXPECT_NE(context.Parse(fine), nullptr);
}

TEST_F(ParseContextTest, TreeQueriesAndDeepCopy)
{
    // FindFirstFieldName gives "a", the first field in the formula. MentionsName ignores case
    // ("NAME"). The parsenode copy constructor copies children deeply, so the copied ctod node is
    // a separate object that still refers to the same field "when".
    auto tree = context.Parse("iif(a > 1, ctod(name), when)");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->FindFirstFieldName(), nullptr);
    EXPECT_EQ(*tree->FindFirstFieldName(), "a");
    EXPECT_TRUE(tree->ReferencesField(context.FindField("when")));
    EXPECT_FALSE(tree->ReferencesField(context.FindField("b")));
    EXPECT_TRUE(tree->MentionsName("NAME"));
    EXPECT_FALSE(tree->MentionsName("x"));
    EXPECT_TRUE(tree->UsesDateFormat());

    const parsenode copy(*tree);
    EXPECT_EQ(copy.ChildCount(), tree->ChildCount());
    EXPECT_EQ(copy.Child(1).Code(), kFnCtod);
    EXPECT_NE(&copy.Child(1), &tree->Child(1));
    EXPECT_TRUE(copy.ReferencesField(context.FindField("when")));
}

TEST_F(ParseContextTest, OnlyDisplayedFieldsCanBeNamed)
{
    // The filter field is in the table, but FindField on a fresh context does not return it. Field
    // lookup ignores case, as "UNIT PRICE" shows.
    auto hidden = std::make_unique<CFilterField>("_fHIDDEN");
    std::unique_ptr<CTableField> owned = std::move(hidden);
    ASSERT_TRUE(t.table.AddField(owned));
    CParseContext fresh(&t.table);
    EXPECT_EQ(fresh.FindField("_fHIDDEN"), nullptr);
    EXPECT_NE(fresh.FindField("UNIT PRICE"), nullptr);
}

TEST_F(ParseContextTest, DotLogicalWords)
{
    // DotLogicalWords rewrites bare and, or, not and in into dotted form and keeps the word's case
    // ("OR" becomes ".OR."). It completes a word with only one dot, and leaves dotted words and
    // quoted text unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"a = 1 and b = 2", "a = 1 .and. b = 2"},
        {"not a", ".not. a"},
        {"a OR b", "a .OR. b"},
        {"a and. b", "a .and. b"},
        {"a .and b", "a .and. b"},
        {"x in (1, 2)", "x .in. (1, 2)"},
        {"a .and. b", "a .and. b"},
        {"name = 'and'", "name = 'and'"},
    };
    for (const auto& [input, expected] : cases) {
        std::string out;
        EXPECT_TRUE(context.DotLogicalWords(input, out));
        EXPECT_EQ(out, expected) << input;
    }
}

TEST_F(ParseContextTest, FailedParseLeavesNoNodes)
{
    // Leak checking in the sanitizer build covers the freed partial trees.
    for (const char* text : {"abs(1, 2", "iif(a, b, )", "x .in. (1, 'a')", "(((1"})
        EXPECT_EQ(context.Parse(text), nullptr) << text;
}

} // namespace
