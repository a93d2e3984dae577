/*
 * Edits a two-column lookup table (input and output) whose cells hold Windows-1252 text. Cells
 * typed by the user pass through StoreEditedCell by way of the delegate. Pasted text is split and
 * checked as a whole before any of it is placed, and AddRow and AppendRows fill rows from code.
 * SetColumnTypes gives each column a type, a number of decimals and a length, which drive the
 * titles, the conversion checks, the text limits and the sort keys. A cell whose text does not
 * convert is flagged in its item's UserRole and drawn in the error colour. ValidateTable checks
 * the table before use and ReadTable returns its rows; rows and columns are 1-based in these
 * methods and 0-based in the model.
 */
#include "outputui/TableLookupGrid.h"

#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/NumberUtils.h"
#include "core/SettingsKeys.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/LookupField.h"
#include "engine/TableField.h"
#include "outputui/TableLookupValues.h"
#include "resources/StringIds.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>
#include <optional>

namespace tarnwick {

namespace {

// Input and output; kInputColumn and kOutputColumn number them from 1.
constexpr int kColumnCount = 2;

// Stores an edited cell only through the grid's check.
class CLookupCellDelegate : public QStyledItemDelegate {
public:
    explicit CLookupCellDelegate(CTableLookupGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The model argument is ignored: only StoreEditedCell writes the text. When it refuses, the
    // cell keeps its previous text. Qt's 0-based row and column become the grid's 1-based ones.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || !index.isValid())
            return;
        m_grid->StoreEditedCell(index.row() + 1, index.column() + 1, edit->text());
    }

private:
    CTableLookupGrid* m_grid;
};

std::string TrimmedRight(std::string text)
{
    TrimTrailingBlanks(text);
    return text;
}

// The error colour of the settings: absent red, empty the normal colour.
QColor ReadErrorColour(const QColor& normal)
{
    // When the setting is absent, the default text gives red.
    const std::string text = settings::readText(keys::kColors, keys::kInvalidText, "255,0,0");
    if (text.empty())
        return normal;
    // Starts as red in COLORREF form, in case the text does not parse.
    COLORREF colour = 255;
    ParseRgbText(text, colour);
    // COLORREF keeps red in the low byte, then green, then blue.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The lines of clipboard text: ended by CR, LF or CR LF; a line break at
// the very end ends the last line and starts none. Splitting stops after
// maxLines lines, so a huge clipboard costs no more than the grid can take.
std::vector<QStringView> SplitLines(QStringView text, std::size_t maxLines)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    // Stops once maxLines lines are collected, so the rest of the text is never scanned.
    for (qsizetype i = 0; i < text.size() && lines.size() < maxLines; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.push_back(text.mid(start, i - start));
        // CR LF counts as one break; a lone CR or LF each ends a line. For example, "a\r\nb\n\nc"
        // gives "a", "b", "" and "c".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes a line; a break at the very end adds no empty line.
    if (lines.size() < maxLines && start < text.size())
        lines.push_back(text.mid(start));
    return lines;
}

// The first count tab-separated cells of a line (fewer when it has fewer).
std::vector<QStringView> SplitCells(QStringView line, int count)
{
    std::vector<QStringView> cells;
    qsizetype start = 0;
    // With a count of 1 only the text up to the first tab is taken, and the rest of the line is
    // dropped.
    while (static_cast<int>(cells.size()) < count) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) {
            cells.push_back(line.mid(start));
            break;
        }
        cells.push_back(line.mid(start, tab - start));
        start = tab + 1;
    }
    return cells;
}

// A pasted cell takes no control character: a typed cell cannot hold one
// either, and the profile stores the text as it stands.
bool HoldsControlCharacter(QStringView text)
{
    // Codes below 0x20 and DEL (0x7F) count as control characters.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// The sort key of a cell, by the kind of value its text holds.
struct SortKey {
    int rank = 0;        // 0 empty, 1 a value of the column's type, 2 other text
    double number = 0;
    std::string text;
};

// Empty cells sort before typed values, and typed values before other text. Numbers compare by
// value and text by collation; two empty keys are equal.
int CompareKeys(const SortKey& a, const SortKey& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.rank == 2)
        return CompareCollated(a.text, b.text, true);
    return 0;
}

} // namespace

