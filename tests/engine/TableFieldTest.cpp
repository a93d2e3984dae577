/*
 * Checks the single-field pieces under the report table: type letters, name rules, the ranges a
 * field's settings are held to, sizes by type, and how calculated and report fields get their
 * values. Report fields cut their text out of a source line by offset and width and write it into
 * a record. Memo fields keep their text beside the record, and fields with variable rules join the
 * lines they captured. Evaluation reads through a context that caches each value by field index,
 * taking it from the record or from a named column, and the Variant readers convert values by
 * kind.
 */
#include "FieldTestSupport.h"

#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::FakeCalcField;
using fieldtest::FakeContext;
using fieldtest::MakeReal;

TEST(FieldTypes, LettersAndValidity)
{
    struct Case {
        int type;
        char letter;
    };
    // Each valid type maps to one letter and back; an invalid number gives letter 0.
    for (const Case& c : {Case{2, 'L'}, Case{7, 'N'}, Case{8, 'D'}, Case{10, 'C'}, Case{12, 'M'}}) {
        EXPECT_TRUE(IsValidFieldType(c.type)) << c.type;
        EXPECT_EQ(FieldTypeToLetter(c.type), c.letter);
        EXPECT_EQ(FieldTypeFromLetter(c.letter), c.type);
    }
    for (int type : {0, 1, 3, 9, 11, 13, 255, -7}) {
        EXPECT_FALSE(IsValidFieldType(type)) << type;
        EXPECT_EQ(FieldTypeToLetter(type), 0);
    }
    // Letters are read without regard to case, and an unknown letter gives 0.
    EXPECT_EQ(FieldTypeFromLetter('n'), kFieldNumeric);
    EXPECT_EQ(FieldTypeFromLetter('X'), 0);
}

TEST(FieldNames, Rules)
{
    EXPECT_TRUE(IsValidFieldName("Amount", -1));
    // A leading underscore is refused for kind -1 but accepted for kind 0.
    EXPECT_FALSE(IsValidFieldName("_hidden", -1));
    EXPECT_TRUE(IsValidFieldName("_fABCDEF01", 0));
    EXPECT_FALSE(IsValidFieldName("", -1));
    EXPECT_FALSE(IsValidFieldName("a.b", -1));
    EXPECT_FALSE(IsValidFieldName(" lead", -1));
    // Length limits depend on the kind: -1 takes 62 characters but not 63, 0 takes 64, 2 stops at
    // 10, and 8 refuses 26.
    EXPECT_TRUE(IsValidFieldName(std::string(62, 'a'), -1));
    EXPECT_FALSE(IsValidFieldName(std::string(63, 'a'), -1));
    EXPECT_TRUE(IsValidFieldName(std::string(64, 'a'), 0));
    EXPECT_TRUE(IsValidFieldName(std::string(10, 'a'), 2));
    EXPECT_FALSE(IsValidFieldName(std::string(11, 'a'), 2));
    EXPECT_FALSE(IsValidFieldName(std::string(26, 'a'), 8));

    // The work tables' own columns, in any case and of every kind of name: the
    // field table would refuse such a field later without a word.
    for (const char* reserved : {"rowid", "ROWID", "RowId", "_line", "_FILTER", "_L3line", "_line_12", "__tw_key"}) {
        // Every reserved name fails under each kind tried.
        for (int kind : {-1, 0, 2, 8})
            EXPECT_FALSE(IsValidFieldName(reserved, kind)) << reserved << " kind " << kind;
    }
    // Names that only look like them stay valid.
    for (const char* near : {"rowids", "row_id", "line", "filter", "L3line"})
        EXPECT_TRUE(IsValidFieldName(near, -1)) << near;
    // _lines and _Lxline only resemble the reserved forms, so they pass under kind 0.
    EXPECT_TRUE(IsValidFieldName("_lines", 0));
    EXPECT_TRUE(IsValidFieldName("_Lxline", 0));

    // A bare name may not start with a digit or an underscore or contain a space, and the
    // 11-character name is refused.
    EXPECT_TRUE(IsBareFieldName("amount"));
    EXPECT_TRUE(IsBareFieldName("A_1"));
    EXPECT_FALSE(IsBareFieldName("1abc"));
    EXPECT_FALSE(IsBareFieldName("_abc"));
    EXPECT_FALSE(IsBareFieldName("two words"));
    EXPECT_FALSE(IsBareFieldName("abcdefghijk"));
    EXPECT_FALSE(IsBareFieldName(""));
}

