#pragma once
// Windows-1252, the code page of all report and program text: the Unicode
// table, conversions at the UTF-8 and QString boundaries, and the program's
// own character classes and case mapping. Nothing here consults the process
// locale, so results are the same on every machine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QString;

namespace tarnwick {

namespace cp1252 {

// The Unicode code point of a byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same number.
char32_t toUnicode(unsigned char byte);

// The byte of a code point, or nothing when Windows-1252 cannot show it.
std::optional<unsigned char> fromUnicode(char32_t codePoint);

// Byte used in place of a character that has no Windows-1252 byte.
inline constexpr char kReplacement = '?';

std::string toUtf8(std::string_view text);
void appendUtf8(std::string& out, std::string_view text);
// Bytes before the first one above 0x7F: text that reads the same in UTF-8.
std::size_t asciiPrefix(std::string_view text);
bool isAscii(std::string_view text);
// Invalid UTF-8 sequences and unmappable characters become kReplacement.
std::string fromUtf8(std::string_view utf8);
// True when Windows-1252 has a byte for every character of a UTF-8 text (an
// invalid sequence has none): nothing of it would become kReplacement.
bool holdsUtf8(std::string_view utf8);

QString toQString(std::string_view text);
std::string fromQString(const QString& text);
// The bytes of a text that Windows-1252 holds whole, or nothing when any
// character has no byte: names typed in a widget are refused rather than
// stored with kReplacement in place of a character.
std::optional<std::string> fromQStringExact(const QString& text);
// The characters of a text that have no Windows-1252 byte, each once, in the
// order they first appear (a surrogate pair stays one character).
QString missingCharacters(const QString& text);

// Character classes.
bool isUpper(unsigned char c);
bool isLower(unsigned char c);
bool isAlpha(unsigned char c);   // letters, accented letters included
bool isDigit(unsigned char c);   // 0-9 only
bool isAlnum(unsigned char c);
bool isSpace(unsigned char c);   // TAB, LF, VT, FF, CR, blank, no-break space
bool isBlank(unsigned char c);   // blank and TAB
bool isPunct(unsigned char c);   // printable, neither letter, digit nor space
bool isCntrl(unsigned char c);   // 0-31, 127 and the undefined bytes
bool isXDigit(unsigned char c);

// Case mapping; bytes without a counterpart are returned unchanged.
unsigned char toUpper(unsigned char c);
unsigned char toLower(unsigned char c);
inline char toUpper(char c) { return static_cast<char>(toUpper(static_cast<unsigned char>(c))); }
inline char toLower(char c) { return static_cast<char>(toLower(static_cast<unsigned char>(c))); }
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
void makeUpper(std::string& text);
void makeLower(std::string& text);

// Case-insensitive comparison by the lower-case bytes: <0, 0 or >0.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace cp1252

} // namespace tarnwick
