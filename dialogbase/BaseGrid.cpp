/*
 * A QTableView over its own item model that keeps the title-row height and data-row height as
 * whole text lines and the column widths in pixels, read from and written to settings under a
 * section and key prefix. Initialize must run once before any of this applies; only after it do
 * header resizes count and does the destructor save. User resizes, from the headers or a drag on
 * the title's lower edge, snap to line counts, and m_sizing marks the grid's own resizes so they
 * are not taken as the user's. Current-cell and selection changes are merged into one queued
 * rowChanged notice, rows counted from 1 and 0 standing for no single row.
 */
#include "dialogbase/BaseGrid.h"

#include "core/SettingsKeys.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace tarnwick {

namespace {

// Key names appended to m_prefix, so grids with different prefixes keep separate values in one
// section.
constexpr char kTitleLines[] = "TitleLines";
constexpr char kDataLines[] = "DataLines";
constexpr char kColumnWidths[] = "ColumnWidths";

// Text lines of a row: from the kit's one-line row, a row is one text line
// (less its overlap) taller per further line.
constexpr int kRowMargin = 4;

// atoi: optional blanks and sign, then digits; anything else ends the number.
long long ParseLeadingNumber(std::string_view text)
{
    // For example " -12px" gives -12 and "abc" gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Digits beyond the bound change nothing: the value is cut to the range anyway.
    constexpr long long kBound = 1LL << 40;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kBound, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

} // namespace

CBaseGrid::CBaseGrid(int columnCount, std::string section, std::string prefix, QWidget* parent)
    : QTableView(parent), m_columnCount(std::max(0, columnCount)), m_section(std::move(section)),
      m_prefix(std::move(prefix))
{
    setModel(&m_model);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { OnSectionResized(Qt::Horizontal, logical, newSize); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { OnSectionResized(Qt::Vertical, logical, newSize); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this] { QMetaObject::invokeMethod(this, &CBaseGrid::gridNotify, Qt::QueuedConnection); });
    // Mouse tracking lets moves without a pressed button reach the filter, for the cursor change
    // near the title's edge.
    horizontalHeader()->viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->setMouseTracking(true);
}

CBaseGrid::~CBaseGrid()
{
    // A grid never initialized saves nothing, so stored values it never loaded are not
    // overwritten.
    if (m_initialized)
        SaveLayout();
}

bool CBaseGrid::AllowHide(int) const
{
    return false;
}

void CBaseGrid::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    m_model.setColumnCount(m_columnCount);
    m_model.setRowCount(0);
    // Every width starts at 0, not set; LoadLayout replaces them only when there is a section.
    m_columnWidths.assign(static_cast<std::size_t>(m_columnCount), 0);
    verticalHeader()->setFixedWidth(kRowHeaderWidth);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setDragEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    verticalHeader()->setSectionsMovable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setMinimumSectionSize(1);
    // Layout first, then the font, then the data height, because row heights come from the font's
    // metrics.
    LoadLayout();
    SetStandardFont();
    m_dataRowHeight = GetRowHeightForLines(m_dataLines);
    ApplyTitleHeight();
    ApplyDataRowHeight();
    QFont headerFont = horizontalHeader()->font();
    headerFont.setWeight(QFont::Normal);
    horizontalHeader()->setFont(headerFont);
}

// ---- Layout ----------------------------------------------------------------------

int CBaseGrid::ClampLines(int lines)
{
    // A hand-edited value must not make rows taller than any screen.
    return std::clamp(lines, 1, kMaxLines);
}

std::vector<int> CBaseGrid::ParseColumnWidths(std::string_view text, int columnCount)
{
    // Every column gets an entry, 0 where the text gives none; entries beyond columnCount are
    // ignored.
    std::vector<int> widths(static_cast<std::size_t>(std::max(0, columnCount)), 0);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::size_t column = 0;
    while (!text.empty() && column < widths.size()) {
        const std::size_t comma = text.find(',');
        // 0, a negative or an unreadable number: not set; else 1 to kMaxColumnWidth.
        const long long width = ParseLeadingNumber(text.substr(0, comma));
        // With 4 columns, " 120, -5,abc" gives {120, 0, 0, 0}.
        widths[column++] = width <= 0 ? 0 : static_cast<int>(std::min<long long>(width, kMaxColumnWidth));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return widths;
}

std::string CBaseGrid::FormatColumnWidths(const std::vector<int>& widths)
{
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i)
            text += ',';
        // Comma-joined without blanks, the form ParseColumnWidths reads back; no widths give an
        // empty text.
        text += std::to_string(widths[i]);
    }
    return text;
}

void CBaseGrid::LoadLayout()
{
    if (m_section.empty())
        return;
    m_titleLines = ClampLines(settings::readInt(m_section, m_prefix + kTitleLines, 1));
    m_dataLines = ClampLines(settings::readInt(m_section, m_prefix + kDataLines, 1));
    m_columnWidths = ParseColumnWidths(settings::readText(m_section, m_prefix + kColumnWidths), m_columnCount);
}

