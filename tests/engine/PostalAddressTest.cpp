// The postal address parser: real-looking addresses of each country format,
// the error codes, the tokens and the UK county and Ireland names.

#include "core/SettingsKeys.h"
#include "engine/PostalAddress.h"
#include "engine/PostalToken.h"
#include "engine/UKCounties.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

// Declared in the tarnwick namespace so that googletest finds it through argument-dependent lookup
// and prints every field of a failed CPostalResults comparison.
void PrintTo(const CPostalResults& r, std::ostream* os)
{
    *os << "{lines:";
    for (const auto& line : r.lines)
        *os << " [" << line << "]";
    *os << " city [" << r.city << "] region [" << r.region << "] code [" << r.postalCode << "] country ["
        << r.country << "] error " << r.errorCode << "}";
}

} // namespace tarnwick

namespace {

using namespace tarnwick;

// The formats most cases allow. Europe, Brazil, India and the digit-count formats are enabled only
// in the cases that test them.
constexpr int kDefaultFlags = kPostalUsa | kPostalCanada | kPostalAustralia | kPostalUk | kPostalDublin;

// One address and the split it should produce. The expected lines fill the address lines from the
// first, and `error` is the expected errorCode.
struct AddressCase {
    const char* name;
    const char* text;   // lines separated by "\n"
    int flags;
    std::vector<std::string> lines;
    const char* city;
    const char* region;
    const char* code;
    const char* country;
    int error;
};

// Prints only the case name, so a failure message identifies the row without dumping its vectors.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the expected results from a case. Address lines beyond those listed, and any other
// fields, keep their default values.
CPostalResults Expected(const AddressCase& c)
{
    CPostalResults r;
    for (size_t i = 0; i < c.lines.size(); ++i)
        r.lines[i] = c.lines[i];
    r.city = c.city;
    r.region = c.region;
    r.postalCode = c.code;
    r.country = c.country;
    r.errorCode = c.error;
    return r;
}

// Some rows check where the code may sit. In UsCityOnLineAbove the city is on the line above the
// region and code. In CodeAloneAboveCity the code line is above the city. In CodeTooFarUp a code
// followed by a line that is not a country is not taken, so "USA" becomes the city with error 1.
// The error rows expect codes 1 to 5 for the situations their names state, and they still return
// the parts read.
const AddressCase kAddresses[] = {
    // USA
    {"UsStreetAndCity", "123 Main St\nSpringfield, IL 62701", kDefaultFlags, {"123 Main St"}, "Springfield", "IL",
     "62701", "", 0},
    {"UsZipPlus4WithCountry", "Suite 400\n1600 Amphitheatre Pkwy\nMountain View, CA 94043-1351\nUSA", kDefaultFlags,
     {"Suite 400", "1600 Amphitheatre Pkwy"}, "Mountain View", "CA", "94043-1351", "USA", 0},
    {"UsOneLine", "742 Evergreen Terrace, Springfield, OR 97403", kDefaultFlags, {"742 Evergreen Terrace"},
     "Springfield", "OR", "97403", "", 0},
    {"UsCityOnLineAbove", "Springfield\nIL 62701", kDefaultFlags, {}, "Springfield", "IL", "62701", "", 0},
    {"MexicanState", "Ciudad Victoria TAMPS 87000\nMexico", kDefaultFlags, {}, "Ciudad Victoria", "TAMPS", "87000",
     "Mexico", 0},
    // Canada
    {"CanadaTwoBlanks", "Richmond Hill, ON  L4B 1B4\nCanada", kDefaultFlags, {}, "Richmond Hill", "ON", "L4B 1B4",
     "Canada", 0},
    {"CanadaStreet", "200 Bay Street\nToronto, ON  M5J 2J2", kDefaultFlags, {"200 Bay Street"}, "Toronto", "ON",
     "M5J 2J2", "", 0},
    {"CanadaWithoutProvince", "Toronto, M5V 2T6", kDefaultFlags, {}, "Toronto", "", "M5V 2T6", "", 0},
    // UK
    {"UkCountryAfterComma", "Bush House\nLondon  WC2R 1JP, England", kDefaultFlags, {"Bush House"}, "London", "",
     "WC2R 1JP", "England", 0},
    {"UkCounty", "The Old Rectory\nGuildford, Surrey  GU1 4AB", kDefaultFlags, {"The Old Rectory"}, "Guildford",
     "Surrey", "GU1 4AB", "", 0},
    {"UkCountyAbbreviation", "Mill Lane\nHarrogate, N. Yorks HG1 1AA", kDefaultFlags, {"Mill Lane"}, "Harrogate",
     "N. Yorks", "HG1 1AA", "", 0},
    {"UkInwardInColumn", "Flat 2\nManchester M1   1AE\nUnited Kingdom", kDefaultFlags, {"Flat 2"}, "Manchester", "",
     "M1   1AE", "United Kingdom", 0},
    {"UkLondonDistrict", "221B Baker Street\nLondon NW1, England", kDefaultFlags, {"221B Baker Street"}, "London", "",
     "NW1", "England", 0},
    {"UkCountyWithoutCode", "12 High Street\nDurham\nCounty Durham", kDefaultFlags, {"12 High Street"}, "Durham",
     "County Durham", "", "", 0},
    // Ireland
    {"DublinDistrict", "Dublin 6W\nIreland", kDefaultFlags, {}, "Dublin", "", "6W", "Ireland", 0},
    {"DublinNumber", "Trinity College\nDublin 2\nIreland", kDefaultFlags, {"Trinity College"}, "Dublin", "", "2",
     "Ireland", 0},
    {"IrelandCounty", "Main Street\nMallow\nCo. Cork\nIreland", kDefaultFlags, {"Main Street"}, "Mallow", "Co. Cork",
     "", "Ireland", 0},
    {"IrelandInIrish", "The Square\nKillarney\n\xC9ire", kDefaultFlags, {"The Square"}, "Killarney", "", "", "\xC9ire",
     0},
    // Continental Europe
    {"GermanyWithCountryLine", "Hauptstra\xDF" "e 5\nD-42651 Solingen\nGermany", kPostalEurope, {"Hauptstra\xDF" "e 5"},
     "Solingen", "", "D-42651", "Germany", 0},
    {"GermanyCountryLetter", "Hauptstra\xDF" "e 5\nD-42651 Solingen", kPostalEurope, {"Hauptstra\xDF" "e 5"},
     "Solingen", "", "D-42651", "D", 0},
    {"GermanyLetterApart", "D 42651 Solingen", kPostalEurope | kPostalUsa, {}, "Solingen", "", "D 42651", "D", 0},
    {"FranceWithZipFormatOn", "12 rue de la Paix\n75002 Paris\nFrance", kDefaultFlags | kPostalEurope,
     {"12 rue de la Paix"}, "Paris", "", "75002", "France", 0},
    {"FranceCedex", "8 rue Royale\n75008 Paris Cedex 08\nFrance", kPostalEurope | kPostalTwoDigit, {"8 rue Royale"},
     "Paris Cedex 08", "", "75008", "France", 0},
    {"NetherlandsLetters", "Keizersgracht 123\n1015 CJ Amsterdam\nNetherlands", kPostalEurope | kPostalUsa,
     {"Keizersgracht 123"}, "Amsterdam", "", "1015 CJ", "Netherlands", 0},
    {"SwedenTwoParts", "Drottninggatan 1\nS 123 45 Stockholm\nSweden", kPostalEurope, {"Drottninggatan 1"},
     "Stockholm", "", "S 123 45", "Sweden", 0},
    {"ItalyProvince", "Via Roma 1\n00184 Roma (RM)\nItaly", kDefaultFlags | kPostalEurope, {"Via Roma 1"}, "Roma",
     "RM", "00184", "Italy", 0},
    {"CodeAloneAboveCity", "Firma GmbH\n12345\nBerlin\nGermany", kDefaultFlags | kPostalEurope, {"Firma GmbH"},
     "Berlin", "", "12345", "Germany", 0},
    {"FinlandPrefix", "FIN-00100 Helsinki", kPostalEurope, {}, "Helsinki", "", "FIN-00100", "FIN", 0},
    // Elsewhere
    {"AustraliaCountryAfterComma", "Sydney 2001, Australia", kDefaultFlags, {}, "Sydney", "", "2001", "Australia", 0},
    {"AustraliaState", "Melbourne, Victoria 3000", kDefaultFlags, {}, "Melbourne", "Victoria", "3000", "", 0},
    {"BrazilRegionAfterDash", "Av. Atlantica 1702\n20071-003 Rio de Janiero-RJ", kPostalBrazil,
     {"Av. Atlantica 1702"}, "Rio de Janiero", "RJ", "20071-003", "", 0},
    {"IndiaSplitCode", "12 Anna Salai\nGuindy, Madras  600 032", kPostalIndia, {"12 Anna Salai"}, "Guindy", "Madras",
     "600 032", "", 0},
    {"SixDigitsAtEnd", "Beijing 100081", kPostalSixDigit, {}, "Beijing", "", "100081", "", 0},
    // Error codes
    {"NoCodeNoCounty", "Somewhere\nNowhere Land", kDefaultFlags, {"Somewhere"}, "Nowhere Land", "", "", "", 1},
    {"NoFormatChosen", "Springfield, IL 62701", 0, {"Springfield"}, "IL 62701", "", "", "", 1},
    {"TextAfterCodeAboveLastLine", "Springfield, IL 62701, Dept 5\nUSA", kDefaultFlags, {}, "Springfield", "IL",
     "62701", "USA", 2},
    {"CountryWithDigit", "Springfield, IL 62701\nUSA 1", kDefaultFlags, {}, "Springfield", "IL", "62701", "USA 1",
     3},
    {"RegionWithDigit", "Melbourne, Victoria2 3000", kDefaultFlags, {}, "Melbourne", "Victoria2", "3000", "", 4},
    {"CityWithDigits", "350 Fifth Avenue New York NY 10118", kDefaultFlags, {}, "350 Fifth Avenue New York", "NY",
     "10118", "", 5},
    {"CodeTooFarUp", "Springfield, IL 62701\nAttn: Billing\nUSA", kDefaultFlags, {"Springfield, IL 62701", "Attn: Billing"},
     "USA", "", "", "", 1},
};

// Runs Parses once per row of kAddresses.
class PostalAddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PostalAddressTable, Parses)
{
    const AddressCase& c = GetParam();
    // Empty lists of additional and excluded counties leave only the built-in counties. The whole
    // CPostalResults is compared, so any unexpected field fails the case.
    const CUKCounties counties("", "");
    EXPECT_EQ(ParsePostalAddress(SplitAddressLines(c.text), c.flags, counties), Expected(c));
}

