/*
 * Shows the rows of the host's selected template level in a grid through CTableModel, and writes
 * the user's layout changes back into the frame's display fields. Widths are kept in characters
 * and row and header heights in whole lines; column moves and hides change the fields' display
 * positions and hidden flags, and then the columns are set up again. ShowTemplate chooses between
 * clearing the view, rebuilding the tables, refreshing the columns and reopening the query.
 * Commands, the context menu and keys all pass through IsCommandEnabled and RunCommand. Command
 * and search code count grid rows and columns from 1, with row 0 the titles and column 0 the row
 * numbers, while model indexes and header sections count from 0. m_adjusting silences the header
 * signals raised by the view's own resizes, and m_searchCell holds a found title cell, which the
 * grid's current index cannot hold.
 */
#include "outputui/TableView.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/FindController.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/FindProgressDlg.h"
#include "dialogbase/WindowUtils.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"
#include "engine/ProcessObjects.h"
#include "engine/PlLevel.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/FieldPropertiesNames.h"
#include "outputui/OutputFrame.h"
#include "outputui/TableViewHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarnwick {

namespace {

constexpr int kPadding = 6;          // pixels beside a column's characters
constexpr int kRowNumberChars = 8;   // width of the row-number column
constexpr int kMaxSnapLines = 6;
// A line key divided by this gives the report page, and the remainder gives the line on that page.
constexpr int kLinesPerPage = 256;   // the line key's lines per page

// The context menu's commands, in the order shown. A command the frame has no action for is left
// out.
constexpr int kMenuCommands[] = {tablecmd::kFont,          tablecmd::kAutosize,     tablecmd::kShowHideColumn,
                                 tablecmd::kCopy,          tablecmd::kFind,         tablecmd::kFindNext,
                                 tablecmd::kFindInReport,  tablecmd::kAddCalculatedField,
                                 tablecmd::kCalculatedFields, tablecmd::kAddressBlocks, tablecmd::kFilter,
                                 tablecmd::kDeleteField,   tablecmd::kProperties};

// The settings' face and size, bounded so that a damaged value still gives a
// usable grid.
std::pair<std::string, int> ReadFontSetting()
{
    // A face longer than the limit is cut, an empty one becomes the default face, and a size
    // outside the allowed range becomes the default size.
    std::string face = settings::readText(CTableView::kSection, keys::kFont, CTableView::kDefaultFace);
    if (face.size() > static_cast<std::size_t>(CTableView::kMaxFaceLength))
        face.resize(static_cast<std::size_t>(CTableView::kMaxFaceLength));
    if (face.empty())
        face = CTableView::kDefaultFace;
    int size = settings::readInt(CTableView::kSection, keys::kFontSize, CTableView::kDefaultFontSize);
    if (size < CTableView::kMinFontSize || size > CTableView::kMaxFontSize)
        size = CTableView::kDefaultFontSize;
    return {face, size};
}

} // namespace

CTableView::CTableView(IOutputFrame& frame, ITableViewHost& host, QWidget* parent)
    : QTableView(parent), m_frame(frame), m_host(host), m_fields(frame.Fields()), m_model(frame.Fields(), this)
{
    setObjectName(QStringLiteral("TableView"));
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(true);
    horizontalHeader()->setSectionsMovable(true);
    // A zero minimum lets the user drag a column to nothing; OnSectionResized then hides its
    // field.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    // A field name wider than its column shows its beginning, as the printed
    // titles do; a centred one would be cut at both ends.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Rows can be dragged to any height; OnRowResized snaps the height to a whole number of lines
    // for every row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CTableView::OnSectionResized);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &CTableView::OnRowResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &CTableView::OnSectionMoved);
    // A double click on a column border fits that column over the rows the
    // fitting measures (not the grid's own fit to the rows on the screen);
    // on a column title it opens the field's properties.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int section) { AutosizeColumns(section + 1, section + 1); });
    // A click on a title makes the grid's current cell current, as a click on
    // a cell does: a column title that a search found gives way to it even
    // when the grid's current cell stays where it was.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
        connect(header, &QHeaderView::sectionPressed, this, [this] {
            // Pressing a title matters only while a search's title cell is current.
            if (!m_searchCell)
                return;
            m_searchCell.reset();
            ShowColumnDescription();
        });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        // Ctrl with a double click on a title does nothing, as it does on a cell.
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
            return;
        m_searchCell.reset();
        if (m_model.rowCount() > 0)
            setCurrentIndex(m_model.index(std::max(0, rowAt(0)), section));
        RunCommand(tablecmd::kProperties);
    });

    const auto [face, size] = ReadFontSetting();
    // The font comes first, because the row-number column's width depends on its character width.
    SetTableFont(face, size);
    UpdateRowNumberColumn();
}

