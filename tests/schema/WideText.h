#pragma once
// ASCII text laid out as 16- or 32-bit characters, little- or big-endian,
// for DTDs written in UTF-16 and UTF-32.

#include <string>
#include <string_view>

namespace testsupport {

// width: 2 or 4 bytes a character; bigEndian: the character's byte last.
inline std::string WideText(std::string_view ascii, int width, bool bigEndian)
{
    std::string out;
    out.reserve(ascii.size() * static_cast<std::size_t>(width));
    for (char c : ascii) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        out += unit;
    }
    return out;
}

} // namespace testsupport