CTableLookupGrid::CTableLookupGrid(QWidget* parent)
    : CBaseGrid(kColumnCount, keys::kSettings, "TableLookup", parent)
{
    // The grid's numeric id serves as its object name.
    setObjectName(QString::number(kTableLookupGridId));
    setItemDelegate(new CLookupCellDelegate(this));
    // Both colours are read once here; a later change of the setting reaches only new grids.
    m_normalColour = palette().color(QPalette::Text);
    m_errorColour = ReadErrorColour(m_normalColour);
    // A title click sorts by that column instead of selecting it.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
    horizontalHeader()->setSectionsClickable(true);
    // Sections are 0-based; SortByColumn takes 1-based columns.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { SortByColumn(logical + 1); });
    // The row numbers grow with the rows; the column grows with them.
    connect(&Model(), &QAbstractItemModel::rowsInserted, this, &CTableLookupGrid::FitRowHeader);
    connect(&Model(), &QAbstractItemModel::rowsRemoved, this, &CTableLookupGrid::FitRowHeader);
    connect(&Model(), &QAbstractItemModel::modelReset, this, &CTableLookupGrid::FitRowHeader);
}

void CTableLookupGrid::FitRowHeader()
{
    // The widest number is the largest row's, measured as the header
    // measures a section.
    QHeaderView* header = verticalHeader();
    header->ensurePolished();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.fontMetrics = header->fontMetrics();
    option.orientation = Qt::Vertical;
    // At least "1", so an empty grid keeps the width of one digit.
    option.text = QString::number(std::max(1, Model().rowCount()));
    const int needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    const int fitted = std::max<int>(kRowHeaderWidth, needed);
    // Nothing is refitted while the width stays the same.
    if (fitted == m_rowHeaderWidth)
        return;
    m_rowHeaderWidth = fitted;
    header->setFixedWidth(fitted);
    // A wider row header leaves less room, so the columns are fitted again.
    FitSectionsToTitles();
}

void CTableLookupGrid::Initialize()
{
    // Runs once; later calls return at once.
    if (IsInitialized())
        return;
    CBaseGrid::Initialize();
    // The base set the row-number column to its own width.
    m_rowHeaderWidth = kRowHeaderWidth;
    FitRowHeader();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    ApplyTitles();
    // The space beside the row header and the scroll bar, shared by the
    // columns without a remembered width.
    int space = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - m_rowHeaderWidth;
    const std::vector<int>& widths = GetColumnWidths();
    for (int column = 0; column < kColumnCount; ++column) {
        // A remembered width of 1 or more wins over the share.
        const int remembered = column < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(column)] : 0;
        const int share = std::max({MinimumColumnWidth(), horizontalHeader()->sectionSizeHint(column),
                                    space / (kColumnCount - column)});
        const int width = remembered >= 1 ? remembered : share;
        horizontalHeader()->resizeSection(column, width);
        space -= width;
    }
}

int CTableLookupGrid::WidthForTitles() const
{
    // As the header measures a section: the style's size for the text, and
    // the sort arrow beside it.
    const QHeaderView* header = horizontalHeader();
    header->ensurePolished(); // the style's fonts and metrics, as when shown
    QStyleOptionHeader option;
    option.initFrom(header);
    option.fontMetrics = header->fontMetrics();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    int columns = 0;
    for (const unsigned id : {lookupmsg::kInputTitle, lookupmsg::kOutputTitle}) {
        int widest = 0;
        // These types, plus the untyped title, are measured, and each title takes the width of its
        // widest variant.
        for (const short type : {0, 7, 8, 10, 12}) {
            std::string text = LoadResString(id);
            if (const std::string name = GetTypeName(type); !name.empty())
                text += " (" + name + ")";
            option.text = cp1252::toQString(text);
            const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
            // The height stands for the square of the sort arrow beside the text.
            widest = std::max(widest, size.width() + size.height() + margin);
        }
        columns += widest;
    }
    // The width the whole grid needs to show both titles in full.
    return columns + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + m_rowHeaderWidth;
}