CTableView::~CTableView()
{
    settings::writeText(kSection, keys::kFont, cp1252::fromQString(m_font.family()));
    // The size is saved as whole points.
    settings::writeInt(kSection, keys::kFontSize, static_cast<int>(std::lround(m_font.pointSizeF())));
    CloseRowset();
}

// ---- Showing the selected template ------------------------------------------

bool CTableView::CanUseTableView() const
{
    // The view is usable only with a template selected, a report loaded and the engine idle.
    return m_host.SelectedTemplate() >= 0 && m_host.IsReportLoaded() && m_frame.IsEngineIdle();
}

void CTableView::OnUpdate()
{
    ShowTemplate(m_host.SelectedTemplate());
    ShowFilterStatus();
}

void CTableView::Clear()
{
    m_model.Clear();
    m_searchCell.reset();
}

bool CTableView::ShowTemplate(int level)
{
    UpdateRowNumberColumn();
    // An invalid level or no report clears the view but still records the level asked for.
    if (level < 0 || level >= kLevelCount || !m_host.IsReportLoaded()) {
        Clear();
        m_level = level;
        viewport()->update();
        return false;
    }
    // The work database belongs to a running job: nothing is read until it ends.
    if (!m_frame.IsEngineIdle()) {
        CloseRowset();
        Clear();
        // Setting -1 makes the next ShowTemplate see any level as new, which sets up the columns
        // and opens the query again.
        m_level = -1;
        viewport()->update();
        return false;
    }
    if (m_fields.AreTablesOutOfDate()) {
        CloseRowset();
        // The view is cleared only when the build starts; either way nothing is shown yet.
        if (m_host.StartBuildTables(-1)) {
            Clear();
            m_level = -1;
            viewport()->update();
        }
        return false;
    }
    // While busy, CellSearchText gives no text, so a search cannot read half-built columns.
    m_model.SetBusy(true);
    // For the same level the rowset is kept, and the columns are taken again only if they changed.
    if (level == m_level) {
        // Fields freed since the columns were taken: they are taken again.
        if (m_columnsChanged || m_model.AreColumnsStale())
            SetupColumns();
    } else {
        clearSelection();
        m_level = level;
        SetupColumns();
        // Its result is not used here: a query that failed to open is retried below.
        OpenTableQuery();
    }
    bool opened = true;
    if (!m_model.IsOpen())
        opened = OpenTableQuery();
    m_model.SetBusy(false);
    if (opened)
        viewport()->update();
    return opened;
}

bool CTableView::OpenTableQuery()
{
    if (m_level < 0 || m_level >= kLevelCount)
        return false;
    PlLevel& record = GetLevelArray()[m_level];
    // The filter applies only when it is on and its criteria still validate against the current
    // fields.
    const bool filtered = record.IsFilterOn() && record.GetCriteria().Validate(&m_fields);
    // A filter whose criteria no longer hold is switched off here.
    if (!filtered)
        record.SetFilterOn(false);
    ShowFilterStatus();
    return m_model.OpenQuery(m_level, filtered);
}

bool CTableView::CloseRowset() { return m_model.CloseRowset(); }

void CTableView::SetupColumns()
{
    m_columnsChanged = false;
    std::vector<CDisplayField*> columns;
    columns.reserve(static_cast<std::size_t>(m_fields.GetDisplayFieldCount()));
    for (int i = 0; i < m_fields.GetDisplayFieldCount(); ++i) {
        CDisplayField* display = m_fields.GetDisplayFieldAt(i);
        // The columns are the visible display fields of this level, in the field list's order.
        if (display && !display->IsHidden() && display->GetField() && display->GetField()->GetLevel() == m_level)
            columns.push_back(display);
    }
    m_searchCell.reset();
    // Plain positions: the selection's own indexes do not outlive the model's reset.
    std::vector<QRect> selected;
    if (selectionModel()) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            selected.emplace_back(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    }
    // The current cell is kept as x = column, y = row, counted from 0.
    const QPoint current = currentIndex().isValid() ? QPoint(currentIndex().column(), currentIndex().row())
                                                    : QPoint(-1, -1);
    m_model.SetColumns(std::move(columns));
    RestoreSelection(selected, current);
    // The header sections are new after the model's reset, so widths and heights are set again.
    ApplyColumnWidths();
    ApplyRowHeights();
    ShowColumnDescription();
}

void CTableView::RestoreSelection(const std::vector<QRect>& selected, QPoint current)
{
    // Each range again, clipped to the table as it now is.
    const int rows = m_model.rowCount();
    const int columns = m_model.columnCount();
    if (rows <= 0 || columns <= 0)
        return;
    if (current.x() >= 0 && current.y() >= 0)
        setCurrentIndex(m_model.index(std::min(current.y(), rows - 1), std::min(current.x(), columns - 1)));
    QItemSelection clipped;
    for (const QRect& range : selected) {
        // Ranges that start beyond the table are dropped; the rest are cut at the last row and
        // column.
        if (range.top() >= rows || range.left() >= columns)
            continue;
        clipped.select(m_model.index(range.top(), range.left()),
                       m_model.index(std::min(range.bottom(), rows - 1), std::min(range.right(), columns - 1)));
    }
    // ClearAndSelect with nothing clipped leaves no selection at all.
    selectionModel()->select(clipped, QItemSelectionModel::ClearAndSelect);
}

