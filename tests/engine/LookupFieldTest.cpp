// Lookup fields: building the typed table, exact and partial matching, the
// not-found behaviours and the table's error states.

#include "FormulaTestSupport.h"

#include "engine/LookupField.h"

#include <gtest/gtest.h>

namespace {

using namespace formulatest;
using namespace tarnwick::formula;

class LookupFieldTest : public ::testing::Test {
protected:
    // Every test gets a fresh fixture with three real fields of different types: a text field
    // "code" 20 wide, a numeric "amount" 10 wide with 3 decimals, and a date "when". A lookup can
    // therefore be pointed at text, number or date input.
    LookupFieldTest()
    {
        t.AddReal("code", kFieldCharacter, 20);
        t.AddReal("amount", kFieldNumeric, 10, 3);
        t.AddReal("when", kFieldDate);
    }

    // Creates a lookup of the given result type, 20 wide with the given decimals, that reads field
    // `input`, fills its input and output columns, and hands it to the table. The raw pointer is
    // taken before ownership moves away from `lookup`, and the reference returned stays usable
    // while the table holds the field. A failed AddField is recorded as a test failure, but the
    // reference is still returned.
    CLookupField& add(std::string_view name, int type, std::string_view input, std::vector<std::string> inputs,
                      std::vector<std::string> outputs, int decimals = 0)
    {
        auto lookup = std::make_unique<CLookupField>(name, type, 20, decimals, true);
        lookup->SetInputFieldName(input);
        lookup->SetTable(std::move(inputs), std::move(outputs));
        CLookupField* raw = lookup.get();
        std::unique_ptr<CTableField> owned = std::move(lookup);
        EXPECT_TRUE(t.table.AddField(owned));
        return *raw;
    }

    // Compiles the lookup against a new parse context on the fixture table; this is what builds
    // the typed table. When `error` is given, it receives the context's error code, so a test can
    // check the return value and the code separately.
    bool build(CLookupField& lookup, int* error = nullptr)
    {
        CParseContext context(&t.table);
        const bool built = lookup.Compile({}, &context);
        if (error)
            *error = context.ErrorCode();
        return built;
    }

    // Evaluates the lookup on the context's current row and invalidates that row before every
    // evaluation. Rows are set with SetRows and moved with MoveNext or MoveToRow.
    Variant compute(CLookupField& lookup)
    {
        Variant out;
        t.context->InvalidateRow();
        lookup.Evaluate(out, t.context.get());
        return out;
    }

    FormulaTable t;
};

TEST_F(LookupFieldTest, ExactMatchOfTexts)
{
    // The table entries "ny" and "CA  " differ from the row values "NY  " and "CA" in case and in
    // trailing blanks. Both sides are trimmed before comparing, so "CA" finds "CA  ".
    CLookupField& state = add("state", kFieldCharacter, "code", {"ny", "CA  ", "tx"}, {"New York", "California", "Texas"});
    ASSERT_TRUE(build(state));
    EXPECT_TRUE(state.IsValid());
    t.SetRows({{Variant::text("CA")}, {Variant::text("NY  ")}, {Variant::text("ZZ")}, {Variant()}});
    EXPECT_EQ(compute(state), Variant::text("California"));
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(state), Variant::text("New York"));   // case ignored, trailing blanks removed
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(state), Variant::text("ZZ"));          // passed through
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_TRUE(compute(state).isEmpty());                   // no value stays no value

    // The fourth, empty row is still current. After the rebuild with a default text and null
    // counted as not found, it yields "Unknown" instead of no value. After the next rebuild with
    // kNotFoundEmpty, MoveToRow(2), the zero-based third row "ZZ", gives an empty value instead of
    // passing "ZZ" through.
    state.SetNotFoundBehavior(kNotFoundDefault);
    state.SetDefaultText("Unknown");
    state.SetNullAsNotFound(true);
    ASSERT_TRUE(build(state));
    EXPECT_EQ(compute(state), Variant::text("Unknown"));
    state.SetNotFoundBehavior(kNotFoundEmpty);
    ASSERT_TRUE(build(state));
    ASSERT_TRUE(t.context->MoveToRow(2));
    EXPECT_TRUE(compute(state).isEmpty());
}

TEST_F(LookupFieldTest, CaseAndDuplicates)
{
    // With case ignored, which the failing first build shows is the default, "abc" and "ABC" are
    // the same key. The build then stops with kLookupDuplicateInput and kErrInvalidValue. Once
    // case matters they are two keys, and "ABC" maps to "2".
    CLookupField& lookup = add("l", kFieldCharacter, "code", {"abc", "ABC"}, {"1", "2"});
    int error = 0;
    EXPECT_FALSE(build(lookup, &error));
    EXPECT_EQ(lookup.GetState(), kLookupDuplicateInput);
    EXPECT_EQ(error, kErrInvalidValue);
    EXPECT_FALSE(lookup.IsValid());
    lookup.SetCaseSensitive(true);
    ASSERT_TRUE(build(lookup));
    t.SetRows({{Variant::text("ABC")}});
    EXPECT_EQ(compute(lookup), Variant::text("2"));
}

