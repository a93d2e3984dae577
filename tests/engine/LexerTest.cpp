// The formula lexer: token numbers, classes, lengths and positions.

#include "FormulaTestSupport.h"

#include "core/ShellServices.h"
#include "engine/KeywordTable.h"
#include "engine/Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

// One token as the lexer leaves it after NextToken. The defaulted == lets whole token lists be
// compared in EXPECT_EQ.
struct Tok {
    int code;
    int length;
    int position;
    bool operator==(const Tok&) const = default;
};

// Lets gtest print mismatched tokens as {code,length,position}.
std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.code << "," << t.length << "," << t.position << "}";
}

// Calls NextToken until the end token comes back, and keeps that end token as the last entry. The
// guard of 1000 calls stops the loop if the end token never comes.
std::vector<Tok> scan(std::string_view text, const CParseContext* context, bool keepBlanks = false, char decimal = '.')
{
    std::vector<Tok> tokens;
    dbtoken token(text);
    token.SetDecimalChar(decimal);
    for (int guard = 0; guard < 1000; ++guard) {
        token.NextToken(context, keepBlanks);
        tokens.push_back({token.code, token.length, token.position});
        if (token.code == kTokEnd)
            break;
    }
    return tokens;
}

class LexerTest : public ::testing::Test {
protected:
    // The field "my field" holds a blank, so it can only be written in brackets. Loading the table
    // into the context is what lets names lex as field references.
    LexerTest()
    {
        fields.AddReal("a", kFieldNumeric);
        fields.AddReal("b", kFieldNumeric);
        fields.AddReal("today", kFieldDate);
        fields.AddReal("my field", kFieldCharacter);
        context.LoadFields(&fields.table);
    }
    FormulaTable fields;
    CParseContext context;
};

struct LexCase {
    const char* text;
    std::vector<Tok> tokens;
    // Decimal character for the case, '.' unless a case gives another.
    char decimal = '.';
};

TEST_F(LexerTest, TokenStreams)
{
    const LexCase cases[] = {
        {"a<>b", {{30, 1, 0}, {16, 2, 1}, {30, 1, 3}, {1, 0, 4}}},
        {"a#b", {{30, 1, 0}, {16, 1, 1}, {30, 1, 2}, {1, 0, 3}}},
        {"a # b", {{30, 1, 0}, {16, 1, 2}, {30, 1, 4}, {1, 0, 5}}},
        {"#and#", {{17, 5, 0}, {1, 0, 5}}},
        {"#OR# #not#", {{18, 4, 0}, {19, 5, 5}, {1, 0, 10}}},
        {"#", {{16, 1, 0}, {1, 0, 1}}},
        {"2**3", {{25, 1, 0}, {10, 2, 1}, {25, 1, 3}, {1, 0, 4}}},
        {"2^3", {{25, 1, 0}, {10, 1, 1}, {25, 1, 2}, {1, 0, 3}}},
        {"1,5", {{25, 1, 0}, {2, 1, 1}, {25, 1, 2}, {1, 0, 3}}},
        {".5", {{25, 2, 0}, {1, 0, 2}}},
        {"1,5", {{25, 3, 0}, {1, 0, 3}}, ','},
        {"1;5", {{25, 1, 0}, {3, 1, 1}, {25, 1, 2}, {1, 0, 3}}, ','},
        {".5", {{0, 1, 0}, {25, 1, 1}, {1, 0, 2}}, ','},
        {"a,b", {{30, 1, 0}, {0, 1, 1}, {30, 1, 2}, {1, 0, 3}}, ','},
        {"a\tb", {{30, 1, 0}, {0, 1, 1}, {30, 1, 2}, {1, 0, 3}}},
        {"IIF(", {{48, 3, 0}, {4, 1, 3}, {1, 0, 4}}},
        {"iif (", {{48, 3, 0}, {4, 1, 4}, {1, 0, 5}}},
        {"nosuch(", {{0, 6, 0}, {4, 1, 6}, {1, 0, 7}}},
        {"today", {{30, 5, 0}, {1, 0, 5}}},
        {"[my field]", {{30, 10, 0}, {1, 0, 10}}},
        {"[ my field]", {{0, 11, 0}, {1, 0, 11}}},
        {"[a", {{0, 2, 0}, {1, 0, 2}}},
        {"[a\n]", {{0, 2, 0}, {0, 1, 3}, {1, 0, 4}}},
        {"'it''s'", {{27, 4, 0}, {27, 3, 4}, {1, 0, 7}}},
        {"'open", {{0, 5, 0}, {1, 0, 5}}},
        {"\"x\"", {{27, 3, 0}, {1, 0, 3}}},
        {"1234567890123456789012345678901", {{0, 30, 0}, {25, 1, 30}, {1, 0, 31}}},
        {"a /* note */ b", {{30, 1, 0}, {30, 1, 13}, {1, 0, 14}}},
        {"a /* open", {{30, 1, 0}, {0, 7, 2}, {1, 0, 9}}},
        {".t. .F. .and. .NOTIN. .in. .or. .not.",
         {{28, 3, 0}, {29, 3, 4}, {17, 5, 8}, {24, 7, 14}, {23, 4, 22}, {18, 4, 27}, {19, 5, 32}, {1, 0, 37}}},
        {".x.", {{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 0, 3}}},
        {"<= >= < > = ( ) + - * / ;",
         {{12, 2, 0}, {14, 2, 3}, {11, 1, 6}, {13, 1, 8}, {15, 1, 10}, {4, 1, 12}, {5, 1, 14}, {6, 1, 16},
          {7, 1, 18}, {8, 1, 20}, {9, 1, 22}, {3, 1, 24}, {1, 0, 25}}},
        {"$ ~", {{0, 1, 0}, {0, 1, 2}, {1, 0, 3}}},
        {"{1/15/2000}", {{26, 11, 0}, {1, 0, 11}}},
        {"{13/45/2000}", {{0, 12, 0}, {1, 0, 12}}},
        {"{1/15/2000", {{0, 10, 0}, {1, 0, 10}}},
        {"", {{1, 0, 0}}},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(scan(c.text, &context, false, c.decimal), c.tokens) << c.text;
}

TEST_F(LexerTest, FieldReferencesNeedAContext)
{
    // Without a context, even a known name like "a" is not read as a field. With a context, an
    // unknown "zz" is not one either.
    EXPECT_EQ(scan("a", nullptr), (std::vector<Tok>{{0, 1, 0}, {1, 0, 1}}));
    EXPECT_EQ(scan("[a]", nullptr), (std::vector<Tok>{{0, 3, 0}, {1, 0, 3}}));
    EXPECT_EQ(scan("zz", &context), (std::vector<Tok>{{0, 2, 0}, {1, 0, 2}}));
    dbtoken token("A");
    // NextToken returns 0 on success. The upper-case "A" finds the field "a", so the lookup
    // ignores case.
    ASSERT_EQ(token.NextToken(&context, false), 0);
    EXPECT_EQ(token.field, context.FindField("a"));
    EXPECT_EQ(token.tokenClass, kClassOperand);
}

TEST_F(LexerTest, KeepBlanksReturnsBlankRunsAndComments)
{
    // With keepBlanks on, blank runs and comments come back as tokens: two blanks, the
    // five-character comment, then "\r\n" as a run of two.
    EXPECT_EQ(scan("a  /*c*/\r\nb", &context, true),
              (std::vector<Tok>{{30, 1, 0}, {98, 2, 1}, {99, 5, 3}, {98, 2, 8}, {30, 1, 10}, {1, 0, 11}}));
}

TEST_F(LexerTest, EndOfTextRepeatsAndNullTextFails)
{
    dbtoken token("a");
    EXPECT_EQ(token.NextToken(&context, false), 0);
    // Calls after the end keep returning the end token at the same position, 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(token.NextToken(&context, false), 0);
        EXPECT_EQ(token.code, kTokEnd);
        EXPECT_EQ(token.position, 1);
    }
    dbtoken none(static_cast<const char*>(nullptr));
    // A null text makes NextToken return -1 and leaves the code at 0.
    EXPECT_EQ(none.NextToken(&context, false), -1);
    EXPECT_EQ(none.code, 0);
}

