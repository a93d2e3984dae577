// Selection in the report view with the mouse (drag, margin clicks, automatic
// scrolling at the window's edges) and the keyboard.

#include "inputui/GViewWnd.h"

#include "core/ExternalFile.h"
#include "core/InputSettings.h"
#include "engine/PlPage.h"
#include "inputui/ReportDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace tarnwick {

namespace {

// Strict order by page, then line; equal positions are not before each other.
bool Before(int page1, int line1, int page2, int line2) { return page1 < page2 || (page1 == page2 && line1 < line2); }

} // namespace

// The row comes from y divided by line height and is mapped to a page and line, then recomputed
// from them. A click in the margin yields column 0. For example, margin 20, cw 8, hpos 10 and x=45
// give 25/8=3, so column 13.
void CGViewWnd::CellAt(const QPoint& point, int& column, int& row, int& page, int& line, bool& inMargin)
{
    // Negative y is clamped to the first row.
    row = std::max(0, point.y()) / std::max(m_lineHeight, 1);
    RowToPosition(row, page, line);
    row = CalcNewYPosition(page, line);
    inMargin = point.x() <= m_leftMargin && m_leftMargin > 0;
    column = inMargin ? 0 : HorizontalPosition() + std::max(0, point.x() - m_leftMargin) / std::max(m_charWidth, 1);
}

int CGViewWnd::LastVisibleColumn() const
{
    // For example, clientWidth 820, margin 20 and cw 8 give 799/8 = 99 columns past
    // HorizontalPosition.
    return (m_clientWidth - m_leftMargin - 1) / std::max(m_charWidth, 1) + HorizontalPosition();
}

// Only page and line are compared, and anchor and cursor may lie in either order. Both ends count
// as inside; columns are ignored.
bool CGViewWnd::IsInSelection(int page, int line) const
{
    const PBox& b = m_doc->GetSelection();
    int p1 = b.anchorPage, l1 = b.anchorLine, p2 = b.cursorPage, l2 = b.cursorLine;
    if (Before(p2, l2, p1, l1)) {
        std::swap(p1, p2);
        std::swap(l1, l2);
    }
    return !Before(page, line, p1, l1) && !Before(p2, l2, page, line);
}

bool CGViewWnd::IsPointInSelection(const QPoint& point)
{
    PBox box = m_doc->GetSelection();
    // An empty box, an unset anchor, a point in the margin and a point below the end rule are
    // never in the selection.
    if (box.IsEmpty() || box.anchorPage <= 0 || point.x() <= m_leftMargin
        || (m_endOfReport && point.y() >= m_endOfReportY))
        return false;
    box.Normalize();
    int column = 0, row = 0, page = 0, line = 0;
    bool inMargin = false;
    CellAt(point, column, row, page, line, inMargin);
    // Unlike IsInSelection, this also requires the column to lie inside the box.
    return !inMargin && column >= box.leftColumn && column <= box.rightColumn && IsInSelection(page, line);
}

// Collapses the selection to one cell, with anchor and cursor equal. It records the caret, which
// SwapEndsAtCaret later compares with.
void CGViewWnd::SetCaret(int column, int row, int page, int line)
{
    PBox& box = m_doc->GetSelection();
    box.Reset();
    box.empty = false;
    box.SetAnchor(row, page, line);
    box.SetCursor(row, page, line);
    box.anchorColumn = box.cursorColumn = column;
    box.Normalize();
    m_caretPage = page;
    m_caretLine = line;
    viewport()->update();
}

void CGViewWnd::ExtendTo(int column, int row, int page, int line)
{
    PBox& box = m_doc->GetSelection();
    // Without an anchor there is nothing to extend, so a fresh caret is set at the target.
    if (box.anchorPage <= 0) {
        SetCaret(column, row, page, line);
        return;
    }
    // Only the cursor moves; the anchor stays where the selection began, and the column is clamped
    // at 0.
    box.empty = false;
    box.SetCursor(row, page, line);
    box.cursorColumn = std::max(column, 0);
    box.Normalize();
    // The paint event repaints the rows shown; each is drawn once per frame.
    viewport()->update();
}

