#pragma once
// A report's text from its pages of lines, as the tests write reports.

#include <string>
#include <vector>

namespace testsupport {

// Each line ends in CR LF; a form feed starts every page after the first.
inline std::string ReportPagesText(const std::vector<std::vector<std::string>>& pages)
{
    std::string text;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            text += '\f';
        for (const std::string& line : pages[p])
            text += line + "\r\n";
    }
    return text;
}

} // namespace testsupport