void CTableLookupGrid::SetColumnTypes(const CTableField* input, const CLookupField* field)
{
    // A missing field gives type 0, so its title has no type name, and a length of 0.
    m_inputType = input ? input->GetType() : 0;
    m_inputDecimals = input ? input->GetDecimals() : 0;
    m_inputLength = input ? input->GetLength() : 0;
    m_outputType = field ? field->GetType() : 0;
    m_outputDecimals = field ? field->GetDecimals() : 0;
    m_outputLength = field ? field->GetLength() : 0;
    ApplyTitles();
    // A change of type changes which cells convert, so every row is coloured again.
    ColourRows();
}

void CTableLookupGrid::ApplyTitles()
{
    const auto title = [](unsigned id, int type) {
        std::string text = LoadResString(id);
        if (type != 0)
            text += " (" + GetTypeName(static_cast<short>(type)) + ")";
        return cp1252::toQString(text);
    };
    Model().setHorizontalHeaderLabels({title(lookupmsg::kInputTitle, m_inputType),
                                       title(lookupmsg::kOutputTitle, m_outputType)});
    FitSectionsToTitles();
}

void CTableLookupGrid::FitSectionsToTitles()
{
    // Before Initialize the sections have no sizes worth fitting.
    if (!IsInitialized())
        return;
    // Each column at least as wide as its title, the room beside the row
    // header shared so: a column's slack goes to the other's title first.
    QHeaderView* header = horizontalHeader();
    const int space = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - m_rowHeaderWidth;
    int sizes[kColumnCount];
    int hints[kColumnCount];
    int total = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        hints[column] = header->sectionSizeHint(column);
        sizes[column] = std::max(header->sectionSize(column), hints[column]);
        total += sizes[column];
    }
    // Column 0 shrinks first, down to its hint only, then column 1. For example, with 300 pixels
    // and sections of 250 and 150 whose hints are 100 and 120, column 0 gives up 100 and the loop
    // stops at 150 and 150.
    for (int column = 0; column < kColumnCount && total > space; ++column) {
        const int give = std::min(total - space, sizes[column] - hints[column]);
        sizes[column] -= give;
        total -= give;
    }
    for (int column = 0; column < kColumnCount; ++column)
        if (header->sectionSize(column) != sizes[column])
            header->resizeSection(column, sizes[column]);
}

// ---- Cells ----------------------------------------------------------------------------

int CTableLookupGrid::GetRowCount() const
{
    return const_cast<CTableLookupGrid*>(this)->Model().rowCount();
}

QString CTableLookupGrid::CellQText(int row, int column) const
{
    const QStandardItem* item = const_cast<CTableLookupGrid*>(this)->Model().item(row - 1, column - 1);
    return item ? item->text() : QString();
}

std::string CTableLookupGrid::GetCellText(int row, int column) const
{
    // Every text was taken in only when it had a Windows-1252 form.
    return cp1252::fromQString(CellQText(row, column));
}

bool CTableLookupGrid::IsErrorCell(int row, int column) const
{
    const QStandardItem* item = const_cast<CTableLookupGrid*>(this)->Model().item(row - 1, column - 1);
    // The UserRole flag set by SetCellColour; a missing item is no error.
    return item && item->data(Qt::UserRole).toBool();
}

bool CTableLookupGrid::Converts(int column, std::string_view text) const
{
    Variant value;
    if (column == kInputColumn)
        return ConvertTextToVariant(text, m_inputType, m_inputDecimals, -1, value);
    return ConvertTextToVariant(text, m_outputType, m_outputDecimals, -1, value);
}

bool CTableLookupGrid::FitsColumn(int column, QStringView text) const
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    // Trailing blanks do not count toward the limit. QChar units match Windows-1252 bytes for any
    // text that converts.
    return static_cast<std::size_t>(text.size()) <= CellTextLimit(column) && !HoldsControlCharacter(text);
}

std::size_t CTableLookupGrid::CellTextLimit(int column) const
{
    const int type = column == kInputColumn ? m_inputType : m_outputType;
    const int length = column == kInputColumn ? m_inputLength : m_outputLength;
    // Only a character column with a positive length is limited to that length; every other column
    // takes kMaxLookupCellBytes.
    if (type == kFieldCharacter && length > 0)
        return static_cast<std::size_t>(length);
    return kMaxLookupCellBytes;
}