int CGViewWnd::CountLinesBetween(int page1, int line1, int page2, int line2)
{
    ExternalFile* file = CurrentFile();
    if (!file)
        return 0;
    if (Before(page2, line2, page1, line1)) {
        std::swap(page1, page2);
        std::swap(line1, line2);
    }
    if (page1 == page2)
        return line2 - line1 + 1;
    int total = std::max(0, file->GetLinesInPage(page1) - line1 + 1);
    for (int p = page1 + 1; p < page2; ++p)
        total += file->GetLinesInPage(p);
    return total + line2;
}

bool CGViewWnd::IsLastLine(int page, int line)
{
    // Before counting finishes, or on a page before the last counted, no line is the last.
    if (!m_doc->IsCountingFinished() || page < m_doc->GetPagesCounted())
        return false;
    const PlPage* p = Cache().GetPage(page);
    // The cached page's line count is preferred; the file's count is used when the page is not
    // cached.
    const int n = p ? p->GetLineCount() : CurrentFile()->GetLinesInPage(page);
    return line >= n;
}

void CGViewWnd::ClampToLastLine(int& row, int page, int line)
{
    if (IsLastLine(page, line))
        row = std::max(0, CalcNewYPosition(page, line));
}

void CGViewWnd::EnsureCursorVisible()
{
    const PBox& box = m_doc->GetSelection();
    const int anchorRow = CalcNewYPosition(box.anchorPage, box.anchorLine);
    const int cursorRow = CalcNewYPosition(box.cursorPage, box.cursorLine);
    auto onScreen = [this](int row) { return row >= 0 && row <= m_linesPerScreen; };
    // Nothing scrolls when either end is on screen (rows 0..m_linesPerScreen) or no anchor exists.
    if (onScreen(anchorRow) || onScreen(cursorRow) || box.anchorPage <= 0)
        return;
    // Otherwise the view is brought to whichever end comes first in the report.
    const bool anchorFirst = !Before(box.cursorPage, box.cursorLine, box.anchorPage, box.anchorLine);
    ShowPosition(anchorFirst ? box.anchorPage : box.cursorPage, anchorFirst ? box.anchorLine : box.cursorLine, 0, 0,
                 false, 0);
}

void CGViewWnd::SwapEndsAtCaret()
{
    PBox& box = m_doc->GetSelection();
    // When the cursor is at the caret and the anchor elsewhere, all four anchor/cursor pairs are
    // swapped, making the caret end the anchor.
    if (box.cursorPage == m_caretPage && box.cursorLine == m_caretLine
        && !(box.anchorPage == m_caretPage && box.anchorLine == m_caretLine)) {
        std::swap(box.anchorPage, box.cursorPage);
        std::swap(box.anchorLine, box.cursorLine);
        std::swap(box.anchorVertical, box.cursorVertical);
        std::swap(box.anchorColumn, box.cursorColumn);
    }
}

// ---- Mouse ---------------------------------------------------------------------------

void CGViewWnd::mousePressEvent(QMouseEvent* event)
{
    if (!HasReport()) {
        // Clearing the flag makes the next paint prepare pages again.
        m_pagesPrepared = false;
        return;
    }
    // The widest line is updated here because margin clicks use it as the cursor column.
    SyncWidestLine();
    const QPoint point = event->position().toPoint();
    int column, row, page, line;
    bool inMargin;
    // Clicks below the end-of-report rule only beep; the selection is unchanged.
    if (m_endOfReport && point.y() >= m_endOfReportY) {
        MessageBeep();
        return;
    }
    // Ctrl+click in the selection drags a copy of it instead of selecting anew.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) && IsPointInSelection(point)) {
        m_copyDrag = true;
        // CopySelection may destroy this window, so the flag is reset only if the QPointer still
        // holds it.
        const QPointer<CGViewWnd> self(this);
        CopySelection();
        if (self)
            m_copyDrag = false;
        return;
    }
    CellAt(point, column, row, page, line, inMargin);
    if (event->button() == Qt::RightButton) {
        // A right click inside the selected lines keeps the selection, whatever its column;
        // elsewhere it moves the caret.
        if (!IsInSelection(page, line))
            SetCaret(column, row, page, line);
        ShowSelectionStatus();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_lastPoint = point;
    // ShowTopPage runs only on the first left click.
    if (!m_firstClick) {
        m_firstClick = true;
        ShowTopPage();
    }
    // Move and release events act only while this is set.
    m_capturing = true;
    m_marginClick = inMargin;
    m_hposAtStart = HorizontalPosition();
    SetCaret(inMargin ? 0 : column, row, page, line);
    // A margin click selects whole lines, from column 0 to the widest line.
    if (inMargin) {
        PBox& box = m_doc->GetSelection();
        box.cursorColumn = m_widestLine;
        box.Normalize();
    }
    setFocus();
}

void CGViewWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_capturing || !HasReport())
        return;
    // A move arriving while another is still being handled beeps and is dropped. Every exit below
    // clears the flag.
    if (m_inMouseMove) {
        MessageBeep();
        return;
    }
    m_inMouseMove = true;
    const QPoint point = event->position().toPoint();
    const int x = point.x(), y = point.y();
    // Auto-scroll stops as soon as the pointer is back inside the range it left.
    if (m_autoHorizontal && !(x >= m_clientWidth || x <= m_leftMargin))
        StopAutoScroll();
    if (m_autoVertical && !(y <= 0 || y >= m_clientHeight))
        StopAutoScroll();
    // While auto-scroll runs, the timer extends the selection, not the mouse.
    if (m_autoHorizontal || m_autoVertical) {
        m_inMouseMove = false;
        return;
    }
    // Moves of 3 pixels or less are ignored without updating m_lastPoint, so small moves add up
    // until they pass the threshold.
    if ((point - m_lastPoint).manhattanLength() <= 3) {
        m_inMouseMove = false;
        return;
    }
    m_lastPoint = point;
    int column, row, page, line;
    bool inMargin;
    // A margin drag counts as inside at any x.
    const bool insideX = (x > m_leftMargin && x < m_clientWidth) || m_marginClick;
    if (insideX) {
        if (m_endOfReport && y >= m_endOfReportY) {
            m_inMouseMove = false;
            return;
        }
        if (y > 0 && y < m_clientHeight) {
            CellAt(point, column, row, page, line, inMargin);
            if (m_marginClick)
                column = m_widestLine;
            ExtendTo(column, row, page, line);
        } else {
            const bool up = y <= 0;
            CellAt(QPoint(std::max(x, m_leftMargin + 1), up ? 0 : m_clientHeight - 1), column, row, page, line,
                   inMargin);
            if (m_marginClick)
                column = m_widestLine;
            ExtendTo(column, row, page, line);
            if (!(up && m_topPage == 1 && m_topLine == 1))
                StartAutoScroll(true, up ? 0 : 1, 200);
        }
    } else {
        // Left or right of the text area, the cursor goes to the first or last visible column.
        // Horizontal auto-scroll starts every 100 ms unless the bar is already at that end.
        const bool left = x <= m_leftMargin;
        CellAt(QPoint(m_leftMargin + 1, std::clamp(y, 0, m_clientHeight - 1)), column, row, page, line, inMargin);
        column = left ? HorizontalPosition() : LastVisibleColumn();
        ExtendTo(column, row, page, line);
        const bool stop = left ? HorizontalPosition() == 0 : HorizontalPosition() >= horizontalScrollBar()->maximum();
        if (!stop)
            StartAutoScroll(false, left ? 0 : 1, 100);
    }
    m_inMouseMove = false;
}

void CGViewWnd::StartAutoScroll(bool vertical, int direction, int interval)
{
    m_autoVertical = vertical;
    m_autoHorizontal = !vertical;
    m_autoDirection = direction;
    // One step is taken at once. The timer is then restarted with this interval, which replaces
    // any interval the step chose.
    AutoScrollStep();
    m_autoScroll.start(interval);
}