TEST_F(LexerTest, DateConstantValue)
{
    dbtoken token("{1/15/2000 12:00}");
    ASSERT_EQ(token.NextToken(nullptr, false), 0);
    // The time after the date is part of the constant and goes into the stored value.
    EXPECT_DOUBLE_EQ(token.date.m_dt, MakeDate(2000, 1, 15, 12));
}

TEST_F(LexerTest, EmbeddedNulEndsTheText)
{
    const std::string text("a\0b", 3);
    // The string_view holds three characters, but the NUL after "a" ends the scan at position 1.
    EXPECT_EQ(scan(text, &context), (std::vector<Tok>{{30, 1, 0}, {1, 0, 1}}));
}

TEST_F(LexerTest, EveryCallConsumesSoAnyTextEnds)
{
    std::string text;
    // Every byte value from 1 to 255 goes into one text. Scanning it in keepBlanks mode must reach
    // the end token within the guard, which only happens if each call moves forward.
    for (int c = 1; c < 256; ++c)
        text.push_back(static_cast<char>(c));
    const auto tokens = scan(text, &context, true);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().code, kTokEnd);
    EXPECT_EQ(tokens.back().position, static_cast<int>(text.size()));
}

TEST(KeywordTableTest, LookupBySectionIgnoresCase)
{
    ASSERT_NE(FindKeyword(KeywordSection::Function, "SecondsToChar"), nullptr);
    EXPECT_EQ(FindKeyword(KeywordSection::Function, "SecondsToChar")->code, kFnSecondsToChar);
    // Function names ignore case. "and" is a Hash or Dot keyword, so the Function section does not
    // find it, and an empty name finds nothing.
    EXPECT_EQ(FindKeyword(KeywordSection::Function, "if")->code, kFnIf);
    EXPECT_EQ(FindKeyword(KeywordSection::Function, "and"), nullptr);
    EXPECT_EQ(FindKeyword(KeywordSection::Dot, ".NotIn.")->code, kTokNotIn);
    EXPECT_EQ(FindKeyword(KeywordSection::Hash, "#And#")->code, kTokAnd);
    EXPECT_EQ(FindKeyword(KeywordSection::Dot, ".xor."), nullptr);
    EXPECT_EQ(FindKeyword(KeywordSection::Function, ""), nullptr);
    // Every function token has a name.
    for (int code = kFirstFunction; code <= kLastFunction; ++code)
        EXPECT_FALSE(FunctionName(code).empty()) << code;
}

} // namespace
