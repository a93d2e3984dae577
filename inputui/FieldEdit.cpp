/*
 * A widget inside the trap bar that shows the working template's sample lines, with the report
 * fields of the edited level painted on them. In it the user selects a box of cells, by mouse drag
 * or with Insert and the arrow keys. StartBox anchors the box at the caret. ExtendBox hides fields
 * the caret crosses by moving them to kHiddenLevel. EndSelection defines or reuses a field on each
 * line of the box, brings back or removes the hidden ones, and refreshes the session. Vertical
 * scrolling over the sample lines uses the widget's own scroll bar, while columns scroll through
 * the bar via m_firstColumn. Sample lines, fields, the edit level and the widest trap length all
 * come from the bar's session.
 */
#include "inputui/FieldEdit.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/MatchOffsetArray.h"
#include "engine/PlLevel.h"
#include "engine/TableField.h"
#include "inputui/CellText.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapEditText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick {

namespace {

// Resource string ids of the status text: caret position, and caret position with selection
// length.
constexpr unsigned kIdSamplePosition = 843;
constexpr unsigned kIdSampleLength = 847;
// Newly loaded samples show at most this many lines at first.
constexpr int kMaxVisibleOnOpen = 10;
// Widest width a reused hidden field gets. A wider selection is cut to it, with a message.
constexpr int kMaxFieldWidth = 254;
constexpr int kAutoScrollMs = 200;
// Codes for ScrollLines. Page codes move one line, the same as line codes.
enum { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumb = 4 };

// Counts only display fields whose field is a real report field. A null display field or a null
// field is skipped.
bool IsReport(const CDisplayField* d)
{
    return d && d->GetField() && d->GetField()->IsReal();
}

// Dereferences without checks, so callers test IsReport first.
int LevelOf(const CDisplayField* d)
{
    return d->GetField()->GetLevel();
}

} // namespace

CFieldEdit::CFieldEdit(CTrapBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName("9355");
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rect itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vscroll = new QScrollBar(Qt::Vertical, this);
    m_vscroll->setObjectName("9355.vscroll");
    m_vscroll->setFocusPolicy(Qt::NoFocus);
    m_vscroll->hide();
    // Arrow and page clicks both move one line, and the slider is then put back on m_firstLine.
    // Drags of the thumb arrive through sliderMoved, and all other actions are left to the scroll
    // bar.
    connect(m_vscroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderPageStepAdd:
            ScrollLines(kLineDown, 0);
            break;
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepSub:
            ScrollLines(kLineUp, 0);
            break;
        default:
            return;
        }
        m_vscroll->setSliderPosition(m_firstLine);
    });
    connect(m_vscroll, &QScrollBar::sliderMoved, this, [this](int position) { ScrollLines(kThumb, position); });
    m_autoScroll.setInterval(kAutoScrollMs);
    connect(&m_autoScroll, &QTimer::timeout, this, &CFieldEdit::OnAutoScrollTimer);
    ReadColours();
}

// ---- Metrics and scrolling ----

int CFieldEdit::Samples() const
{
    // Number of sample lines of the working level, never negative.
    return std::max(m_bar.Session().Working().GetNoOfLines(), 0);
}

int CFieldEdit::MaxFirstLine() const
{
    // With 25 samples and 10 visible lines, the top line can go down to 15.
    return std::max(Samples() - m_visibleLines, 0);
}

bool CFieldEdit::HasVerticalScrollBar() const
{
    return !m_vscroll->isHidden();
}

QRect CFieldEdit::TextArea() const
{
    // The text area leaves out the scroll bar's width when it is shown, and is only whole lines
    // high.
    const int right = HasVerticalScrollBar() ? width() - m_vscroll->sizeHint().width() : width();
    return QRect(0, 0, std::max(right, 0), m_visibleLines * m_bar.LineHeight());
}

void CFieldEdit::PlaceScrollBar()
{
    const int w = m_vscroll->sizeHint().width();
    m_vscroll->setGeometry(width() - w, 0, w, height());
}