void CTableLookupGrid::SetCellColour(int row, int column, bool error)
{
    QStandardItem* item = Model().item(row - 1, column - 1);
    if (!item)
        return;
    item->setData(error, Qt::UserRole);
    item->setForeground(error ? m_errorColour : m_normalColour);
}

void CTableLookupGrid::SetCell(int row, int column, std::string_view text)
{
    // Out-of-range rows and columns are ignored, and rows are never added here.
    if (row < 1 || row > GetRowCount() || column < 1 || column > kColumnCount)
        return;
    QStandardItem* item = Model().item(row - 1, column - 1);
    if (!item) {
        item = new QStandardItem;
        Model().setItem(row - 1, column - 1, item);
    }
    item->setText(cp1252::toQString(text));
    // Empty text is never an error; any other text is an error when it does not convert to its
    // column's type.
    SetCellColour(row, column, !text.empty() && !Converts(column, text));
}

void CTableLookupGrid::ColourRows(int first, int last)
{
    // A negative last, or one past the end, colours up to the last row.
    if (last < 0 || last > GetRowCount())
        last = GetRowCount();
    for (int row = std::max(1, first); row <= last; ++row) {
        const std::string input = TrimmedRight(GetCellText(row, kInputColumn));
        // A row with a blank input is never marked, whatever its output holds.
        if (input.empty()) {
            SetCellColour(row, kInputColumn, false);
            SetCellColour(row, kOutputColumn, false);
            continue;
        }
        const std::string output = GetCellText(row, kOutputColumn);
        SetCellColour(row, kInputColumn, !Converts(kInputColumn, input));
        SetCellColour(row, kOutputColumn, !output.empty() && !Converts(kOutputColumn, output));
    }
}

// ---- Rows ------------------------------------------------------------------------------

int CTableLookupGrid::GetFreeRows() const
{
    // Never negative, even after an unbounded AppendRows has gone past the limit.
    return std::max(0, static_cast<int>(kMaxLookupRows) - GetRowCount());
}

void CTableLookupGrid::AddRow(std::string_view input, std::string_view output)
{
    // When the grid is full, the limit is shown and nothing is added.
    if (GetFreeRows() == 0) {
        ShowMessage(MB_ICONSTOP, lookupmsg::kRowsLeftOut, static_cast<int>(kMaxLookupRows));
        return;
    }
    const int row = GetRowCount() + 1;
    Model().setRowCount(row);
    SetCell(row, kInputColumn, input);
    SetCell(row, kOutputColumn, output);
    const QModelIndex index = Model().index(row - 1, 0);
    setCurrentIndex(index);
    scrollTo(index);
    viewport()->update();
}

int CTableLookupGrid::AppendRows(const std::vector<std::string>* inputs, const std::vector<std::string>* outputs,
                                 bool bounded)
{
    std::size_t count = inputs ? inputs->size() : (outputs ? outputs->size() : 0);
    // When both lists are given, the shorter one sets the count; a null list leaves its column
    // empty.
    if (inputs && outputs)
        count = std::min(inputs->size(), outputs->size());
    // When not bounded, the rows can go past kMaxLookupRows.
    if (bounded)
        count = std::min(count, static_cast<std::size_t>(GetFreeRows()));
    if (count == 0)
        return 0;
    const int first = GetRowCount() + 1;
    Model().setRowCount(first - 1 + static_cast<int>(count));
    for (std::size_t k = 0; k < count; ++k) {
        const int row = first + static_cast<int>(k);
        SetCell(row, kInputColumn, inputs ? std::string_view((*inputs)[k]) : std::string_view());
        SetCell(row, kOutputColumn, outputs ? std::string_view((*outputs)[k]) : std::string_view());
    }
    const QModelIndex index = Model().index(first - 1, 0);
    setCurrentIndex(index);
    scrollTo(index);
    viewport()->update();
    return static_cast<int>(count);
}