TEST_F(LookupFieldTest, PartialMatchTakesTheFirstRowContained)
{
    // "new york city" contains both "NEW" and "NEW YORK". The earlier table row wins, so the
    // result is "first" and not the longer match. "Boston" contains neither and is passed through.
    CLookupField& city = add("city", kFieldCharacter, "code", {"NEW", "NEW YORK"}, {"first", "second"});
    city.SetMatchBehavior(kMatchPartial);
    ASSERT_TRUE(build(city));
    t.SetRows({{Variant::text("new york city")}, {Variant::text("Boston")}});
    EXPECT_EQ(compute(city), Variant::text("first"));
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(city), Variant::text("Boston"));
}

TEST_F(LookupFieldTest, NumericAndDateInputs)
{
    // The input field "amount" is numeric, so the table inputs are read as numbers. "2.5" matches
    // 2.5, and "10%" is read as 0.1, so the second row's 0.1 finds "tenth".
    CLookupField& band = add("band", kFieldCharacter, "amount", {"1", "2.5", "10%"}, {"one", "two and a half", "tenth"});
    ASSERT_TRUE(build(band));
    // A numeric lookup with 1 decimal. For the third row, 1.234 is not in the table, so it passes
    // through and comes out as 1.2.
    CLookupField& rounded = add("rounded", kFieldNumeric, "amount", {"99"}, {"0"}, 1);
    ASSERT_TRUE(build(rounded));
    // The text "1/15/2000" is read as a date and matches MakeDate(2000, 1, 15) in the first row.
    // The next day, in the second row, is not found.
    CLookupField& quarter = add("quarter", kFieldCharacter, "when", {"1/15/2000"}, {"Q1"});
    ASSERT_TRUE(build(quarter));
    t.SetRows({{Variant(), Variant::number(2.5), Variant::date(MakeDate(2000, 1, 15))},
                {Variant(), Variant::number(0.1), Variant::date(MakeDate(2000, 1, 16))},
                {Variant(), Variant::number(1.234), Variant()}});
    EXPECT_EQ(compute(band), Variant::text("two and a half"));
    EXPECT_EQ(compute(quarter), Variant::text("Q1"));
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(band), Variant::text("tenth"));
    EXPECT_TRUE(compute(quarter).isEmpty());   // a date passed into a text lookup: types differ
    ASSERT_TRUE(t.context->MoveNext());
    EXPECT_EQ(compute(rounded), Variant::number(1.2));   // passed through, rounded to 1 decimal
}

// One table that must fail to build, with the state and the error code the failure should leave
// behind.
struct BadTable {
    const char* name;
    int type;
    const char* input;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    int state;
    int error;
};

TEST_F(LookupFieldTest, TablesThatDoNotBuild)
{
    // Each case breaks one rule. The input field "nosuch" does not exist. "x1" is not a number for
    // numeric input. "not a number" is not a number for a numeric result. Two inputs paired with
    // one output count as a bad output. "13/45/2000" is not a date.
    const BadTable cases[] = {
        {"missing", kFieldCharacter, "nosuch", {"a"}, {"b"}, kLookupInputNotFound, kErrFieldNotFound},
        {"badin", kFieldCharacter, "amount", {"x1"}, {"b"}, kLookupBadInput, kErrInvalidValue},
        {"badout", kFieldNumeric, "code", {"a"}, {"not a number"}, kLookupBadOutput, kErrExprType},
        {"unpaired", kFieldCharacter, "code", {"a", "b"}, {"x"}, kLookupBadOutput, kErrExprType},
        {"baddate", kFieldCharacter, "when", {"13/45/2000"}, {"x"}, kLookupBadInput, kErrInvalidValue},
    };
    for (const BadTable& c : cases) {
        CLookupField& lookup = add(c.name, c.type, c.input, c.inputs, c.outputs);
        int error = 0;
        EXPECT_FALSE(build(lookup, &error)) << c.name;
        EXPECT_EQ(lookup.GetState(), c.state) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(lookup.IsValid());
    }
    // The output "1" is valid, but the default text "none" cannot become a number for this numeric
    // lookup, so the build fails on the default alone with kLookupBadDefault.
    CLookupField& badDefault = add("baddefault", kFieldNumeric, "code", {"a"}, {"1"});
    badDefault.SetNotFoundBehavior(kNotFoundDefault);
    badDefault.SetDefaultText("none");
    int error = 0;
    EXPECT_FALSE(build(badDefault, &error));
    EXPECT_EQ(badDefault.GetState(), kLookupBadDefault);
    EXPECT_EQ(error, kErrExprType);

    // An unbuilt table computes no value.
    t.SetRows({{Variant::text("a")}});
    EXPECT_TRUE(compute(badDefault).isEmpty());
    // Without a context nothing is built.
    EXPECT_TRUE(badDefault.Compile({}, nullptr));
    // Compile returns true here even though nothing was built. A caller must read GetState, not
    // just the return value, to know whether the table exists.
    EXPECT_EQ(badDefault.GetState(), kLookupNotBuilt);
}

