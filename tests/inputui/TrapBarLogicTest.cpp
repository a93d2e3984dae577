// The trap bar's rules that need no window: field and template names, the
// type guess, the display characters, the trap editor's fixed-length text,
// floating field widths and the pages the automatic definition samples.

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "engine/LevelArray.h"
#include "engine/MatchOffsetArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TrapMask.h"
#include "inputui/TrapAutoDefine.h"
#include "inputui/TrapDisplayChars.h"
#include "inputui/TrapEditText.h"
#include "inputui/TrapFieldNames.h"
#include "inputui/TrapTemplateNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

namespace {

// Adds a five-wide character field at row 0, column 0 of the given level. The ASSERT only ends
// this helper, not the calling test.
void AddCharField(CReportDB& table, const std::string& name, int level = 1)
{
    std::unique_ptr<CTableField> field =
        std::make_unique<CRealField>(name, kFieldCharacter, 5, 0, true, level, 0, 0, 5, nullptr, false, nullptr, false);
    ASSERT_TRUE(table.AddField(field));
}

// One-character strings holding each trap class code, for building masks and trap texts in the
// tests below.
const std::string kLetter(1, static_cast<char>(kTrapLetter));
const std::string kDigit(1, static_cast<char>(kTrapDigit));
const std::string kNonBlank(1, static_cast<char>(kTrapNonBlank));
const std::string kBlank(1, static_cast<char>(kTrapBlank));

} // namespace

TEST(TrapFieldNames, DefaultNamesAndOwnNames)
{
    // The level is written as it is, while the row and column are padded to three digits: level
    // 12, row 4, column 999 gives "L12R004C999".
    EXPECT_EQ(DefaultFieldName(2, 1, 10), "L2R001C010");
    EXPECT_EQ(DefaultFieldName(3, 0, 15), "L3R000C015");
    EXPECT_EQ(DefaultFieldName(12, 4, 999), "L12R004C999");

    // Level 2, row 1, column 10: the values the default name "L2R001C010" is built from.
    CRealField defaultNamed("l2r001c010", kFieldCharacter, 5, 0, true, 2, 1, 10, 5, nullptr, false, nullptr, false);
    EXPECT_FALSE(HasOwnName(&defaultNamed, 2)) << "the default test ignores case";
    EXPECT_TRUE(HasOwnName(&defaultNamed, 3)) << "the default name of another start template is a name of its own";
    CRealField named("Amount", kFieldCharacter, 5, 0, true, 2, 1, 10, 5, nullptr, false, nullptr, false);
    EXPECT_TRUE(HasOwnName(&named, 2));
    EXPECT_FALSE(HasOwnName(static_cast<const CRealField*>(nullptr), 2));
}

TEST(TrapFieldNames, NamesMadeFromText)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Total Due", "eg_Total Due"},
        {"   Total Due   ", "eg_Total Due"},
        {"a.b!c`d[e]f", "eg_a_b_c_d_e_f"},
        {"tab\there", "eg_tab_here"},
        {"", ""},
        {"     ", ""},
        // Cut to 28 characters, then trimmed again at the right.
        {"abcdefghijklmnopqrstuvwxyz0123456789", "eg_abcdefghijklmnopqrstuvwxyz01"},
        {"abcdefghijklmnopqrstuvwxy   zzz", "eg_abcdefghijklmnopqrstuvwxy"},
    };
    // Blanks are trimmed, the characters . ! ` [ ] and tab become _, and "eg_" is put in front;
    // blank text gives an empty name. The 36-character case keeps its first 28 characters. In the
    // last case those 28 end in three blanks, which the second trim removes.
    for (const auto& c : cases)
        EXPECT_EQ(MakeNameFromText(c.text), c.name) << c.text;
}