void CBaseGrid::SaveLayout() const
{
    if (m_section.empty())
        return;
    settings::writeInt(m_section, m_prefix + kTitleLines, m_titleLines);
    settings::writeInt(m_section, m_prefix + kDataLines, m_dataLines);
    settings::writeText(m_section, m_prefix + kColumnWidths, FormatColumnWidths(m_columnWidths));
}

// ---- Heights and widths -------------------------------------------------------------

int CBaseGrid::DefaultRowHeight() const
{
    return fontMetrics().height() + kRowMargin;
}

int CBaseGrid::GetRowHeightForLines(int lines) const
{
    if (lines <= 1)
        return DefaultRowHeight();
    const int fontHeight = fontMetrics().height();
    // From 20 pixels up, each further line adds one pixel less than the font height.
    const int perLine = fontHeight >= 20 ? fontHeight - 1 : fontHeight;
    // Font height 16 and 3 lines: 20 + 16 * 2 - 1 = 51; font height 22 and 2 lines: 26 + 21 - 1 =
    // 46.
    return DefaultRowHeight() + perLine * (lines - 1) - 1;
}

int CBaseGrid::SnapLines(int height) const
{
    // Font height 16 gives 20, 35 and 51 pixels for 1 to 3 lines, so 27 snaps to 1 line (54 < 55)
    // and 28 to 2 (56 < 86).
    for (int lines = 1; lines < kMaxLines; ++lines) {
        // Below the midpoint of this line count's height and the next one's.
        if (2 * height < GetRowHeightForLines(lines) + GetRowHeightForLines(lines + 1))
            return lines;
    }
    return kMaxLines;
}

int CBaseGrid::MinimumColumnWidthFor(int averageCharWidth)
{
    // 1000 / (1000 / w) rounds the width as the grid kit does; a font of no
    // width, or wider than 1000 pixels, would divide by zero.
    if (averageCharWidth <= 0)
        return 1;
    if (averageCharWidth > 1000)
        return 1000;
    // Width 7: 1000 / 7 = 142, then 1000 / 142 = 7; width 300: 1000 / 3 = 333, so large widths
    // round up.
    return 1000 / (1000 / averageCharWidth);
}

int CBaseGrid::MinimumColumnWidth() const
{
    return MinimumColumnWidthFor(fontMetrics().averageCharWidth());
}

void CBaseGrid::SetStandardFont()
{
    QFont standard = font();
    // QFontInfo gives the pixel size actually used, also for a font set in points; the grid's font
    // is two pixels larger.
    standard.setPixelSize(QFontInfo(standard).pixelSize() + 2);
    standard.setWeight(QFont::Normal);
    standard.setItalic(false);
    standard.setUnderline(false);
    standard.setStrikeOut(false);
    setFont(standard);
    horizontalHeader()->setMinimumSectionSize(MinimumColumnWidth());
    viewport()->update();
}

void CBaseGrid::ApplyTitleHeight()
{
    horizontalHeader()->setFixedHeight(GetRowHeightForLines(m_titleLines));
}

void CBaseGrid::ApplyDataRowHeight()
{
    // While this is set, OnSectionResized ignores the resizes below, so they are not snapped
    // again.
    m_sizing = true;
    // The default size covers rows added later; the loop sets the rows already there.
    verticalHeader()->setDefaultSectionSize(m_dataRowHeight);
    for (int row = 0; row < m_model.rowCount(); ++row)
        verticalHeader()->resizeSection(row, m_dataRowHeight);
    m_sizing = false;
    // Every data row follows: the whole grid is drawn again.
    viewport()->update();
}

// ---- What the user does ---------------------------------------------------------------

void CBaseGrid::OnUserResizedRow(int row, int height)
{
    const int lines = SnapLines(height);
    // Row 0 is the title: only its height changes.
    if (row == 0) {
        m_titleLines = lines;
        ApplyTitleHeight();
        return;
    }
    // Any data row sets the line count of all data rows.
    m_dataLines = lines;
    m_dataRowHeight = GetRowHeightForLines(lines);
    ApplyDataRowHeight();
}

void CBaseGrid::OnUserResizedColumn(int column, int width)
{
    if (column < 1 || column > m_columnCount)
        return;
    // A width below the font's minimum, 0 from hiding included, is raised to it and the header is
    // set back to it.
    const int kept = std::max(width, MinimumColumnWidth());
    m_columnWidths[static_cast<std::size_t>(column - 1)] = kept;
    if (kept != horizontalHeader()->sectionSize(column - 1)) {
        m_sizing = true;
        horizontalHeader()->resizeSection(column - 1, kept);
        m_sizing = false;
    }
}