bool CTableView::ReapplyFilter(bool reopen)
{
    // With no level or no filter on, it returns true without reopening anything.
    if (m_level < 0 || m_level >= kLevelCount)
        return true;
    PlLevel& record = GetLevelArray()[m_level];
    if (!record.IsFilterOn())
        return true;
    const bool valid = record.GetCriteria().Validate(&m_fields);
    // The rowset is closed before the filter is evaluated again, or before the filter is switched
    // off.
    CloseRowset();
    if (valid) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_model.SetBusy(true);
        m_host.EvaluateTemplateFilter(m_level);
        m_model.SetBusy(false);
        QApplication::restoreOverrideCursor();
    } else {
        record.SetFilterOn(false);
    }
    // Without reopen the rowset stays closed and the result is false.
    return reopen ? OpenTableQuery() : false;
}

bool CTableView::RebuildTables()
{
    CloseRowset();
    // When the build does not start, the rowset stays closed and the level stays as it is.
    if (!m_host.StartBuildTables(m_level))
        return false;
    Clear();
    m_level = -1;
    viewport()->update();
    return true;
}

void CTableView::ShowFilterStatus()
{
    // The filter state is shown only for a valid level with a report loaded.
    if (m_level >= 0 && m_level < kLevelCount && m_host.IsReportLoaded())
        m_host.SetStatusMessage(GetLevelArray()[m_level].IsFilterOn() ? tabletext::kFilterApplied
                                                                      : tabletext::kNotFiltered);
    else
        m_host.SetStatusMessage(0);
    ShowColumnDescription();
}

std::string CTableView::ColumnDescription(int column) const
{
    // Column 0 or below means the current cell's column, which is 0 when there is no current cell.
    if (column <= 0) {
        const auto cell = CurrentCell();
        column = cell ? cell->second : 0;
    }
    const CDisplayField* display = GetColumnField(column);
    if (!display || !display->GetField())
        return {};
    // The text reads as name - type - kind, with the calculation style in parentheses added
    // straight after.
    std::string text = display->GetField()->GetName();
    const std::string type = GetFieldTypeName(display);
    if (!type.empty())
        text += " - " + type;
    const std::string kind = GetFieldKindName(display);
    if (!kind.empty())
        text += " - " + kind;
    if (display->GetField()->IsCalculated())
        text += "(" + static_cast<const CCalcField*>(display->GetField())->GetStyleName() + ")";
    return text;
}

void CTableView::ShowColumnDescription() { m_host.SetFirstPaneText(ColumnDescription()); }

// ---- Layout ----------------------------------------------------------------

void CTableView::SetTableFont(const std::string& face, int pointSize)
{
    // The face is cut to the length limit, the size is held in range, and the style is made plain.
    QFont font(cp1252::toQString(face.substr(0, static_cast<std::size_t>(kMaxFaceLength))));
    font.setPointSize(std::clamp(pointSize, kMinFontSize, kMaxFontSize));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setWeight(QFont::Normal);
    SetTableFont(font);
}

void CTableView::SetTableFont(const QFont& font)
{
    m_font = font;
    const QFontMetrics metrics(m_font);
    // The wider of the average character and '2', and at least 1; every conversion between
    // characters and pixels in the view uses it.
    m_charWidth = std::max({1, metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('2'))});
    setFont(m_font);
    // Headers are not bold.
    QFont header = m_font;
    header.setWeight(QFont::Normal);
    horizontalHeader()->setFont(header);
    verticalHeader()->setFont(header);
    ApplyColumnWidths();
    ApplyRowHeights();
    // The row-number column is eight characters wide, so its width changes with the font.
    UpdateRowNumberColumn();
    viewport()->update();
}

int CTableView::HeightOfLines(int lines) const
{
    const QFontMetrics metrics(m_font);
    const int lineHeight = metrics.lineSpacing();
    // One line is the font height plus the padding, and each further line adds the line spacing.
    // The spacing is one less when it is 20 or more, and a multi-line total loses 1. With height
    // 16 and spacing 17, one line is 22 and three lines are 22 + 34 − 1 = 55.
    const int single = metrics.height() + kPadding;
    if (lines <= 1)
        return single;
    return single + (lines - 1) * (lineHeight >= 20 ? lineHeight - 1 : lineHeight) - 1;
}

