/*
 * Shows a large text file, coloured as XML, without reading all of it: a CTextLineIndex indexes
 * its lines as the file is read, a CTextLineReader reads only the rows in view, and the lexer
 * colours each row from the state stored with it. A timer polls the index while it grows or is
 * lexed, and the scroll bars map 64-bit line numbers onto an int range. Rows are cut at
 * kShownLineBytes, and Select can draw the part of a long line that holds the selection instead.
 * Selections are byte ranges of the file, and Copy reads them from the file itself. When the file
 * changes or a read fails, the view stops showing lines and emits a signal.
 */
#include "outputui/XmlTextView.h"

#include "core/ReadAt.h"
#include "core/XmlSyntax.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tarnwick {

namespace {

// The timer interval while the index grows or is lexed; OnPoll stops the timer once both are done.
constexpr int kPollMs = 40;
constexpr int kMarginPx = 4;
constexpr int kTabColumns = 8;
// Lines scrolled per wheel notch of 120 units.
constexpr int kWheelLines = 3;
// A part of a long line begins this many bytes before the selection it shows.
constexpr std::uint64_t kPartLead = 1024;
// The lexer's state at a part's start is found by lexing the line up to it,
// within this distance of the line's start; farther on the part is not coloured.
constexpr std::uint64_t kLexedPartReach = 1u << 20;
// The marks of a line drawn cut: at its end, and before a part of it.
QString CutMark() { return QStringLiteral(" \u2026"); }
QString PartMark() { return QStringLiteral("\u2026 "); }

// The length of the bytes without an incomplete UTF-8 character at their end.
std::size_t WholeCharacters(const std::string& bytes)
{
    // Example: bytes ending in E2 82, two bytes of a three-byte character, walk back to E2. E2
    // needs 3 bytes while only 2 are there, so the length drops by 2. Bytes ending on a whole
    // character keep their length.
    std::size_t end = bytes.size();
    std::size_t lead = end;
    // At most three continuation bytes back to the character's first byte.
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return end;
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return end - (lead - 1) < need ? lead - 1 : end;
}

QColor ColourOf(xmlsyntax::Kind kind, const QPalette& palette)
{
    using xmlsyntax::Kind;
    switch (kind) {
    case Kind::Markup: return QColor(0, 0, 192);
    case Kind::Declaration: return QColor(0, 128, 128);
    case Kind::ElementName: return QColor(163, 21, 21);
    case Kind::AttributeName: return QColor(220, 0, 0);
    case Kind::AttributeValue: return QColor(0, 0, 255);
    case Kind::Comment: return QColor(0, 128, 0);
    case Kind::Instruction: return QColor(128, 0, 128);
    case Kind::Cdata: return QColor(120, 120, 120);
    case Kind::Text: break;
    }
    // Plain text, and any kind not listed above, takes the palette's text colour.
    return palette.color(QPalette::Text);
}

} // namespace

CXmlTextView::CXmlTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("BrowseTextView"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    // Only the vertical bar needs its own mapping; paintEvent reads the horizontal bar's value,
    // and scrollContentsBy repaints.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CXmlTextView::OnVerticalValue);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CXmlTextView::OnPoll);
}

CXmlTextView::~CXmlTextView() = default;

// Close runs first, so nothing of a previous file survives. On failure the index's error number is
// kept in m_error, no reader exists, and false is returned. On success polling starts and the bars
// take the lines known so far.
bool CXmlTextView::Open(const std::string& path)
{
    Close();
    m_path = path;
    m_index = std::make_unique<CTextLineIndex>(path);
    if (!m_index->IsOpen() || m_index->Failed()) {
        m_error = m_index->ErrorNumber();
        m_index.reset();
        return false;
    }
    m_reader = std::make_unique<CTextLineReader>(*m_index);
    m_poll.start();
    SyncScrollBars();
    viewport()->update();
    return true;
}

// Resets every piece of view state, so the next Open starts at the first line with no selection,
// part, mark or error.
void CXmlTextView::Close()
{
    m_poll.stop();
    m_reader.reset();
    m_index.reset();
    m_path.clear();
    m_top = 0;
    m_followEnd = false;
    m_pendingLine.reset();
    m_widest = 0;
    m_selection.reset();
    m_part.reset();
    m_marked.reset();
    m_lines.clear();
    m_linesValid = false;
    m_error = 0;
    m_readFailed = false;
    m_changed = false;
    horizontalScrollBar()->setValue(0);
    SyncScrollBars();
    viewport()->update();
}

