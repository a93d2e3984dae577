/*
 * Tests the cp1252 helpers: the byte-to-code-point table and its inverse, conversion to and from
 * UTF-8 and QString, the lossy and exact conversions from QString, and the character-class and
 * case functions. Several tests sweep all 256 bytes, so every table entry is checked, not only the
 * sampled ones.
 */
#include "core/Win1252.h"

#include <QString>
#include <gtest/gtest.h>

using namespace tarnwick;

using namespace cp1252;

TEST(Win1252Table, HighBytesMapToPublishedCodePoints)
{
    EXPECT_EQ(toUnicode(0x80), U'\u20AC');
    EXPECT_EQ(toUnicode(0x82), U'\u201A');
    EXPECT_EQ(toUnicode(0x83), U'\u0192');
    EXPECT_EQ(toUnicode(0x9F), U'\u0178');
    // The undefined bytes map to the code point of the same value, which lets the round-trip test
    // below recover them.
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(toUnicode(undefined), undefined);
    EXPECT_EQ(toUnicode(0xE9), U'\u00E9');
    EXPECT_EQ(toUnicode('A'), U'A');
}

TEST(Win1252Table, EveryByteRoundTripsThroughUnicode)
{
    // Every byte, zero included, must come back; this holds only if no two bytes share a code
    // point.
    for (int b = 0; b < 256; ++b) {
        auto back = fromUnicode(toUnicode(static_cast<unsigned char>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    // fromUnicode does not take a code point under 0x100 as its own byte, since byte 0x80 already
    // maps elsewhere.
    EXPECT_FALSE(fromUnicode(U'\u0080').has_value()); // C1 control whose byte shows the euro sign
    EXPECT_FALSE(fromUnicode(U'\u4E2D').has_value());
}

TEST(Win1252Utf8, EncodesAndDecodes)
{
    EXPECT_EQ(toUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(toUtf8("\x80"), "\xE2\x82\xAC");
    // An undefined byte becomes the two-byte UTF-8 form of its same-valued code point.
    EXPECT_EQ(toUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    std::string all;
    // The sweep starts at 1, so byte 0 is covered only by the table round trip above.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

TEST(Win1252Utf8, BadInputBecomesReplacementWithoutOverrun)
{
    struct Case { std::string in; std::string out; };
    // The counts show how many replacements each sequence yields: a lead byte that cannot begin a
    // valid form is replaced alone, leaving its continuation byte to be replaced again, while a
    // whole but unmappable sequence gives a single "?".
    const Case cases[] = {
        {"\xC3", "?"},                  // truncated sequence at the end
        {"a\xC3" "b", "a?b"},           // continuation byte missing
        {"\xC0\xAF", "??"},             // overlong form
        {"\xED\xA0\x80", "?"},          // surrogate
        {"\xF0\x9F\x98\x80", "?"},      // beyond the code page
        {"\xFF", "?"},
        {"\xE4\xB8\xAD", "?"},          // valid but not in the code page
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf8(c.in), c.out) << c.in;
}

TEST(Win1252QString, ConvertsAtTheBoundary)
{
    // Byte 0x9F maps outside Latin-1, so this check fails if bytes are read as Latin-1.
    const QString q = toQString("\x80 caf\xE9 \x9F");
    EXPECT_EQ(q, QString::fromUtf8("\xE2\x82\xAC caf\xC3\xA9 \xC5\xB8"));
    EXPECT_EQ(fromQString(q), "\x80 caf\xE9 \x9F");
    // A character beyond the BMP, a surrogate pair inside QString, becomes a single "?", not two.
    EXPECT_EQ(fromQString(QString::fromUtf8("a\xF0\x9F\x98\x80z")), "a?z");
}

// A name typed in a widget is taken only when every character has a byte:
// the lossy conversion would store "?" in its place.
TEST(Win1252QString, ExactConversionRefusesWhatHasNoByte)
{
    // The literal "?" case shows a question mark is still accepted, so a "?" in an exact result
    // never stands for a lost character.
    const struct {
        QString text;
        std::optional<std::string> bytes;
    } cases[] = {
        {QString(), std::string()},
        {QStringLiteral("Total"), std::string("Total")},
        {QString::fromUtf8("M\xc3\xbcller \xe2\x82\xac"), std::string("M\xfcller \x80")},
        {QString::fromUtf8("\xce\xa3um"), std::nullopt},           // Greek capital sigma
        {QString::fromUtf8("a\xf0\x9f\x98\x80"), std::nullopt},  // a character beyond the BMP
        {QString(QChar(0xD800)), std::nullopt},                     // a lone surrogate
        {QStringLiteral("?"), std::string("?")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1252::fromQStringExact(c.text), c.bytes) << c.text.toStdString();
}

TEST(Win1252Classes, FollowTheProgramsTables)
{
    EXPECT_TRUE(isAlpha(0xE9));
    EXPECT_TRUE(isAlpha(0x8A));
    EXPECT_TRUE(isLower(0xDF));
    EXPECT_TRUE(isUpper(0xC9));
    EXPECT_FALSE(isAlpha(0xD7)); // multiplication sign
    EXPECT_TRUE(isPunct(0xD7));
    EXPECT_FALSE(isDigit(0xB2)); // superscript two is not a digit
    EXPECT_TRUE(isPunct(0xB2));
    EXPECT_TRUE(isPunct(0x80));
    EXPECT_TRUE(isPunct(','));
    EXPECT_TRUE(isPunct('$'));
    EXPECT_TRUE(isSpace(0xA0));
    EXPECT_TRUE(isSpace('\t'));
    EXPECT_TRUE(isBlank(' '));
    EXPECT_FALSE(isBlank('\n'));
    EXPECT_TRUE(isCntrl(0x7F));
    EXPECT_TRUE(isCntrl(0x81));
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        // Tab is both space and control, so those two classes are counted only when exclusive; any
        // byte in two other classes makes the sum exceed one.
        const int kinds = isAlpha(b) + isDigit(b) + isPunct(b) + (isSpace(b) && !isCntrl(b)) + (isCntrl(b) && !isSpace(b));
        EXPECT_LE(kinds, 1) << c;
    }
}

TEST(Win1252Case, MapsAccentedLettersAndComparesWithoutCase)
{
    EXPECT_EQ(toUpper(std::string_view("caf\xE9 \x9A\xFF")), "CAF\xC9 \x8A\x9F");
    EXPECT_EQ(toLower(std::string_view("CAF\xC9 \x8A\x9F")), "caf\xE9 \x9A\xFF");
    // toUpper leaves a byte that has no capital unchanged.
    EXPECT_EQ(toUpper(static_cast<unsigned char>(0xDF)), 0xDF); // sharp s has no single-byte capital
    EXPECT_EQ(toUpper(static_cast<unsigned char>(0xF7)), 0xF7); // division sign
    EXPECT_TRUE(equalsNoCase("M\xC4R", "m\xE4r"));
    EXPECT_FALSE(equalsNoCase("abc", "abcd"));
    EXPECT_LT(compareNoCase("abc", "ABD"), 0);
    // A prefix compares less than the longer string, whatever the case.
    EXPECT_GT(compareNoCase("abcd", "ABC"), 0);
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        // Lowering then raising must give back each upper-case byte that has a distinct lower
        // form.
        if (isUpper(b) && toLower(b) != b) {
            EXPECT_EQ(toUpper(toLower(b)), b) << c;
        }
    }
}
