/*
 * A one-line overwrite editor that keeps no text of its own between calls. Each edit loads the
 * session's trap text into m_state, runs one of the Trap* helpers on it, and stores the text back
 * only when the helper reports a change. AfterEdit then validates the trap, recomputes floating
 * fields, schedules a delayed update and refreshes the bar. Keys, mouse, wheel and the edit menu
 * all lead into these paths. Painting puts each character in a fixed-width cell from m_firstColumn
 * on, so the columns line up with the report view.
 */
#include "inputui/TrapStringEdit.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "inputui/CellText.h"
#include "inputui/TrapBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kIdTrapPosition = 844;

// The refusal's box comes up over the trap as it stands, drawn, even in the
// middle of a key that holds the editor's painting.
void RefuseTrapTextOutsideCharacterSet(QWidget& editor, const QString& text)
{
    // Updates are disabled again afterwards, so HandleKey's closing setUpdatesEnabled(true) still
    // finds them held.
    const bool held = !editor.updatesEnabled();
    if (held)
        editor.setUpdatesEnabled(true);
    ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, text);
    if (held)
        editor.setUpdatesEnabled(false);
}
constexpr int kUpdateDelayMs = 500;
constexpr int kIdCut = 57635;
constexpr int kIdCopy = 57634;
constexpr int kIdPaste = 57637;
constexpr int kIdDelete = 57632;
constexpr int kIdReset = 9118;

} // namespace

CTrapStringEdit::CTrapStringEdit(CTrapBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName("9356");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_text = palette().color(QPalette::Text);
    m_background = palette().color(QPalette::Base);
}

void CTrapStringEdit::Load()
{
    m_state.text = m_bar.Session().TrapText();
}

void CTrapStringEdit::Store()
{
    m_bar.Session().SetTrapText(m_state.text);
}

void CTrapStringEdit::SetCaret(int position)
{
    Load();
    // The caret never goes past the last character: in a 10-character trap, position 15 becomes 9,
    // and an empty trap gives 0.
    const int last = std::max(static_cast<int>(m_state.text.size()) - 1, 0);
    m_state.start = m_state.end = std::clamp(position, 0, last);
    m_dragAnchor = -1;
    update();
}

void CTrapStringEdit::SetFirstColumn(int column)
{
    m_firstColumn = std::max(column, 0);
    update();
}

int CTrapStringEdit::CaretX() const
{
    // The x is relative to the scrolled view: caret 12, first column 5 and 8-pixel cells give 56;
    // it is negative when the caret lies left of the view.
    return (m_state.end - m_firstColumn) * m_bar.CharWidth();
}

int CTrapStringEdit::TextRight() const
{
    return std::max(width() - m_bar.CharWidth(), 0);
}

void CTrapStringEdit::SetColours(const QColor& text, const QColor& background)
{
    // Repaints only when a colour actually changes.
    if (text == m_text && background == m_background)
        return;
    m_text = text;
    m_background = background;
    update();
}

void CTrapStringEdit::ShowPosition()
{
    // The status shows the caret 1-based.
    m_bar.SetStatus(cp1252::toQString(FormatResString(kIdTrapPosition, m_state.end + 1)));
}

int CTrapStringEdit::ColumnAt(int x) const
{
    const int w = m_bar.CharWidth();
    const int last = std::max(static_cast<int>(m_bar.Session().TrapText().size()) - 1, 0);
    // Adding half a cell rounds to the nearest cell boundary: with 8-pixel cells and first column
    // 0, x = 11 gives (11+4)/8 = 1 and x = 12 gives 2. The result is clamped like the caret.
    return std::clamp((x + w / 2) / w + m_firstColumn, 0, last);
}