std::uint64_t CXmlTextView::LineCount() const { return m_index ? m_index->LineCount() : 0; }

// Complete once the view has taken the whole index (its scroll range with it).
bool CXmlTextView::IsIndexComplete() const
{
    // True with no file, after giving up, or once the index is complete and the poll has stopped.
    // OnPoll stops the poll only after lexing too, so by then the view has taken its final line
    // count and colours.
    return !m_index || m_changed || m_readFailed || (m_index->IsComplete() && !m_poll.isActive());
}

// At least 1 pixel and 1 line, so divisions by these and the page step never see zero.
int CXmlTextView::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int CXmlTextView::LinesPerPage() const { return std::max(1, viewport()->height() / LineHeight()); }

std::uint64_t CXmlTextView::MaxTop() const
{
    const std::uint64_t lines = LineCount();
    const auto page = static_cast<std::uint64_t>(LinesPerPage());
    // The last top that still fills a page: 100 lines with 30 per page give 70, and fewer lines
    // than a page give 0.
    return lines > page ? lines - page : 0;
}

void CXmlTextView::SetTop(std::uint64_t top)
{
    // The top is clamped, and the bars are synced even when it does not change.
    top = std::min(top, MaxTop());
    if (top != m_top) {
        m_top = top;
        viewport()->update();
    }
    SyncScrollBars();
}

void CXmlTextView::SyncScrollBars()
{
    const std::uint64_t max = MaxTop();
    QScrollBar* bar = verticalScrollBar();
    // m_syncing makes OnVerticalValue ignore the valueChanged that setRange and setValue emit
    // here, so the bar's rounded value never moves m_top.
    m_syncing = true;
    // While MaxTop fits in m_scrollUnits, each bar unit is one line.
    if (max <= m_scrollUnits) {
        bar->setRange(0, static_cast<int>(max));
        bar->setPageStep(LinesPerPage());
        bar->setSingleStep(1);
        bar->setValue(static_cast<int>(m_top));
    } else {
        bar->setRange(0, static_cast<int>(m_scrollUnits));
        // Beyond that, the bar's units are shared out in proportion: with MaxTop four times
        // m_scrollUnits, 40 lines take 10 units. The product is formed in long double, so a 64-bit
        // line count times the unit count cannot overflow.
        const auto share = [this, max](std::uint64_t lines) {
            return static_cast<int>(static_cast<long double>(lines) * m_scrollUnits / max);
        };
        bar->setPageStep(std::max(1, share(static_cast<std::uint64_t>(LinesPerPage()))));
        bar->setSingleStep(1);
        bar->setValue(share(m_top));
    }
    m_syncing = false;
    QScrollBar* across = horizontalScrollBar();
    // The horizontal range lets the widest width measured so far, with a margin on each side, be
    // scrolled fully into view.
    across->setRange(0, std::max(0, m_widest + 2 * kMarginPx - viewport()->width()));
    across->setPageStep(std::max(1, viewport()->width()));
    across->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M'))));
}

void CXmlTextView::OnVerticalValue(int value)
{
    if (m_syncing)
        return;
    const std::uint64_t max = MaxTop();
    std::uint64_t top = static_cast<std::uint64_t>(std::max(0, value));
    // The inverse of the mapping in SyncScrollBars. The bar's last unit maps to MaxTop itself, so
    // scaled rounding never leaves the last lines out of reach.
    if (max > m_scrollUnits)
        top = value >= static_cast<int>(m_scrollUnits)
                  ? max
                  : static_cast<std::uint64_t>(static_cast<long double>(top) * max / m_scrollUnits);
    // At the end while the index still reads: the view follows the end.
    m_followEnd = top >= max && !IsIndexComplete();
    if (top != m_top) {
        m_top = std::min(top, max);
        viewport()->update();
    }
}

