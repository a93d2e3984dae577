/*
 * Picks the report pages that Auto-Define Fields samples, caps how many are sampled, and finds
 * where the fields of a floating trap begin on its trap-line sample.
 */
#include "inputui/TrapAutoDefine.h"

#include "core/Win1252.h"
#include "engine/TrapMask.h"

#include <algorithm>

namespace tarnwick {

std::vector<int> SpreadPages(int n, int wanted)
{
    // The result holds 5 * (wanted / 5) pages. For example, n = 1000 and wanted = 200 give runs of
    // 40 pages starting at 1, 241, 481, 721 and 961, so the last run ends at page 1000.
    std::vector<int> pages;
    if (n <= 0 || wanted <= 0)
        return pages;
    if (wanted >= n) {
        for (int page = 1; page <= n; ++page)
            pages.push_back(page);
        return pages;
    }
    // With wanted below 5 and below n, run is 0 and no page is returned.
    const int run = wanted / 5;
    const int rest = n - wanted;
    int page = 1;
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < run; ++i)
            pages.push_back(page++);
        // There is no gap after the fifth run. For example, rest = 803 gives gaps of 201, 201, 201
        // and 200 pages.
        if (r < 4)
            page += rest / 4 + (r < rest % 4 ? 1 : 0);
    }
    return pages;
}

int PagesToSample(int pagesIndexed, int totalPages)
{
    // For example, 250 indexed pages give 250; 150 indexed pages with 350 in total give 200; with
    // 120 in total they give 120.
    if (pagesIndexed >= kAutoDefinePages)
        return pagesIndexed;
    return std::clamp(totalPages, 0, kAutoDefinePages);
}

std::vector<std::pair<int, int>> FloatingFieldStarts(std::string_view line, std::string_view mask)
{
    std::vector<std::pair<int, int>> fields;
    const int maskLength = static_cast<int>(mask.size());
    const int lineLength = static_cast<int>(line.size());
    int position = 0;
    // Each word of the mask is a run of non-blanks. Scanning resumes at the word's end, so every
    // word gives at most one field, and the fields may overlap because each one runs to the line's
    // end.
    while (position < maskLength) {
        int wordStart = position;
        while (wordStart < maskLength && mask[static_cast<size_t>(wordStart)] == ' ')
            ++wordStart;
        if (wordStart >= maskLength)
            break;
        int wordEnd = wordStart;
        bool classWord = false;
        while (wordEnd < maskLength && mask[static_cast<size_t>(wordEnd)] != ' ') {
            const auto c = static_cast<unsigned char>(mask[static_cast<size_t>(wordEnd)]);
            classWord = classWord || c == kTrapLetter || c == kTrapDigit;
            ++wordEnd;
        }
        // For example, a word without a class at columns 0-4 on the line "TOTAL:  123" starts the
        // scan at 5; the colon and the blanks are skipped, which gives the field (8, 3).
        int column = classWord ? wordStart : wordEnd;
        while (column < lineLength) {
            const auto c = static_cast<unsigned char>(line[static_cast<size_t>(column)]);
            if (!cp1252::isSpace(c) && !cp1252::isPunct(c))
                break;
            ++column;
        }
        // A word that reaches past the line's last text adds no field.
        if (lineLength - column > 0)
            fields.emplace_back(column, lineLength - column);
        position = wordEnd;
    }
    return fields;
}

} // namespace tarnwick
