#pragma once
// The encoding a DTD is read in. The DTD parser reads UTF-8: a DTD, and a
// document whose DTD is read, is taken in the encoding its XML or text
// declaration names, UTF-8 without one (a byte-order mark is dropped); a text
// that declares Windows-1252 (or ISO-8859-1, or ASCII), or that declares no
// encoding and is not UTF-8, is read as Windows-1252, as DTDs written for the
// program always were.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Null when the bytes are the parser's text as they stand; else the text.
std::optional<std::string> DtdTextAsUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t character);
// The text without a character cut off at its end.
std::string_view WithoutCutCharacter(std::string_view text);

} // namespace tarnwick