void CXmlTextView::GiveUp(bool changed)
{
    // Runs once: after a change or a failure the view shows nothing until Close or the next Open.
    if (m_changed || m_readFailed)
        return;
    m_poll.stop();
    m_followEnd = false;
    m_pendingLine.reset();
    m_lines.clear();
    viewport()->update();
    // When changed is true the file was altered after it was indexed; otherwise reading failed,
    // and the index's error number is kept for the caller.
    if (changed) {
        m_changed = true;
        emit fileChanged();
    } else {
        m_readFailed = true;
        m_error = m_index->ErrorNumber();
        emit readFailed();
    }
}

void CXmlTextView::OnPoll()
{
    if (!m_index)
        return;
    // A failure wins over a change: GiveUp is told the file changed only when the index has not
    // failed.
    if (m_index->Failed() || m_index->FileChanged()) {
        GiveUp(!m_index->Failed());
        return;
    }
    const bool complete = m_index->IsComplete();
    // On until the lexer has given every checkpoint its state: lines drawn
    // before are drawn again in their colours.
    if (complete && m_index->IsLexed())
        m_poll.stop();
    // While following the end, the top jumps to the last page as lines arrive, and following stops
    // once the index is complete.
    if (m_followEnd) {
        m_top = MaxTop();
        if (complete)
            m_followEnd = false;
    }
    // A line asked for before it was indexed is shown as soon as it is known. Once the index is
    // complete it is shown anyway, and SetTop clamps the top.
    if (m_pendingLine && (*m_pendingLine < m_index->LineCount() || complete))
        ShowLine(*m_pendingLine);
    // The line count and the checkpoints' states, and so the colours, may have changed, so the
    // cached rows are read again at the next paint. indexGrew is emitted on each tick.
    m_linesValid = false;
    SyncScrollBars();
    viewport()->update();
    emit indexGrew();
}

// paintEvent places text from the bars' values, so a repaint is all a scroll needs.
void CXmlTextView::scrollContentsBy(int, int) { viewport()->update(); }

void CXmlTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A taller viewport lowers MaxTop, so the top is clamped before the bars are synced.
    m_top = std::min(m_top, MaxTop());
    SyncScrollBars();
}

const std::vector<TextLine>& CXmlTextView::Lines()
{
    // Reads one row more than the page, so a partly shown last row is drawn.
    const auto count = static_cast<std::size_t>(LinesPerPage() + 1);
    const std::uint64_t known = LineCount();
    if (!m_reader || m_changed || m_readFailed) {
        m_lines.clear();
        return m_lines;
    }
    // The rows are read again only when the top, the row count or the known line count changed, or
    // when OnPoll or Select invalidated them.
    if (!m_linesValid || m_linesTop != m_top || m_linesCount != count || m_linesKnown != known) {
        m_lines = m_reader->Read(m_top, count, kShownLineBytes);
        // A line that has a part drawn shows that part in place of its start.
        for (TextLine& line : m_lines)
            if (m_part && line.number == m_part->line.number)
                line = m_part->line;
        m_linesTop = m_top;
        m_linesCount = count;
        m_linesKnown = known;
        m_linesValid = true;
        // Read at the moment it is shown: lines of a file cut short, grown or
        // written anew since are not shown as if they were the file's.
        if (m_reader->FoundChanged() || m_index->FileChanged())
            GiveUp(true);
    }
    return m_lines;
}

std::vector<TextLine> CXmlTextView::VisibleLines()
{
    std::vector<TextLine> lines = Lines();
    const auto page = static_cast<std::size_t>(LinesPerPage());
    // Returns whole rows only, without the extra row that Lines reads.
    if (lines.size() > page)
        lines.resize(page);
    return lines;
}

void CXmlTextView::ShowLine(std::uint64_t line)
{
    m_followEnd = false;
    m_pendingLine.reset();
    // A line beyond those known is kept pending while the index still reads; OnPoll shows it once
    // it exists.
    if (line >= LineCount() && !IsIndexComplete()) {
        m_pendingLine = line;
        return;
    }
    const auto page = static_cast<std::uint64_t>(LinesPerPage());
    // A line already in view does not move the view.
    if (line >= m_top && line < m_top + page)
        return;
    SetTop(line > page / 3 ? line - page / 3 : 0);
}