// Sets how many lines show. New samples show up to 10. A font change keeps the count within
// 1..samples. A resize does nothing unless the bar's size changed, and otherwise fits as many
// lines as lie between the sample top and the bar's bottom margin: with room 130 and line height
// 16, that is 8, capped at the number of samples.
void CFieldEdit::LayoutLines(LayoutMode mode)
{
    // At least 1, so the clamp bounds below stay ordered when there are no samples.
    const int samples = std::max(Samples(), 1);
    const int h = m_bar.LineHeight();
    const int top = m_bar.SampleTop();
    const QSize barSize = m_bar.size();
    switch (mode) {
    case kLayoutNewSamples:
        m_visibleLines = std::min(samples, kMaxVisibleOnOpen);
        break;
    case kLayoutFont:
        m_visibleLines = std::clamp(m_visibleLines, 1, samples);
        break;
    case kLayoutResize:
        if (barSize == m_laidOutSize)
            return;
        [[fallthrough]];
    case kLayoutFit: {
        const int room = barSize.height() - top - m_bar.BottomMargin();
        m_visibleLines = std::clamp(room / std::max(h, 1), 1, samples);
        break;
    }
    }
    m_laidOutSize = barSize;
    const int left = m_bar.TextMargin();
    // The widget is at least one character wide.
    setGeometry(left, top, std::max(barSize.width() - left, m_bar.CharWidth()), m_visibleLines * h);
    // Every layout scrolls back to the first line and keeps the caret within the visible lines.
    m_firstLine = 0;
    m_caretLine = std::clamp(m_caretLine, 0, m_visibleLines - 1);
    const bool scrolls = Samples() > m_visibleLines;
    m_vscroll->setRange(0, MaxFirstLine());
    m_vscroll->setPageStep(m_visibleLines);
    m_vscroll->setValue(0);
    m_vscroll->setVisible(scrolls);
    m_vscroll->setEnabled(scrolls);
    PlaceScrollBar();
    update();
}

void CFieldEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll bar stays on the right edge after any size change.
    PlaceScrollBar();
}

void CFieldEdit::SetFirstColumn(int column)
{
    m_firstColumn = std::max(column, 0);
    update();
}

void CFieldEdit::ScrollColumns(int pixels)
{
    // Pixels become whole columns, rounded toward zero: 25 pixels at a character width of 8 are 3
    // columns, and -25 are -3.
    SetFirstColumn(m_firstColumn + pixels / std::max(m_bar.CharWidth(), 1));
}

// Moves the top line by one, or to the thumb position, clamped to 0..MaxFirstLine. Without a
// change it returns at once. The caret keeps its screen point, so its sample line shifts with the
// contents. Outside a drag, SetCaretCell re-snaps it and updates the status, while DragTo sets the
// caret itself during a drag.
void CFieldEdit::ScrollLines(int code, int position)
{
    int next = m_firstLine;
    switch (code) {
    case kLineDown:
    case kPageDown:
        ++next;
        break;
    case kLineUp:
    case kPageUp:
        --next;
        break;
    case kThumb:
        next = position;
        break;
    default:
        return;
    }
    next = std::clamp(next, 0, MaxFirstLine());
    if (next == m_firstLine)
        return;
    // The caret keeps its place on the screen; its sample line moves with the contents.
    const QPoint caret = CaretPoint();
    m_caretLine += next - m_firstLine;
    m_firstLine = next;
    m_vscroll->setValue(m_firstLine);
    if (!m_dragging)
        SetCaretCell(caret);
    update();
}

// ---- Colours ----

void CFieldEdit::ReadColours()
{
    // Colours are taken from the palette, and again on every palette change.
    m_colours = ReadTrapBarColours(palette());
    update();
}

void CFieldEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ReadColours();
}

// ---- Field searches ----

CDisplayField* CFieldEdit::FieldAt(int line, int column) const
{
    const CTrapBarSession& session = m_bar.Session();
    const CReportDB& work = session.WorkFields();
    CDisplayField* best = nullptr;
    // Finds the field on the line whose columns offset..offset+width include the column. The end
    // is inclusive, so the cell just after a field still hits it. Of several, the one starting
    // furthest right wins: with fields at 0 (width 5) and at 5, column 5 gives the second. On
    // equal starts, the later field in the list wins.
    for (int i = work.GetDisplayFieldCount() - 1; i >= 0; --i) {
        CDisplayField* d = work.GetDisplayFieldAt(i);
        if (!IsReport(d) || LevelOf(d) != session.EditIndex() || d->GetLine() != line)
            continue;
        if (d->GetOffset() <= column && column <= d->GetOffset() + d->GetWidth() &&
            (!best || d->GetOffset() > best->GetOffset()))
            best = d;
    }
    return best;
}

