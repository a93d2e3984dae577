/*
 * The expression editor control, built on QPlainTextEdit. A Highlighter paints m_ranges by
 * reference, and SetColorRanges swaps them and rehighlights. Undo names live in two stacks of
 * RichEditAction: each command the document records is tagged with m_pendingAction, which RunAs
 * sets around an edit, and UndoAction and RedoAction move tags between the stacks as the document
 * undoes and redoes. Typing, input methods and pastes are cut to RoomForInsertion. dropEvent sets
 * m_internalMove and m_moveSource before the base class calls insertFromMimeData, which reads
 * them.
 */
#include "outputui/InsertRichEditCtrl.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "outputui/WordBreak.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <optional>

namespace tarnwick {

namespace {

// The five names have consecutive string ids, so kind k uses 4436 + k - 1; for example Paste (5)
// uses 4440.
constexpr unsigned kFirstActionName = 4436; // "Typing"; Clear, Move, Cut, Paste follow

// Unknown (0), or any other value outside 1 to 5, gives an empty name, and WithName then leaves
// the command text bare.
QString ActionName(RichEditAction action)
{
    const int kind = static_cast<int>(action);
    if (kind < 1 || kind > 5)
        return {};
    return cp1252::toQString(LoadResString(kFirstActionName + static_cast<unsigned>(kind) - 1));
}

QString WithName(const QString& command, const QString& name)
{
    return name.isEmpty() ? command : command + u' ' + name;
}

// The action's objectName comes from ControlName(id), so a command can be found by its id.
QAction* AddCommand(QMenu& menu, int id, const QString& text)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(ControlName(id));
    return action;
}

} // namespace

// Draws the owner's colour runs: each block takes the parts of the runs that
// fall inside it, so a run over a line break colours both lines.
class CInsertRichEditCtrl::Highlighter final : public QSyntaxHighlighter {
public:
    // The highlighter keeps a reference to the owner's m_ranges. SetColorRanges assigns into that
    // same vector, so the reference stays valid for the control's lifetime.
    Highlighter(QTextDocument* document, const std::vector<ColorRange>& ranges)
        : QSyntaxHighlighter(document), m_ranges(ranges)
    {
    }

protected:
    void highlightBlock(const QString& text) override
    {
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        // Finds the first run that ends after the block starts; this relies on the runs being
        // ascending and not overlapping. Example: runs [0,5) and [5,12) with a block at 8 skip the
        // first run and clip the second to start at 8.
        auto range = std::lower_bound(m_ranges.begin(), m_ranges.end(), blockStart,
                                      [](const ColorRange& r, int position) { return r.end <= position; });
        for (; range != m_ranges.end() && range->start < blockEnd; ++range) {
            const int from = std::max(range->start, blockStart);
            const int to = std::min(range->end, blockEnd);
            // A run that only touches the block, or only covers its line break (which is not part
            // of text), has nothing to colour here.
            if (to <= from)
                continue;
            QTextCharFormat format;
            if (range->text.isValid())
                format.setForeground(range->text);
            if (range->background.isValid())
                format.setBackground(range->background);
            // setFormat takes offsets within the block, so the document positions are shifted by
            // blockStart.
            setFormat(from - blockStart, to - from, format);
        }
    }

private:
    const std::vector<ColorRange>& m_ranges;
};

CInsertRichEditCtrl::CInsertRichEditCtrl(QWidget* parent) : QPlainTextEdit(parent)
{
    // m_ranges is declared before m_highlighter, so it already exists when the highlighter binds
    // to it.
    m_highlighter = new Highlighter(document(), m_ranges);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stops every half inch.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setTabStopDistance(screen->logicalDotsPerInchX() / 2);
    // Each new undo command is tagged here, which keeps m_undoActions in step with the document's
    // undo stack.
    connect(document(), &QTextDocument::undoCommandAdded, this, &CInsertRichEditCtrl::OnUndoCommandAdded);
}

CInsertRichEditCtrl::~CInsertRichEditCtrl() = default;

