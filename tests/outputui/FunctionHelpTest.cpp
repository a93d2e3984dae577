// The help of a function as the pane shows it: the name and each parameter in
// a span of its own, the description's argument markers turned into spans;
// and every string the formula editors load is in the string table.

#include "outputui/FunctionHelp.h"

#include "core/Messages.h"
#include "engine/FormulaTokens.h"
#include "engine/TableField.h"
#include "outputui/FormulaTables.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tarnwick;
using namespace tarnwick::formula;

namespace {

// Left's string is shown in full in the string-table test below. The name becomes span g0 and the
// parameters become g1 and g2 by position. Each <n>…</n> marker in the description becomes a span
// with the matching id. Only the parameter list takes the given separator; the description's text
// is unchanged.
TEST(FunctionHelpHtml, ParametersAreSpansWrittenWithTheEditorsSeparator)
{
    const std::string help = LoadResString(GetFunctionHelpId(kFnLeft));
    EXPECT_EQ(BuildFunctionHelpHtml(help, ','),
              "<span id=\"g0\">Left</span>(<span id=\"g1\">string</span>,<span id=\"g2\">n</span>) Returns n "
              "<span id=\"g2\">number of characters</span> from beginning of a <span id=\"g1\">string</span>.");
    EXPECT_TRUE(BuildFunctionHelpHtml(help, ';')
                    .starts_with("<span id=\"g0\">Left</span>(<span id=\"g1\">string</span>;<span id=\"g2\">n</span>) "));
}

TEST(FunctionHelpHtml, OptionalParametersKeepTheirBracketsOutsideTheSpans)
{
    // The brackets of an optional parameter stay outside its span. The marker <0> maps to the
    // name's id, g0.
    EXPECT_EQ(BuildFunctionHelpHtml("Str(number,[length]) <0>Text</0>", ';'),
              "<span id=\"g0\">Str</span>(<span id=\"g1\">number</span>;[<span id=\"g2\">length</span>]) "
              "<span id=\"g0\">Text</span>");
    EXPECT_EQ(BuildFunctionHelpHtml("Today() Returns <0>today's date</0>.", ','),
              "<span id=\"g0\">Today</span>() Returns <span id=\"g0\">today's date</span>.");
}

// Name and parameter spans appear only when a name comes before the first "(" and a ")" follows
// it. Otherwise only markers are converted. <12>, <b>, </x> and the unclosed <3 are left as they
// are, and empty input gives empty output.
TEST(FunctionHelpHtml, TextsWithoutAParameterListOnlyHaveTheirMarkersConverted)
{
    const struct {
        const char* help;
        const char* html;
    } cases[] = {
        {"Comment", "Comment"},
        {"(x) <1>a</1>", "(x) <span id=\"g1\">a</span>"},         // "(" first: no name
        {"a) b (c <2>d</2>", "a) b (c <span id=\"g2\">d</span>"}, // ")" before "("
        {"<b>kept</b> <12>kept</12> </x> <3", "<b>kept</b> <12>kept</12> </x> <3"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildFunctionHelpHtml(c.help, ','), c.html) << c.help;
}

// 4107 and 4167 are the ids of If and Stuff. A token that is not a function, and code 0, give 0.
TEST(FunctionHelpIds, EveryFunctionKeywordHasItsStringAndExpAndSqrtHaveNone)
{
    EXPECT_EQ(GetFunctionHelpId(kFnIf), 4107u);
    EXPECT_EQ(GetFunctionHelpId(kFnStuff), 4167u);
    EXPECT_EQ(GetFunctionHelpId(kTokPlus), 0u);
    EXPECT_EQ(GetFunctionHelpId(0), 0u);
    // Every function code maps into 4096 to 4167. ASSERT stops the test at the first code outside
    // that range. Exp and Sqrt have ids but no string.
    for (int code = kFirstFunction; code <= kLastFunction; ++code) {
        const unsigned id = GetFunctionHelpId(code);
        ASSERT_GE(id, 4096u) << code;
        ASSERT_LE(id, 4167u) << code;
        if (code == kFnExp || code == kFnSqrt)
            EXPECT_FALSE(HasResString(id)) << code;
        else
            EXPECT_TRUE(HasResString(id)) << code;
    }
}

// The set counts shared ids once. It joins the fixed ids with those of the categories, operators,
// functions, field types and error codes 0 to 35. The 58 functions match the count the editor's
// list shows, and 4114 is the Left text used in the span test.
TEST(FormulaEditorStrings, EveryIdTheEditorsLoadExists)
{
    std::set<unsigned> ids = {1371, 2018, 2019, 3089, 4436, 4437, 4438, 4439, 4440};
    for (const FormulaCategory& category : FormulaCategories())
        ids.insert(category.stringId);
    for (const FormulaOperator& op : FormulaOperators())
        ids.insert(op.helpId);
    for (const FormulaFunction& function : FormulaFunctions())
        ids.insert(function.helpId);
    for (const int type : {kFieldNumeric, kFieldDate, kFieldCharacter, kFieldMemo})
        ids.insert(FieldTypeHelpId(type));
    for (int code = 0; code <= 35; ++code)
        ids.insert(FormulaErrorStringId(code));
    for (const unsigned id : ids)
        EXPECT_TRUE(HasResString(id)) << id;
    EXPECT_EQ(FormulaFunctions().size(), 58u);
    EXPECT_TRUE(resources::stringTableIsSorted());
    EXPECT_EQ(LoadResString(4114), "Left(string,n) Returns n <2>number of characters</2> from beginning of a "
                                   "<1>string</1>.");
}

} // namespace