int CTableView::ColumnWidth(int column) const
{
    // Column 0 is the row numbers: eight characters plus padding, or 0 (hidden) while the view is
    // unusable.
    if (column == 0)
        return CanUseTableView() ? kRowNumberChars * m_charWidth + kPadding : 0;
    const CDisplayField* display = GetColumnField(column);
    const int width = display ? display->GetDisplayWidth() * m_charWidth : 0;
    // A column with no field or no display width takes the header's default section size.
    return width > 0 ? width + kPadding : horizontalHeader()->defaultSectionSize();
}

void CTableView::ApplyColumnWidths()
{
    // Grid column c is header section c − 1; m_adjusting keeps these resizes from being stored
    // back as user changes.
    m_adjusting = true;
    for (int column = 1; column <= m_model.columnCount(); ++column)
        horizontalHeader()->resizeSection(column - 1, ColumnWidth(column));
    m_adjusting = false;
}

void CTableView::ApplyRowHeights()
{
    m_adjusting = true;
    const int height = HeightOfLines(m_dataLines);
    // Every data row, the one the user dragged too, takes the one height.
    verticalHeader()->setDefaultSectionSize(height);
    // The title row's height follows its own line count, separate from the data rows'.
    horizontalHeader()->setFixedHeight(HeightOfLines(m_headerLines));
    m_adjusting = false;
}

void CTableView::UpdateRowNumberColumn()
{
    const int width = ColumnWidth(0);
    verticalHeader()->setVisible(width > 0);
    if (width > 0)
        verticalHeader()->setFixedWidth(width);
}

void CTableView::StoreColumnWidth(int column, int width)
{
    CDisplayField* display = GetColumnField(column);
    // Column 0 has no display field, so the row numbers' width is never stored.
    if (column <= 0 || !display || m_charWidth <= 0)
        return;
    // During a fit no column is made wider than the fitting limit.
    if (m_fitting)
        width = std::min(width, m_fitLimit);
    // This is the number of whole characters, rounded up, that the width minus the padding needs,
    // and at least 1. With 8-pixel characters a width of 79 gives ceil(73 / 8) = 10, and the
    // section snaps to 86.
    const int characters = std::max(1, (width + m_charWidth - 7) / m_charWidth);
    // The profile is marked modified only when the width in characters actually changes.
    if (characters != display->GetDisplayWidth()) {
        display->SetDisplayWidth(characters);
        m_host.SetProfileModified();
    }
    m_adjusting = true;
    horizontalHeader()->resizeSection(column - 1, characters * m_charWidth + kPadding);
    m_adjusting = false;
}

void CTableView::StoreRowHeight(int row, int height)
{
    // The height snaps to the nearest of 1 to 6 lines, with each boundary halfway between two
    // neighbouring heights. Anything taller than the 5/6 boundary gives 6.
    int lines = kMaxSnapLines;
    for (int n = 1; n < kMaxSnapLines; ++n) {
        if (height < (HeightOfLines(n) + HeightOfLines(n + 1)) / 2) {
            lines = n;
            break;
        }
    }
    // Row 0 sets the title row's lines; any data row sets the line count shared by all data rows.
    if (row > 0)
        m_dataLines = lines;
    else
        m_headerLines = lines;
    ApplyRowHeights();
    viewport()->update();
}

void CTableView::OnSectionResized(int section, int /*oldSize*/, int newSize)
{
    if (m_adjusting)
        return;
    // Shrunk away: the field is hidden rather than drawn at no width.
    if (newSize <= 0) {
        // Header sections count from 0, grid columns from 1.
        HideColumn(section + 1);
        return;
    }
    StoreColumnWidth(section + 1, newSize);
}

void CTableView::OnRowResized(int section, int /*oldSize*/, int newSize)
{
    if (!m_adjusting)
        StoreRowHeight(section + 1, newSize);
}

void CTableView::OnSectionMoved(int /*logical*/, int oldVisual, int newVisual)
{
    if (m_adjusting)
        return;
    // The header shows the model's order: the move is taken back there and
    // made in the display positions, from which the columns are set up again.
    m_adjusting = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_adjusting = false;
    // The display positions are reordered and SetupColumns rebuilds the sections in the new order.
    MoveColumns(oldVisual + 1, oldVisual + 1, newVisual + 1);
}

