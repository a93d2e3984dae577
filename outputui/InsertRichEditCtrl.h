#pragma once
// CInsertRichEditCtrl: the edit control of every formula editor. It shows the
// expression in the colours its owner computes from the tokens, keeps a
// caret mark while it does not have the focus, breaks words by its owner's
// rule (double click, Ctrl+Left/Right), pastes plain text only, offers a
// context menu whose Undo and Redo name the action, zooms with Ctrl+wheel
// but never below its normal size, ignores the formatting keys of a rich
// edit control and never grows past its text limit by typing, pasting or a
// copying drag within it.
//
// Line breaks are one character ("\n"), so a position in the text the owner
// tokenises is a position in the control.

#include "outputui/InsertRichEditColors.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tarnwick {

// Ids of the context menu's commands (their objectNames).
enum RichEditMenuCommand : int {
    kIdRichEditUndo = 43,
    kIdRichEditRedo = 29,
    kIdRichEditCut = 16,
    kIdRichEditCopy = 15,
    kIdRichEditPaste = 26,
    kIdRichEditDelete = 2007,
    kIdRichEditSelectAll = 31,
};

// Kinds of undoable actions, named by strings 4436 to 4440.
enum class RichEditAction : int { Unknown = 0, Typing = 1, Clear = 2, Move = 3, Cut = 4, Paste = 5 };

class CInsertRichEditCtrl : public QPlainTextEdit {
    Q_OBJECT
public:
    // text: the control's whole text as Windows-1252 bytes; returns the
    // answer of the system word-break procedure for the action (WordBreak.h).
    using WordBreakProc = std::function<int(const char* text, int position, int length, int action)>;

    explicit CInsertRichEditCtrl(QWidget* parent = nullptr);
    ~CInsertRichEditCtrl() override;

    // Every CR LF, lone CR and lone LF becomes the control's line break.
    static void NormalizeLineBreaks(QString& text);
    // The text with the control's line breaks.
    QString GetTextNormalized() const;
    // Shows the text (its line breaks normalised) with nothing to undo.
    void SetText(const QString& text);
    // One byte per character: the Windows-1252 byte, or '?' for a character
    // without one, so that positions stay the control's.
    static std::string ToExpressionBytes(const QString& text);

    // Selects from start to end (-1: the end of the text); the caret is at end.
    void SetSelection(int start, int end);
    // The end of the selection that is not its anchor.
    int GetCaretIndex() const;
    int TextLength() const;

    // Typing and pasting stop at this many characters (0: no limit).
    void SetTextLimit(int limit) { m_textLimit = limit; }
    int GetTextLimit() const { return m_textLimit; }
    // Replaces the selection by the text as one undoable step, cut to what the
    // limit leaves room for; false when nothing fitted.
    bool ReplaceSelection(const QString& text);

    void SetWordBreakCallback(WordBreakProc proc) { m_wordBreak = std::move(proc); }
    // The colour runs of the whole text, in ascending order.
    void SetColorRanges(std::vector<ColorRange> ranges);
    const std::vector<ColorRange>& ColorRanges() const { return m_ranges; }

    // Ctrl+wheel steps above the normal size.
    int ZoomSteps() const { return m_zoomSteps; }

    // The context menu as it would be shown now (commands enabled and named).
    std::unique_ptr<QMenu> CreateContextMenu();
    // Undo and Redo of the control (the keys and the menu come here, so that
    // the actions keep their names).
    void UndoAction();
    void RedoAction();
    // The name of the action Undo or Redo would take back or do again; empty
    // when there is none or its kind has no name.
    QString UndoActionName() const;
    QString RedoActionName() const;

    // The data of a drag or copy of the selection; remembered, so that a drop
    // of it is known as the control's own drag.
    QMimeData* createMimeDataFromSelection() const override;

    // The word-break rule applied to a position (for double click and Ctrl+arrows).
    int WordBreakAt(int position, int action) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    class Highlighter;

    // Room left under the limit when the selection is replaced.
    int RoomForInsertion() const;
    void OnUndoCommandAdded();
    void RunAs(RichEditAction action, const std::function<void()>& edit);
    void DeleteSelection();

    std::vector<ColorRange> m_ranges;
    Highlighter* m_highlighter = nullptr; // draws m_ranges; owned by the document
    WordBreakProc m_wordBreak;
    int m_textLimit = 0;
    int m_zoomSteps = 0;
    // The kinds of the steps Undo and Redo would take, the latest last.
    std::vector<RichEditAction> m_undoActions;
    std::vector<RichEditAction> m_redoActions;
    RichEditAction m_pendingAction = RichEditAction::Typing;
    bool m_internalMove = false;
    QTextCursor m_moveSource;                // the moved text, while a drop takes it away
    mutable QPointer<QMimeData> m_ownData;   // the data of the last drag or copy out of the control
};

} // namespace tarnwick