TEST_F(LookupFieldTest, LookupsOfEachOtherAreCircularAndQueriesEnd)
{
    // Each lookup takes the other as its input, with empty tables. The first build only sets up
    // the cycle. The second is refused as circular, and after that the first one fails too.
    CLookupField& first = add("first", kFieldCharacter, "second", {}, {});
    CLookupField& second = add("second", kFieldCharacter, "first", {}, {});
    int error = 0;
    build(first);
    EXPECT_FALSE(build(second, &error));
    EXPECT_EQ(second.GetState(), kLookupCircular);
    EXPECT_EQ(error, kErrCircular);
    EXPECT_FALSE(build(first));
    // Each points at the other now; a question about another name still ends.
    EXPECT_FALSE(first.DependsOnName("code"));
    // Name queries ignore case: "SECOND" finds "second".
    EXPECT_TRUE(first.DependsOnName("SECOND"));
    EXPECT_TRUE(first.DependsOnField(&second));
}

TEST_F(LookupFieldTest, RenameCopyAndDescription)
{
    std::vector<std::string> inputs, outputs;
    // 25 pairs are used, more than the description lists. The text begins with the "Style" and
    // "Input Field" header lines and a blank line, separated by CRLF and tabs. It lists in0 to
    // in19 and then "...", so "in20" never appears.
    for (int i = 0; i < 25; ++i) {
        inputs.push_back("in" + std::to_string(i));
        outputs.push_back("out" + std::to_string(i));
    }
    CLookupField& lookup = add("l", kFieldCharacter, "code", inputs, outputs);
    ASSERT_TRUE(build(lookup));
    const std::string description = lookup.GetDescription();
    EXPECT_EQ(description.rfind("Style:\tLookup\r\nInput Field:\tcode\r\n\r\nin0\tout0", 0), 0u);
    EXPECT_NE(description.find("in19\tout19\r\n..."), std::string::npos);
    EXPECT_EQ(description.find("in20"), std::string::npos);

    // The table field is renamed first, then the lookup is told of the change through a context on
    // the renamed table. The old name is matched without case ("CODE" for "code"), and the lookup
    // stays valid.
    ASSERT_TRUE(t.table.RenameField("code", "key"));
    CParseContext context(&t.table);
    EXPECT_TRUE(lookup.RenameField("CODE", "key", &context));
    EXPECT_EQ(lookup.GetInputFieldName(), "key");
    EXPECT_TRUE(lookup.IsValid());

    // A new lookup with an empty definition differs from the built one. After CopyDefinition it no
    // longer differs, and a Clone of the built lookup is valid.
    CLookupField copy("copy", kFieldCharacter, 20, 0, true);
    EXPECT_TRUE(copy.DefinitionDiffers(lookup));
    ASSERT_TRUE(copy.CopyDefinition(lookup));
    EXPECT_FALSE(copy.DefinitionDiffers(lookup));
    auto clone = lookup.Clone();
    EXPECT_TRUE(clone->IsValid());
}

// The fourth argument limits character text: "abcdef" becomes "abc" for a character field but
// stays whole as memo. Numbers are rounded to the given decimals, so 12.345 becomes 12.35, and
// "50%" becomes 0.5. "1e99" and any text for a logical field are refused with false.
TEST(LookupValuesTest, ConversionAndComparison)
{
    Variant out;
    EXPECT_TRUE(ConvertTextToVariant("12.345", kFieldNumeric, 2, -1, out));
    EXPECT_EQ(out, Variant::number(12.35));
    EXPECT_TRUE(ConvertTextToVariant("50%", kFieldNumeric, 2, -1, out));
    EXPECT_EQ(out, Variant::number(0.5));
    EXPECT_FALSE(ConvertTextToVariant("1e99", kFieldNumeric, 2, -1, out));
    EXPECT_TRUE(ConvertTextToVariant("abcdef", kFieldCharacter, 0, 3, out));
    EXPECT_EQ(out, Variant::text("abc"));
    EXPECT_TRUE(ConvertTextToVariant("abcdef", kFieldMemo, 0, 3, out));
    EXPECT_EQ(out, Variant::text("abcdef"));
    EXPECT_FALSE(ConvertTextToVariant("x", kFieldLogical, 0, 3, out));

    // With true as the third argument, "a" against "A" gives 1, "a" against "B" gives 0, and 2
    // against 1 gives 2. A text against a number, or an empty value against a number, gives 3.
    EXPECT_EQ(CompareLookupValues(Variant::text("a"), Variant::text("B"), true), 0);
    EXPECT_EQ(CompareLookupValues(Variant::text("a"), Variant::text("A"), true), 1);
    EXPECT_EQ(CompareLookupValues(Variant::text("a"), Variant::number(1), true), 3);
    EXPECT_EQ(CompareLookupValues(Variant::number(2), Variant::number(1), true), 2);
    EXPECT_EQ(CompareLookupValues(Variant(), Variant::number(1), true), 3);
    // Memo and character inputs may meet in a lookup, while numeric and character may not.
    EXPECT_TRUE(AreLookupTypesCompatible(kFieldMemo, kFieldCharacter));
    EXPECT_FALSE(AreLookupTypesCompatible(kFieldNumeric, kFieldCharacter));
}

} // namespace