TEST(TrapFieldNames, FieldNamesAvoidUsedNamesInBothTables)
{
    CReportDB app;
    CReportDB work;
    EXPECT_EQ(MakeFieldName(work, app, "Total Due"), "eg_Total Due");
    AddCharField(work, "eg_Total Due");
    // "eg_Total Due" is already in the work table, compared without regard to case, so the letter
    // names begin with A.
    EXPECT_EQ(MakeFieldName(work, app, "total due"), "A") << "a used text name gives the first letter name";
    AddCharField(app, "a");
    // "a" in the application table blocks A, again regardless of case.
    EXPECT_EQ(MakeFieldName(work, app, "Total Due"), "B") << "names of the application's table count as well";
    EXPECT_EQ(MakeFieldName(work, app, "   "), "B") << "blank text gives a letter name";
    for (char c = 'B'; c <= 'Z'; ++c)
        AddCharField(app, std::string(1, c));
    // With A to Z all taken in the application table, the next name is AA.
    EXPECT_EQ(MakeFieldName(work, app, ""), "AA");
    EXPECT_TRUE(IsFieldNameUsed(work, app, "EG_TOTAL DUE"));
    // The work table is not passed here and the application table lacks the name, so it counts as
    // free.
    EXPECT_FALSE(IsFieldNameUsed(app, app, "eg_Total Due"));
}

TEST(TrapFieldNames, TypeGuessFromSampleText)
{
    const struct {
        const char* text;
        int type;
        int length;
        int decimals;
    } cases[] = {
        {"00123", kFieldCharacter, 20, 0}, // leading zeros survive
        {"123", kFieldNumeric, 18, 0},
        {"12.50", kFieldNumeric, 18, 2},
        {"1234567.5", kFieldNumeric, 18, 1},
        {"0", kFieldNumeric, 18, 0},
        {"07", kFieldCharacter, 20, 0},
        {"0.25", kFieldNumeric, 18, 2},
        {"1.1234567891234", kFieldNumeric, 18, 9},
        {"12/31/2020", kFieldDate, 8, 0},
        {"Smith & Co", kFieldCharacter, 20, 0},
        {"", kFieldCharacter, 20, 0},
        {"123   ", kFieldNumeric, 18, 0},
    };
    for (const auto& c : cases) {
        // Leading zeros keep a text as character, except for a lone 0 or a 0 before the point.
        // Numbers get length 18 and as many decimals as follow the point, at most 9:
        // "1.1234567891234" has 13 and gets 9. Dates get length 8. Character fields take the width
        // passed in, capped at 254. Trailing blanks do not stop a number.
        const FieldTypeGuess guess = GuessFieldTypeFromText(c.text, 20);
        EXPECT_EQ(guess.type, c.type) << c.text;
        EXPECT_EQ(guess.length, c.length) << c.text;
        EXPECT_EQ(guess.decimals, c.decimals) << c.text;
        // Only numeric guesses are aligned with 2; every other type is aligned with 0.
        EXPECT_EQ(guess.alignment, c.type == kFieldNumeric ? 2 : 0) << c.text;
    }
    EXPECT_EQ(GuessFieldTypeFromText("abc", 400).length, 254) << "a character length is at most 254";
}

TEST(TrapTemplateNames, PhraseFromTrapText)
{
    const CTrapDisplayChars chars;
    const struct {
        std::string text;
        std::string phrase;
    } cases[] = {
        {"INVOICE NUMBER", "INVOICE NUMBER"},
        {"  INVOICE   DATE  ", "INVOICE"},              // two separators end a phrase
        {"ORDER  CUSTOMER", "CUSTOMER"},                // the longer phrase wins
        {"ABCD  WXYZ", "ABCD"},                         // the earlier wins a tie
        {"TOTAL:" + kDigit + kDigit + kDigit, "TOTAL"}, // display characters separate
        {"AB", ""},                                     // 3 characters or fewer give nothing
        {"ABC", ""},
        {kLetter + kLetter + kLetter + kLetter, ""},
        // Longer than 24: cut at the last blank of positions 24..17.
        {"CUSTOMER ACCOUNTS STATEMENT", "CUSTOMER ACCOUNTS"},
        {"PAYMENT REMITTANCE ADVICE", "PAYMENT REMITTANCE"},
        {"CUSTOMER ACCOUNT STATEMENT SUMMARY", "CUSTOMER ACCOUNT S"}, // no blank in 17..24
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQR"},
    };
    // Positions count from 0. In "CUSTOMER ACCOUNT STATEMENT SUMMARY" the blanks sit at 8, 16 and
    // 26, none of them within 17..24, so the first 18 characters are kept. In "PAYMENT REMITTANCE
    // ADVICE" the blank at 18 ends the phrase.
    for (const auto& c : cases)
        EXPECT_EQ(TrapTextPhrase(c.text, chars), c.phrase) << c.text;
}

