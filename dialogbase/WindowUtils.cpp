/*
 * Helpers that write and read numbers in the text of common Qt widgets, check a typed integer
 * against a range with a beep and a message, lay windows in a row or column inside an area, and
 * move or clamp window rectangles against a screen or area. Text access dispatches on the widget's
 * class and falls back to the window title. Arranging first sums the lengths along the chosen axis
 * to place the whole run, then places each window across the other axis.
 */
#include "dialogbase/WindowUtils.h"

#include "core/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tarnwick {

namespace {

// The message id passed to ShowMessage when a value is out of range.
constexpr unsigned kMsgInvalidValue = 4053;
// Pixels left between a moved window's frame and the rectangle it is moved off.
constexpr int kClearMargin = 10;

void SetWindowTextOf(QWidget* window, const QString& text)
{
    if (!window)
        return;
    // A combo box that is not editable falls through to setWindowTitle, so its items are left
    // unchanged.
    if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(window)) {
        // Window text is plain, as a static control shows it: names never draw as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(window))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(window); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(window))
        plain->setPlainText(text);
    else
        window->setWindowTitle(text);
}

// atoi: optional blanks and sign, then digits; anything else ends the number.
int ParseDecimal(const QString& text)
{
    // toStdString gives UTF-8; only ASCII blanks, signs and digits are matched, so any other byte
    // ends the number.
    const std::string bytes = text.toStdString();
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
        negative = bytes[i++] == '-';
    long long value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = value * 10 + (bytes[i] - '0'); // at most 8 characters: no overflow
    // No digits, as with "abc" or "-", gives 0; " -12x" gives -12.
    return static_cast<int>(negative ? -value : value);
}

QSize SizeOf(QWidget* window, QSize defaultSize)
{
    if (window)
        return window->size();
    // A null window stands for the default size, with negative sides raised to 0.
    return QSize(std::max(0, defaultSize.width()), std::max(0, defaultSize.height()));
}

} // namespace

void SetWindowTextInt(QWidget* window, int value)
{
    SetWindowTextOf(window, QString::number(value));
}

void SetWindowTextLong(QWidget* window, long value)
{
    SetWindowTextOf(window, QString::number(value));
}

QString GetWindowTextOf(const QWidget* window)
{
    if (!window)
        return {};
    if (auto* edit = qobject_cast<const QLineEdit*>(window))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(window))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(window))
        return button->text();
    if (auto* combo = qobject_cast<const QComboBox*>(window))
        return combo->currentText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(window))
        return plain->toPlainText();
    return window->windowTitle();
}

QString PlainToolTip(const QString& text)
{
    // Text that Qt would take as markup is converted to escaped HTML so its tags show literally;
    // other text is returned as is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

bool GetWindowTextIntInRange(QWidget* window, int* out, int minimum, int maximum)
{
    // left(8) caps what is read, which keeps the value within int: at most eight digits, or seven
    // after a sign.
    const int value = ParseDecimal(GetWindowTextOf(window).left(8));
    if (out)
        *out = value;
    // An inverted range turns the check off: minimum 10 and maximum 5 accept any value.
    if (maximum < minimum || (value >= minimum && value <= maximum))
        return true;
    QApplication::beep();
    ShowMessage(MB_ICONSTOP, kMsgInvalidValue);
    if (window)
        window->setFocus();
    return false;
}

void ArrangeWindows(const std::vector<QWidget*>& windows, const QRect& area, unsigned flags, QSize defaultSize,
                    int gap)
{
    gap = std::max(0, gap);
    const bool column = flags & kArrangeColumn;
    // Along: the axis the windows follow each other on; across: the other.
    int total = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QSize size = SizeOf(windows[i], defaultSize);
        // Lengths pass through int16_t here and in the loop below alike, so total matches what the
        // loop advances, less its trailing gap.
        total += static_cast<std::int16_t>(column ? size.height() : size.width()) + (i ? gap : 0);
    }
    const int alongStart = column ? area.top() : area.left();
    const int alongLength = column ? area.height() : area.width();
    const int acrossStart = column ? area.left() : area.top();
    const int acrossLength = column ? area.width() : area.height();
    // A row is placed by 2 and 1 and its windows by 8 and 4; a column the other way round.
    const unsigned placeEnd = column ? kArrangeBottom : kArrangeRight;
    const unsigned placeCentre = column ? kArrangeCenterDown : kArrangeCenterAcross;
    const unsigned eachEnd = column ? kArrangeRight : kArrangeBottom;
    const unsigned eachCentre = column ? kArrangeCenterAcross : kArrangeCenterDown;

    int along = alongStart;
    // Example: area left 0 and width 300, two windows 100 wide with gap 10 give total 210; end
    // placement starts at 90, centring at 45.
    if (flags & placeEnd)
        along = alongStart + alongLength - total;
    else if (flags & placeCentre)
        along = alongStart + (alongLength - total) / 2;
    for (QWidget* window : windows) {
        const QSize size = SizeOf(window, defaultSize);
        const int length = static_cast<std::int16_t>(column ? size.height() : size.width());
        const int thickness = static_cast<std::int16_t>(column ? size.width() : size.height());
        int across = acrossStart;
        if (flags & eachEnd)
            across = acrossStart + acrossLength - thickness;
        else if (flags & eachCentre)
            across = acrossStart + (acrossLength - thickness) / 2;
        // A null window is not moved but still advances the run by the default length.
        if (window)
            window->move(column ? QPoint(across, along) : QPoint(along, across));
        along += length + gap;
    }
}

