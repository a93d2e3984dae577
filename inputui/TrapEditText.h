#pragma once
// The trap editor's text operations, kept apart from the widget: the trap
// text always has the same length (the report's widest line plus one), the
// editor only overwrites, and the last position is never typed into. Also
// where a floating field lies on a line.

#include <string>
#include <string_view>

namespace tarnwick {

class CMatchOffsetArray;

// Text and selection [start, end) of the trap editor; caret = end after an edit.
struct TrapEditState {
    std::string text;
    int start = 0;
    int end = 0;
};

// The text padded with blanks or cut to length.
std::string FitTrapText(std::string_view text, int length);

// Types c over the selection (a collapsed selection counts as one
// character): c and blanks for the rest of the selection. Nothing at the last
// position or beyond; false then.
bool TrapTypeChar(TrapEditState& state, char c);
// Blanks the character before the caret; nothing at 0.
bool TrapBackspace(TrapEditState& state);
// Blanks the selection, or the character at the caret when it is collapsed
// (the caret advances one). The selection is held before the last position.
bool TrapDelete(TrapEditState& state);
// Pastes the clipboard text up to its first line break over the selection:
// padded to the selection when shorter, else the selection grows to its
// length, but never past the last typeable position: the text never grows.
bool TrapPaste(TrapEditState& state, std::string_view clipboard);

// A floating field on a line whose mask columns matched at offsets: start =
// offsets[anchor] + floatOffset; width = offsets[endAnchor] - start, or the
// rest of the line when that is 0 or less; at most 254. The field is painted
// and extracted with this one rule.
void FloatingFieldRange(const CMatchOffsetArray& offsets, int anchor, int floatOffset, int endAnchor,
                        int lineLength, int& start, int& width);
// The width the sample editor paints a floating field with: the range's
// width, or the field's template width when that is below 1 or above it.
int FloatingPaintWidth(const CMatchOffsetArray& offsets, int anchor, int floatOffset, int endAnchor,
                       int lineLength, int templateWidth);

} // namespace tarnwick