TEST(TableField, ConstructionKeepsValuesInRange)
{
    // An empty name and type 9 are not taken, leaving an empty name and type 0, so the base
    // IsValid fails.
    FakeCalcField bad("", 9, 10, true);
    EXPECT_EQ(bad.GetName(), "");
    EXPECT_EQ(bad.GetType(), 0);
    EXPECT_FALSE(bad.CTableField::IsValid());

    FakeCalcField field("Total", kFieldCharacter, 12, true);
    // Lengths are clamped: 300 becomes 44, and -5 becomes 0, for this character field.
    field.SetLength(300);
    EXPECT_EQ(field.GetLength(), 44);
    field.SetLength(-5);
    EXPECT_EQ(field.GetLength(), 0);
    // Failed setters keep the old value: type 3 and a name containing "!" are refused.
    EXPECT_FALSE(field.SetType(3));
    EXPECT_EQ(field.GetType(), kFieldCharacter);
    EXPECT_FALSE(field.SetName("bad!name"));
    EXPECT_EQ(field.GetName(), "Total");
    EXPECT_TRUE(field.SetTypeFromLetter('d'));
    EXPECT_EQ(field.GetType(), kFieldDate);
    // A field not yet placed in a table has index -1.
    EXPECT_EQ(field.GetFieldIndex(), -1);
}

// For a shown field, each type gives a display width, a data length in the record, an output size
// and a storage size. Storage is counted only when asked with true, and a hidden field has an
// output size only with true.
TEST(TableField, SizesByType)
{
    struct Case {
        int type;
        int length;
        bool filter;
        int display;
        int data;
        int output;
        int storage;
    };
    // A character field of 12 stores 13, a logical field stores a byte only as a filter, and
    // numeric 9 shows 10 wide but outputs 9 and stores 8.
    const Case cases[] = {
        {kFieldLogical, 1, false, 1, 0, 0, 0},  {kFieldLogical, 1, true, 1, 0, 0, 1},
        {kFieldNumeric, 9, false, 10, 0, 9, 8}, {kFieldDate, 0, false, 10, 0, 8, 8},
        {kFieldCharacter, 12, false, 12, 12, 12, 13}, {kFieldMemo, 0, false, 40, 0, 10, 0},
    };
    for (const Case& c : cases) {
        FakeCalcField shown("F", c.type, c.length, true, c.filter);
        EXPECT_EQ(shown.GetDisplayWidth(), c.display) << c.type;
        EXPECT_EQ(shown.GetDataLength(), c.data) << c.type;
        EXPECT_EQ(shown.GetOutputSize(false), c.output) << c.type;
        EXPECT_EQ(shown.GetStorageSize(false), 0) << c.type;
        EXPECT_EQ(shown.GetStorageSize(true), c.storage) << c.type;
        FakeCalcField hidden("F", c.type, c.length, false, c.filter);
        EXPECT_EQ(hidden.GetOutputSize(false), 0) << c.type;
        EXPECT_EQ(hidden.GetOutputSize(true), c.output) << c.type;
    }
}

// Calculated values are cached in the context by field index: a second Evaluate reuses the value,
// and clearing the cache forces one more compute.
TEST(CalcField, ComputedOncePerRow)
{
    FakeCalcField field("Calc", kFieldNumeric, 8, true);
    field.SetFieldIndex(3);
    FakeContext context;
    Variant value;
    // Evaluate fails without a context.
    EXPECT_FALSE(field.Evaluate(value, nullptr));
    EXPECT_TRUE(field.Evaluate(value, &context));
    EXPECT_TRUE(field.Evaluate(value, &context));
    EXPECT_EQ(field.computes, 1);
    EXPECT_EQ(value.asNumber(), 42);
    context.cache.clear();
    EXPECT_TRUE(field.Evaluate(value, &context));
    EXPECT_EQ(field.computes, 2);

    // Text is cut to the field's length of 8 before it is cached at the field's index 3.
    EXPECT_TRUE(field.SetCachedText(&context, "abcdefghijkl"));
    EXPECT_EQ(context.cache[3].asText(), "abcdefgh");
    EXPECT_TRUE(field.SetCachedNumber(&context, 7));
    EXPECT_EQ(context.cache[3].asNumber(), 7.0);
    // Caching needs a context.
    EXPECT_FALSE(field.SetCachedNumber(nullptr, 7));
}