CDisplayField* CFieldEdit::FieldAtPoint(const QPoint& point) const
{
    // The point becomes a cell by integer division, plus the scroll offsets.
    const int column = point.x() / std::max(m_bar.CharWidth(), 1) + m_firstColumn;
    const int line = point.y() / std::max(m_bar.LineHeight(), 1) + m_firstLine;
    return FieldAt(line, column);
}

CDisplayField* CFieldEdit::NextFieldAfter(int column, int line) const
{
    const CTrapBarSession& session = m_bar.Session();
    const CReportDB& work = session.WorkFields();
    CDisplayField* next = nullptr;
    // Nearest field starting strictly right of the column on that line. On equal starts, the
    // earlier field in the list wins.
    for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
        CDisplayField* d = work.GetDisplayFieldAt(i);
        if (IsReport(d) && LevelOf(d) == session.EditIndex() && d->GetLine() == line && d->GetOffset() > column &&
            (!next || d->GetOffset() < next->GetOffset()))
            next = d;
    }
    return next;
}

// With remove, the field is deleted from the work fields by name. Otherwise it is moved to
// kHiddenLevel, from which EndSelection later restores or removes it.
bool CFieldEdit::ClearFieldAt(const QPoint& point, bool remove)
{
    CDisplayField* d = FieldAtPoint(point);
    if (!d)
        return false;
    if (remove)
        m_bar.Session().WorkFields().RemoveField(d->GetField()->GetName());
    else
        d->SetLevel(kHiddenLevel);
    update();
    return true;
}

// ---- Caret ----

void CFieldEdit::SetCaretCell(const QPoint& point)
{
    // Clamps the point into the text area. A point below the area falls on the last visible line.
    const QRect area = TextArea();
    const int w = std::max(m_bar.CharWidth(), 1);
    const int h = std::max(m_bar.LineHeight(), 1);
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    int x = std::clamp(point.x(), area.left(), right) - area.left();
    int y = std::max(point.y(), area.top());
    if (y >= bottom)
        y = bottom - h;
    y -= area.top();
    // The caret sits between cells, so x snaps to the nearest cell boundary. With w 8, x 13
    // becomes (13 + 4) / 8 * 8 = 16, i.e. column 2 after the first column. A snap beyond the right
    // edge steps back one cell.
    x = (x + w / 2) / w * w;
    if (x > area.width())
        x -= w;
    y = std::max(y, 0) / h * h;
    // The caret line stays within the sample lines, and the status shows line and column counted
    // from 1.
    m_caretLine = std::clamp(y / h + m_firstLine, 0, std::max(Samples() - 1, 0));
    m_caretColumn = std::max(x / w + m_firstColumn, 0);
    m_bar.SetStatus(cp1252::toQString(FormatResString(kIdSamplePosition, m_caretLine + 1, m_caretColumn + 1)));
    m_bar.UpdateCommands();
    update();
}

// Top-left pixel of the caret relative to the text area. It lies outside the area when the caret
// is scrolled out of view.
QPoint CFieldEdit::CaretPoint() const
{
    return QPoint((m_caretColumn - m_firstColumn) * m_bar.CharWidth(),
                  (m_caretLine - m_firstLine) * m_bar.LineHeight());
}

// A move past the top or bottom edge scrolls one line first. The caret is then clamped into the
// visible lines, which overrides the line shift that ScrollLines made.
void CFieldEdit::MoveCaretLine(int delta)
{
    const int line = std::clamp(m_caretLine + delta, 0, std::max(Samples() - 1, 0));
    if (line < m_firstLine)
        ScrollLines(kLineUp, 0);
    else if (line >= m_firstLine + m_visibleLines)
        ScrollLines(kLineDown, 0);
    m_caretLine = std::clamp(line, m_firstLine, m_firstLine + m_visibleLines - 1);
}