TEST(TrapTemplateNames, UsedNamesAndSuggestions)
{
    CLevelArray levels;
    levels[1].SetName("Template1");
    levels[1].SetNoOfLines(1);
    levels[2].SetName("Invoice");
    levels[2].SetNoOfLines(2);
    levels[3].SetName("Orphan"); // no sample lines: not a defined template
    // Names are compared without regard to case, and the template whose level is passed as the
    // edited one is left out.
    EXPECT_TRUE(IsTemplateNameUsed(levels, "INVOICE", 5, 5));
    EXPECT_FALSE(IsTemplateNameUsed(levels, "INVOICE", 2, 5)) << "the edited template's own name";
    // Level 3 has no sample lines, so its name is free.
    EXPECT_FALSE(IsTemplateNameUsed(levels, "Orphan", 5, 5));
    std::string name;
    ASSERT_TRUE(SuggestTemplateName(levels, 5, 5, name));
    // Template1 is taken, so the first free numbered name is Template2.
    EXPECT_EQ(name, "Template2");
    const CTrapDisplayChars chars;
    // The phrase of "INVOICE" is the name already used at level 2, so deriving fails and leaves
    // name empty.
    EXPECT_FALSE(DeriveTemplateName(levels, "INVOICE", chars, 5, 5, name));
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(DeriveTemplateName(levels, "CUSTOMER", chars, 5, 5, name));
    EXPECT_EQ(name, "CUSTOMER");
}

TEST(TrapDisplayChars, ChosenCharactersMustBeUsable)
{
    const struct {
        int alpha, blank, nonBlank, numeric;
        // Codes are given as signed char values. After a refused set, the letter class still shows
        // its own code.
        bool taken;
    } cases[] = {
        {-61, -33, -40, -47, true}, // the defaults
        {65, 66, 67, 68, true},
        {'|', 66, 67, 68, false},   // the numeric-OR column
        {65, 65, 67, 68, false},    // not distinct
        {9, 66, 67, 68, false},     // a control character
        {32, 66, 67, 68, false},    // a blank is "any character"
        {-47, 66, 67, 68, false},   // another class's own character
        {65, 66, 67, 300, false},
    };
    for (const auto& c : cases) {
        CTrapDisplayChars chars;
        EXPECT_EQ(chars.Assign(c.alpha, c.blank, c.nonBlank, c.numeric), c.taken) << c.alpha << "," << c.numeric;
        if (!c.taken) {
            EXPECT_EQ(chars.DisplayOf(kTrapLetter), static_cast<char>(kTrapLetter)) << "the defaults are used";
        }
    }
}

TEST(TrapDisplayChars, MaskAndDisplayTextRoundTrip)
{
    CTrapDisplayChars chars;
    const std::string mask = "NO." + kLetter + kDigit + kNonBlank + kBlank + "|";
    EXPECT_EQ(chars.ToDisplay(mask), mask) << "defaults leave the text alone";
    // Shows the letter class as 'A' (65) and the digit class as '#' (35), while blank and
    // non-blank keep their defaults.
    ASSERT_TRUE(chars.Assign(65, -33, -40, 35)); // letter as A, digit as #
    EXPECT_EQ(chars.ToDisplay(mask), "NO.A#" + kNonBlank + kBlank + "|");
    EXPECT_EQ(chars.ToMask("NO.A#"), "NO." + kLetter + kDigit) << "a typed A is the letter class";
    // Converting to display and back restores the mask unchanged.
    EXPECT_EQ(chars.ToMask(chars.ToDisplay(mask)), mask);
}

