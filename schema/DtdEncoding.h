#pragma once
// The encoding a DTD is read in. The DTD parser reads UTF-8: a DTD, and a
// document whose DTD is read, is taken in the encoding its XML or text
// declaration names, UTF-8 without one (a byte-order mark is dropped); a text
// that declares Windows-1252 (or ISO-8859-1, or ASCII), or that declares no
// encoding and is not UTF-8, is read as Windows-1252, as DTDs written for the
// program always were. Any other encoding it declares is converted through
// libxml2. UTF-16 and UTF-32 are read where the first bytes show them as
// libxml2 sees them when it checks a file against the DTD (a byte-order mark
// of UTF-16, or the "<?" of a declaration in UTF-16 or big-endian UTF-32);
// where only their zeros show them, or libxml2 cannot read them either
// (little-endian UTF-32, UTF-32 with its mark), the text is refused naming the
// encoding. The converted text keeps the line ends of the bytes, so lines
// counted in it are the file's.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Why a text cannot be read: an encoding not known, or bytes that are no
// characters of the encoding declared, on the given line.
struct DtdEncodingFault {
    std::string reason; // empty: no fault
    int line = 0;
};

// Null when the bytes are the parser's text as they stand, or when they
// cannot be read (the fault then says why); else the text.
std::optional<std::string> DtdTextAsUtf8(std::string_view bytes, DtdEncodingFault& fault);

bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t character);
// The text without a character cut off at its end.
std::string_view WithoutCutCharacter(std::string_view text);

} // namespace tarnwick
