#pragma once
// The one-line trap editor (9356): overwrite only, always the bar's maximum
// trap length of characters, every column standing over the report column it
// tests. It scrolls horizontally with the report view.

#include "inputui/TrapEditText.h"

#include <QWidget>

#include <string>

class QMenu;

namespace tarnwick {

class CTrapBar;

class CTrapStringEdit : public QWidget {
    Q_OBJECT
public:
    explicit CTrapStringEdit(CTrapBar& bar, QWidget* parent = nullptr);
    int Caret() const { return m_state.end; }
    void SetCaret(int position);
    // Types a character at the caret as a key would (trap buttons).
    void TypeChar(char c);
    void Paste(const std::string& text);
    // Pastes the clipboard's text; text with a letter that has no Windows-1252
    // byte is refused rather than pasted with "?" in its place.
    void PasteClipboard();
    void Copy();
    void Cut();
    void Delete();
    // A key as the trap editor handles it; `forwarded` for keys the sample
    // editor passes on, which move the caret and edit but type nothing.
    void HandleKey(QKeyEvent* event, bool forwarded);

    // Horizontal scrolling: the first text column shown at the left edge.
    int FirstColumn() const { return m_firstColumn; }
    void SetFirstColumn(int column);
    // The caret's pixel position in the editor.
    int CaretX() const;
    // Right edge of the text area: one character short of the width.
    int TextRight() const;
    void SetColours(const QColor& text, const QColor& background);
    QColor TextColour() const { return m_text; }
    QColor BackgroundColour() const { return m_background; }
    // The edit menu (164), for the context menu and tests.
    QMenu* MakeEditMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Load();
    void Store();
    // Validation, floating positions (always, or when the trap matches its
    // sample line) and the delayed re-evaluation after an edit.
    void AfterEdit(bool recompute = false);
    void ShowPosition();
    int ColumnAt(int x) const;
    std::string Selected() const;
    CTrapBar& m_bar;
    TrapEditState m_state;
    int m_firstColumn = 0;
    int m_dragAnchor = -1;
    QColor m_text;
    QColor m_background;
};

} // namespace tarnwick
