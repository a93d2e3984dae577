/*
 * Implements the trap editor's overwrite-only editing on a TrapEditState, and the rule that places
 * a floating field on a line. Each editing function first normalises the selection, then changes
 * characters in place, so the text keeps its length. Each returns false when the selection sits at
 * or past the last position. FloatingPaintWidth calls FloatingFieldRange, so painting uses the
 * same start and width rule that extraction uses.
 */
#include "inputui/TrapEditText.h"

#include "engine/MatchOffsetArray.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr int kMaxFieldWidth = 254;

int Last(const TrapEditState& state)
{
    // Index of the final position, which is never typed into; -1 for empty text.
    return static_cast<int>(state.text.size()) - 1;
}

void Normalise(TrapEditState& state)
{
    const int size = static_cast<int>(state.text.size());
    // Clamps both ends into the text and orders them; start 7, end 3 becomes [3,7).
    state.start = std::clamp(state.start, 0, size);
    state.end = std::clamp(state.end, 0, size);
    if (state.start > state.end)
        std::swap(state.start, state.end);
}

} // namespace

std::string FitTrapText(std::string_view text, int length)
{
    std::string out(text.substr(0, static_cast<size_t>(std::max(length, 0))));
    out.resize(static_cast<size_t>(std::max(length, 0)), ' ');
    return out;
}

bool TrapTypeChar(TrapEditState& state, char c)
{
    Normalise(state);
    if (state.start >= Last(state))
        return false;
    // A collapsed selection counts as one character, and the end stops before the last position.
    // With text length 10 and selection [3,6), position 3 gets c, positions 4 and 5 become blanks,
    // and the caret goes to 4.
    int end = std::max(state.end, state.start + 1);
    end = std::min(end, Last(state));
    const int length = end - state.start;
    state.text.replace(static_cast<size_t>(state.start), static_cast<size_t>(length),
                       std::string(1, c) + std::string(static_cast<size_t>(length - 1), ' '));
    state.start = state.end = state.start + 1;
    return true;
}

bool TrapBackspace(TrapEditState& state)
{
    Normalise(state);
    if (state.end <= 0)
        return false;
    // Only the character before the end is blanked; a wider selection is otherwise ignored.
    state.text[static_cast<size_t>(state.end - 1)] = ' ';
    state.start = state.end = state.end - 1;
    return true;
}

bool TrapDelete(TrapEditState& state)
{
    Normalise(state);
    const int last = Last(state);
    state.start = std::min(state.start, last);
    state.end = std::min(state.end, last);
    if (state.start >= last) {
        // The caret is parked on the last position, or at 0 for empty text.
        state.start = state.end = std::max(last, 0);
        return false;
    }
    if (state.start == state.end) {
        state.text[static_cast<size_t>(state.start)] = ' ';
        state.start = state.end = state.start + 1;
    } else {
        std::fill(state.text.begin() + state.start, state.text.begin() + state.end, ' ');
        state.end = state.start;
    }
    return true;
}

bool TrapPaste(TrapEditState& state, std::string_view clipboard)
{
    Normalise(state);
    const int last = Last(state);
    if (state.start >= last)
        return false;
    const size_t lineEnd = clipboard.find_first_of("\r\n");
    std::string paste(clipboard.substr(0, lineEnd));
    const int selection = state.end - state.start;
    if (static_cast<int>(paste.size()) < selection)
        paste.resize(static_cast<size_t>(selection), ' ');
    // The selection grows to the pasted length but stops before the last
    // position; what does not fit is dropped.
    const int room = last - state.start;
    if (static_cast<int>(paste.size()) > room)
        paste.resize(static_cast<size_t>(room));
    // Text length 10 (last 9), caret 5, clipboard "ABCDEF": room is 4, so "ABCD" fills positions
    // 5..8 and the caret lands on 9.
    const int replaced = std::max(selection, static_cast<int>(paste.size()));
    state.text.replace(static_cast<size_t>(state.start), static_cast<size_t>(replaced), paste);
    // When the selection runs onto the last position, the cut paste replaces more characters than
    // it inserts; the resize puts the fixed length back.
    state.text.resize(static_cast<size_t>(last + 1), ' ');
    state.start = state.end = state.start + static_cast<int>(paste.size());
    return true;
}

void FloatingFieldRange(const CMatchOffsetArray& offsets, int anchor, int floatOffset, int endAnchor,
                        int lineLength, int& start, int& width)
{
    start = offsets.GetAt(anchor) + floatOffset;
    width = offsets.GetAt(endAnchor) - start;
    // An end anchor at or before the start, e.g. start 12 with end offset 10, gives -2, so the
    // field runs to the end of the line.
    if (width <= 0)
        width = lineLength - start;
    width = std::min(width, kMaxFieldWidth);
}

int FloatingPaintWidth(const CMatchOffsetArray& offsets, int anchor, int floatOffset, int endAnchor,
                       int lineLength, int templateWidth)
{
    int start = 0;
    int width = 0;
    FloatingFieldRange(offsets, anchor, floatOffset, endAnchor, lineLength, start, width);
    // With template width 20, a range of 30 paints 20 and a range of 8 paints 8.
    return width < 1 || width > templateWidth ? templateWidth : width;
}

} // namespace tarnwick
