#pragma once
// Small in-place text helpers over Windows-1252 strings and the program's own
// collation (sort weights per byte, with and without case).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Blanks are spaces only; white space is blank, TAB, LF, VT, FF and CR.
void TrimTrailingBlanks(std::string& text);
void TrimLeadingBlanks(std::string& text);
void TrimTrailingWhitespace(std::string& text);
void TrimLeadingWhitespace(std::string& text);
std::string_view TrimWhitespace(std::string_view text);

// Blanks appended up to width, then the text ended at width (a longer text is cut).
void PadWithBlanks(std::string& text, int width);
// count copies of the character (none for a count of 0 or less).
std::string FillChars(char character, int count);

// From the first CR LF on, every CR LF becomes one blank; one at the very end is removed.
void JoinLines(std::string& text);

bool IsControlChar(unsigned char c);
bool HasControlChar(std::string_view text);

// Not empty, starts with "[" and ends with "]".
bool IsBracketed(std::string_view text);
// The text unchanged when bracketed, else "[" + text + "]" (a field name in formulas).
std::string BracketFieldName(std::string_view text);

// A-Z, 0-9, "_" and the capitals 0xC4-0xC7, 0xC9, 0xD1, 0xD6, 0xDC.
bool IsUpperNameChar(unsigned char c);

using CollationTable = std::array<std::uint8_t, 256>;
const CollationTable& GetCollationTable(bool ignoreCase);
// -1, 0 or 1 by the collation weights. A null text counts as empty.
int CompareCollated(const char* a, const char* b, bool ignoreCase);
int CompareCollated(std::string_view a, std::string_view b, bool ignoreCase);

// True when an element equals the text without regard to case; false for a null list.
bool StringListContains(const std::vector<std::string>* list, std::string_view text);
// The trimmed, non-empty parts of the text between separators, in order.
std::vector<std::string> SplitList(std::string_view text, char separator);

} // namespace tarnwick
