#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The text filled with blanks on the right to width, for the columns of the
// schema's plain-text listings; a longer text is kept whole.
inline std::string PadRight(std::string_view text, std::size_t width)
{
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

} // namespace tarnwick
