#pragma once
// Numbers in window texts, and moving windows: a row or column of windows
// inside an area, and a window moved off a rectangle it covers.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tarnwick {

// The window text becomes the decimal value.
void SetWindowTextInt(QWidget* window, int value);
void SetWindowTextLong(QWidget* window, long value);
// The text of an edit, label, button or combo box; else the window title.
QString GetWindowTextOf(const QWidget* window);

// A tooltip that shows its text as it stands, also when the text (a name a user
// typed) looks like markup.
QString PlainToolTip(const QString& text);

// Reads at most 8 characters of the window text as a decimal integer
// (non-numeric text reads as 0) into out. True when maximum < minimum or the
// value is within the range; otherwise beeps, shows "Invalid value", puts
// the focus on the window and returns false (out holds the value).
bool GetWindowTextIntInRange(QWidget* window, int* out, int minimum, int maximum);

// Flags of ArrangeWindows.
inline constexpr unsigned kArrangeCenterAcross = 0x1; // row: centred horizontally
inline constexpr unsigned kArrangeRight = 0x2;        // row: at the right edge
inline constexpr unsigned kArrangeCenterDown = 0x4;   // row: each window centred vertically
inline constexpr unsigned kArrangeBottom = 0x8;       // row: each window at the bottom
inline constexpr unsigned kArrangeColumn = 0x8000;

// Places the windows (null ones keep their place in the sequence with the
// default size) in a row, or a column with kArrangeColumn, inside the area,
// gap pixels apart; windows are moved, never resized.
void ArrangeWindows(const std::vector<QWidget*>& windows, const QRect& area, unsigned flags, QSize defaultSize,
                    int gap);

// A window rectangle read from the settings, kept within the area: no
// larger than the area nor smaller than the minimum (the area's size when
// it is smaller still), and moved, not resized, to lie inside it.
QRect KeepRectInArea(const QRect& placed, const QRect& area, QSize minimum);

// Where a window whose frame (title bar and borders included) covers the
// rectangle goes: the new top-left of its frame for the shortest of the moves
// up, down, left and right that keeps the frame 10 pixels clear and on the
// screen (ties in that order); none when it does not overlap or none fits.
std::optional<QPoint> PlaceClearOfRect(const QRect& frame, const QRect& keepClear, const QRect& screen);

// Moves the window off the rectangle when its frame overlaps it (see
// PlaceClearOfRect).
void MoveWindowClearOfRect(QWidget* window, const QRect& keepClear);
// The same against a given screen area (tests).
void MoveWindowClearOfRect(QWidget* window, const QRect& keepClear, const QRect& screen);

} // namespace tarnwick