std::optional<QPoint> PlaceClearOfRect(const QRect& frame, const QRect& keepClear, const QRect& screen)
{
    const QRect& r = frame;
    // A frame that does not overlap stays put; the caller then moves nothing.
    if (!r.intersects(keepClear))
        return std::nullopt;
    const int keepLeft = keepClear.x(), keepTop = keepClear.y();
    const int keepRight = keepClear.x() + keepClear.width(), keepBottom = keepClear.y() + keepClear.height();
    const int screenRight = screen.x() + screen.width(), screenBottom = screen.y() + screen.height();
    // distance is how far the frame would travel along one axis to reach to; possible says the
    // moved frame stays on the screen.
    struct Move {
        bool possible;
        int distance;
        QPoint to;
    } moves[] = {
        // up, down, left, right: the order that settles equal distances
        {keepTop - kClearMargin - r.height() >= screen.y(), r.y() - (keepTop - kClearMargin - r.height()),
         QPoint(r.x(), keepTop - kClearMargin - r.height())},
        {keepBottom + kClearMargin + r.height() <= screenBottom, keepBottom + kClearMargin - r.y(),
         QPoint(r.x(), keepBottom + kClearMargin)},
        {keepLeft - kClearMargin - r.width() >= screen.x(), r.x() - (keepLeft - kClearMargin - r.width()),
         QPoint(keepLeft - kClearMargin - r.width(), r.y())},
        {keepRight + kClearMargin + r.width() <= screenRight, keepRight + kClearMargin - r.x(),
         QPoint(keepRight + kClearMargin, r.y())},
    };
    // Example: keepClear top 100, frame y 80 and height 50, screen y 0: the up target y is 40,
    // possible since 40 >= 0, distance 40.
    const Move* best = nullptr;
    for (const Move& move : moves) {
        // Strict less-than keeps the earlier move on a tie, giving the up, down, left, right
        // order.
        if (move.possible && (!best || move.distance < best->distance))
            best = &move;
    }
    if (!best)
        return std::nullopt;
    return best->to;
}

void MoveWindowClearOfRect(QWidget* window, const QRect& keepClear, const QRect& screen)
{
    if (!window)
        return;
    // The window manager's frame covers the text as much as the client area
    // does; move() places a top-level window by its frame.
    if (const std::optional<QPoint> to = PlaceClearOfRect(window->frameGeometry(), keepClear, screen))
        window->move(*to);
}

void MoveWindowClearOfRect(QWidget* window, const QRect& keepClear)
{
    // Falls back to the primary screen, then to a 1024x768 rectangle when no screen exists.
    QScreen* screen = window && window->screen() ? window->screen() : QApplication::primaryScreen();
    MoveWindowClearOfRect(window, keepClear, screen ? screen->geometry() : QRect(0, 0, 1024, 768));
}

QRect KeepRectInArea(const QRect& placed, const QRect& area, QSize minimum)
{
    if (area.isEmpty())
        return placed;
    // The minimum is cut to the area first, so the size clamps below never go past the area.
    minimum = minimum.boundedTo(area.size());
    // 64-bit arithmetic: the stored numbers may be anything an int holds.
    const auto clamp = [](long long value, long long low, long long high) {
        // max(low, high) keeps the range ordered, so low wins when high falls below it.
        return static_cast<int>(std::clamp(value, low, std::max(low, high)));
    };
    const int width = clamp(placed.width(), minimum.width(), area.width());
    const int height = clamp(placed.height(), minimum.height(), area.height());
    // Example: area 1000 wide from 0, placed x 950 with width 200: the width stays 200 and left
    // clamps to 800.
    const int left = clamp(placed.x(), area.left(), static_cast<long long>(area.left()) + area.width() - width);
    const int top = clamp(placed.y(), area.top(), static_cast<long long>(area.top()) + area.height() - height);
    return QRect(left, top, width, height);
}

} // namespace tarnwick