bool CTableView::MoveColumns(int first, int last, int destination)
{
    const int count = m_model.columnCount();
    // All three columns must be data columns from 1 to the column count.
    if (first <= 0 || last <= 0 || destination <= 0 || first > count || last > count || destination > count)
        return false;
    if (first > last)
        std::swap(first, last);
    // A block moving right ends where the column at target stood, so its first column lands on
    // destination. Moving columns 2..3 to 3 gives target 4, and the block takes 3..4. A target
    // inside the block means nothing moves.
    const int target = first < last && first < destination ? last + destination - first : destination;
    if (target >= first && target <= last)
        return false;
    const CDisplayField* firstField = GetColumnField(first);
    const CDisplayField* lastField = GetColumnField(last);
    // A target past the end is held at the last column, so the block ends there.
    const CDisplayField* targetField = GetColumnField(std::min(target, count));
    if (!firstField || !lastField || !targetField)
        return false;
    // These are positions in the whole display-field list, which also counts hidden fields and
    // fields of other levels.
    const int b = firstField->GetColumn();
    const int c = lastField->GetColumn();
    const int a = targetField->GetColumn();
    const int n = c - b + 1;
    std::vector<CDisplayField*> block;
    for (int column = first; column <= last; ++column)
        block.push_back(GetColumnField(column));
    const std::set<CDisplayField*> inBlock(block.begin(), block.end());
    for (int i = 0; i < m_fields.GetDisplayFieldCount(); ++i) {
        CDisplayField* display = m_fields.GetDisplayFieldAt(i);
        const int position = display ? display->GetColumn() : 0;
        if (!display || position == 0 || inBlock.count(display))
            continue;
        // Fields between the target and the block shift by n toward the gap the block leaves.
        if (a < b && position >= a && position <= b - 1)
            display->SetColumn(position + n);
        else if (a > c && position >= c + 1 && position <= a)
            display->SetColumn(position - n);
    }
    // The block then takes consecutive positions from where it lands.
    int position = a < b ? a : a - n + 1;
    for (CDisplayField* display : block)
        display->SetColumn(position++);
    m_fields.SortDisplayFields();
    SetupColumns();
    m_host.SetProfileModified();
    viewport()->update();
    return true;
}

void CTableView::HideColumn(int column)
{
    CDisplayField* display = GetColumnField(column);
    // A column with no display field cannot be hidden.
    if (!display)
        return;
    display->SetHidden(true);
    m_host.SetProfileModified();
    SetupColumns();
    viewport()->update();
}

int CTableView::FittingLimit() const
{
    int width = viewport()->width();
    // While the vertical scroll bar is hidden its width is kept free anyway, and one character
    // more is left spare.
    if (!verticalScrollBar()->isVisible())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width - m_charWidth;
}

void CTableView::AutosizeColumns(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    // The columns are held to 1 through the column count; an empty range fits nothing.
    first = std::max(first, 1);
    last = std::min(last, m_model.columnCount());
    if (first > last)
        return;
    m_fitLimit = FittingLimit();
    m_fitting = true;
    m_model.SetFitting(true);
    const int rows = m_model.RowCount();
    int from = 0;
    // A large table is measured over a window of rows starting 2500 rows above the top visible
    // row, held so that it does not run past the last row. A smaller table is measured whole.
    if (rows >= kMaxFitRows) {
        const int top = std::max(0, rowAt(0)) + 1; // grid rows count from 1
        from = top > 2501 ? top - 2500 : 0;
        from = std::min(from, rows - kMaxFitRows + 1);
    }
    const int to = std::min(rows, from + kMaxFitRows - 1); // grid rows from..to, row 0 the header
    const QFontMetrics cells(m_font);
    const QFontMetrics headers(horizontalHeader()->font());
    for (int column = first; column <= last; ++column) {
        const CDisplayField* display = GetColumnField(column);
        if (!display || !display->GetField())
            continue;
        // The field name, in the header's font, sets the smallest width.
        int widest = headers.horizontalAdvance(cp1252::toQString(display->GetField()->GetName()));
        for (int row = std::max(from, 1); row <= to; ++row) {
            // Display widths count characters: a text gets at least one
            // character's width for each of its characters, or its number
            // would not fit them.
            if (const auto text = m_model.CellText(row - 1, column - 1, false))
                widest = std::max({widest, cells.horizontalAdvance(cp1252::toQString(*text)),
                                   static_cast<int>(text->size()) * m_charWidth});
        }
        // With m_fitting set, this caps the width at the fitting limit and snaps it to whole
        // characters.
        StoreColumnWidth(column, widest + kPadding);
    }
    m_model.SetFitting(false);
    m_fitting = false;
    viewport()->update();
}

// ---- Cells ---------------------------------------------------------------------

std::optional<std::pair<int, int>> CTableView::CurrentCell() const
{
    // A title cell found by a search takes precedence over the grid's current cell.
    if (m_searchCell)
        return m_searchCell;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return std::nullopt;
    // Converted to grid coordinates, which count from 1.
    return std::pair{index.row() + 1, index.column() + 1};
}

void CTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Any move of the grid's current cell drops a found title cell.
    m_searchCell.reset();
    ShowColumnDescription();
}

std::optional<std::string> CTableView::CellSearchText(int row, int column)
{
    // While the model is busy there is no text, which ends a search; row 0 searches the field
    // names.
    if (m_model.IsBusy() || column <= 0)
        return std::nullopt;
    if (row == 0) {
        const CDisplayField* display = GetColumnField(column);
        if (!display || !display->GetField())
            return std::nullopt;
        return display->GetField()->GetName();
    }
    return m_model.CellText(row - 1, column - 1, false);
}