TEST(TrapDisplayChars, ReadFromInputViewSettings)
{
    // Settings are read from the input view section. Both keys are removed at the end so that
    // later tests read the defaults.
    settings::writeInt(keys::kInputView, keys::kMapAlphaTrapTo, 65);
    EXPECT_EQ(CTrapDisplayChars::FromSettings().DisplayOf(kTrapLetter), 'A');
    settings::writeInt(keys::kInputView, keys::kMapNumericTrapTo, 65);
    EXPECT_EQ(CTrapDisplayChars::FromSettings().DisplayOf(kTrapLetter), static_cast<char>(kTrapLetter))
        << "two classes on one character: the defaults";
    settings::remove(keys::kInputView, keys::kMapAlphaTrapTo);
    settings::remove(keys::kInputView, keys::kMapNumericTrapTo);
}

TEST(TrapEditText, TypingNeverChangesTheLength)
{
    // Fields in order: text, selection start, selection end.
    TrapEditState s{std::string(10, ' '), 0, 0};
    // Typing overwrites instead of inserting, so the ten characters stay ten.
    EXPECT_TRUE(TrapTypeChar(s, 'A'));
    EXPECT_EQ(s.text, "A         ");
    EXPECT_EQ(s.end, 1);
    s.start = s.end = 8; // the last but one position takes a character
    EXPECT_TRUE(TrapTypeChar(s, 'Z'));
    EXPECT_EQ(s.text, "A       Z ");
    EXPECT_FALSE(TrapTypeChar(s, 'Q')) << "the last position is never typed into";
    EXPECT_EQ(s.text.size(), 10u);
    s.start = 0;
    s.end = 4; // a selection: the character and blanks
    s.text = "ABCDEFGH  ";
    // With 0..4 of "ABCDEFGH  " selected, x goes to index 0, indexes 1..3 become blanks, and the
    // rest stays.
    EXPECT_TRUE(TrapTypeChar(s, 'x'));
    EXPECT_EQ(s.text, "x   EFGH  ");
}

TEST(TrapEditText, BackspaceAndDelete)
{
    TrapEditState s{"ABCDEF    ", 0, 0};
    EXPECT_FALSE(TrapBackspace(s)) << "nothing at position 0";
    s.start = s.end = 3;
    // Backspace at 3 blanks the character at index 2 and moves the caret there.
    EXPECT_TRUE(TrapBackspace(s));
    EXPECT_EQ(s.text, "AB DEF    ");
    EXPECT_EQ(s.end, 2);
    EXPECT_TRUE(TrapDelete(s));
    EXPECT_EQ(s.text, "AB DEF    ");
    EXPECT_EQ(s.end, 3) << "a collapsed selection is blanked and the caret advances";
    s.start = 3;
    s.end = 6;
    EXPECT_TRUE(TrapDelete(s));
    EXPECT_EQ(s.text, "AB        ");
    EXPECT_EQ(s.text.size(), 10u);
}

TEST(TrapEditText, PastingKeepsTheFixedLength)
{
    const struct {
        const char* text;
        int start, end;
        const char* clipboard;
        const char* result;
    } cases[] = {
        {"..........", 0, 0, "AB", "AB........"},
        {"..........", 2, 6, "AB", "..AB  ...."},           // padded to the selection
        {"..........", 6, 6, "ABCDEFGH", "......ABC."},     // longer: cut before the last position
        {"..........", 0, 0, "ONE\r\nTWO", "ONE......."},   // the first line only
        {"..........", 0, 0, "ONE\nTWO", "ONE......."},
        {"..........", 9, 9, "AB", ".........."},           // nothing at the last position
    };
    // Pasting overwrites in place, so every case keeps ten characters and index 9, the last, is
    // never written.
    for (const auto& c : cases) {
        TrapEditState s{c.text, c.start, c.end};
        TrapPaste(s, c.clipboard);
        EXPECT_EQ(s.text, c.result) << c.clipboard;
        EXPECT_EQ(s.text.size(), 10u) << c.clipboard;
    }
}