void CGViewWnd::StopAutoScroll()
{
    m_autoScroll.stop();
    m_autoVertical = m_autoHorizontal = false;
}

void CGViewWnd::AutoScrollStep()
{
    // The flag keeps a step from running inside another step, and nothing happens once both
    // directions are off.
    if (m_inAutoStep || (!m_autoVertical && !m_autoHorizontal))
        return;
    m_inAutoStep = true;
    PBox& box = m_doc->GetSelection();
    int interval = 100;
    if (m_autoVertical) {
        // Downward steps stop once the end of the report is on screen. Each step scrolls one line
        // and puts the cursor on the new last or first row.
        if (!(m_endOfReport && m_autoDirection == 1)) {
            OnVScroll(m_autoDirection == 1 ? SB_LINEDOWN : SB_LINEUP, 0);
            int page, line;
            RowToPosition(m_autoDirection == 1 ? std::max(m_linesPerScreen - 1, 0) : 0, page, line);
            ExtendTo(box.cursorColumn, CalcNewYPosition(page, line), page, line);
            // Clearing the direction here means the timer below is not restarted.
            if (m_autoDirection == 0 && m_topPage == 1 && m_topLine == 1)
                m_autoVertical = false; // the top of the report: nothing further up
        }
    } else {
        OnHScroll(m_autoDirection == 1 ? SB_LINERIGHT : SB_LINELEFT, 0);
        // Horizontal steps move the cursor one column, never below 0. Reaching column 0 going left
        // slows the next step to 600 ms.
        const int column = std::max(0, box.cursorColumn + (m_autoDirection == 1 ? 1 : -1));
        ExtendTo(column, box.cursorVertical, box.cursorPage, box.cursorLine);
        if (column == 0 && m_autoDirection == 0)
            interval = 600;
    }
    m_inAutoStep = false;
    if (m_autoVertical || m_autoHorizontal)
        m_autoScroll.start(interval);
}

void CGViewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_capturing || event->button() != Qt::LeftButton)
        return;
    m_capturing = false;
    // Ending an auto-scroll keeps the selection that the scrolling built.
    if (m_autoVertical || m_autoHorizontal) {
        StopAutoScroll();
    } else {
        QPoint point = event->position().toPoint();
        // A release below the end rule is treated as one on the row above it.
        if (m_endOfReport && point.y() >= m_endOfReportY)
            point.setY(std::max(0, m_endOfReportY - 1));
        // The cursor is updated only if the pointer moved since the last handled point, lies
        // within the window's height, and names a different cell.
        if ((point - m_lastPoint).manhattanLength() > 0 && point.y() >= 0 && point.y() < m_clientHeight) {
            int column, row, page, line;
            bool inMargin;
            CellAt(point, column, row, page, line, inMargin);
            if (m_marginClick) {
                column = m_widestLine;
                if (inMargin)
                    m_hposAtStart = 0;
            }
            const PBox& box = m_doc->GetSelection();
            if (box.cursorPage != page || box.cursorLine != line || box.cursorColumn != column)
                ExtendTo(column, row, page, line);
        }
    }
    m_marginClick = false;
    ShowSelectionStatus();
}

void CGViewWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Ignored double clicks are left to the parent: wrong button, template editing, engine or
    // verify busy, or no report.
    if (event->button() != Qt::LeftButton || IsTemplateEditing() || IsEngineBusy() || IsVerifyBusy()
        || !HasReport()) {
        event->ignore();
        return;
    }
    // Below the end of the report there is no line: the cell mapping would
    // otherwise land on the last one.
    if (m_endOfReport && event->position().y() >= m_endOfReportY) {
        event->accept();
        return;
    }
    int column = 0, row = 0, page = 0, line = 0;
    bool inMargin = false;
    CellAt(event->position().toPoint(), column, row, page, line, inMargin);
    ReportHits hits;
    {
        std::lock_guard guard(PageCacheLock());
        // A margin click passes column -1. Hits are collected under the cache lock, and editing
        // happens after it is released.
        CollectHitsAtLine(page, line, inMargin ? -1 : column, 1, hits);
    }
    // Fields first; a line without one edits its template.
    event->accept();
    if (!hits.fields.empty())
        EditFieldOfHits(hits.fields);
    else
        EditTemplateOfHits(hits.templates);
}