TEST(CalcField, DefaultsOfTheInterface)
{
    FakeCalcField field("Calc", kFieldNumeric, 8, true);
    // A calculated field is not a report field, and it has no level until one is set.
    EXPECT_TRUE(field.IsCalculated());
    EXPECT_FALSE(field.IsReal());
    EXPECT_EQ(field.GetLevel(), kNoLevel);
    field.SetLevel(4);
    EXPECT_EQ(field.GetLevel(), 4);
}

// ---- Report fields ----

TEST(RealField, PlacementFromAnyProfileStaysInRange)
{
    const std::string line = "short";
    CRealField field("F", kFieldCharacter, 10, 0, true, 77, -3, 5000, 900, &line, false, nullptr, false);
    EXPECT_EQ(field.GetLevel(), kNoLevel);
    EXPECT_EQ(field.GetLine(), 0);
    EXPECT_EQ(field.GetOffset(), 999);
    EXPECT_EQ(field.GetWidth(), 254);
    // Width 0 is raised to 1, which also makes the data length 1.
    field.SetWidth(0);
    EXPECT_EQ(field.GetWidth(), 1);
    // The column lies beyond the line: nothing is read, the field is blank.
    EXPECT_EQ(field.GetFieldText(), "");
    EXPECT_TRUE(field.IsBlank());
    std::string record(field.GetDataLength(), 'x');
    // Extract writes a single zero byte for the one-byte width, since nothing is read.
    EXPECT_TRUE(field.Extract(record));
    EXPECT_EQ(record, std::string(1, '\0'));
}

TEST(RealField, ExtractFixedText)
{
    const std::string line = "Invoice 4711  Smith      ";
    // Extract copies the field's width from the line at the field's offset into the record at its
    // record offset: the 6 characters from 8, "4711  ", land in bytes 2 to 7.
    auto field = MakeReal("Number", kFieldCharacter, 1, 0, 8, 6);
    field->SetTextLine(&line);
    field->SetRecordOffset(2);
    std::string record(10, '#');
    ASSERT_TRUE(field->Extract(record));
    EXPECT_EQ(record, "##4711  ##");

    // Past the line's end the rest is filled with zero bytes, and those do not
    // reach the value.
    const std::string shortLine = "Invoice 47";
    field->SetTextLine(&shortLine);
    ASSERT_TRUE(field->Extract(record));
    // Only "47" lies inside the line, so bytes 4 to 7 are zero.
    EXPECT_EQ(record, std::string("##47\0\0\0\0##", 10));
    FakeContext context;
    context.hasRecord = true;
    context.record = record;
    Variant value;
    ASSERT_TRUE(field->Evaluate(value, &context));
    EXPECT_EQ(value.asText(), "47");

    // Without a text position the field gives blanks.
    field->SetTextLine(nullptr);
    ASSERT_TRUE(field->Extract(record));
    // The spaces fill exactly the field's 6 bytes, and the bytes around them are untouched.
    EXPECT_EQ(record, "##      ##");
}

TEST(RealField, ExtractRefusesRecordTooShort)
{
    const std::string line = "abcdefghij";
    auto field = MakeReal("F", kFieldCharacter, 1, 0, 0, 6);
    field->SetTextLine(&line);
    // Record offset 5 plus width 6 is 11, past the 10-byte record, so both Extract and
    // ExtractRange fail and write nothing.
    field->SetRecordOffset(5);
    std::string record(10, '.');
    EXPECT_FALSE(field->Extract(record));
    EXPECT_EQ(record, "..........");
    EXPECT_FALSE(field->ExtractRange(record, 0, 3));
    EXPECT_EQ(record, "..........");
}

TEST(RealField, ExtractRangeForFloatingFields)
{
    const std::string line = "Total:   1,234.50 EUR";
    // ExtractRange reads from a start and count in the line instead of the field's offset, fills
    // the field's 8 bytes from there and pads with spaces.
    auto field = MakeReal("Amount", kFieldCharacter, 1, 0, 6, 8);
    field->SetTextLine(&line);
    std::string record(8, '#');
    // From position 9, the 8 characters are "1,234.50".
    ASSERT_TRUE(field->ExtractRange(record, 9, 8));
    EXPECT_EQ(record, "1,234.50");
    ASSERT_TRUE(field->ExtractRange(record, 18, 20));  // runs past the line: padded
    EXPECT_EQ(record, "EUR     ");
    ASSERT_TRUE(field->ExtractRange(record, 0, 30));   // more than the width is cut
    EXPECT_EQ(record, "Total:  ");
    // A negative start, a zero or negative count, or a start past the line gives all spaces.
    for (auto [start, count] : {std::pair{-1, 4}, std::pair{3, 0}, std::pair{3, -2}, std::pair{500, 4}}) {
        record.assign(8, '#');
        ASSERT_TRUE(field->ExtractRange(record, start, count));
        EXPECT_EQ(record, "        ") << start << "," << count;
    }
    // With no line, the result is also all spaces.
    field->SetTextLine(nullptr);
    ASSERT_TRUE(field->ExtractRange(record, 0, 4));
    EXPECT_EQ(record, "        ");
}

