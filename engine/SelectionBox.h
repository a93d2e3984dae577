#pragma once
// The report view's selection: anchor and cursor as the user set them, and
// the start and end after ordering. A vertical position of -1 means none.

namespace tarnwick {

struct PBox {
    int anchorPage = 0, anchorLine = 0, cursorPage = 0, cursorLine = 0;
    int anchorColumn = 0, cursorColumn = 0;
    int anchorVertical = 0, cursorVertical = 0;
    int startPage = 0, startLine = 0, endPage = 0, endLine = 0;
    int leftColumn = 0, rightColumn = 0;
    int startVertical = 0, endVertical = 0;
    bool empty = true;

    void Reset() { *this = PBox{}; }
    void SetAnchor(int vertical, int page, int line)
    {
        anchorVertical = vertical;
        if (page > 0)
            anchorPage = page;
        if (line >= 0)
            anchorLine = line;
    }
    void SetCursor(int vertical, int page, int line)
    {
        cursorVertical = vertical;
        cursorPage = page;
        cursorLine = line;
    }
    void SetStart(int vertical, int page, int line)
    {
        startVertical = vertical;
        startPage = page;
        startLine = line;
    }
    void SetEnd(int vertical, int page, int line)
    {
        endVertical = vertical;
        endPage = page;
        endLine = line;
    }
    void Copy(const PBox& other) { *this = other; }
    bool IsEmpty() const
    {
        return empty || (anchorPage == cursorPage && anchorLine == cursorLine && anchorColumn == cursorColumn);
    }
    void Normalize();
};

} // namespace tarnwick