void CGViewWnd::wheelEvent(QWheelEvent* event)
{
    ScrollByWheel(event, false);
}

bool CGViewWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel turns over either scroll bar go to ScrollByWheel; when it declines them, the base
    // filter handles them.
    if (event->type() == QEvent::Wheel && (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        // Left to itself a bar would move its thumb alone; the view scrolls
        // the text, and the thumb follows.
        if (ScrollByWheel(static_cast<QWheelEvent*>(event), watched == horizontalScrollBar()))
            return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool CGViewWnd::ScrollByWheel(QWheelEvent* event, bool overHorizontalBar)
{
    const int n = QApplication::wheelScrollLines();
    // Ctrl+wheel, or a system setting of zero lines, is declined and returns false.
    if ((event->modifiers() & Qt::ControlModifier) || n == 0) {
        event->ignore();
        return false;
    }
    const QPoint angle = event->angleDelta();
    // A wheel tilted sideways, or turned with Shift or over the horizontal
    // bar, scrolls by columns; otherwise by lines.
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    const bool horizontal = sideways || overHorizontalBar || (event->modifiers() & Qt::ShiftModifier);
    // Horizontal scrolling uses the x delta when there is one, else the y delta.
    const int delta = horizontal && angle.x() != 0 ? angle.x() : angle.y();
    // Turns of less than a notch (fine wheels, touchpads) add up.
    int& rest = horizontal ? m_wheelRestX : m_wheelRestY;
    // Every 120 units of delta times n make one line step. For example, 120 with n=3 gives 3 steps
    // and no rest. Division truncates toward zero, so -200 gives -1 step and keeps -80.
    rest += delta * n;
    const int steps = rest / 120;
    rest -= steps * 120;
    for (int i = 0; i < std::abs(steps); ++i) {
        // Positive steps scroll up or left.
        if (horizontal)
            OnHScroll(steps > 0 ? SB_LINELEFT : SB_LINERIGHT, 0);
        else
            OnVScroll(steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    }
    event->accept();
    return true;
}

// ---- Keyboard ---------------------------------------------------------------------

void CGViewWnd::keyPressEvent(QKeyEvent* event)
{
    if (!HasReport()) {
        // Without a report, keys go straight to the base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    switch (key) {
    case Qt::Key_F5:
        OnGoToPage();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // All eight navigation keys share KeyMoveCaret, then refresh the selection status.
        KeyMoveCaret(key, shift, ctrl);
        ShowSelectionStatus();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CGViewWnd::KeyMoveCaret(int key, bool shift, bool ctrl)
{
    PBox& box = m_doc->GetSelection();
    // Keys pressed with no selection start a caret on the top line of the screen.
    if (box.anchorPage <= 0) {
        box.Reset();
        box.empty = false;
        box.SetAnchor(0, m_topPage, m_topLine);
        box.SetCursor(0, m_topPage, m_topLine);
        m_caretPage = m_topPage;
        m_caretLine = m_topLine;
    }
    // Left and Right only bring the cursor into view. Other keys also swap the ends so the caret
    // end is the anchor; Home skips the view check.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        EnsureCursorVisible();
    } else {
        if (key != Qt::Key_Home)
            EnsureCursorVisible();
        SwapEndsAtCaret();
    }
    // Right and End stop three columns short of the text width. For example, 135 columns stop the
    // cursor at column 132.
    const int textColumns = m_textWidth / std::max(m_charWidth, 1);
    auto rowOf = [this](int page, int line) { return CalcNewYPosition(page, line); };
    auto moveTo = [&](int column, int page, int line) {
        if (shift)
            ExtendTo(column, rowOf(page, line), page, line);
        else
            SetCaret(column, rowOf(page, line), page, line);
    };
    switch (key) {
    case Qt::Key_Left: {
        if (ctrl)
            OnHScroll(SB_PAGELEFT, 0);
        // Without Shift the caret collapses one column left of the anchor; with Shift the cursor
        // moves. Either never goes below 0, and the view scrolls a column when it leaves the left
        // edge.
        const int column = std::max(0, (shift ? box.cursorColumn : box.anchorColumn) - 1);
        if (column < HorizontalPosition())
            OnHScroll(SB_LINELEFT, 0);
        if (shift)
            ExtendTo(column, box.cursorVertical, box.cursorPage, box.cursorLine);
        else
            SetCaret(column, box.anchorVertical, box.anchorPage, box.anchorLine);
        break;
    }
    case Qt::Key_Right: {
        if (ctrl)
            OnHScroll(SB_PAGERIGHT, 0);
        if (box.cursorColumn >= textColumns - 3)
            break;
        const int column = box.cursorColumn + 1;
        if (column > LastVisibleColumn())
            OnHScroll(SB_LINERIGHT, 0);
        if (shift)
            ExtendTo(column, box.cursorVertical, box.cursorPage, box.cursorLine);
        else
            SetCaret(column, box.anchorVertical, box.anchorPage, box.anchorLine);
        break;
    }
    case Qt::Key_Up: {
        int page = shift ? box.cursorPage : box.anchorPage, line = (shift ? box.cursorLine : box.anchorLine) - 1;
        if (page == 1 && line < 1)
            break;
        CorrectPageLineData(page, line);
        if (rowOf(page, line) < 0)
            OnVScroll(SB_LINEUP, 0);
        moveTo(shift ? box.cursorColumn : box.anchorColumn, page, line);
        break;
    }
    case Qt::Key_Down: {
        const int fromPage = box.cursorPage, fromLine = box.cursorLine;
        // Down always starts from the cursor, and the view scrolls one line when the new line
        // would be off screen.
        if (IsLastLine(fromPage, fromLine))
            break; // the last line of the report keeps the caret
        int page = fromPage, line = fromLine + 1;
        CorrectPageLineData(page, line);
        if (rowOf(page, line) < 0 || rowOf(page, line) >= m_linesPerScreen)
            OnVScroll(SB_LINEDOWN, 0);
        moveTo(box.cursorColumn, page, line);
        break;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool down = key == Qt::Key_PageDown;
        if (ctrl) {
            down ? OnNextPage() : OnPreviousPage();
            break;
        }
        // The cursor keeps its screen row: the row is remembered, a page is scrolled, and the same
        // row is mapped to its new page and line.
        const int row = std::max(0, rowOf(box.cursorPage, box.cursorLine));
        OnVScroll(down ? SB_PAGEDOWN : SB_PAGEUP, 0);
        int page, line;
        RowToPosition(row, page, line);
        moveTo(box.cursorColumn, page, line);
        break;
    }
    case Qt::Key_Home: {
        if (ctrl) {
            OnHScroll(SB_LEFT, 0);
            ShowPosition(1, 1, 0, 0, false, 0);
            const int column = shift && box.cursorColumn >= box.anchorColumn ? box.cursorColumn : 0;
            moveTo(column, 1, 1);
        } else {
            OnHScroll(SB_LEFT, 0);
            moveTo(0, box.cursorPage, box.cursorLine);
        }
        break;
    }
    case Qt::Key_End: {
        if (ctrl) {
            const int column = shift ? box.cursorColumn : 0;
            GoToEnd(true);
            OnHScroll(SB_LEFT, 0);
            // Ctrl+End targets the last page at pageBreakLine+1, adjusted by CorrectPageLineData.
            // It keeps the cursor column with Shift, else column 0.
            int page = m_doc->GetPageCount(), line = GetInputSettings().pageBreakLine + 1;
            CorrectPageLineData(page, line);
            moveTo(column, page, line);
        } else {
            OnHScroll(SB_RIGHT, 0);
            // End scrolls fully right and puts the caret at the right stop, never below 0.
            moveTo(std::max(0, textColumns - 3), box.cursorPage, box.cursorLine);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace tarnwick