TEST(TrapEditText, FloatingFieldIsPaintedWithItsExtractedWidth)
{
    CMatchOffsetArray offsets;
    // SetAt takes the anchor number, then the column where it matched.
    offsets.SetAt(1, 10); // the anchor matched at column 10
    offsets.SetAt(2, 30); // the end anchor at column 30
    int start = 0;
    int width = 0;
    // The start is the anchor's column plus the offset, 10 + 6 = 16, and the width runs to the end
    // anchor's column, 30 - 16 = 14.
    FloatingFieldRange(offsets, 1, 6, 2, 80, start, width);
    EXPECT_EQ(start, 16);
    EXPECT_EQ(width, 14);
    EXPECT_EQ(FloatingPaintWidth(offsets, 1, 6, 2, 80, 40), 14)
        << "the painted width is the extracted one, not end - anchor + offset";
    EXPECT_EQ(FloatingPaintWidth(offsets, 1, 6, 2, 80, 10), 10) << "never wider than the template width";
    // With end anchor 0, the field runs from 30 + 2 = 32 to column 50, a width of 18.
    FloatingFieldRange(offsets, 2, 2, 0, 50, start, width);
    EXPECT_EQ(width, 18) << "no end anchor: the rest of the line";
    // From column 10 to column 1000 would be 990, which is capped at 254.
    FloatingFieldRange(offsets, 1, 0, 0, 1000, start, width);
    EXPECT_EQ(width, 254);
}

TEST(TrapAutoDefine, SampledPagesSpreadOverTheReport)
{
    std::vector<int> all;
    for (int p = 1; p <= 150; ++p)
        all.push_back(p);
    // Up to 150 pages, every page is sampled.
    EXPECT_EQ(SpreadPages(150), all);
    // For 1000 pages: 200 pages in five runs of 40 consecutive pages, each run starting 240 pages
    // after the previous one.
    const std::vector<int> pages = SpreadPages(1000);
    ASSERT_EQ(pages.size(), 200u);
    const int firsts[] = {1, 241, 481, 721, 961};
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(pages[static_cast<size_t>(run * 40)], firsts[run]);
        EXPECT_EQ(pages[static_cast<size_t>(run * 40 + 39)], firsts[run] + 39);
    }
    const std::vector<int> odd = SpreadPages(203); // 3 left out: gaps of 1, 1, 1, 0
    // Runs of 40 begin at 1. The second starts at 41 + 1 = 42, the third at 82 + 1 = 83 and the
    // fourth at 123 + 1 = 124. The fifth starts at 164 with no gap and ends on 203.
    EXPECT_EQ(odd[40], 42);
    EXPECT_EQ(odd[80], 83);
    EXPECT_EQ(odd[120], 124);
    EXPECT_EQ(odd[160], 164);
    EXPECT_EQ(odd.back(), 203);
    // An empty report gives no pages to sample.
    EXPECT_TRUE(SpreadPages(0).empty());
    // In these cases the first number is raised to at least 200 and then held to the second: 50
    // and 900 give 200, 50 and 120 give 120, and 500 and 900 give 500.
    EXPECT_EQ(PagesToSample(50, 900), 200);
    EXPECT_EQ(PagesToSample(50, 120), 120);
    EXPECT_EQ(PagesToSample(500, 900), 500);
}

TEST(TrapAutoDefine, FloatingTrapFieldsStartAfterTheWords)
{
    // Each pair is a start column and a length: "John Smith" starts at 8, after "NAME:" and three
    // blanks, and is 10 long.
    const auto fields = FloatingFieldStarts("NAME:   John Smith", "NAME:");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], std::make_pair(8, 10));
    // The class word yields a field too: the digit class at column 3, as long as "4711".
    const auto classWord = FloatingFieldStarts("ID 4711", "ID " + kDigit);
    ASSERT_EQ(classWord.size(), 2u);
    EXPECT_EQ(classWord[1], std::make_pair(3, 4)) << "a class word starts its field at its own column";
    EXPECT_TRUE(FloatingFieldStarts("NAME:", "NAME:").empty()) << "nothing after the trap";
}