void CFieldEdit::MoveCaretColumn(int delta)
{
    // The caret column stays within 0..MaxTrapLength-1.
    m_caretColumn = std::clamp(m_caretColumn + delta, 0, std::max(m_bar.Session().MaxTrapLength() - 1, 0));
}

// ---- Painting ----

void CFieldEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colours.window);
    painter.setFont(font());
    const CTrapBarSession& session = m_bar.Session();
    const PlLevel& level = session.Working();
    const int w = std::max(m_bar.CharWidth(), 1);
    const int h = m_bar.LineHeight();
    const QRect area = TextArea();
    const int ascent = QFontMetrics(font()).ascent();
    const int samples = Samples();
    const int first = std::clamp(std::min(m_firstLine, samples - m_visibleLines), 0, std::max(samples - 1, 0));
    // One column more than fits, so a partly visible last cell is drawn too.
    const int visibleColumns = area.width() / w + 1;

    CMatchOffsetArray offsets;
    const bool floatingTrap = session.IsFloatingTrapOn() && !session.IsTrapEmpty();
    // The floating trap is matched against the trap line's sample. Its offsets give the painted
    // width of the floating fields on that line.
    const bool matched = floatingTrap && level.MatchFloating(level.GetSampleLine(level.GetTrapLine()), &offsets);
    const CReportDB& work = session.WorkFields();
    // Each character in its own column cell, as the report view draws the same column.
    const CCellText cells(font(), w);
    // Limits columns [start, end) to the visible columns and to the text, then draws them cell by
    // cell. Nothing is drawn past the text's end.
    auto drawCells = [&](const std::string& text, int start, int end, int y) {
        start = std::max(start, m_firstColumn);
        end = std::min({end, m_firstColumn + visibleColumns, static_cast<int>(text.size())});
        if (end > start)
            cells.Draw(painter, area.left() + (start - m_firstColumn) * w, y + ascent,
                       std::string_view(text).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    };

    painter.setClipRect(area);
    for (int row = 0; row < m_visibleLines && first + row < samples; ++row) {
        const int line = first + row;
        const std::string text = FitTrapText(level.GetSampleLine(line), session.MaxTrapLength());
        const int y = area.top() + row * h;
        const bool trapLine = line == level.GetTrapLine();
        const QRect lineRect(area.left(), y, area.width(), h);
        painter.fillRect(lineRect, trapLine ? m_colours.trapLine : m_colours.window);
        painter.setPen(trapLine ? m_colours.trapLineText : m_colours.windowText);
        drawCells(text, m_firstColumn, m_firstColumn + visibleColumns, y);

        // The line's fields in order of start column; of several with one
        // start, one is drawn.
        int lastStart = -1;
        int lastEnd = -1;
        // Each pass picks the smallest start greater than the one drawn before, so fields come in
        // column order. Of fields with the same start, only the first in the list is drawn.
        for (;;) {
            const CDisplayField* d = nullptr;
            for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
                const CDisplayField* c = work.GetDisplayFieldAt(i);
                if (IsReport(c) && LevelOf(c) == session.EditIndex() && c->GetLine() == line &&
                    c->GetOffset() > lastStart && (!d || c->GetOffset() < d->GetOffset()))
                    d = c;
            }
            if (!d)
                break;
            int width = d->GetWidth();
            QColor fore = m_colours.fixedText;
            QColor back = m_colours.fixedBack;
            // Variable-length fields take their own colours first. Floating colours apply only on
            // the trap line of an active floating trap, and fixed colours everywhere else.
            if (d->GetVariableInfo()) {
                fore = m_colours.variableText;
                back = m_colours.variableBack;
            } else if (floatingTrap && trapLine) {
                fore = m_colours.floatingText;
                back = m_colours.floatingBack;
                // As wide as the field is cut from the sample line.
                if (matched)
                    width = FloatingPaintWidth(offsets, d->GetFloatAnchor(), d->GetFloatOffset(), d->GetFloatEndAnchor(),
                                           static_cast<int>(level.GetSampleLine(line).size()), d->GetWidth());
            }
            const int start = d->GetOffset();
            const int shownStart = std::max(start, m_firstColumn);
            // The field's background stops at the text's end and at the last visible column.
            const int shownEnd = std::min({start + width, static_cast<int>(text.size()), m_firstColumn + visibleColumns});
            if (shownEnd > shownStart) {
                const int x = area.left() + (shownStart - m_firstColumn) * w;
                painter.fillRect(QRect(x, y, (shownEnd - shownStart) * w, h), back);
                painter.setPen(fore);
                drawCells(text, shownStart, shownEnd, y);
            }
            // A line is drawn where a field starts exactly at the previous one's end.
            if (start == lastEnd && start >= m_firstColumn) {
                // Two fields that touch: the boundary between them is marked.
                const int x = area.left() + (start - m_firstColumn) * w;
                painter.setPen(m_colours.windowText);
                painter.drawLine(x, y, x, y + h - 1);
            }
            lastStart = start;
            lastEnd = start + width;
        }
    }

    // The selection box, inverted.
    if ((m_dragging || m_keyboardMode) && !m_box.fresh) {
        const int widest = session.MaxTrapLength() - 1;
        const int low = std::min(m_box.Low(), widest);
        const int high = std::min(m_box.High(), widest);
        const QRect box(area.left() + (low - m_firstColumn) * w, area.top() + (m_box.Top() - m_firstLine) * h,
                        (high - low) * w, (m_box.Bottom() - m_box.Top() + 1) * h);
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(box.intersected(area), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // A 2-pixel caret bar shows only with focus, and not while a selection hides it.
    if (hasFocus() && !m_caretHidden) {
        const QPoint caret = CaretPoint();
        painter.fillRect(QRect(area.left() + caret.x(), area.top() + caret.y(), 2, h), m_colours.windowText);
    }
}

// ---- Selection ----

void CFieldEdit::StartBox()
{
    // The box is anchored at the caret cell; the first extension is the
    // anchor itself, so the cell where the selection began is never lost.
    m_box.anchorLine = m_box.line = m_caretLine;
    m_box.anchorColumn = m_box.column = m_caretColumn;
    // From now on ExtendBox hides the fields it crosses, and paintEvent draws the box.
    m_box.fresh = false;
}

void CFieldEdit::ExtendBox()
{
    // Fields the caret passes over are hidden until the selection ends.
    if (!m_box.fresh)
        ClearFieldAt(CaretPoint(), false);
    // Only the moving corner follows the caret. The anchor stays where StartBox put it.
    m_box.line = m_caretLine;
    m_box.column = m_caretColumn;
    ShowBoxStatus();
    update();
}

void CFieldEdit::ShowBoxStatus()
{
    // The width in columns between the anchor and the caret. With 0, only the position is shown.
    const int width = m_box.High() - m_box.Low();
    m_bar.SetStatus(cp1252::toQString(
        width > 0 ? FormatResString(kIdSampleLength, m_caretLine + 1, m_caretColumn + 1, width)
                  : FormatResString(kIdSamplePosition, m_caretLine + 1, m_caretColumn + 1)));
}

void CFieldEdit::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // A right click shows the field's properties. A left press is ignored during a keyboard
    // selection, and the caret is hidden while dragging.
    if (event->button() == Qt::RightButton) {
        ShowFieldProperties(point);
        return;
    }
    if (event->button() != Qt::LeftButton || m_keyboardMode)
        return;
    setFocus();
    m_dragging = true;
    m_caretHidden = true;
    SetCaretCell(point);
    StartBox();
    m_autoHorizontal = m_autoVertical = false;
    m_lastMouse = point;
}

void CFieldEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        DragTo(event->position().toPoint(), false);
}

// When the pointer is right or left of the area, the bar scrolls the caret sideways. When it is
// above or below and there are more samples than lines shown, one line scrolls. Below the area
// with all samples shown, the caret is held on the last line. A vertical scroll is not tried while
// a horizontal one runs, and the timer repeats the move every 200 ms at the last pointer point.
void CFieldEdit::DragTo(const QPoint& point, bool fromTimer)
{
    const QRect area = TextArea();
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    // An auto-scroll stops once the pointer is back inside in its direction;
    // while one runs only the timer's moves count.
    if (m_autoHorizontal && point.x() >= area.left() && point.x() < right)
        m_autoHorizontal = false;
    if (m_autoVertical && point.y() >= area.top() && point.y() < bottom)
        m_autoVertical = false;
    if (!m_autoHorizontal && !m_autoVertical)
        m_autoScroll.stop();
    m_lastMouse = point;
    // During an auto-scroll, mouse moves only record the point, so the timer alone sets the pace.
    if ((m_autoHorizontal || m_autoVertical) && !fromTimer)
        return;

    QPoint at = point;
    if (point.x() >= right) {
        m_bar.AutoScrollCaret(Qt::Key_Right, true);
        m_autoHorizontal = true;
    } else if (point.x() < area.left()) {
        m_bar.AutoScrollCaret(Qt::Key_Left, true);
        m_autoHorizontal = true;
    }
    if (!m_autoHorizontal) {
        if (point.y() < area.top()) {
            if (Samples() > m_visibleLines) {
                ScrollLines(kLineUp, 0);
                m_autoVertical = true;
            }
        } else if (point.y() >= bottom) {
            if (Samples() <= m_visibleLines) {
                at.setY(bottom - m_bar.LineHeight());
            } else {
                ScrollLines(kLineDown, 0);
                m_autoVertical = true;
            }
        }
    }
    SetCaretCell(at);
    if ((m_autoHorizontal || m_autoVertical) && !m_autoScroll.isActive())
        m_autoScroll.start();
    ExtendBox();
}