std::string CTableView::SelectedText(int maxRows, int* selectedRows) const
{
    if (selectedRows)
        *selectedRows = 0;
    // Rows and columns here count from 0, as model indexes do.
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    // The selection is walked as its ranges: a whole table selected is one
    // range, however many cells it covers.
    std::vector<QItemSelectionRange> ranges;
    int left = 0, right = -1;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.isEmpty())
            continue;
        left = ranges.empty() ? range.left() : std::min(left, range.left());
        right = ranges.empty() ? range.right() : std::max(right, range.right());
        ranges.push_back(range);
    }
    if (ranges.empty())
        return {};
    std::sort(ranges.begin(), ranges.end(),
              [](const QItemSelectionRange& a, const QItemSelectionRange& b) { return a.top() < b.top(); });
    // Only rows that hold a selected cell count and go: rows between two
    // ranges are not copied, so the bound counts what was selected.
    int rowsSelected = 0;
    // Overlapping ranges count their shared rows once: rows 0–4 and 2–6 make 5 + 2 = 7 rows.
    int reach = -1; // the bottom row counted so far
    for (const QItemSelectionRange& range : ranges) {
        const int from = std::max(range.top(), reach + 1);
        if (range.bottom() >= from)
            rowsSelected += range.bottom() - from + 1;
        reach = std::max(reach, range.bottom());
    }
    if (selectedRows)
        *selectedRows = rowsSelected;
    // At least one line is produced, even when the limit asked for is 0 or less.
    const int wanted = std::max(1, maxRows);
    auto& model = const_cast<CTableModel&>(m_model);
    std::vector<const QItemSelectionRange*> active; // the ranges that hold the row
    std::size_t next = 0;
    // One flag per column from the selection's leftmost to its rightmost; each line has a field
    // for every one of these columns, empty where the cell is not selected.
    std::vector<char> selected(static_cast<std::size_t>(right - left + 1));
    std::string text;
    int row = ranges.front().top();
    for (int taken = 0; taken < wanted; ++row) {
        // Ranges that end above this row no longer hold it.
        std::erase_if(active, [row](const QItemSelectionRange* range) { return range->bottom() < row; });
        if (active.empty()) {
            if (next >= ranges.size())
                break;
            // When no range is active, the walk jumps to the top of the next range, skipping rows
            // no range holds.
            row = std::max(row, ranges[next].top()); // over the rows no range holds
        }
        while (next < ranges.size() && ranges[next].top() <= row)
            active.push_back(&ranges[next++]);
        std::fill(selected.begin(), selected.end(), 0);
        for (const QItemSelectionRange* range : active)
            std::fill(selected.begin() + (range->left() - left), selected.begin() + (range->right() - left + 1), 1);
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += '\t';
            if (selected[static_cast<std::size_t>(column - left)])
                text += model.CellText(row, column, false).value_or(std::string());
        }
        text += '\n'; // the line end of the desktop the text is pasted on
        ++taken;
    }
    return text;
}

void CTableView::Copy()
{
    int selectedRows = 0;
    const std::string text = SelectedText(kMaxCopyRows, &selectedRows);
    if (text.empty())
        return;
    QGuiApplication::clipboard()->setText(cp1252::toQString(text));
    // The user learns how much went, and that the rest did not.
    const int copied = std::min(selectedRows, kMaxCopyRows);
    if (copied < selectedRows) {
        m_host.SetFirstPaneText(FormatResString(tabletext::kRowsCopiedCut, copied, selectedRows));
        ShowMessage(MB_ICONEXCLAMATION, tabletext::kSelectionCut);
    } else {
        m_host.SetFirstPaneText(FormatResString(tabletext::kRowsCopied, copied));
    }
}

void CTableView::FindThisDataInReport()
{
    const auto cell = CurrentCell();
    // A title cell has no report line.
    if (!cell || cell->first <= 0)
        return;
    const std::optional<long> key = m_model.LineKey(cell->first - 1);
    if (!key)
        return;
    m_host.GoToReportLine(static_cast<int>(*key / kLinesPerPage) + 1, static_cast<int>(*key % kLinesPerPage) + 1);
}

// ---- Commands ------------------------------------------------------------------

