/*
 * Orders the selection's anchor and cursor into start and end, and its columns into left and
 * right.
 */
#include "engine/SelectionBox.h"

#include <algorithm>

namespace tarnwick {

void PBox::Normalize()
{
    if (IsEmpty())
        return;
    bool anchorFirst;
    if (anchorVertical == -1 || cursorVertical == -1)
        anchorFirst = anchorPage < cursorPage || (anchorPage == cursorPage && cursorLine >= anchorLine);
    else
        anchorFirst = !(cursorVertical < anchorVertical);
    if (anchorFirst) {
        SetStart(anchorVertical, anchorPage, anchorLine);
        SetEnd(cursorVertical, cursorPage, cursorLine);
    } else {
        SetStart(cursorVertical, cursorPage, cursorLine);
        SetEnd(anchorVertical, anchorPage, anchorLine);
    }
    // Negative columns become 0 before left and right are set.
    anchorColumn = std::max(anchorColumn, 0);
    cursorColumn = std::max(cursorColumn, 0);
    leftColumn = std::min(anchorColumn, cursorColumn);
    rightColumn = std::max(anchorColumn, cursorColumn);
}

} // namespace tarnwick