// Each case name becomes the test name, so the names must be distinct and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Countries, PostalAddressTable, ::testing::ValuesIn(kAddresses),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(PostalAddress, LinesAreSplitTrimmedAndLimited)
{
    // Lines split on LF or CRLF, and surrounding blanks and tabs are trimmed. Empty or blank lines
    // are dropped, and input with only blanks gives no lines.
    EXPECT_EQ(SplitAddressLines("  a  \r\n\r\n\tb\nc\r\n   \r\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(SplitAddressLines("  \r\n \t ").empty());
    std::string many;
    for (int i = 1; i <= 31; ++i)
        many += "Line " + std::to_string(i) + "\r\n";
    const auto lines = SplitAddressLines(many);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.back(), "Line 30");
}

TEST(PostalAddress, NoLinesGiveNoResults)
{
    const CUKCounties counties("", "");
    // No lines at all give results equal to a default-constructed CPostalResults.
    EXPECT_EQ(ParsePostalAddress({}, kDefaultFlags, counties), CPostalResults());
}

TEST(PostalAddress, AddressLinesStopAtTheSixth)
{
    const CUKCounties counties("", "");
    // Seven lines come before the city line, but only six address lines are filled, L1 to L6. The
    // city and code on the last line are still read without error.
    const CPostalResults r = ParsePostalAddress(
        SplitAddressLines("L1\nL2\nL3\nL4\nL5\nL6\nL7\nSpringfield, IL 62701"), kDefaultFlags, counties);
    EXPECT_EQ(r.lines[0], "L1");
    EXPECT_EQ(r.lines[5], "L6");
    EXPECT_EQ(r.city, "Springfield");
    EXPECT_EQ(r.postalCode, "62701");
    EXPECT_EQ(r.errorCode, 0);
}

TEST(PostalAddress, TheCityMayShareALineWithTheStreet)
{
    const CUKCounties counties("", "");
    // On the last line the part before the code after the last comma, "Leeds", is the city. What
    // precedes it becomes one more address line with its inner comma kept.
    const CPostalResults r =
        ParsePostalAddress(SplitAddressLines("Acme Ltd\nUnit 4, 9 Dock Road, Leeds LS1 4AB"), kDefaultFlags, counties);
    EXPECT_EQ(r.lines[0], "Acme Ltd");
    EXPECT_EQ(r.lines[1], "Unit 4, 9 Dock Road");
    EXPECT_EQ(r.city, "Leeds");
    EXPECT_EQ(r.postalCode, "LS1 4AB");
}

// Text to read, whether it starts a field, the allowed formats, and the expected token kind, code
// format and exact text covered. The covered length is also the expected return value.
struct TokenCase {
    const char* text;
    bool fieldStart;
    int flags;
    int kind;
    int format;
    const char* covered;
};

TEST(PostalToken, ReadsEachKindAndFormat)
{
    // A code must end a field. "62701 x" with one blank after it is a word, while two blanks, a
    // comma or the end of the line make it a code. UK codes allow outward part plus blanks of five
    // characters: "WC2R" with one blank, "SW1" with two, "M1" with three. "EC1A" with two blanks
    // or "M1" with four is a word. Canada allows exactly one blank.
    const TokenCase cases[] = {
        {"", true, kPostalAllFormats, kTokenEndOfLine, 0, ""},
        {" x", false, 0, kTokenSpace, 0, " "},
        {"  \t, x", false, 0, kTokenComma, 0, "  \t, "},
        {", x", false, 0, kTokenComma, 0, ", "},
        {"Main St", true, kPostalAllFormats, kTokenWord, 0, "Main"},
        {"62701", false, kPostalUsa, kTokenPostalCode, kCodeZip, "62701"},
        {"62701 x", false, kPostalUsa, kTokenWord, 0, "62701"},   // does not end a field
        {"62701  x", false, kPostalUsa, kTokenPostalCode, kCodeZip, "62701"},
        {"62701-1234,", false, kPostalUsa, kTokenPostalCode, kCodeZipPlus4, "62701-1234"},
        {"2001", false, kPostalAustralia, kTokenPostalCode, kCodeAustralia, "2001"},
        {"123", false, kPostalThreeDigit, kTokenPostalCode, kCodeThreeDigit, "123"},
        {"123", false, kPostalEurope, kTokenWord, 0, "123"},   // Europe needs a field start
        {"1234 AB x", true, kPostalEurope, kTokenPostalCode, kCodeEurope, "1234 AB"},
        {"123 45 x", true, kPostalEurope, kTokenPostalCode, kCodeEurope, "123 45"},
        {"20071-003 Rio", true, kPostalBrazil, kTokenPostalCode, kCodeBrazil, "20071-003"},
        {"d-42651 x", true, kPostalEurope, kTokenPostalCode, kCodeEurope, "d-42651"},
        {"NL 1234 AB x", true, kPostalEurope, kTokenPostalCode, kCodeEurope, "NL 1234 AB"},
        {"CZ 123 45 x", true, kPostalEurope, kTokenPostalCode, kCodeEurope, "CZ 123 45"},
        {"FIN 123 x", true, kPostalEurope, kTokenWord, 0, "FIN"},   // FIN takes five digits only
        {"D 42651", true, kPostalEurope | kPostalUsa, kTokenWord, 0, "D"},   // the digits are a ZIP code
        {"100081", false, kPostalSixDigit, kTokenPostalCode, kCodeSixDigit, "100081"},
        {"08", false, kPostalTwoDigit, kTokenPostalCode, kCodeTwoDigit, "08"},
        {"8", false, kPostalOneDigit, kTokenPostalCode, kCodeOneDigit, "8"},
        {"600 032", false, kPostalIndia, kTokenPostalCode, kCodeIndia, "600 032"},
        {"600 032", false, kPostalThreeDigit, kTokenWord, 0, "600 032"},
        {"L4B 1B4", false, kPostalCanada, kTokenPostalCode, kCodeCanada, "L4B 1B4"},
        {"L4B  1B4", false, kPostalCanada, kTokenWord, 0, "L4B"},
        {"WC2R 1JP", false, kPostalUk, kTokenPostalCode, kCodeUk, "WC2R 1JP"},
        {"EC1A  1BB", false, kPostalUk, kTokenWord, 0, "EC1A"},   // four characters take one blank only
        {"SW1  1AA", false, kPostalUk, kTokenPostalCode, kCodeUk, "SW1  1AA"},
        {"M1   1AE", false, kPostalUk, kTokenPostalCode, kCodeUk, "M1   1AE"},
        {"M1    1AE", false, kPostalUk, kTokenWord, 0, "M1"},
        {"WC2R 1JP", false, 0, kTokenWord, 0, "WC2R"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        CPostalToken token;
        const int length = token.ReadToken(c.text, 3, c.fieldStart, c.flags);
        EXPECT_EQ(token.kind, c.kind);
        EXPECT_EQ(token.format, c.format);
        EXPECT_EQ(token.text, c.covered);
        EXPECT_EQ(length, static_cast<int>(std::string(c.covered).size()));
        EXPECT_EQ(token.line, 3);
    }
}

TEST(PostalToken, Separators)
{
    // A single blank is not a separator. A tab, two blanks, a comma or the end of the line are.
    CPostalToken token;
    token.ReadToken(" x", 1, false, 0);
    EXPECT_FALSE(token.IsSeparator());
    token.ReadToken("\tx", 1, false, 0);
    EXPECT_TRUE(token.IsSeparator());
    token.ReadToken("  x", 1, false, 0);
    EXPECT_TRUE(token.IsSeparator());
    token.ReadToken(",x", 1, false, 0);
    EXPECT_TRUE(token.IsSeparator());
    token.ReadToken("", 1, false, 0);
    EXPECT_TRUE(token.IsSeparator());
    token.ReadToken("x", 1, false, 0);
    EXPECT_FALSE(token.IsSeparator());
}

TEST(PostalToken, CharPatterns)
{
    // The tests show 'd' for a digit, 'a' for a letter of either case, 'u' for an upper-case
    // letter and 'l' for a lower-case one; other pattern characters must match literally. The
    // pattern and the text must have the same length, so "adad" fails against three characters.
    // "l4B" fails "udu" on its lower-case first letter.
    EXPECT_TRUE(MatchCharPattern("L4B", "ada"));
    EXPECT_TRUE(MatchCharPattern("\xC9t\xE9", "ula"));   // Windows-1252 letters
    EXPECT_FALSE(MatchCharPattern("L4B", "adad"));
    EXPECT_FALSE(MatchCharPattern("l4B", "udu"));
    EXPECT_TRUE(MatchCharPattern("12-3", "dd-d"));
    EXPECT_FALSE(MatchCharPattern("12_3", "dd-d"));
    EXPECT_FALSE(MatchCharPattern("\xB2", "d"));   // superscript two is no digit
}

TEST(UKCounties, Normalization)
{
    // Normalisation upper-cases and trims the name and turns dots into single blanks, dropping a
    // final one. "and" and "&" become a single "&" with no blanks around it.
    const std::pair<const char*, const char*> cases[] = {
        {"  n. yorks ", "N YORKS"},         {"S.Glam", "S GLAM"},
        {"Co. Durham.", "CO DURHAM"},       {"Hereford and Worcester", "HEREFORD&WORCESTER"},
        {"Perth & Kinross", "PERTH&KINROSS"}, {"Tyne &Wear", "TYNE&WEAR"},
        {"Arg&Bute", "ARG&BUTE"},           {"\xE9ire", "\xC9IRE"},
    };
    for (const auto& [in, out] : cases) {
        std::string name = in;
        NormalizeCountyName(name);
        EXPECT_EQ(name, out) << in;
    }
}

TEST(UKCounties, BuiltInAdditionalAndExcluded)
{
    // 229 counties are built in. The additional list is trimmed and its empty entries are skipped,
    // so " Isle of Skye " counts. An exclusion overrides a built-in name. Names with a "County" or
    // "Co." prefix are accepted, and "London" and the empty name are not.
    EXPECT_EQ(CUKCounties::BuiltInCount(), 229);
    const CUKCounties counties(" Isle of Skye , ,Channel Islands", "Kent,Yorkshire");
    EXPECT_TRUE(counties.IsCounty("Surrey"));
    EXPECT_TRUE(counties.IsCounty("perth and kinross"));
    EXPECT_TRUE(counties.IsCounty("The Stewartry Of Kirkcudbright"));
    EXPECT_TRUE(counties.IsCounty("isle of skye"));
    EXPECT_TRUE(counties.IsCounty("Channel Islands"));
    EXPECT_FALSE(counties.IsCounty("Kent"));        // excluded, though built in
    EXPECT_FALSE(counties.IsCounty("Yorkshire"));   // excluded, though it ends in SHIRE
    EXPECT_TRUE(counties.IsCounty("Berkshire"));
    EXPECT_TRUE(counties.IsCounty("County Down"));
    EXPECT_TRUE(counties.IsCounty("Co. Antrim"));
    EXPECT_FALSE(counties.IsCounty("London"));
    EXPECT_FALSE(counties.IsCounty(""));
}

TEST(UKCounties, FromSettings)
{
    // The lists are stored under kSettings and read by FromSettings. They are removed afterwards
    // so that Surrey is built in again and later tests see no stored lists.
    settings::writeText(keys::kSettings, keys::kAdditionalUKCounties, "Atlantis,Lyonesse");
    settings::writeText(keys::kSettings, keys::kExcludedUKCounties, "Surrey");
    const CUKCounties counties = CUKCounties::FromSettings();
    EXPECT_TRUE(counties.IsCounty("Lyonesse"));
    EXPECT_TRUE(counties.IsCounty("Atlantis"));
    EXPECT_FALSE(counties.IsCounty("Surrey"));
    settings::remove(keys::kSettings, keys::kAdditionalUKCounties);
    settings::remove(keys::kSettings, keys::kExcludedUKCounties);
    EXPECT_TRUE(CUKCounties::FromSettings().IsCounty("Surrey"));

    // An excluded county is a city to the parser.
    const CUKCounties excluding("", "Surrey");
    // With Surrey excluded, the part before the code is no longer a county, so "Surrey" becomes
    // the city and the region stays empty.
    const CPostalResults r =
        ParsePostalAddress(SplitAddressLines("Guildford, Surrey  GU1 4AB"), kDefaultFlags, excluding);
    EXPECT_EQ(r.city, "Surrey");
    EXPECT_EQ(r.region, "");
}

TEST(UKCounties, IrelandNames)
{
    // Accepted spellings include all-capital, lower-case and dotted forms. "Northern Ireland", a
    // trailing blank, a longer word and the empty name are all rejected.
    for (const char* name : {"Ireland", "EIRE", "\xC9ire", "\xC9IRINN", "Republic of Ireland", "ROI", "irlande",
                             "R.O.I.", "eirann"})
        EXPECT_TRUE(IsIreland(name)) << name;
    for (const char* name : {"Northern Ireland", "Ireland ", "Eireland", ""})
        EXPECT_FALSE(IsIreland(name)) << name;
}

} // namespace
