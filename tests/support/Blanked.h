#pragma once
// The text a rewrite that keeps every line is to leave where it takes
// something out: every byte but its line ends as a blank.

#include <string>

namespace testsupport {

inline std::string Blanked(std::string text)
{
    for (char& c : text)
        if (c != '\n' && c != '\r')
            c = ' ';
    return text;
}

} // namespace testsupport