std::string CTrapStringEdit::Selected() const
{
    // The selection may run either way from its anchor, so its ends are ordered first; an empty or
    // out-of-range selection gives an empty string.
    const int start = std::min(m_state.start, m_state.end);
    const int end = std::max(m_state.start, m_state.end);
    if (start >= end || end > static_cast<int>(m_state.text.size()))
        return {};
    return m_state.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void CTrapStringEdit::AfterEdit(bool recompute)
{
    CTrapBarSession& session = m_bar.Session();
    session.ValidateTrap(false, false);
    if (recompute || session.TrapMatchesSample())
        session.RecomputeFloatingFields();
    session.ScheduleUpdate(kUpdateDelayMs);
    m_bar.Refresh();
}

void CTrapStringEdit::TypeChar(char c)
{
    Load();
    if (TrapTypeChar(m_state, c)) {
        Store();
        m_bar.AutoScrollCaret(Qt::Key_Right, false);
        // Typing always recomputes floating positions, whereas paste and delete do so only when
        // the trap matches its sample.
        AfterEdit(true);
    }
    ShowPosition();
}

void CTrapStringEdit::PasteClipboard()
{
    // Only the first line is pasted: only it must have a Windows-1252 form.
    const QString text = QApplication::clipboard()->text();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = lineEnd < 0 ? text : text.left(lineEnd);
    if (const auto first = cp1252::fromQStringExact(firstLine))
        Paste(*first);
    else
        RefuseTrapTextOutsideCharacterSet(*this, firstLine);
}

void CTrapStringEdit::Paste(const std::string& text)
{
    Load();
    if (TrapPaste(m_state, text)) {
        Store();
        AfterEdit();
    }
    update();
}

void CTrapStringEdit::Copy()
{
    Load();
    const std::string selected = Selected();
    if (!selected.empty())
        QApplication::clipboard()->setText(cp1252::toQString(selected));
}

void CTrapStringEdit::Cut()
{
    // Copy goes first so the clipboard gets the text before Delete changes m_state.
    Copy();
    Delete();
}

void CTrapStringEdit::Delete()
{
    Load();
    if (TrapDelete(m_state))
        Store();
    // A delete at the last position only places the caret; the trap is
    // checked and re-evaluated either way.
    AfterEdit();
    update();
}

void CTrapStringEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setFont(font());
    const std::string& text = m_bar.Session().TrapText();
    const int w = m_bar.CharWidth();
    const QFontMetrics metrics(font());
    // The text line is centred vertically, never starting above the widget's top.
    const int top = std::max((height() - m_bar.LineHeight()) / 2, 0);
    const int baseline = top + metrics.ascent();
    const int selStart = std::min(m_state.start, m_state.end);
    const int selEnd = std::max(m_state.start, m_state.end);
    // One column more than fit whole, so a partly shown cell at the right edge is drawn too.
    const int visible = width() / std::max(w, 1) + 1;
    const CCellText cells(font(), w);
    const int last = std::min(static_cast<int>(text.size()), m_firstColumn + visible);
    if (hasFocus() && selEnd > selStart) {
        // The highlight is clipped to the visible columns; from and to are columns, turned into
        // pixels below.
        const int from = std::max(selStart, m_firstColumn), to = std::min(selEnd, last);
        if (to > from)
            painter.fillRect(QRect((from - m_firstColumn) * w, top, (to - from) * w, m_bar.LineHeight()),
                             palette().color(QPalette::Highlight));
    }
    // Each character in its own column cell, as the report view draws the
    // same column; the selected columns in the highlight's text colour.
    for (int from = m_firstColumn; from < last;) {
        const bool selected = hasFocus() && from >= selStart && from < selEnd;
        int to = from + 1;
        // Characters sharing the same selected state are drawn as one run with one pen.
        while (to < last && (hasFocus() && to >= selStart && to < selEnd) == selected)
            ++to;
        painter.setPen(selected ? palette().color(QPalette::HighlightedText) : m_text);
        cells.Draw(painter, (from - m_firstColumn) * w, baseline,
                   std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        from = to;
    }
    // The 2-pixel caret appears only with focus and only when it is not scrolled off to the left.
    if (hasFocus() && m_state.end >= m_firstColumn)
        painter.fillRect(QRect(CaretX(), top, 2, m_bar.LineHeight()), m_text);
}

void CTrapStringEdit::keyPressEvent(QKeyEvent* event)
{
    HandleKey(event, false);
}

void CTrapStringEdit::HandleKey(QKeyEvent* event, bool forwarded)
{
    Load();
    // last is the index of the final character, -1 for an empty trap; moveCaret clamps to 0..last.
    const int last = static_cast<int>(m_state.text.size()) - 1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Painting is held for the whole key so intermediate states never show; one update follows at
    // the end.
    setUpdatesEnabled(false);
    // With Shift the selection start stays put and the selection grows; without it the selection
    // collapses onto the caret.
    auto moveCaret = [&](int position) {
        m_state.end = std::clamp(position, 0, std::max(last, 0));
        if (!shift)
            m_state.start = m_state.end;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter change nothing; only the position shown in the status is refreshed.
        break;
    case Qt::Key_Backspace:
        if (!forwarded && TrapBackspace(m_state)) {
            Store();
            m_bar.AutoScrollCaret(Qt::Key_Left, false);
        }
        break;
    case Qt::Key_Delete:
        if (shift)
            Cut();
        else
            Delete();
        break;
    case Qt::Key_Left:
        if (m_state.end > 0)
            moveCaret(m_state.end - 1);
        m_bar.AutoScrollCaret(Qt::Key_Left, false);
        break;
    case Qt::Key_Right:
        // The caret stops at last, so Right never moves past the final character.
        if (m_state.end < last)
            moveCaret(m_state.end + 1);
        m_bar.AutoScrollCaret(Qt::Key_Right, false);
        break;
    case Qt::Key_Home:
        m_bar.RequestViewScroll(CTrapBar::kScrollLeft);
        moveCaret(0);
        break;
    case Qt::Key_End:
        m_bar.RequestViewScroll(CTrapBar::kScrollRight);
        moveCaret(last - 1);
        break;
    case Qt::Key_Insert:
        if (shift)
            PasteClipboard();
        else if (ctrl)
            Copy();
        break;
    default:
        if (ctrl && event->key() == Qt::Key_V) {
            PasteClipboard();
        } else if (ctrl && event->key() == Qt::Key_C) {
            Copy();
        } else if (ctrl && event->key() == Qt::Key_X) {
            Cut();
        } else if (!forwarded && !ctrl && m_state.end < last && !event->text().isEmpty()) {
            // A letter without a Windows-1252 byte is refused, never typed as "?".
            const std::string typed = cp1252::fromQStringExact(event->text()).value_or(std::string());
            if (typed.empty())
                RefuseTrapTextOutsideCharacterSet(*this, event->text());
            else if (static_cast<unsigned char>(typed[0]) >= 32 && TrapTypeChar(m_state, typed[0])) {
                Store();
                m_bar.AutoScrollCaret(Qt::Key_Right, false);
            }
        }
        break;
    }
    if (hasFocus())
        ShowPosition();
    setUpdatesEnabled(true);
    update();
}

void CTrapStringEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeated releases are skipped, so a held key is validated once, on its real release.
    if (event->isAutoRepeat())
        return;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // Key edits are validated and re-evaluated here, per key release, rather than in HandleKey.
    AfterEdit();
}