// The timer stops itself once the drag has ended or no direction is active.
void CFieldEdit::OnAutoScrollTimer()
{
    if (!m_dragging || (!m_autoHorizontal && !m_autoVertical)) {
        m_autoScroll.stop();
        return;
    }
    DragTo(m_lastMouse, true);
}

void CFieldEdit::StopAutoScroll()
{
    m_autoScroll.stop();
    m_autoHorizontal = m_autoVertical = false;
}

void CFieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    EndSelection(event->position().toPoint());
}

// For each line of the box, reuses a hidden field that starts at the box's left column, or defines
// a new field. Then it restores or removes the hidden fields, removes fields the new one covers,
// clears the box and refreshes the session and the bar. A box of width 0 defines nothing and only
// brings the hidden fields back.
void CFieldEdit::EndSelection(const QPoint& point)
{
    m_caretHidden = false;
    StopAutoScroll();
    m_dragging = false;
    SetCaretCell(point);
    // The release point can lie in another cell than the last move, and that cell counts.
    if (m_caretLine != m_box.line || m_caretColumn != m_box.column)
        ExtendBox();

    CTrapBarSession& session = m_bar.Session();
    CReportDB& work = session.WorkFields();
    const int level = session.EditIndex();
    // A field ends at the widest report line at the latest.
    const int widest = std::max(session.MaxTrapLength() - 1, 0);
    const int low = std::min(m_box.Low(), widest);
    const int high = std::min(m_box.High(), widest);
    const int start = low;
    const int width = high - low;
    const int top = m_box.Top();
    const int bottom = m_box.Bottom();

    // Re-scanned at each use, since DefineField and RemoveField change the list of fields.
    auto hiddenFields = [&] {
        std::vector<CDisplayField*> out;
        for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
            CDisplayField* d = work.GetDisplayFieldAt(i);
            if (IsReport(d) && LevelOf(d) == kHiddenLevel)
                out.push_back(d);
        }
        return out;
    };

    // The lines that got the new field; a line that could not take one
    // keeps the fields it had, so a refused field loses nothing.
    std::vector<bool> placed(static_cast<size_t>(bottom - top + 1), false);
    auto isPlaced = [&](int line) { return line >= top && line <= bottom && placed[static_cast<size_t>(line - top)]; };
    if (width > 0) {
        for (int line = top; line <= bottom; ++line) {
            CDisplayField* hidden = nullptr;
            for (CDisplayField* d : hiddenFields()) {
                // Of several hidden fields at the same start, the last in the list is reused.
                if (d->GetLine() == line && d->GetOffset() == start)
                    hidden = d;
            }
            if (hidden) {
                int newWidth = width;
                if (newWidth > kMaxFieldWidth) {
                    ShowMessage(MB_OK | MB_ICONSTOP, trapmsg::kWidthTruncated);
                    newWidth = kMaxFieldWidth;
                }
                hidden->SetLevel(level);
                hidden->SetWidth(newWidth);
                hidden->SetDisplayWidth(newWidth);
            } else if (!session.DefineField(line, start, width)) {
                // Once a line refuses a field, the later lines stay unplaced, so their hidden
                // fields come back below.
                break;
            }
            placed[static_cast<size_t>(line - top)] = true;
        }
    }

    // Hidden fields come back, except those the new columns cover on the
    // box's lines (on a floating trap: those that start inside them).
    std::vector<std::string> removed;
    const bool floating = session.IsFloatingTrapOn();
    for (CDisplayField* d : hiddenFields()) {
        const int s = d->GetOffset();
        // On a fixed trap, any overlap of [s, s+width) with the new columns counts as covered. On
        // a floating trap, only a start inside them does.
        const bool covered = floating ? (s >= start && s < start + width)
                                      : (s < start + width && start < s + d->GetWidth());
        if (isPlaced(d->GetLine()) && covered)
            removed.push_back(d->GetField()->GetName());
        else
            d->SetLevel(level);
    }
    // Fields starting inside the selection are covered by the new field.
    if (width > 0) {
        // The start must be strictly right of low, so the field just placed at low stays. Names
        // are gathered first and removed afterwards, because removing shifts the indexes.
        for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
            const CDisplayField* d = work.GetDisplayFieldAt(i);
            if (IsReport(d) && LevelOf(d) == level && isPlaced(d->GetLine()) && d->GetOffset() > low &&
                d->GetOffset() < high)
                removed.push_back(d->GetField()->GetName());
        }
    }
    for (const std::string& name : removed)
        work.RemoveField(name);

    // The box returns to its default state for the next selection.
    m_box = Box();
    session.RecomputeFloatingFields();
    if (width > 0)
        session.ScheduleUpdate(0);
    m_bar.Refresh();
    update();
}

