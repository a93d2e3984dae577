#pragma once
// The pieces an address line is cut into: ends of lines, white space, commas,
// postal codes of the formats a block looks for, and words.

#include <string>
#include <string_view>

namespace tarnwick {

// Bits of an address block's postal code format flags.
inline constexpr int kPostalUsa = 1 << 0;          // ZIP and ZIP+4 (all five-digit codes)
inline constexpr int kPostalCanada = 1 << 1;       // "Richmond Hill, ON  L4B 1B4"
inline constexpr int kPostalAustralia = 1 << 2;    // Australia/New Zealand, "Sydney 2001"
inline constexpr int kPostalUk = 1 << 3;           // "London  WC2R 1JP"
inline constexpr int kPostalDublin = 1 << 4;       // "Dublin 6W, Ireland"
inline constexpr int kPostalEurope = 1 << 5;       // "D-42651 Solingen"
inline constexpr int kPostalIndia = 1 << 6;        // "Guindy, Madras  600 032"
inline constexpr int kPostalBrazil = 1 << 7;       // "20071-003 Rio de Janiero-RJ"
inline constexpr int kPostalSixDigit = 1 << 8;     // six digits ending a line
inline constexpr int kPostalThreeDigit = 1 << 9;
inline constexpr int kPostalTwoDigit = 1 << 10;
inline constexpr int kPostalOneDigit = 1 << 11;
inline constexpr int kPostalAllFormats = (1 << 12) - 1;

// Token kinds.
inline constexpr int kTokenEndOfLine = 1;
inline constexpr int kTokenSpace = 2;
inline constexpr int kTokenComma = 3;   // with the white space around it
inline constexpr int kTokenPostalCode = 4;
inline constexpr int kTokenWord = 5;

// Formats of postal code tokens.
inline constexpr int kCodeOneDigit = 1;
inline constexpr int kCodeTwoDigit = 2;
inline constexpr int kCodeThreeDigit = 3;
inline constexpr int kCodeAustralia = 4;
inline constexpr int kCodeZip = 5;
inline constexpr int kCodeSixDigit = 6;
inline constexpr int kCodeZipPlus4 = 7;
inline constexpr int kCodeCanada = 8;
inline constexpr int kCodeEurope = 9;
inline constexpr int kCodeUk = 10;
inline constexpr int kCodeBrazil = 11;
inline constexpr int kCodeIndia = 12;
inline constexpr int kCodeDublin = 13;

// Equal lengths, and each pattern character accepts: 'a' a letter, 'd' a
// digit, 'l' a lower-case and 'u' an upper-case letter (Windows-1252 classes),
// anything else only itself.
bool MatchCharPattern(std::string_view text, std::string_view pattern);

// The outward part of a UK postcode: "ad", "aad", "add", "ada", "aadd" or "aada".
bool IsUkOutwardCode(std::string_view text);

class CPostalToken {
public:
    std::string text;   // exactly the characters covered, as they stand in the line
    int kind = 0;
    int format = 0;     // the postal code format for kind 4, else 0
    int line = 0;       // 1-based

    // Reads the token at the start of text; returns how many characters it
    // covers (0 at the end of the text, which gives an end-of-line token).
    // fieldStart: the token begins a field (the line's start or after a separator).
    int ReadToken(std::string_view text, int line, bool fieldStart, int formatFlags);

    // An end of line, a comma, or white space longer than one character or
    // holding anything but a blank.
    bool IsSeparator() const;
};

} // namespace tarnwick