void CXmlTextView::GoToStart()
{
    m_followEnd = false;
    m_pendingLine.reset();
    SetTop(0);
}

void CXmlTextView::GoToEnd()
{
    m_pendingLine.reset();
    // Following the end only matters while more lines may arrive.
    m_followEnd = !IsIndexComplete();
    SetTop(MaxTop());
}

void CXmlTextView::Select(std::uint64_t offset, std::uint64_t length)
{
    // The selection is the half-open byte range [offset, offset + length) of the file.
    m_selection = std::make_pair(offset, offset + length);
    if (m_reader) {
        // LineOf gives the line holding the offset and the offset of its first byte. The line is
        // then read again, capped at kShownLineBytes, to see how much of it is drawn.
        const auto [line, start] = m_reader->LineOf(offset);
        ShowLine(line);
        const std::vector<TextLine> lines = m_reader->Read(line, 1, kShownLineBytes);
        if (!lines.empty()) {
            // Beyond what is drawn of a long line: the part of it that holds
            // the selection is drawn instead, until a selection within what
            // is first drawn.
            const TextLine& head = lines.front();
            const bool beyond = head.cut && offset + length > start + head.text.size();
            // held means a part of this line is already drawn and covers the selection, so the
            // part is kept and the view does not jump.
            const bool held = m_part && m_part->line.number == line && offset >= m_part->line.offset &&
                              offset + length <= m_part->line.offset + m_part->line.text.size();
            // A part is identified by its line number and offset, so the code can tell after the
            // update whether what is drawn has changed.
            const auto partShown = [this]() -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
                if (!m_part)
                    return std::nullopt;
                return std::make_pair(m_part->line.number, m_part->line.offset);
            };
            const auto partBefore = partShown();
            if (!beyond)
                m_part.reset();
            else if (!held)
                m_part = ReadPart(head, offset);
            m_linesValid = false;
            const TextLine& shown = m_part && m_part->line.number == line ? m_part->line : head;
            // Another part of a line drawn, or the line from its start again:
            // the widths measured so far were of what is no longer drawn, and
            // the range across is measured anew from this line as drawn now
            // (the others in view add theirs as they are painted).
            if (partShown() != partBefore) {
                m_widest = ShownWidth(shown);
                SyncScrollBars();
            }
            // Across: the found text in view, when it is within what is drawn of its line.
            if (offset >= shown.offset && offset - shown.offset <= shown.text.size()) {
                const auto from = static_cast<std::size_t>(offset - shown.offset);
                const auto to = static_cast<std::size_t>(
                    std::min<std::uint64_t>(offset + length - shown.offset, shown.text.size()));
                int column = 0;
                // column carries the tab expansion of the text before the selection into the
                // measuring of the selection itself, so tabs in both expand to the same stops.
                const int x = Indent(shown) + fontMetrics().horizontalAdvance(Shown(shown.text, 0, from, column));
                const int end = x + fontMetrics().horizontalAdvance(Shown(shown.text, from, to, column));
                // The range across takes in the found text, and no more than the lines have.
                m_widest = std::max(m_widest, end);
                SyncScrollBars();
                QScrollBar* across = horizontalScrollBar();
                // The view scrolls across only when the start is left of the view or within four
                // margins of its right edge. It then places the start a third of the view's width
                // from the left.
                if (x < across->value() || x > across->value() + viewport()->width() - 4 * kMarginPx)
                    across->setValue(std::max(0, x - viewport()->width() / 3));
            }
        }
    }
    viewport()->update();
}

