#pragma once
// CXmlTextView: an XML file shown as its text, as written, with its markup
// in colour, at any size. The file's lines are found by a line index that
// reads it once on a thread of its own; the view reads and draws only the
// lines in view (and a margin), so that what it costs does not grow with the
// file. The first screen shows while the index still reads; the scroll range
// grows with it. The vertical scroll bar stands for line numbers, and for a
// file with more lines than its range, for a share of them.
//
// Lines are read when they come into view; a read that finds the file no
// longer as indexed (cut short, grown, written anew), or an index whose
// reading failed, ends the showing: the view shows none of the file and
// says so by a signal, rather than blank or stale screens.
//
// It shows one range of the file selected (what Find found, what the mouse
// dragged over, or the whole file after Ctrl+A; Ctrl+C copies it, up to a
// bound) and one line marked (the line a failed check names). A line longer
// than the bytes drawn of it ends in a mark; a selection beyond them shows
// the part of the line that holds it, behind a mark of its own.

#include "core/TextLineIndex.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

class CXmlTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The bytes of a line that are read and drawn; a longer line is cut.
    static constexpr std::size_t kShownLineBytes = 16 * 1024;
    // The most of a selection that Copy puts on the clipboard: a selection
    // of the whole of a large file is not read into memory whole.
    static constexpr std::uint64_t kLargestCopy = std::uint64_t{1} << 20;

    explicit CXmlTextView(QWidget* parent = nullptr);
    ~CXmlTextView() override;

    // The scroll bar's range beyond which it stands for a share of the lines
    // (tests set a small one; by default 2^30).
    void SetScrollUnits(std::uint64_t units) { m_scrollUnits = std::max<std::uint64_t>(units, 1); }

    // Shows the file from its first line (reading its index anew); false
    // when it cannot be opened or its reading cannot start (ErrorNumber says why).
    bool Open(const std::string& path);
    // Why the file could not be opened or read through: an errno value, 0 none.
    int ErrorNumber() const { return m_error; }
    // A read failed part way (readFailed said so): the lines found are not the file.
    bool ReadFailed() const { return m_readFailed; }
    // A read found the file no longer as indexed (fileChanged said so).
    bool FileChanged() const { return m_changed; }
    // Shows nothing and lets go of the file.
    void Close();
    const std::string& Path() const { return m_path; }
    const CTextLineIndex* Index() const { return m_index.get(); }

    // Lines known so far, and whether that is all of them (and the scroll
    // range has taken them all).
    std::uint64_t LineCount() const;
    bool IsIndexComplete() const;
    // The first line in view (from 0), and how many lines the window holds.
    std::uint64_t TopLine() const { return m_top; }
    int LinesPerPage() const;
    // The lines in view now, as read (number, text); a long line shown from
    // the part that holds the selection has the part's offset and text.
    std::vector<TextLine> VisibleLines();

    // Puts the line in view (a third down the window when it was not in
    // view); a line the index has not reached yet, as soon as it has.
    void ShowLine(std::uint64_t line);
    // The first screen, and the last (the last screen follows the index
    // while it still reads).
    void GoToStart();
    void GoToEnd();

    // Selects bytes [offset, offset + length) and scrolls them into view.
    void Select(std::uint64_t offset, std::uint64_t length);
    void ClearSelection();
    // Selects the whole file.
    void SelectAll();
    // Puts the selection on the clipboard, at most its first kLargestCopy
    // bytes (ending on a whole character); the bytes copied, 0 without a
    // selection. A cut copy is told by copyCut.
    std::uint64_t Copy();
    std::optional<std::pair<std::uint64_t, std::uint64_t>> Selection() const { return m_selection; }
    // Marks a line (from 0), or none.
    void MarkLine(std::optional<std::uint64_t> line);
    std::optional<std::uint64_t> MarkedLine() const { return m_marked; }

signals:
    // The index read further (or to its end).
    void indexGrew();
    // Copy put only the first bytes of a larger selection on the clipboard.
    void copyCut(std::uint64_t copied, std::uint64_t selected);
    // The file changed on disk since it was opened, or its reading failed:
    // the view shows none of its lines from then on. May come while painting.
    void fileChanged();
    void readFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::uint64_t MaxTop() const;
    void SetTop(std::uint64_t top);
    void SyncScrollBars();
    void OnVerticalValue(int value);
    void OnPoll();
    // The file is not what the index holds, or could not be read through:
    // no more of it is shown.
    void GiveUp(bool changed);
    int LineHeight() const;
    // The lines from the top, read once for each top and growth of the index.
    const std::vector<TextLine>& Lines();
    // The byte offset in the file under a point of the window (the nearest
    // character boundary of the line there); none without lines.
    std::optional<std::uint64_t> OffsetAt(const QPoint& point);
    // The width the piece of a line takes (tabs to the next eighth column).
    QString Shown(const std::string& bytes, std::size_t from, std::size_t to, int& column) const;

    // A long line shown from a later byte than its first: the part of it
    // that holds the selection, when that lies beyond the part first shown.
    struct LinePart {
        TextLine line;           // its number; the offset, text and cut of the part
        std::uint64_t start = 0; // the line's first byte
        bool coloured = true;    // the lexer's state at the part's start is known
    };
    // The part of the line (head: as first shown) that begins a little
    // before offset; none on a read error.
    std::optional<LinePart> ReadPart(const TextLine& head, std::uint64_t offset) const;
    // The width of the mark before the text of a part, 0 for a whole line.
    int Indent(const TextLine& line) const;
    // The width a line takes drawn whole: a part's mark, its text, a cut line's mark.
    int ShownWidth(const TextLine& line) const;

    std::string m_path;
    std::unique_ptr<CTextLineIndex> m_index;
    std::unique_ptr<CTextLineReader> m_reader;
    std::uint64_t m_top = 0;
    bool m_followEnd = false;
    // A line asked for that the index has not reached yet: shown once it has.
    std::optional<std::uint64_t> m_pendingLine;
    bool m_syncing = false;
    std::uint64_t m_scrollUnits = std::uint64_t{1} << 30;
    int m_widest = 0; // pixels of the widest line drawn
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_selection;
    std::optional<std::uint64_t> m_marked;
    std::uint64_t m_anchor = 0; // where a selection with the mouse began
    std::optional<LinePart> m_part;
    std::vector<TextLine> m_lines;
    std::uint64_t m_linesTop = 0;
    std::uint64_t m_linesKnown = 0;
    std::size_t m_linesCount = 0;
    bool m_linesValid = false;
    int m_error = 0;
    bool m_readFailed = false;
    bool m_changed = false;
    QTimer m_poll;
};

} // namespace tarnwick