bool CTableView::IsCommandEnabled(int id) const
{
    const bool usable = CanUseTableView();
    const auto cell = CurrentCell();
    switch (id) {
    // These commands are enabled even when the view is unusable.
    case tablecmd::kFont:
    case tablecmd::kAutosize:
    case tablecmd::kShowHideColumn:
    case tablecmd::kPageSetup:
        return true;
    case tablecmd::kPrint:
    case tablecmd::kPrintPreview:
        return usable;
    case tablecmd::kCopy:
        return usable && selectionModel() && selectionModel()->hasSelection();
    // Cut and paste are never enabled: the grid's cells cannot be edited.
    case tablecmd::kCut:
    case tablecmd::kPaste:
        return false;
    case tablecmd::kFind:
    case tablecmd::kAddCalculatedField:
    case tablecmd::kCalculatedFields:
    case tablecmd::kAddressBlocks:
    case tablecmd::kFilter:
    case tablecmd::kDeleteField:
        return usable;
    case tablecmd::kFindNext:
        // The window's rule: its Find Next runs the search and answers a text
        // the table cannot hold.
        return usable && HasFindNextText();
    case tablecmd::kFindInReport:
        // Find in report needs a data row, not a title.
        return usable && cell && cell->first > 0;
    case tablecmd::kProperties:
        return usable && cell && GetColumnField(cell->second) != nullptr;
    default:
        return false;
    }
}

bool CTableView::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case tablecmd::kAutosize: {
        // The selection's ranges give its columns: cells are never listed one by one.
        std::set<int> columns;
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            if (!range.isValid())
                continue;
            for (int column = range.left(); column <= range.right(); ++column)
                columns.insert(column + 1);
        }
        if (columns.empty()) {
            // With nothing selected the current cell's column is fitted, including the column of a
            // found title cell.
            if (const auto cell = CurrentCell())
                columns.insert(cell->second);
        }
        // Runs of neighbouring columns are fitted together.
        for (auto it = columns.begin(); it != columns.end();) {
            const int first = *it;
            int last = first;
            while (++it != columns.end() && *it == last + 1)
                last = *it;
            AutosizeColumns(first, last);
        }
        return true;
    }
    case tablecmd::kCopy:
        Copy();
        return true;
    case tablecmd::kFindInReport:
        FindThisDataInReport();
        return true;
    case tablecmd::kFont:
        OnFont();
        return true;
    case tablecmd::kShowHideColumn:
        OnShowHideColumn();
        return true;
    case tablecmd::kAddCalculatedField:
        OnAddCalculatedField();
        return true;
    case tablecmd::kCalculatedFields:
        OnCalculatedFields();
        return true;
    case tablecmd::kAddressBlocks:
        OnAddressBlocks();
        return true;
    case tablecmd::kFilter:
        OnFilter();
        return true;
    case tablecmd::kDeleteField:
        OnDeleteField();
        return true;
    case tablecmd::kProperties:
        OnProperties();
        return true;
    case tablecmd::kPageSetup:
        m_host.RunTablePageSetup(this);
        return true;
    case tablecmd::kPrint:
        OnPrint();
        return true;
    case tablecmd::kPrintPreview:
        OnPrintPreview();
        return true;
    case tablecmd::kFind:
    case tablecmd::kFindNext:
        // The window's find module, which searches the active view.
        m_frame.SendCommand(id);
        return true;
    default:
        return false;
    }
}

void CTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The copy key goes through RunCommand, so it does nothing when Copy is disabled.
        RunCommand(tablecmd::kCopy);
        event->accept();
        return;
    }
    // Only Ctrl+F5 with no other modifier finds the data in the report.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::ControlModifier) {
        RunCommand(tablecmd::kFindInReport);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CTableView::mousePressEvent(QMouseEvent* event)
{
    // A click on a cell makes it current even when it already was the grid's
    // current cell: a column title that a search found gives way to it.
    if (indexAt(event->position().toPoint()).isValid())
        m_searchCell.reset();
    QTableView::mousePressEvent(event);
}

void CTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With Ctrl held a double click does nothing at all.
    if (event->modifiers() & Qt::ControlModifier) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click outside a cell does nothing, and the base class never sees it.
    if (index.isValid()) {
        m_searchCell.reset();
        setCurrentIndex(index);
        RunCommand(tablecmd::kProperties);
    }
    event->accept();
}

void CTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!CanUseTableView())
        return;
    // The frame brings its commands up to date before their actions are read.
    m_frame.UpdateCommands();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("Table"));
    for (const int id : kMenuCommands) {
        QAction* source = m_frame.CommandAction(id);
        if (!source)
            continue;
        // The menu names each command's key as the window's menus do.
        QString text = source->text();
        if (!text.contains(QLatin1Char('\t')) && !source->shortcut().isEmpty())
            text += QLatin1Char('\t') + source->shortcut().toString(QKeySequence::NativeText);
        QAction* action = menu.addAction(text);
        action->setEnabled(IsCommandEnabled(id));
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    // A menu opened from the keyboard appears at the view's centre; otherwise it appears at the
    // mouse.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                     : event->globalPos();
    if (!menu.isEmpty())
        menu.exec(at);
}

// ---- Finding ---------------------------------------------------------------------

bool CTableView::SetFindText(const std::string& text, bool forward, bool matchCase, bool armed)
{
    m_searchText = text;
    m_searchForward = forward;
    m_matchCase = matchCase;
    // FindNext searches only when the find text has been armed.
    m_armed = armed;
    return true;
}

