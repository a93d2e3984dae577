#pragma once
// The rectangular selection box of the sample-line field editor: lines are the
// first coordinate, columns the second.

namespace tarnwick {

class CGBbox {
public:
    CGBbox() { Reset(); }
    void Reset();
    void Start(int line, int column);
    void Extend(int line, int column);

    int anchorLineFirst = 0;
    int currentLine = 0;
    int lowerColumn = 0;
    int higherColumn = 0;
    int anchorColumn = 0;
    int anchorLine = 0; // the copy that is compared
    int reserved1 = 0;
    int reserved2 = 0;
    int topmostLine = 0;
    int bottommostLine = 0;
    bool fresh = true;
};

} // namespace tarnwick