// CR LF is replaced first. Example: "a\r\nb" becomes "a\nb"; replacing lone CRs first would give
// "a\n\nb".
void CInsertRichEditCtrl::NormalizeLineBreaks(QString& text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
}

QString CInsertRichEditCtrl::GetTextNormalized() const
{
    QString text = toPlainText();
    NormalizeLineBreaks(text);
    return text;
}

void CInsertRichEditCtrl::SetText(const QString& text)
{
    QString normalized = text;
    NormalizeLineBreaks(normalized);
    setPlainText(normalized);
    // setPlainText leaves the document with no undo history, so the name stacks are emptied to
    // match.
    m_undoActions.clear();
    m_redoActions.clear();
}

// Exactly one byte per UTF-16 unit, so a byte index equals a control position. A NUL character
// also gets the replacement byte.
std::string CInsertRichEditCtrl::ToExpressionBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const auto byte = c.unicode() == 0 ? std::nullopt : cp1252::fromUnicode(c.unicode());
        bytes.push_back(byte ? static_cast<char>(*byte) : cp1252::kReplacement);
    }
    return bytes;
}

void CInsertRichEditCtrl::SetSelection(int start, int end)
{
    const int length = TextLength();
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, length));
    // The anchor is at start and the caret at end; an end of -1 means the text length.
    cursor.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Repaints so that the caret mark drawn by paintEvent follows the new position while
    // unfocused.
    viewport()->update();
}

int CInsertRichEditCtrl::GetCaretIndex() const { return textCursor().position(); }

// characterCount includes the document's closing paragraph separator. An empty document reports 1,
// which gives 0.
int CInsertRichEditCtrl::TextLength() const { return std::max(document()->characterCount() - 1, 0); }