std::vector<int> CTableLookupGrid::GetSelectedRows() const
{
    std::vector<int> rows;
    // With item selection, a row counts only when every cell in it is selected.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CTableLookupGrid::DeleteRows(const std::vector<int>& rows, bool redraw)
{
    std::vector<int> sorted(rows);
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are dropped, and rows are removed from the bottom up so the earlier indices stay
    // valid. Out-of-range rows are ignored.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it >= 1 && *it <= GetRowCount())
            Model().removeRow(*it - 1);
    }
    if (redraw)
        viewport()->update();
}

void CTableLookupGrid::ReadTable(std::vector<std::string>& inputs, std::vector<std::string>& outputs) const
{
    inputs.clear();
    outputs.clear();
    for (int row = 1; row <= GetRowCount(); ++row) {
        std::string input = GetCellText(row, kInputColumn);
        // Rows whose input is blank are left out. The input is kept with its trailing blanks, and
        // the two lists stay parallel.
        if (TrimmedRight(input).empty())
            continue;
        inputs.push_back(std::move(input));
        outputs.push_back(GetCellText(row, kOutputColumn));
    }
}

// ---- Checks ----------------------------------------------------------------------------

void CTableLookupGrid::ShowCellProblem(int row, int column, unsigned message)
{
    const QModelIndex index = Model().index(row - 1, column - 1);
    setCurrentIndex(index);
    scrollTo(index);
    ShowMessage(MB_ICONSTOP, message);
}

// Returns true after showing the first problem, in row order. Within a row an input that does not
// convert comes first, then a duplicate, then an output that does not convert. Rows with a blank
// input are not checked.
bool CTableLookupGrid::ValidateTable(bool ignoreCase)
{
    struct Entry {
        int row;
        std::optional<Variant> input; // none: does not convert
        bool outputConverts;
    };
    std::vector<Entry> entries;
    for (int row = 1; row <= GetRowCount(); ++row) {
        const std::string input = TrimmedRight(GetCellText(row, kInputColumn));
        if (input.empty())
            continue;
        Entry entry{row, std::nullopt, Converts(kOutputColumn, GetCellText(row, kOutputColumn))};
        Variant value;
        if (ConvertTextToVariant(input, m_inputType, m_inputDecimals, -1, value))
            entry.input = std::move(value);
        entries.push_back(std::move(entry));
    }
    // Duplicates found by sorting, so that a table of many rows is checked at
    // once; every row equal to an earlier row is marked.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].input)
            order.push_back(k);
    const auto less = [&](std::size_t a, std::size_t b) {
        return CompareLookupValues(*entries[a].input, *entries[b].input, ignoreCase) == 0;
    };
    // Only inputs that convert take part, sorted by index. Adjacent entries in this order are
    // compared, and the later one of an equal pair is marked.
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<bool> duplicate(entries.size(), false);
    for (std::size_t k = 1; k < order.size(); ++k)
        if (CompareLookupValues(*entries[order[k - 1]].input, *entries[order[k]].input, ignoreCase) == 1)
            duplicate[order[k]] = true;

    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        if (!entry.input) {
            ShowCellProblem(entry.row, kInputColumn, lookupmsg::kInvalidInput);
            return true;
        }
        if (duplicate[k]) {
            ShowCellProblem(entry.row, kInputColumn, lookupmsg::kDuplicateInput);
            return true;
        }
        if (!entry.outputConverts) {
            ShowCellProblem(entry.row, kOutputColumn, lookupmsg::kInvalidOutput);
            return true;
        }
    }
    return false;
}

bool CTableLookupGrid::StoreEditedCell(int row, int column, const QString& text)
{
    if (row < 1 || row > GetRowCount() || column < 1 || column > kColumnCount)
        return false;
    const unsigned message = column == kInputColumn ? lookupmsg::kInvalidInput : lookupmsg::kInvalidOutput;
    const bool fits = FitsColumn(column, text);
    // Text that does not fit is never converted; bytes stays empty and the column's message is
    // shown below.
    const std::optional<std::string> bytes = fits ? cp1252::fromQStringExact(text) : std::optional<std::string>();
    // Text that fits but has no Windows-1252 form gets its own message, which names the
    // characters.
    if (fits && !bytes) {
        // A letter Windows-1252 has no byte for: the message names it.
        const QModelIndex index = Model().index(row - 1, column - 1);
        setCurrentIndex(index);
        scrollTo(index);
        ShowOutsideCharacterSet(MB_ICONSTOP, text);
        return false;
    }
    bool accepted = bytes.has_value();
    if (accepted) {
        // A blank input is accepted, and its colour cleared. An output must convert to its
        // column's type.
        if (column == kInputColumn)
            accepted = TrimmedRight(*bytes).empty() || Converts(kInputColumn, *bytes);
        else
            accepted = Converts(kOutputColumn, *bytes);
    }
    if (!accepted) {
        ShowCellProblem(row, column, message);
        return false;
    }
    QStandardItem* item = Model().item(row - 1, column - 1);
    if (!item) {
        item = new QStandardItem;
        Model().setItem(row - 1, column - 1, item);
    }
    // Stored as converted, trailing blanks included.
    item->setText(cp1252::toQString(*bytes));
    SetCellColour(row, column, false);
    return true;
}