TEST(RealField, MemoFieldsKeepTheirTextOutsideTheRecord)
{
    const std::string line = "Note: call back tomorrow   ";
    // A memo field has data length 0: Extract keeps the text, with trailing spaces dropped, as the
    // memo value, and Evaluate returns that value even with an empty record.
    auto field = MakeReal("Note", kFieldMemo, 1, 0, 6, 30);
    EXPECT_EQ(field->GetDataLength(), 0);
    field->SetTextLine(&line);
    std::string record;
    ASSERT_TRUE(field->Extract(record));
    EXPECT_EQ(field->GetMemoValue(), "call back tomorrow");
    // ExtractRange also sets the memo value, here 4 characters from position 6.
    ASSERT_TRUE(field->ExtractRange(record, 6, 4));
    EXPECT_EQ(field->GetMemoValue(), "call");
    FakeContext context;
    context.hasRecord = true;
    Variant value;
    ASSERT_TRUE(field->Evaluate(value, &context));
    EXPECT_EQ(value.asText(), "call");
    field->SetTextLine(nullptr);
    // Without a line, the memo value is emptied.
    ASSERT_TRUE(field->Extract(record));
    EXPECT_EQ(field->GetMemoValue(), "");
}

TEST(RealField, VariableLengthTextIsPaddedToItsMaximum)
{
    auto field = MakeReal("Lines", kFieldCharacter, 1, 0, 2, 3);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopLineCount(2);
    field->SetVariableInfo(std::move(rules));
    ASSERT_TRUE(field->HasVariableInfo());
    EXPECT_EQ(field->GetVariableInfo()->GetOwner(), field.get());
    // With stop line count 2 and width 3, the data length is 2 * (3 + 2) - 2 = 8: two lines of 3
    // with a 2-byte separator between them.
    EXPECT_EQ(field->GetDataLength(), 2 * (3 + 2) - 2);
    field->GetVariableInfo()->ResetCapture();
    field->GetVariableInfo()->AppendLine("  abc   ");
    field->GetVariableInfo()->AppendLine("  de");
    const std::string line = "x";
    field->SetTextLine(&line);
    std::string record(8, '#');
    // The record holds the captured lines, not the text line: each is cut at offset 2 with width
    // 3, giving "abc" and "de", joined by \r\n and padded to 8.
    ASSERT_TRUE(field->Extract(record));
    EXPECT_EQ(record, "abc\r\nde ");
    EXPECT_FALSE(field->IsBlank());

    // The copy has its own rules pointing at the copy.
    CRealField copy(*field);
    ASSERT_NE(copy.GetVariableInfo(), field->GetVariableInfo());
    EXPECT_EQ(copy.GetVariableInfo()->GetOwner(), &copy);
    auto clone = field->Clone();
    auto* real = static_cast<CRealField*>(clone.get());
    EXPECT_EQ(real->GetVariableInfo()->GetOwner(), real);
    // Without rules, the data length falls back to the width, 3.
    field->SetVariableInfo(nullptr);
    EXPECT_FALSE(field->HasVariableInfo());
    EXPECT_EQ(field->GetDataLength(), 3);
}

TEST(RealField, IsBlank)
{
    auto field = MakeReal("F", kFieldCharacter, 1, 0, 2, 4);
    // Blank means only spaces in the 4 columns from offset 2, or no line at all.
    EXPECT_TRUE(field->IsBlank());
    const std::string blank = "ab      cd";
    field->SetTextLine(&blank);
    EXPECT_TRUE(field->IsBlank());
    const std::string filled = "ab   x  cd";
    field->SetTextLine(&filled);
    EXPECT_FALSE(field->IsBlank());
}