// Example: a limit of 100, 90 characters of text and 5 of them selected leave 100 - 85 = 15. A
// limit of 0 or less means no limit.
int CInsertRichEditCtrl::RoomForInsertion() const
{
    if (m_textLimit <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return std::max(m_textLimit - (TextLength() - selected), 0);
}

bool CInsertRichEditCtrl::ReplaceSelection(const QString& text)
{
    QString piece = text;
    NormalizeLineBreaks(piece);
    const int room = RoomForInsertion();
    // Over-long text is cut to the room left. With no room at all the piece becomes empty, which
    // beeps and returns false below.
    if (piece.size() > room) {
        piece.truncate(room);
        // Never half a surrogate pair.
        if (!piece.isEmpty() && piece.back().isHighSurrogate())
            piece.chop(1);
    }
    // An empty input text still removes the selection and counts as success.
    if (piece.isEmpty() && !text.isEmpty()) {
        QApplication::beep();
        return false;
    }
    textCursor().insertText(piece);
    return true;
}

void CInsertRichEditCtrl::SetColorRanges(std::vector<ColorRange> ranges)
{
    m_ranges = std::move(ranges);
    m_highlighter->rehighlight();
}

// Without a callback the position is returned unchanged. Each call converts the whole text, so its
// cost grows with the text length.
int CInsertRichEditCtrl::WordBreakAt(int position, int action) const
{
    if (!m_wordBreak)
        return position;
    // The whole text, so that every position of the expression is found in it.
    const std::string bytes = ToExpressionBytes(GetTextNormalized());
    return m_wordBreak(bytes.data(), position, static_cast<int>(bytes.size()), action);
}

// ---- Undo and redo with their names ----------------------------------------

void CInsertRichEditCtrl::OnUndoCommandAdded()
{
    // Any new edit makes the redo names stale, just as it clears the document's redo stack.
    m_undoActions.push_back(m_pendingAction);
    m_redoActions.clear();
}

// The previous tag is restored afterwards, so later commands go back to being tagged Typing (or
// the outer action if this call is nested).
void CInsertRichEditCtrl::RunAs(RichEditAction action, const std::function<void()>& edit)
{
    const RichEditAction previous = m_pendingAction;
    m_pendingAction = action;
    edit();
    m_pendingAction = previous;
}

// A name moves to the other stack only after the document has actually undone something.
void CInsertRichEditCtrl::UndoAction()
{
    if (!document()->isUndoAvailable())
        return;
    undo();
    if (!m_undoActions.empty()) {
        m_redoActions.push_back(m_undoActions.back());
        m_undoActions.pop_back();
    }
}

void CInsertRichEditCtrl::RedoAction()
{
    if (!document()->isRedoAvailable())
        return;
    redo();
    if (!m_redoActions.empty()) {
        m_undoActions.push_back(m_redoActions.back());
        m_redoActions.pop_back();
    }
}

QString CInsertRichEditCtrl::UndoActionName() const
{
    return document()->isUndoAvailable() && !m_undoActions.empty() ? ActionName(m_undoActions.back()) : QString();
}

QString CInsertRichEditCtrl::RedoActionName() const
{
    return document()->isRedoAvailable() && !m_redoActions.empty() ? ActionName(m_redoActions.back()) : QString();
}

void CInsertRichEditCtrl::DeleteSelection()
{
    // Tagged Clear, so the menu then offers Undo with the Clear name.
    RunAs(RichEditAction::Clear, [this] { textCursor().removeSelectedText(); });
}

// ---- Context menu ------------------------------------------------------------

std::unique_ptr<QMenu> CInsertRichEditCtrl::CreateContextMenu()
{
    // The menu is parented to the control, and the returned unique_ptr ends its life after exec.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("RICH_EDIT"));
    const bool canUndo = document()->isUndoAvailable();
    const bool canRedo = document()->isRedoAvailable();
    const QTextCursor cursor = textCursor();
    const bool hasSelection = cursor.hasSelection();

    // The name is added only when something can be undone; otherwise the command is disabled and
    // bare.
    QAction* undoCommand = AddCommand(*menu, kIdRichEditUndo, canUndo ? WithName(tr("&Undo"), UndoActionName())
                                                                      : tr("&Undo"));
    undoCommand->setEnabled(canUndo);
    connect(undoCommand, &QAction::triggered, this, &CInsertRichEditCtrl::UndoAction);
    QAction* redoCommand = AddCommand(*menu, kIdRichEditRedo, canRedo ? WithName(tr("&Redo"), RedoActionName())
                                                                      : tr("&Redo"));
    redoCommand->setEnabled(canRedo);
    connect(redoCommand, &QAction::triggered, this, &CInsertRichEditCtrl::RedoAction);
    menu->addSeparator();
    QAction* cutCommand = AddCommand(*menu, kIdRichEditCut, tr("Cu&t"));
    cutCommand->setEnabled(hasSelection && !isReadOnly());
    // Cut runs through RunAs so its undo step is named Cut; Copy changes nothing and needs no tag.
    connect(cutCommand, &QAction::triggered, this, [this] { RunAs(RichEditAction::Cut, [this] { cut(); }); });
    QAction* copyCommand = AddCommand(*menu, kIdRichEditCopy, tr("&Copy"));
    copyCommand->setEnabled(hasSelection);
    connect(copyCommand, &QAction::triggered, this, &QPlainTextEdit::copy);
    QAction* pasteCommand = AddCommand(*menu, kIdRichEditPaste, tr("&Paste"));
    pasteCommand->setEnabled(canPaste());
    // paste reaches insertFromMimeData, which tags the step Paste and applies the text limit.
    connect(pasteCommand, &QAction::triggered, this, &QPlainTextEdit::paste);
    QAction* deleteCommand = AddCommand(*menu, kIdRichEditDelete, tr("&Delete"));
    deleteCommand->setEnabled(hasSelection && !isReadOnly());
    connect(deleteCommand, &QAction::triggered, this, &CInsertRichEditCtrl::DeleteSelection);
    menu->addSeparator();
    QAction* selectAllCommand = AddCommand(*menu, kIdRichEditSelectAll, tr("Select &All"));
    // Everything selected already: nothing to add. (The control's text has no
    // closing line break of its own, so the whole text is its whole length.)
    selectAllCommand->setEnabled(!(cursor.selectionStart() == 0 && cursor.selectionEnd() >= TextLength()));
    connect(selectAllCommand, &QAction::triggered, this, [this] { SetSelection(0, -1); });
    return menu;
}

void CInsertRichEditCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    // A menu opened from the keyboard appears at the control's centre rather than at the mouse
    // pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                     : event->globalPos();
    menu->exec(at);
    event->accept();
}