// ---- Sorting -----------------------------------------------------------------------------

void CTableLookupGrid::SortByColumn(int column)
{
    if (column < 1 || column > kColumnCount)
        return;
    // A second click on the same column after an ascending sort sorts it descending; any other
    // click sorts ascending.
    const bool ascending = !(column == m_lastSortColumn && m_lastSortAscending);
    m_lastSortColumn = column;
    m_lastSortAscending = ascending;

    const auto keyOf = [this](int col, const std::string& text) {
        SortKey key;
        const std::string trimmed = TrimmedRight(text);
        if (trimmed.empty())
            return key;
        const int type = col == kInputColumn ? m_inputType : m_outputType;
        const int decimals = col == kInputColumn ? m_inputDecimals : m_outputDecimals;
        Variant value;
        // Only numeric and date columns rank their values by number; any other non-blank text,
        // including a number or date that fails to convert, sorts as text.
        if ((type == kFieldNumeric || type == kFieldDate) &&
            ConvertTextToVariant(trimmed, type, decimals, -1, value)) {
            key.rank = 1;
            key.number = value.toDouble().value_or(0.0);
        } else {
            key.rank = 2;
            key.text = trimmed;
        }
        return key;
    };
    struct Row {
        QList<QStandardItem*> items;
        SortKey primary;
        SortKey secondary;
    };
    std::vector<Row> rows;
    const int count = GetRowCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 1; row <= count; ++row) {
        Row entry;
        entry.primary = keyOf(column, GetCellText(row, column));
        // Only the output column gets a secondary key; when sorting by input, equal keys keep
        // their order because the sort is stable.
        if (column == kOutputColumn)
            entry.secondary = keyOf(kInputColumn, GetCellText(row, kInputColumn));
        rows.push_back(std::move(entry));
    }
    // Rows are taken out from the last one up so each index is still valid, then appended back in
    // the sorted order.
    for (int row = count; row >= 1; --row)
        rows[static_cast<std::size_t>(row - 1)].items = Model().takeRow(row - 1);
    std::stable_sort(rows.begin(), rows.end(), [ascending](const Row& a, const Row& b) {
        const int order = CompareKeys(a.primary, b.primary);
        if (order != 0)
            return ascending ? order < 0 : order > 0;
        // Equal outputs: by input, always ascending.
        return CompareKeys(a.secondary, b.secondary) < 0;
    });
    for (Row& row : rows)
        Model().appendRow(row.items);
    viewport()->update();
}

// ---- Paste -------------------------------------------------------------------------------

bool CTableLookupGrid::Paste()
{
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard && PasteText(clipboard->text());
}

