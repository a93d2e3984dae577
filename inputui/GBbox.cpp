/*
 * Start fixes the anchor and a single-cell box, and each Extend moves the current corner. The
 * columns always span the anchor column and the new column, and the new line replaces the topmost
 * or bottommost line on its side of the anchor line.
 */
#include "inputui/GBbox.h"

#include <algorithm>

namespace tarnwick {

void CGBbox::Reset()
{
    anchorLineFirst = currentLine = lowerColumn = higherColumn = anchorColumn = anchorLine = 0;
    reserved1 = reserved2 = topmostLine = bottommostLine = 0;
    fresh = true;
}

void CGBbox::Start(int line, int column)
{
    anchorLineFirst = anchorLine = currentLine = topmostLine = bottommostLine = line;
    lowerColumn = higherColumn = anchorColumn = column;
    fresh = true;
}

void CGBbox::Extend(int line, int column)
{
    if (fresh) {
        // The first extension anchors the box anew; the line range stays.
        anchorLine = line;
        anchorColumn = column;
        currentLine = line;
        lowerColumn = higherColumn = column;
        fresh = false;
        return;
    }
    // Coming back to the anchor's line collapses the line range to that one line.
    if (line == anchorLine) {
        topmostLine = bottommostLine = line;
    } else {
        anchorLineFirst = anchorLine;
        if (line < anchorLine)
            topmostLine = line;
        else
            bottommostLine = line;
    }
    lowerColumn = std::min(anchorColumn, column);
    higherColumn = std::max(anchorColumn, column);
    currentLine = line;
}

} // namespace tarnwick