// Without define, the box collapses onto its anchor and EndSelection runs with the caret there.
// The width is then 0, so nothing is defined and the hidden fields come back, and the caret then
// returns to where it was.
void CFieldEdit::EndKeyboardSelection(bool define)
{
    m_keyboardMode = false;
    if (!define) {
        // A selection of width 0: nothing defined, hidden fields shown again.
        m_box.column = m_box.anchorColumn;
        m_box.line = m_box.anchorLine;
        m_dragging = false;
        m_caretHidden = false;
        const int line = m_caretLine;
        const int column = m_caretColumn;
        m_caretLine = m_box.line;
        m_caretColumn = m_box.column;
        EndSelection(CaretPoint());
        m_caretLine = line;
        m_caretColumn = column;
    } else {
        EndSelection(CaretPoint());
    }
    m_bar.UpdateCommands();
    update();
}

void CFieldEdit::CancelKeyboardSelection()
{
    if (m_keyboardMode)
        EndKeyboardSelection(false);
}

void CFieldEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ShowFieldProperties(event->position().toPoint());
}

void CFieldEdit::ShowFieldProperties(const QPoint& point)
{
    m_bar.ShowFieldProperties(point);
}

// ---- Keyboard ----

void CFieldEdit::keyPressEvent(QKeyEvent* event)
{
    // Insert starts a keyboard selection and Return ends it with a field. Escape, Ctrl+Pause,
    // Cancel and Delete end it without one. Arrows and page keys move the caret, and Home and End
    // scroll the view to the ends. Unhandled keys, and Insert with modifiers or during a drag, go
    // to the trap editor with its caret set to this caret's column.
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    CTrapStringEdit* trap = m_bar.TrapEditor();
    auto forward = [&] {
        trap->SetCaret(m_caretColumn);
        trap->HandleKey(event, true);
    };
    auto moved = [&] {
        if (m_keyboardMode)
            ExtendBox();
        else
            m_bar.SetStatus(
                cp1252::toQString(FormatResString(kIdSamplePosition, m_caretLine + 1, m_caretColumn + 1)));
        m_bar.UpdateCommands();
        update();
    };
    switch (key) {
    case Qt::Key_Insert:
        if (event->modifiers() == Qt::NoModifier && !m_keyboardMode && !m_dragging) {
            m_keyboardMode = true;
            m_caretHidden = true;
            StartBox();
            // The selection starts one column wide.
            MoveCaretColumn(1);
            m_bar.AutoScrollCaret(Qt::Key_Right, true);
            moved();
            m_bar.TrapEditor()->SetCaret(m_caretColumn);
            return;
        }
        forward();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_keyboardMode)
            EndKeyboardSelection(true);
        return;
    case Qt::Key_Escape:
        if (m_keyboardMode)
            EndKeyboardSelection(false);
        else
            event->ignore();
        return;
    case Qt::Key_Pause:
    case Qt::Key_Cancel:
        if (m_keyboardMode && (ctrl || key == Qt::Key_Cancel))
            EndKeyboardSelection(false);
        else
            event->ignore();
        return;
    case Qt::Key_Delete:
        if (m_keyboardMode)
            EndKeyboardSelection(false);
        else
            m_bar.OnResetSelectedField();
        return;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        MoveCaretLine(-1);
        moved();
        return;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        MoveCaretLine(1);
        moved();
        return;
    case Qt::Key_Left:
        MoveCaretColumn(-1);
        m_bar.AutoScrollCaret(Qt::Key_Left, true);
        trap->SetCaret(m_caretColumn);
        moved();
        return;
    case Qt::Key_Right:
        MoveCaretColumn(1);
        m_bar.AutoScrollCaret(Qt::Key_Right, true);
        trap->SetCaret(m_caretColumn);
        moved();
        return;
    case Qt::Key_Home:
        if (m_keyboardMode || m_dragging)
            return;
        m_bar.RequestViewScroll(CTrapBar::kScrollLeft);
        trap->SetCaret(0);
        m_caretColumn = 0;
        moved();
        return;
    case Qt::Key_End:
        if (m_keyboardMode || m_dragging)
            return;
        m_bar.RequestViewScroll(CTrapBar::kScrollRight);
        trap->SetCaret(m_bar.Session().MaxTrapLength() - 2);
        m_caretColumn = std::max(m_bar.Session().MaxTrapLength() - 1, 0);
        moved();
        return;
    default:
        forward();
        return;
    }
}

void CFieldEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && !event->isAutoRepeat())
        ShowFieldProperties(CaretPoint());
}

void CFieldEdit::wheelEvent(QWheelEvent* event)
{
    // Ctrl+wheel, or a system setting of 0 lines, is ignored so the parent can handle it.
    const int lines = QApplication::wheelScrollLines();
    if ((event->modifiers() & Qt::ControlModifier) || lines <= 0) {
        event->ignore();
        return;
    }
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // One notch of 120 with 3 lines gives -3 when the wheel turns up, which is three lines up.
    // Integer division drops small deltas: 30 with 3 lines gives -90 / 120 = 0.
    const int steps = -delta * lines / 120;
    // With Shift, the bar scrolls columns and then ends the scroll. Without a vertical scroll bar,
    // a plain wheel is consumed without effect.
    if (event->modifiers() & Qt::ShiftModifier) {
        for (int i = 0; i < std::abs(steps); ++i)
            m_bar.RequestViewScroll(steps > 0 ? CTrapBar::kLineRight : CTrapBar::kLineLeft);
        m_bar.RequestViewScroll(CTrapBar::kEndScroll);
    } else if (HasVerticalScrollBar()) {
        for (int i = 0; i < std::abs(steps); ++i)
            ScrollLines(steps > 0 ? kLineDown : kLineUp, 0);
    }
    event->accept();
}

void CFieldEdit::focusInEvent(QFocusEvent* event)
{
    // The bar learns that the trap editor has lost focus, and the repaint shows the caret.
    m_bar.SetTrapFocus(false);
    QWidget::focusInEvent(event);
    update();
}

void CFieldEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The repaint hides the caret, which is only drawn with focus.
    update();
}

} // namespace tarnwick
