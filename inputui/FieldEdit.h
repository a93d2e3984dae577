#pragma once
// The sample lines of the edited template (9355), on which report fields are
// marked: dragging with the mouse, or selecting with the keyboard after
// Insert, defines a field on every sample line the selection covers. Fields
// are drawn over the sample text in their own colours. Only the trap bar's
// working field table is edited.

#include "engine/LevelTypes.h"
#include "inputui/TrapColours.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

class QScrollBar;

namespace tarnwick {

class CTrapBar;
class CDisplayField;

class CFieldEdit : public QWidget {
    Q_OBJECT
public:
    // How LayoutLines counts the visible lines.
    enum LayoutMode {
        kLayoutFit = 0,        // as many whole lines as fit in the bar
        kLayoutNewSamples = 1, // the samples, at most 10
        kLayoutFont = 2,       // the count kept, at most the samples
        kLayoutResize = 3,     // as kLayoutFit, nothing when the size is unchanged
    };
    // Template number that hides a field while a selection passes over it:
    // "no template", which the field model keeps for any number outside the
    // templates (99 is stored as it).
    static constexpr int kHiddenLevel = kNoLevel;

    explicit CFieldEdit(CTrapBar& bar, QWidget* parent = nullptr);

    int CaretLine() const { return m_caretLine; }
    int CaretColumn() const { return m_caretColumn; }
    // The field of the edited template under a cell, or null; the cell just
    // after a field still counts, and of several the one starting last wins.
    CDisplayField* FieldAt(int line, int column) const;
    CDisplayField* FieldAtPoint(const QPoint& point) const;
    // The field on the line with the smallest start greater than the column.
    CDisplayField* NextFieldAfter(int column, int line) const;
    // Removes (remove) or hides the field at the point; false without one.
    bool ClearFieldAt(const QPoint& point, bool remove);
    // Snaps the point to a cell boundary, places the caret there and shows
    // its position in the status bar.
    void SetCaretCell(const QPoint& point);
    // The caret's pixel point (for putting it back after a command).
    QPoint CaretPoint() const;
    // Places the editor in the bar and counts its visible lines.
    void LayoutLines(LayoutMode mode);
    // The report view scrolled by a pixel distance.
    void ScrollColumns(int pixels);
    // Vertical scrolling by scroll code (line, page, thumb position).
    void ScrollLines(int code, int position);
    void ReadColours();
    const TrapBarColours& Colours() const { return m_colours; }

    int FirstColumn() const { return m_firstColumn; }
    void SetFirstColumn(int column);
    int FirstLine() const { return m_firstLine; }
    int VisibleLines() const { return m_visibleLines; }
    bool HasVerticalScrollBar() const;
    bool InKeyboardSelection() const { return m_keyboardMode; }
    // Ends a keyboard selection as Esc does: nothing defined, hidden fields shown again.
    void CancelKeyboardSelection();
    bool IsDragging() const { return m_dragging; }
    // The text area in the editor's pixels.
    QRect TextArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Box {
        int anchorLine = 0;
        int anchorColumn = 0;
        int line = 0;
        int column = 0;
        bool fresh = true;
        int Top() const { return std::min(anchorLine, line); }
        int Bottom() const { return std::max(anchorLine, line); }
        int Low() const { return std::min(anchorColumn, column); }
        int High() const { return std::max(anchorColumn, column); }
    };
    int Samples() const;
    int MaxFirstLine() const;
    void StartBox();
    void ExtendBox();
    void ShowBoxStatus();
    // The end of a selection at the point: fields defined, hidden ones settled.
    void EndSelection(const QPoint& point);
    void EndKeyboardSelection(bool define);
    void DragTo(const QPoint& point, bool fromTimer);
    void StopAutoScroll();
    void OnAutoScrollTimer();
    void MoveCaretLine(int delta);
    void MoveCaretColumn(int delta);
    void ShowFieldProperties(const QPoint& point);
    void PlaceScrollBar();

    CTrapBar& m_bar;
    QScrollBar* m_vscroll = nullptr;
    TrapBarColours m_colours;
    int m_firstColumn = 0;
    int m_firstLine = 0;
    int m_visibleLines = 10;
    int m_caretLine = 0;
    int m_caretColumn = 0;
    Box m_box;
    bool m_dragging = false;
    bool m_keyboardMode = false;
    bool m_caretHidden = false;
    bool m_autoHorizontal = false;
    bool m_autoVertical = false;
    QPoint m_lastMouse;
    QTimer m_autoScroll;
    QSize m_laidOutSize;
};

} // namespace tarnwick