bool CTableLookupGrid::PasteText(const QString& text)
{
    // One line more than the grid can ever take tells that lines were left out.
    const std::vector<QStringView> lines = SplitLines(text, kMaxLookupRows + 1);
    if (lines.empty())
        return false;
    const QModelIndex current = currentIndex();
    const int pasteColumn = current.isValid() ? current.column() + 1 : kInputColumn;
    // Pasting from the output column takes a single cell per line; from the input column it takes
    // two.
    const int cellsPerLine = kColumnCount - pasteColumn + 1;

    // Cells cut to the grid, each with its trailing blanks removed. A cell
    // without a Windows-1252 form, with a control character or longer than
    // its column takes refuses the whole paste with the column's message.
    std::vector<std::vector<std::string>> cells;
    cells.reserve(lines.size());
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const std::vector<QStringView> parts = SplitCells(lines[lineIndex], cellsPerLine);
        std::vector<std::string> row;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const int column = pasteColumn + static_cast<int>(k);
            QStringView part = parts[k];
            while (!part.isEmpty() && part.back() == QLatin1Char(' '))
                part.chop(1);
            const bool fits = FitsColumn(column, part);
            std::optional<std::string> bytes;
            if (fits)
                bytes = cp1252::fromQStringExact(part.toString());
            // Any refused cell stops the paste before a row is deleted or inserted.
            if (!bytes) {
                // Nothing is pasted, so no cell can be shown: the message
                // names the line of the copied text that holds the value.
                const unsigned message = !fits                   ? (column == kInputColumn ? lookupmsg::kInvalidInput
                                                                                           : lookupmsg::kInvalidOutput)
                                         : ids::kOutsideCharacterSet;
                // A cell that does not fit gets the column's message; a cell that fits but cannot
                // be converted gets the character-set message, which names its missing characters.
                const std::string formatted = FormatResString(message, kQuoteMarker) + "\n\n" +
                                              FormatResString(lookupmsg::kPasteRefusedAtLine,
                                                              static_cast<int>(lineIndex + 1));
                ShowFormattedQuoting(MB_ICONSTOP, message, formatted,
                                     fits ? cp1252::missingCharacters(part.toString()) : QString());
                return false;
            }
            row.push_back(std::move(*bytes));
        }
        cells.push_back(std::move(row));
    }

    const std::vector<int> selected = GetSelectedRows();
    int firstRow = 1;
    bool overwriteFirst = false;
    // With rows selected, they are deleted and the paste starts at the first of them. With only a
    // current cell, its row is overwritten. With neither, the paste starts at row 1.
    if (!selected.empty()) {
        firstRow = selected.front();
        DeleteRows(selected, false);
    } else if (current.isValid()) {
        firstRow = current.row() + 1;
        overwriteFirst = true;
    }
    // Kept within the grid, one past the last row included, since deleting rows can shorten it.
    firstRow = std::clamp(firstRow, 1, GetRowCount() + 1);

    // New rows only while the grid has room; the lines beyond are left out.
    const std::size_t newRowsWanted = cells.size() - (overwriteFirst ? 1 : 0);
    const std::size_t newRows = std::min(newRowsWanted, static_cast<std::size_t>(GetFreeRows()));
    const int insertAt = overwriteFirst ? firstRow + 1 : firstRow;
    if (newRows > 0)
        Model().insertRows(insertAt - 1, static_cast<int>(newRows));
    const std::size_t pasted = newRows + (overwriteFirst ? 1 : 0);
    for (std::size_t k = 0; k < pasted; ++k) {
        const int row = firstRow + static_cast<int>(k);
        for (int column = 1; column <= kColumnCount; ++column) {
            const int part = column - pasteColumn;
            const bool newRow = !(overwriteFirst && k == 0);
            // Columns before the paste column are cleared on new rows but kept on the overwritten
            // row.
            if (part >= 0 && part < static_cast<int>(cells[k].size()))
                SetCell(row, column, cells[k][static_cast<std::size_t>(part)]);
            else if (newRow)
                SetCell(row, column, {});
        }
    }
    ColourRows(firstRow, firstRow + static_cast<int>(pasted) - 1);
    clearSelection();
    const QModelIndex first = Model().index(firstRow - 1, pasteColumn - 1);
    setCurrentIndex(first);
    selectionModel()->clearSelection();
    scrollTo(first);
    viewport()->update();
    if (newRows < newRowsWanted)
        ShowMessage(MB_ICONEXCLAMATION, lookupmsg::kRowsLeftOut, static_cast<int>(kMaxLookupRows));
    // True when at least one row received text.
    return pasted > 0;
}

void CTableLookupGrid::keyPressEvent(QKeyEvent* event)
{
    // The platform's paste keys and Shift+Insert both paste; every other key goes to the base
    // grid.
    if (event->matches(QKeySequence::Paste) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        Paste();
        event->accept();
        return;
    }
    CBaseGrid::keyPressEvent(event);
}

} // namespace tarnwick