// ---- Keys, mouse and wheel ------------------------------------------------------

void CInsertRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Ctrl with Alt is excluded, so keys that arrive as Ctrl+Alt (such as AltGr on Windows) still
    // type their characters.
    if (ctrl && !(modifiers & Qt::AltModifier)) {
        // The line spacing and alignment keys of a rich edit control do nothing here.
        switch (event->key()) {
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_5:
        case Qt::Key_E:
        case Qt::Key_L:
        case Qt::Key_R:
        case Qt::Key_Equal:
        case Qt::Key_QuoteDbl:
        case Qt::Key_Apostrophe:
            event->accept();
            return;
        default:
            break;
        }
    }
    // Undo and Redo go through UndoAction and RedoAction instead of the base handling, so the name
    // stacks stay in step.
    if (event == QKeySequence::Undo) {
        UndoAction();
        event->accept();
        return;
    }
    if (event == QKeySequence::Redo) {
        RedoAction();
        event->accept();
        return;
    }
    if (event == QKeySequence::Cut) {
        RunAs(RichEditAction::Cut, [this] { cut(); });
        event->accept();
        return;
    }
    // Word moves follow the owner's rule only when a callback is set, and the result is clamped
    // into the text. Select keeps the anchor; a move moves it too.
    if (m_wordBreak && (event == QKeySequence::MoveToNextWord || event == QKeySequence::MoveToPreviousWord
                        || event == QKeySequence::SelectNextWord || event == QKeySequence::SelectPreviousWord)) {
        const bool right = event == QKeySequence::MoveToNextWord || event == QKeySequence::SelectNextWord;
        const bool select = event == QKeySequence::SelectNextWord || event == QKeySequence::SelectPreviousWord;
        QTextCursor cursor = textCursor();
        const int to = std::clamp(WordBreakAt(cursor.position(), right ? kWbMoveWordRight : kWbMoveWordLeft), 0,
                                  TextLength());
        cursor.setPosition(to, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Deletions only shrink the text, so no limit check is needed; the base class handles the
        // key under the Clear tag.
        RunAs(RichEditAction::Clear, [this, event] { QPlainTextEdit::keyPressEvent(event); });
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A line break needs room for one character.
        if (RoomForInsertion() < 1) {
            QApplication::beep();
            event->accept();
            return;
        }
        // Shift+Enter would make a line separator: every line break is the same one.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    const QString text = event->text();
    // Printable text from keys that are not Ctrl shortcuts counts against the limit. Unlike a
    // paste, typed text that does not fit is refused whole.
    if (!text.isEmpty() && text.front().isPrint() && !(ctrl && !(modifiers & Qt::AltModifier))
        && text.size() > RoomForInsertion()) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CInsertRichEditCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    const int room = RoomForInsertion();
    // Example: with room for 2 characters, a commit of "abcd" beeps and commits "ab". The preedit
    // text and its attributes are passed on unchanged.
    if (commit.size() > room) {
        QApplication::beep();
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(commit.left(room), event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void CInsertRichEditCtrl::wheelEvent(QWheelEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift+wheel is swallowed, so it neither scrolls nor zooms.
    if (modifiers & Qt::ShiftModifier) {
        event->accept();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta > 0) {
            zoomIn(1);
            // m_zoomSteps counts the steps above normal size, and zoomOut is allowed only while it
            // is positive.
            ++m_zoomSteps;
        } else if (delta < 0 && m_zoomSteps > 0) {
            // Never below the normal size.
            zoomOut(1);
            --m_zoomSteps;
        }
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void CInsertRichEditCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_wordBreak || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const int length = TextLength();
    // cursorForPosition gives the nearest caret place, not the character under the mouse.
    QTextCursor at = cursorForPosition(event->position().toPoint());
    int position = at.position();
    // The character under the mouse: the one left of the nearest caret place
    // when the click fell on its right half.
    if (position > 0 && (position == length || event->position().x() < cursorRect(at).left()))
        --position;
    // If the callback makes no progress, the selection is one character. The left break is taken
    // from end and clamped to position, so the clicked character is always inside the selection.
    int end = std::clamp(WordBreakAt(position, kWbMoveWordRight), 0, length);
    if (end <= position)
        end = std::min(position + 1, length);
    const int start = std::clamp(WordBreakAt(end, kWbMoveWordLeft), 0, position);
    SetSelection(start, end);
    event->accept();
}

// ---- Painting and focus ----------------------------------------------------------

void CInsertRichEditCtrl::paintEvent(QPaintEvent* event)
{
    // The mark is drawn over the base painting, and only when there is no focused caret and no
    // selection to show the place.
    QPlainTextEdit::paintEvent(event);
    if (hasFocus() || textCursor().hasSelection())
        return;
    // Where typing would go, while the caret itself is not shown.
    const QRect caret = cursorRect();
    QPainter painter(viewport());
    // A one-pixel bar in the highlight colour.
    painter.fillRect(QRect(caret.left(), caret.top(), 1, caret.height()), palette().color(QPalette::Highlight));
}

void CInsertRichEditCtrl::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Repaints so the unfocused caret mark disappears.
    viewport()->update();
}

void CInsertRichEditCtrl::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Repaints so the unfocused caret mark appears.
    viewport()->update();
}

// ---- Plain-text paste and drops ------------------------------------------------------

QMimeData* CInsertRichEditCtrl::createMimeDataFromSelection() const
{
    // m_ownData is a QPointer, so once the data is deleted it reads as null and no longer matches
    // a drop.
    QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
    m_ownData = data;
    return data;
}

void CInsertRichEditCtrl::dropEvent(QDropEvent* event)
{
    // Text dragged out of this control: by its source, or by the data the
    // control made for the drag where the platform names no source.
    const bool named = event->source() == this || event->source() == viewport();
    const bool own = named || (m_ownData && event->mimeData() == m_ownData.data());
    // Only a move leaves the length as it was; a copy (Ctrl held) adds its
    // text and is bounded like a paste.
    m_internalMove = own && event->dropAction() == Qt::MoveAction;
    // The edit control takes moved text away only from a source it is told;
    // otherwise the selection goes here, as the text lands.
    if (m_internalMove && !named)
        m_moveSource = textCursor();
    // The base class calls insertFromMimeData, which reads m_internalMove and m_moveSource. Both
    // are reset afterwards so a later paste is not taken as a move.
    QPlainTextEdit::dropEvent(event);
    m_internalMove = false;
    m_moveSource = QTextCursor();
}

bool CInsertRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    // Data without text, or with empty text, is refused for both paste and drop.
    return source && source->hasText() && !source->text().isEmpty();
}

void CInsertRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source))
        return;
    if (m_internalMove) {
        // A move within the control leaves its length as it was.
        QString text = source->text();
        NormalizeLineBreaks(text);
        // The removal and the insertion form one Move step. No limit check is needed, because the
        // length does not change.
        RunAs(RichEditAction::Move, [this, &text] {
            if (m_moveSource.hasSelection())
                m_moveSource.removeSelectedText();
            textCursor().insertText(text);
        });
        return;
    }
    // A paste or a copying drop goes through ReplaceSelection, which normalises line breaks and
    // cuts to the limit.
    RunAs(RichEditAction::Paste, [this, source] { ReplaceSelection(source->text()); });
}

} // namespace tarnwick
