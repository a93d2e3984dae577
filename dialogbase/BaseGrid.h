#pragma once
// CBaseGrid: the base of the grids placed in dialogs and property pages. It
// keeps a layout in the settings (the title row's and the data rows' height
// in text lines, the data columns' widths), snaps row heights to whole text
// lines with every data row the same height, keeps columns and rows from
// being hidden or dragged narrower than one character, and tells its owner
// when the current row changes (rowChanged, 0 when no single row is current).
// The user sets the title row's height by dragging its lower edge; a click in
// the row-header column sorts nothing and only sends gridNotify, which no
// owner needs to act on.
//
// Rows and columns are numbered as the grid shows them: row 0 is the title
// row and data rows count from 1; data columns count from 1 (model row r is
// grid row r + 1, model column c is data column c + 1).

#include <QStandardItemModel>
#include <QTableView>

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CBaseGrid : public QTableView {
    Q_OBJECT
public:
    // Most text lines of a row, and the widest a remembered column may be.
    static constexpr int kMaxLines = 6;
    static constexpr int kMaxColumnWidth = 4000;
    // Width of the row-header column.
    static constexpr int kRowHeaderWidth = 20;
    // Pixels above the title row's lower edge where a press starts resizing it.
    static constexpr int kTitleGrip = 4;

    // A grid of columnCount data columns whose layout is kept in the
    // settings section under names starting with prefix (no section: the
    // layout is neither read nor written).
    CBaseGrid(int columnCount, std::string section, std::string prefix, QWidget* parent = nullptr);
    // Writes the layout.
    ~CBaseGrid() override;

    // Once, after construction: columns, row header, selection, the layout,
    // the standard font and the row heights.
    virtual void Initialize();
    bool IsInitialized() const { return m_initialized; }
    // Whether the user may hide a data column; the base refuses.
    virtual bool AllowHide(int column) const;

    QStandardItemModel& Model() { return m_model; }
    const std::string& Section() const { return m_section; }
    const std::string& Prefix() const { return m_prefix; }

    // ---- Layout ----
    void LoadLayout();
    void SaveLayout() const;
    int GetTitleLines() const { return m_titleLines; }
    int GetDataLines() const { return m_dataLines; }
    int GetDataRowHeight() const { return m_dataRowHeight; }
    // Remembered widths of data columns 1, 2, ... (0: not set).
    const std::vector<int>& GetColumnWidths() const { return m_columnWidths; }
    // The "ColumnWidths" text read number by number, one per column.
    static std::vector<int> ParseColumnWidths(std::string_view text, int columnCount);
    static std::string FormatColumnWidths(const std::vector<int>& widths);
    // A line count read from the settings, within 1 to kMaxLines.
    static int ClampLines(int lines);

    // ---- Heights and widths ----
    // The height of a row of one text line.
    int DefaultRowHeight() const;
    // Pixels of a row of that many text lines (below 1 counts as 1).
    int GetRowHeightForLines(int lines) const;
    // The line count (1 to kMaxLines) whose height is nearest, by midpoints.
    int SnapLines(int height) const;
    // One average character of the grid's font, never 0.
    int MinimumColumnWidth() const;
    static int MinimumColumnWidthFor(int averageCharWidth);
    // The grid's font 2 pixels larger, of normal weight and plain.
    void SetStandardFont();

    // ---- What the user does ----
    // A row boundary dragged to height (row 0 the title row).
    void OnUserResizedRow(int row, int height);
    // A column boundary dragged to width (column from 1).
    void OnUserResizedColumn(int column, int width);

    // Tells the owner the current row (0: none or several); a repeated 0 is
    // not told again. Moves of the current cell and changes of the selection
    // are told through it after the event that made them.
    void NotifyRowChanged(int row);
    int LastNotifiedRow() const { return m_lastNotifiedRow; }

signals:
    // The current row changed: a data row from 1, or 0.
    void rowChanged(int row);
    // A row header was clicked (posted after the click).
    void gridNotify();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTitleHeight();
    void ApplyDataRowHeight();
    void OnSectionResized(Qt::Orientation orientation, int logical, int newSize);
    void RefuseHiding();
    void OnCurrentChanged(const QModelIndex& current);
    void OnSelectionChanged();
    void ScheduleRowNotice();
    void PostRowNotice();
    // Rows with a selected cell, as model rows; at most limit of them.
    std::vector<int> SelectedRows(std::size_t limit) const;

    QStandardItemModel m_model;
    int m_columnCount;
    std::string m_section;
    std::string m_prefix;
    std::vector<int> m_columnWidths;
    int m_titleLines = 1;
    int m_dataLines = 1;
    int m_dataRowHeight = 0;
    int m_lastNotifiedRow = 0;
    bool m_initialized = false;
    bool m_currentMoved = false;
    bool m_selectionChanged = false;
    bool m_noticePending = false;
    // Set while the grid sizes sections itself, so only the user's changes count.
    bool m_sizing = false;
    // A drag of the title row's lower edge: where it started and the height then.
    bool m_titleDrag = false;
    int m_titleDragStartY = 0;
    int m_titleDragStartHeight = 0;
};

} // namespace tarnwick
