#pragma once
// Settings of a multi-column report region. Nothing enables the region, so
// report lines are analysed as one column; only its reset and the template
// renumbering touch it.

namespace tarnwick {

struct CMultiColumnRegion {
    bool enabled = false;
    int startLevel = -1;
    int endLevel = -1;
    int columnCount = 0;
    int leftPartWidth = 0;
    int columnWidth = 0;

    void Reset() { *this = CMultiColumnRegion{}; }
};

} // namespace tarnwick