void CBaseGrid::OnSectionResized(Qt::Orientation orientation, int logical, int newSize)
{
    if (m_sizing || !m_initialized)
        return;
    if (newSize == 0) {
        // Hiding sets the section's size to 0 first and marks it hidden after:
        // the refusal looks once that is done.
        QTimer::singleShot(0, this, [this] { RefuseHiding(); });
    }
    // Header sections count from 0; the handlers count from 1, leaving 0 for the title.
    if (orientation == Qt::Horizontal)
        OnUserResizedColumn(logical + 1, newSize);
    else
        OnUserResizedRow(logical + 1, newSize);
}

void CBaseGrid::RefuseHiding()
{
    for (int column = 0; column < m_model.columnCount(); ++column) {
        if (isColumnHidden(column) && !AllowHide(column + 1)) {
            m_sizing = true;
            setColumnHidden(column, false);
            horizontalHeader()->resizeSection(column, MinimumColumnWidth());
            m_sizing = false;
            // Only columns within m_columnCount have a stored width.
            if (column < m_columnCount)
                m_columnWidths[static_cast<std::size_t>(column)] = MinimumColumnWidth();
        }
    }
    bool shown = false;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        // Rows are always shown again; none may stay hidden.
        if (isRowHidden(row)) {
            setRowHidden(row, false);
            shown = true;
        }
    }
    if (shown)
        ApplyDataRowHeight();
}

bool CBaseGrid::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* title = horizontalHeader()->viewport();
    // Only the title viewport is handled here, and only after Initialize.
    if (watched != title || !m_initialized)
        return QTableView::eventFilter(watched, event);
    const auto nearEdge = [title](const QMouseEvent& mouse) {
        return mouse.position().y() >= title->height() - kTitleGrip;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() != Qt::LeftButton || !nearEdge(mouse))
            return false;
        m_titleDrag = true;
        m_titleDragStartY = static_cast<int>(mouse.globalPosition().y());
        m_titleDragStartHeight = horizontalHeader()->height();
        return true;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (m_titleDrag) {
            const int height = m_titleDragStartHeight + static_cast<int>(mouse.globalPosition().y()) - m_titleDragStartY;
            // The height follows the mouse freely, never below 1 pixel, and snaps only on release.
            horizontalHeader()->setFixedHeight(std::max(1, height));
            return true;
        }
        if (nearEdge(mouse))
            title->setCursor(Qt::SplitVCursor);
        else
            title->unsetCursor();
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!m_titleDrag)
            return false;
        m_titleDrag = false;
        // The height dragged to snaps to whole text lines.
        OnUserResizedRow(0, horizontalHeader()->height());
        return true;
    default:
        return false;
    }
}

// ---- Row notices --------------------------------------------------------------------------

void CBaseGrid::NotifyRowChanged(int row)
{
    // A repeated 0 is sent once; a repeated data row is sent each time.
    if (row == 0 && m_lastNotifiedRow == 0)
        return;
    m_lastNotifiedRow = row;
    emit rowChanged(row);
}

std::vector<int> CBaseGrid::SelectedRows(std::size_t limit) const
{
    std::set<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // Distinct rows, sorted, at most limit of them; PostRowNotice asks for 2, enough to tell
        // one row from several.
        for (int row = range.top(); row <= range.bottom() && rows.size() < limit; ++row)
            rows.insert(row);
        if (rows.size() >= limit)
            break;
    }
    return {rows.begin(), rows.end()};
}

void CBaseGrid::OnCurrentChanged(const QModelIndex&)
{
    m_currentMoved = true;
    ScheduleRowNotice();
}

void CBaseGrid::OnSelectionChanged()
{
    m_selectionChanged = true;
    ScheduleRowNotice();
}

void CBaseGrid::ScheduleRowNotice()
{
    // A click moves the current cell before it changes the selection: the
    // notice is posted, and looks at both once the click is done.
    if (m_noticePending)
        return;
    // Changes before the posted call runs only set their flags.
    m_noticePending = true;
    QMetaObject::invokeMethod(this, [this] { PostRowNotice(); }, Qt::QueuedConnection);
}

void CBaseGrid::PostRowNotice()
{
    m_noticePending = false;
    const bool moved = std::exchange(m_currentMoved, false);
    const bool changed = std::exchange(m_selectionChanged, false);
    const std::vector<int> rows = SelectedRows(2);
    if (moved) {
        const QModelIndex current = currentIndex();
        // No valid current cell, or a selection of several rows or of a row other than the current
        // one, gives 0; an empty selection still gives the current row, so clicking a cell in
        // logical row 4 alone gives rowChanged(5).
        if (!current.isValid() || (!rows.empty() && (rows.size() > 1 || rows.front() != current.row())))
            NotifyRowChanged(0);
        else
            NotifyRowChanged(current.row() + 1);
    } else if (changed && rows.size() > 1) {
        // Without a move, only a selection spanning several rows is told; a change to one row or
        // none sends nothing.
        NotifyRowChanged(0);
    }
}

} // namespace tarnwick