// Reads the part straight from the file descriptor, not through the reader. A failed read returns
// nullopt, so Select drops any part and the line is drawn from its start.
std::optional<CXmlTextView::LinePart> CXmlTextView::ReadPart(const TextLine& head, std::uint64_t offset) const
{
    const int fd = m_index->Fd();
    const auto read = [fd](std::string& bytes, std::uint64_t at) {
        const long long got = ReadAt(fd, bytes.data(), bytes.size(), at);
        if (got < 0)
            return false;
        bytes.resize(static_cast<std::size_t>(got));
        return true;
    };
    LinePart part;
    part.line = head;
    part.start = head.offset;
    // Starts up to kPartLead bytes before the offset but never before the line's start: with the
    // line at 0, offset 5000 gives 3976 and offset 300 gives 0.
    std::uint64_t from = offset - std::min(kPartLead, offset - head.offset);
    // One byte past the bytes drawn tells whether the line goes on; a
    // character's continuation bytes at the start are left out.
    std::string bytes(kShownLineBytes + 4, '\0');
    if (!read(bytes, from))
        return std::nullopt;
    std::size_t skip = 0;
    // Skips at most three continuation bytes, and never past the offset, so the part starts on a
    // character.
    while (skip < 3 && from + skip < offset && skip < bytes.size() &&
           (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80)
        ++skip;
    bytes.erase(0, skip);
    from += skip;
    const std::size_t end = bytes.find('\n');
    // A line end within the shown bytes ends the part there, a CR before it is dropped, and the
    // part is not cut.
    if (end != std::string::npos && end <= kShownLineBytes) {
        bytes.resize(end > 0 && bytes[end - 1] == '\r' ? end - 1 : end);
        part.line.cut = false;
    } else {
        // Otherwise the part is cut only when more than kShownLineBytes bytes were read, which a
        // read near the end of the file may not give. A cut also drops an incomplete character at
        // the end.
        part.line.cut = bytes.size() > kShownLineBytes;
        if (part.line.cut) {
            bytes.resize(kShownLineBytes);
            bytes.resize(WholeCharacters(bytes));
        }
    }
    part.line.offset = from;
    part.line.text = std::move(bytes);
    // The lexer's state at the part's start: the line lexed up to it, in blocks.
    part.coloured = from - head.offset <= kLexedPartReach;
    if (part.coloured) {
        xmlsyntax::State state = head.state;
        std::string block;
        // The lexer runs from the head's stored state over each block, from the line's start to
        // the part's start. A failed or empty read leaves the part uncoloured.
        for (std::uint64_t at = head.offset; at < from;) {
            block.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(CTextLineIndex::kBytesPerCheckpoint, from - at)));
            if (!read(block, at) || block.empty()) {
                part.coloured = false;
                break;
            }
            state = xmlsyntax::Scan(block, state);
            at += block.size();
        }
        part.line.state = state;
    }
    return part;
}

int CXmlTextView::Indent(const TextLine& line) const
{
    // Only a part that begins after its line's start is indented by the part mark; a part from the
    // line's start is drawn like the line.
    const bool part = m_part && line.number == m_part->line.number && line.offset == m_part->line.offset &&
                      line.offset > m_part->start;
    return part ? fontMetrics().horizontalAdvance(PartMark()) : 0;
}

int CXmlTextView::ShownWidth(const TextLine& line) const
{
    int column = 0;
    const int text = fontMetrics().horizontalAdvance(Shown(line.text, 0, line.text.size(), column));
    // Includes the cut mark when the line is cut, as paintEvent does.
    return Indent(line) + text + (line.cut ? fontMetrics().horizontalAdvance(CutMark()) : 0);
}

void CXmlTextView::ClearSelection()
{
    m_selection.reset();
    viewport()->update();
}

void CXmlTextView::SelectAll()
{
    // An empty file selects nothing.
    if (!m_index || m_index->FileSize() == 0)
        return;
    m_selection = std::make_pair(std::uint64_t{0}, m_index->FileSize());
    viewport()->update();
}

std::uint64_t CXmlTextView::Copy()
{
    if (!m_selection || !m_index)
        return 0;
    const std::uint64_t selected = m_selection->second - m_selection->first;
    // At most kLargestCopy bytes are read, and they come from the file itself.
    std::string bytes(static_cast<std::size_t>(std::min(selected, kLargestCopy)), '\0');
    // A failed read gives 0 bytes.
    const std::size_t got = static_cast<std::size_t>(std::max(0LL, ReadAt(m_index->Fd(), bytes.data(), bytes.size(), m_selection->first)));
    bytes.resize(got);
    // A short read may end inside a character, which is dropped before the bytes are decoded as
    // UTF-8.
    if (got < selected)
        bytes.resize(WholeCharacters(bytes));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // copyCut tells the caller how much of the selection reached the clipboard when it was less
    // than all of it. The return value is the number of bytes copied.
    if (bytes.size() < selected)
        emit copyCut(bytes.size(), selected);
    return bytes.size();
}