unsigned CTableView::FindTitleId() const { return kFindTitleTable; }

void CTableView::DoFindNext()
{
    const COV_FIND_STATE& state = GetFindState();
    if (!SetFindText(state.findText, state.searchDown, state.matchCase, true)) {
        FinishFind(false, false);
        return;
    }
    bool found = false;
    bool cancelled = false;
    {
        // The progress window lives only for the search and is hidden before the focus moves.
        CFindProgressDlg progress(this);
        progress.SetTextById(tabletext::kFindProgress);
        found = FindNext(false, &progress);
        cancelled = progress.IsCancelled();
        progress.hide();
    }
    if (!found) {
        FinishFind(false, cancelled);
        return;
    }
    // The keyboard goes to the table at the found cell, not back to the find
    // dialog: the arrow keys move on from there. Only the main window's
    // activation is asked for; asked for the dialog's as well, first (as
    // FinishFind does), a window manager can leave the dialog active.
    if (GetFindReplaceDialog())
        AddToFindHistory(GetFindHistory(), GetFindState().findText);
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

bool CTableView::FindNext(bool waitCursor, IFindProgress* progress)
{
    bool found = false;
    if (m_armed) {
        if (waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        found = SearchCells(progress);
        if (waitCursor)
            QApplication::restoreOverrideCursor();
    }
    // The table takes the focus whether or not anything was found.
    setFocus();
    return found;
}

bool CTableView::SearchCells(IFindProgress* progress)
{
    const int rows = m_model.RowCount();
    const int columns = m_model.columnCount();
    if (columns <= 0)
        return false;
    // Without case matching, both the search text and each cell's text are lowered by the code
    // page's rules.
    const std::string wanted = m_matchCase ? m_searchText : cp1252::toLower(m_searchText);
    int row = 0;
    int column = 1;
    // With m_restart set, the search starts at the first title, row 0 column 1.
    if (!m_restart) {
        const auto cell = CurrentCell();
        if (!cell) {
            // No current cell: forward from before the header row, backward from beyond the last row.
            row = m_searchForward ? 0 : rows + 1;
            column = 0;
        } else {
            row = cell->first;
            column = cell->second;
        }
        // A backward start past the last row begins at the last cell itself, without stepping past
        // it.
        if (!m_searchForward && row > rows) {
            row = rows;
            column = columns;
        } else if (m_searchForward) {
            // The search starts one cell beyond the current one in reading order, wrapping to the
            // next or previous row.
            if (++column > columns) {
                column = 1;
                ++row;
            }
        } else if (--column < 1) {
            column = columns;
            --row;
        }
    }
    // The search covers the titles (row 0) through the last row and does not wrap around at either
    // end.
    while (row >= 0 && row <= rows) {
        if (progress) {
            progress->PumpMessages();
            if (progress->IsCancelled())
                return false;
        }
        std::optional<std::string> text = CellSearchText(row, column);
        // No text, such as from a busy model, ends the search as not found.
        if (!text)
            return false;
        if (!m_matchCase)
            cp1252::makeLower(*text);
        if (text->find(wanted) != std::string::npos) {
            MakeCurrent(row, column);
            // A match clears m_restart, so the next search carries on from the cell just found.
            m_restart = false;
            return true;
        }
        if (m_searchForward) {
            if (++column > columns) {
                column = 1;
                ++row;
            }
        } else if (--column < 1) {
            column = columns;
            --row;
        }
    }
    return false;
}

void CTableView::MakeCurrent(int row, int column)
{
    // A data cell becomes the grid's current cell. A title cannot be current in the grid, so it is
    // kept in m_searchCell and its column is scrolled into view.
    if (row > 0) {
        m_searchCell.reset();
        const QModelIndex index = m_model.index(row - 1, column - 1);
        // The found cell is also the selection: it stays marked while the
        // find dialog is the active window.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        scrollTo(m_model.index(0, column - 1));
        clearSelection();
        m_searchCell = std::pair{row, column};
    }
    ShowColumnDescription();
    // The find dialog stays open over the table: it must not hide what it found.
    if (CObFindReplaceDialog* dialog = GetFindReplaceDialog(); dialog && dialog->isVisible())
        MoveWindowClearOfRect(dialog, FoundCellScreenRect(row, column));
}

QRect CTableView::FoundCellScreenRect(int row, int column) const
{
    // A data cell's screen rect comes from the grid; a title's comes from the header's section
    // position and size.
    if (row > 0) {
        const QRect cell = visualRect(m_model.index(row - 1, column - 1));
        return QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    const QHeaderView* header = horizontalHeader();
    const int section = column - 1;
    const QRect title(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    return QRect(header->viewport()->mapToGlobal(title.topLeft()), title.size());
}

} // namespace tarnwick