void CTrapStringEdit::mousePressEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    // Only left clicks within the text area, up to one cell short of the right edge, place the
    // caret.
    if (x < 0 || x > TextRight() || event->button() != Qt::LeftButton)
        return;
    setFocus();
    const int w = m_bar.CharWidth();
    if (m_firstColumn > 0 && x < w) {
        // The first cell of a view scrolled right: the caret goes to the
        // second cell and a Left key brings the column before it into view.
        SetCaret(m_firstColumn + 1);
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        HandleKey(&left, false);
        return;
    }
    SetCaret(ColumnAt(x));
    // The anchor lets a following drag select from this column.
    m_dragAnchor = m_state.end;
    ShowPosition();
}

void CTrapStringEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_dragAnchor < 0)
        return;
    int x = static_cast<int>(event->position().x());
    // While the view is scrolled right, a drag into the first cell is held at the second, as a
    // press is.
    if (m_firstColumn > 0 && x < m_bar.CharWidth())
        x = m_bar.CharWidth();
    m_state.start = m_dragAnchor;
    // A drag past the text area is held at its right edge.
    m_state.end = ColumnAt(std::min(x, TextRight()));
    update();
}

void CTrapStringEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (x >= 0 && x <= TextRight())
        ShowPosition();
    // Clearing the anchor ends drag selection until the next press.
    m_dragAnchor = -1;
}

void CTrapStringEdit::mouseDoubleClickEvent(QMouseEvent*)
{
    // No word selection: the trap is a row of columns, not words.
}

void CTrapStringEdit::wheelEvent(QWheelEvent* event)
{
    const int lines = QApplication::wheelScrollLines();
    // Only a Shift wheel scrolls, horizontally; a plain or Ctrl wheel is ignored so it reaches the
    // parent.
    if ((event->modifiers() & Qt::ControlModifier) || lines <= 0 || !(event->modifiers() & Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // One notch is 120 units. With 3 lines per notch, a notch forward (delta 120) gives -3, three
    // line-left steps; a notch back gives three line-right steps.
    const int steps = -delta * lines / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        m_bar.RequestViewScroll(steps > 0 ? CTrapBar::kLineRight : CTrapBar::kLineLeft);
    m_bar.RequestViewScroll(CTrapBar::kEndScroll);
    event->accept();
}

QMenu* CTrapStringEdit::MakeEditMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("164");
    menu->setTitle(tr("Edit"));
    Load();
    // Cut and Copy are enabled only with a non-empty selection, Paste only when the clipboard
    // holds text; Delete and Reset always are.
    const bool selected = !Selected().empty();
    auto add = [&](const QString& text, int id, bool enabled, auto slot) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setObjectName(QString::number(id));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr("Cu&t\tCtrl+X"), kIdCut, selected, [this] { Cut(); });
    add(tr("Copy\tCtrl+C"), kIdCopy, selected, [this] { Copy(); });
    add(tr("&Paste\tCtrl+V"), kIdPaste, QApplication::clipboard()->text().size() > 0,
        [this] { PasteClipboard(); });
    add(tr("&Delete"), kIdDelete, true, [this] { Delete(); });
    // Reset also puts the caret back at column 0 and refreshes the bar.
    add(tr("&Reset"), kIdReset, true, [this] {
        m_bar.Session().ResetTrap();
        SetCaret(0);
        m_bar.Refresh();
    });
    return menu;
}

void CTrapStringEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = MakeEditMenu();
    // Opened from the keyboard, the menu appears at the editor's centre; opened by mouse, at the
    // pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center());
    menu->exec(at);
    // Freed after exec returns, so each opening builds a new menu with current enabled states.
    menu->deleteLater();
}

void CTrapStringEdit::focusInEvent(QFocusEvent* event)
{
    // The caret goes to column 0 only when focus comes to the trap from elsewhere; while the bar
    // already counts the trap as focused, it stays where it is.
    if (!m_bar.TrapHasFocus())
        SetCaret(0);
    m_bar.SetTrapFocus(true);
    QWidget::focusInEvent(event);
    update();
}

void CTrapStringEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace tarnwick