// ConvertRecordText turns record text into a Variant by type: numbers drop commas, read
// parentheses as negative and round to the given decimals, while unreadable or blank numbers, and
// logical text, give Empty.
TEST(RealField, ValuesConvertedByType)
{
    struct Case {
        int type;
        int length;
        int decimals;
        std::string text;
        VarType kind;
        double number;
        std::string string;
    };
    // 1234.567 rounded to 2 decimals is 1234.57; character text is cut to its length of 5, and
    // memo text is not cut.
    const Case cases[] = {
        {kFieldNumeric, 8, 2, "  1,234.567", VarType::Number, 1234.57, ""},
        {kFieldNumeric, 8, 2, "  (12.50)", VarType::Number, -12.5, ""},
        {kFieldNumeric, 8, 0, "abc", VarType::Empty, 0, ""},
        {kFieldNumeric, 8, 0, "       ", VarType::Empty, 0, ""},
        {kFieldNumeric, 8, 14, "12345", VarType::Empty, 0, ""},  // more digits than 15 - decimals allow
        {kFieldCharacter, 5, 0, "ABCDEFGHIJ", VarType::Text, 0, "ABCDE"},
        {kFieldMemo, 0, 0, "long text", VarType::Text, 0, "long text"},
        {kFieldLogical, 1, 0, "1", VarType::Empty, 0, ""},
    };
    for (const Case& c : cases) {
        const Variant value = ConvertRecordText(c.text, c.type, c.length, c.decimals);
        EXPECT_EQ(value.type(), c.kind) << c.text;
        if (c.kind == VarType::Number) {
            EXPECT_NEAR(value.asNumber(), c.number, 1e-9) << c.text;
        }
        if (c.kind == VarType::Text) {
            EXPECT_EQ(value.asText(), c.string) << c.text;
        }
    }
    // Dates are read as month/day/year, and 13/45 is no date, so it gives Empty.
    const Variant date = ConvertRecordText("12/31/2001", kFieldDate, 0, 0);
    ASSERT_TRUE(date.isDate());
    int year = 0, month = 0, day = 0;
    GetVariantDate(date, year, month, day);
    EXPECT_EQ(year, 2001);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    EXPECT_TRUE(ConvertRecordText("13/45/2001", kFieldDate, 0, 0).isEmpty());
}

TEST(RealField, RowValuesReadOnceFromTheColumn)
{
    // The first read, with no Amount column present, fails; once the column is set, the value is
    // read once and then served from the context's cache.
    auto field = MakeReal("Amount", kFieldNumeric, 1, 0, 0, 8);
    field->SetFieldIndex(0);
    FakeContext context;
    Variant value;
    EXPECT_FALSE(field->Evaluate(value, nullptr));
    EXPECT_FALSE(field->Evaluate(value, &context));
    context.columns["Amount"] = Variant::number(3.5);
    ASSERT_TRUE(field->Evaluate(value, &context));
    ASSERT_TRUE(field->Evaluate(value, &context));
    EXPECT_EQ(value.asNumber(), 3.5);
    EXPECT_EQ(context.columnReads, 2);  // one failed read, then one read cached
}

TEST(RealField, RecordTextOutsideTheRecordFails)
{
    // Record offset 4 plus width 8 needs 12 bytes, more than the 8 in the record, so Evaluate
    // fails.
    auto field = MakeReal("Amount", kFieldNumeric, 1, 0, 0, 8);
    field->SetRecordOffset(4);
    FakeContext context;
    context.hasRecord = true;
    context.record = "12345678";
    Variant value;
    EXPECT_FALSE(field->Evaluate(value, &context));
}

TEST(VariantReaders, Kinds)
{
    // Readers return a neutral value for the wrong kind: text from a number is empty, a number
    // from text is 0, and a date from text sets 0, 0, 0. The date value 1e12 sets -1 for each
    // part.
    EXPECT_EQ(GetVariantText(Variant::text("abc")), "abc");
    EXPECT_EQ(GetVariantText(Variant::number(1)), "");
    EXPECT_EQ(GetVariantNumber(Variant::int32(-4)), -4);
    EXPECT_EQ(GetVariantNumber(Variant::logical(true)), 1);
    EXPECT_EQ(GetVariantNumber(Variant::text("5")), 0);
    int y = 9, m = 9, d = 9;
    GetVariantDate(Variant::text("x"), y, m, d);
    EXPECT_EQ(y + m + d, 0);
    GetVariantDate(Variant::date(1e12), y, m, d);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(d, -1);
}