void CXmlTextView::MarkLine(std::optional<std::uint64_t> line)
{
    // nullopt removes the mark. A marked line is brought into view as ShowLine does.
    m_marked = line;
    if (line)
        ShowLine(*line);
    viewport()->update();
}

QString CXmlTextView::Shown(const std::string& bytes, std::size_t from, std::size_t to, int& column) const
{
    QString text = QString::fromUtf8(bytes.data() + from, static_cast<qsizetype>(to - from));
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // A tab fills to the next multiple of eight columns: at column 3 it gives 5 blanks.
            // column counts UTF-16 units and is shared by reference between the pieces of one
            // line.
            const int blanks = kTabColumns - column % kTabColumns;
            shown.append(QString(blanks, QLatin1Char(' ')));
            column += blanks;
        } else if (c.unicode() < 0x20) {
            shown.append(QChar(0x2400 + c.unicode())); // control bytes shown as their pictures
            ++column;
        } else {
            shown.append(c);
            ++column;
        }
    }
    return shown;
}

void CXmlTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const QFontMetrics metrics = fontMetrics();
    const int height = LineHeight();
    // The x of the text's first column, moved left by the horizontal scroll.
    const int left = kMarginPx - horizontalScrollBar()->value();
    const int width = viewport()->width();
    int y = 0;
    int widest = m_widest;
    for (const TextLine& line : Lines()) {
        if (m_marked && *m_marked == line.number)
            painter.fillRect(0, y, width, height, QColor(255, 220, 220));
        int x = left;
        // A part of a long line: its mark, and its colours when its start's state is known.
        const int indent = Indent(line);
        if (indent > 0) {
            painter.setPen(colours.color(QPalette::PlaceholderText));
            painter.drawText(x, y + metrics.ascent(), PartMark());
            x += indent;
        }
        // Pieces: the lexer's spans, split where the selection begins and ends.
        std::vector<std::size_t> cuts{0};
        // A part whose start state is unknown is drawn without spans, in the plain text colour.
        const std::vector<xmlsyntax::Span> spans = indent > 0 && !m_part->coloured
                                                       ? std::vector<xmlsyntax::Span>{}
                                                       : xmlsyntax::Spans(line.text, line.state);
        for (const xmlsyntax::Span& span : spans)
            cuts.push_back(span.start);
        std::size_t selFrom = 0, selTo = 0;
        if (m_selection) {
            const std::uint64_t a = std::max(m_selection->first, line.offset);
            const std::uint64_t b = std::min(m_selection->second, line.offset + line.text.size());
            if (a < b) {
                selFrom = static_cast<std::size_t>(a - line.offset);
                selTo = static_cast<std::size_t>(b - line.offset);
                cuts.push_back(selFrom);
                cuts.push_back(selTo);
            }
        }
        cuts.push_back(line.text.size());
        // Sorted and without duplicates, the cuts make pieces that each have one span's colour and
        // lie wholly inside or outside the selection.
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        int column = 0;
        std::size_t spanAt = 0;
        std::size_t c = 0;
        // Drawing stops once x passes the view's right edge, so a line is measured only as far as
        // it was drawn, and widest grows as the view is scrolled across.
        for (; c + 1 < cuts.size() && x < width; ++c) {
            const std::size_t from = cuts[c], to = cuts[c + 1];
            // spanAt moves to the last span starting at or before the piece; that span colours it.
            while (spanAt + 1 < spans.size() && spans[spanAt + 1].start <= from)
                ++spanAt;
            const QString text = Shown(line.text, from, to, column);
            const int advance = metrics.horizontalAdvance(text);
            const bool selected = from >= selFrom && to <= selTo && selFrom < selTo;
            // Pieces left of the view are measured but not drawn.
            if (x + advance >= 0) {
                if (selected) {
                    painter.fillRect(x, y, advance, height, colours.color(QPalette::Highlight));
                    painter.setPen(colours.color(QPalette::HighlightedText));
                } else {
                    painter.setPen(spans.empty() ? colours.color(QPalette::Text) : ColourOf(spans[spanAt].kind, colours));
                }
                painter.drawText(x, y + metrics.ascent(), text);
            }
            x += advance;
        }
        // The mark of a cut line, once its text has been measured to the end:
        // the range across takes it in.
        if (line.cut && c + 1 >= cuts.size()) {
            if (x < width) {
                painter.setPen(colours.color(QPalette::PlaceholderText));
                painter.drawText(x, y + metrics.ascent(), CutMark());
            }
            x += metrics.horizontalAdvance(CutMark());
        }
        widest = std::max(widest, x - left);
        y += height;
    }
    // The width only grows here; Select resets m_widest when another part is drawn.
    if (widest > m_widest) {
        m_widest = widest;
        SyncScrollBars();
    }
}

void CXmlTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        event->accept();
        return;
    }
    const auto page = static_cast<std::uint64_t>(LinesPerPage());
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    // Moving up, by keys or by the wheel, stops following the end; moving down does not.
    case Qt::Key_Up:
        m_followEnd = false;
        SetTop(m_top > 0 ? m_top - 1 : 0);
        break;
    case Qt::Key_Down:
        SetTop(m_top + 1);
        break;
    case Qt::Key_PageUp:
        m_followEnd = false;
        SetTop(m_top > page ? m_top - page : 0);
        break;
    case Qt::Key_PageDown:
        SetTop(m_top + page);
        break;
    // Home scrolls fully left, and with Ctrl it also goes to the first line.
    case Qt::Key_Home:
        if (control)
            GoToStart();
        horizontalScrollBar()->setValue(0);
        break;
    // With Ctrl, End goes to the last page and follows it; without Ctrl, it scrolls fully right.
    case Qt::Key_End:
        if (control)
            GoToEnd();
        else
            horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

std::optional<std::uint64_t> CXmlTextView::OffsetAt(const QPoint& point)
{
    const std::vector<TextLine>& lines = Lines();
    if (lines.empty())
        return std::nullopt;
    // A point below the last row picks the last row read.
    const int row = std::clamp(point.y() / LineHeight(), 0, static_cast<int>(lines.size()) - 1);
    const TextLine& line = lines[static_cast<std::size_t>(row)];
    const QFontMetrics metrics = fontMetrics();
    const int x = point.x() - kMarginPx + horizontalScrollBar()->value() - Indent(line);
    int left = 0;
    int column = 0;
    std::size_t at = 0;
    // Steps one UTF-8 character at a time, its lead byte and continuation bytes together, and
    // stops before the first character whose middle is right of x. With 8-pixel characters, x = 11
    // gives offset 1 and x = 13 gives 2.
    while (at < line.text.size()) {
        std::size_t next = at + 1;
        while (next < line.text.size() && (static_cast<unsigned char>(line.text[next]) & 0xC0) == 0x80)
            ++next;
        const int width = metrics.horizontalAdvance(Shown(line.text, at, next, column));
        if (x < left + width / 2)
            break;
        left += width;
        at = next;
    }
    // A point right of the text gives the offset at the text's end.
    return line.offset + at;
}

void CXmlTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press on a row sets the anchor and clears the selection; with no rows, nothing changes.
    if (const auto offset = OffsetAt(event->position().toPoint())) {
        m_anchor = *offset;
        m_selection.reset();
        viewport()->update();
    }
    event->accept();
}

void CXmlTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if (const auto offset = OffsetAt(event->position().toPoint())) {
        // The selection runs between the anchor and the point in file order; back at the anchor
        // there is no selection.
        if (*offset != m_anchor)
            m_selection = std::make_pair(std::min(m_anchor, *offset), std::max(m_anchor, *offset));
        else
            m_selection.reset();
        viewport()->update();
    }
    event->accept();
}

void CXmlTextView::wheelEvent(QWheelEvent* event)
{
    // One step per 120 units. Smaller deltas, and wheel turns with Shift held, go to
    // QAbstractScrollArea.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || event->modifiers() & Qt::ShiftModifier) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const auto lines = static_cast<std::uint64_t>(std::abs(steps) * kWheelLines);
    if (steps > 0) {
        m_followEnd = false;
        SetTop(m_top > lines ? m_top - lines : 0);
    } else {
        SetTop(m_top + lines);
    }
    event->accept();
}

} // namespace tarnwick
