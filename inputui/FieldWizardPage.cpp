/*
 * Turns one loaded report page into the field wizard's lines, one per page line in order, each
 * holding column 0's text, its row in the edited template's record, whether it lies in the page
 * header and whether a record of any used template starts there.
 */
#include "inputui/FieldWizardPage.h"

#include "engine/LevelArray.h"
#include "engine/PlPage.h"

#include <algorithm>

namespace tarnwick {

std::vector<WizardLine> WizardLinesOfPage(const PlPage& page, const CLevelArray& levels, int level, int rows)
{
    std::vector<WizardLine> lines;
    const int count = page.GetLineCount();
    lines.reserve(static_cast<size_t>(std::max(count, 0)));
    const int headerLines = levels[kPageHeaderLevel].GetNoOfLines();
    const int last = std::min(levels.GetLastUsedLevel(), kLevelCount - 1);
    for (int d = 1; d <= count; ++d) {
        const PlLine* line = page.GetLine(d);
        if (!line)
            break;
        WizardLine out;
        out.text = line->GetColumnText(0);
        const int row = line->GetLevelLine(level, 0);
        // A row outside 0..rows-1 becomes -1, so a line below the grid counts as outside the
        // record.
        out.row = row >= 0 && row < rows ? row : -1;
        const int header = line->GetLevelLine(kPageHeaderLevel, 0);
        out.pageHeader = header >= 0 && header < headerLines;
        for (int t = 0; t <= last && !out.recordStart; ++t)
            out.recordStart = line->GetLevelLine(t, 0) == 0 && levels[t].GetNoOfLines() > 0;
        lines.push_back(out);
    }
    return lines;
}

} // namespace tarnwick
