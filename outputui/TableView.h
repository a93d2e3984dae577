#pragma once
// CTableView: the Table tab of input mode. It shows the work table the build
// extracted for the template selected in the template tree: one row per
// record (row numbers in the vertical header), one column per visible field
// of the template in display order (field names in the horizontal header).
// Cells are read-only; the user sets the font, column widths in characters,
// one line-snapped height for all data rows, column order (display
// positions) and hidden columns. The rows come through CTableModel, a window
// at a time.
//
// Grid positions in this interface count as the grid kit counts them: row 0
// is the header row and rows 1..n the records; column 0 is the row-number
// column and columns 1..n the fields.
//
// The view opens its query only while the build engine runs no job at all:
// an export or preview job rebuilds tables and views just as a tables job
// does.

#include "dialogbase/FindTarget.h"
#include "outputui/TableModel.h"

#include <QFont>
#include <QRect>
#include <QTableView>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QPrintPreviewDialog;

namespace tarnwick {

class CCriteriaObject;
class CDisplayField;
class CReportDB;
class IFindProgress;
class IOutputFrame;
class ITableViewHost;

// The table view's commands (menu 55 "Table").
namespace tablecmd {
inline constexpr int kFont = 32772;
inline constexpr int kAutosize = 97;
inline constexpr int kShowHideColumn = 32885;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kFind = 9398;
inline constexpr int kFindNext = 9346;
inline constexpr int kFindInReport = 9350;
inline constexpr int kAddCalculatedField = 32785;
inline constexpr int kCalculatedFields = 9353;
inline constexpr int kAddressBlocks = 9440;
inline constexpr int kFilter = 32841;
inline constexpr int kDeleteField = 32886;
inline constexpr int kProperties = 32782;
inline constexpr int kPageSetup = 57605;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintPreview = 57609;
} // namespace tablecmd

// Texts of the table view.
namespace tabletext {
inline constexpr unsigned kNotFiltered = 245;
inline constexpr unsigned kFilterApplied = 246;
inline constexpr unsigned kDeleteFieldQuestion = 253;
inline constexpr unsigned kFindProgress = 71;
inline constexpr unsigned kSelectionCut = 1221;
inline constexpr unsigned kRowsCopied = 4475;
inline constexpr unsigned kRowsCopiedCut = 4476;
} // namespace tabletext

class CTableView final : public QTableView, public IFindTarget {
    Q_OBJECT
public:
    // Settings of the table font (section "TableView").
    static constexpr char kSection[] = "TableView";
    static constexpr char kDefaultFace[] = "Arial";
    static constexpr int kDefaultFontSize = 10;
    // A face name longer than this, or a size outside these points, in the
    // settings is a damaged value: the face is cut, the size is the default.
    static constexpr int kMaxFaceLength = 31;
    static constexpr int kMinFontSize = 4;
    static constexpr int kMaxFontSize = 96;
    // Fitting widths measures at most this many rows.
    static constexpr int kMaxFitRows = 5000;
    // Copy takes at most this many rows of the selection.
    static constexpr int kMaxCopyRows = 65536;

    // frame: the output side's frame (field table, engine state, commands);
    // host: the template selection, the engine's table jobs, the status bar.
    // The font comes from the settings.
    CTableView(IOutputFrame& frame, ITableViewHost& host, QWidget* parent = nullptr);
    // Writes the font to the settings and closes the rowset.
    ~CTableView() override;

    // ---- Showing the selected template ----
    // Every document update: shows the selected template (rebuilding the work
    // tables when they are out of date), then the filter status.
    void OnUpdate();
    bool ShowTemplate(int level);
    int ShownTemplate() const { return m_level; }
    // The main frame exists, a template is selected, a report is loaded and
    // the build engine runs no job and no operation.
    bool CanUseTableView() const;
    // Closes the rowset and its connection; true when none remains.
    bool CloseRowset();
    bool IsRowsetOpen() const { return m_model.IsOpen(); }
    // The columns from the field table: the shown template's visible fields.
    void SetupColumns();
    // The template pane changed a hidden flag: the next update sets up the columns.
    void SetColumnsChanged() { m_columnsChanged = true; }
    // After fields changed: evaluates the template's filter again (or
    // switches an invalid one off); with reopen the query opens again.
    bool ReapplyFilter(bool reopen);
    // Starts a job that builds the shown template's table; the grid is empty
    // until the job's end updates the views. False when the engine refused.
    bool RebuildTables();

    // ---- Layout ----
    void SetTableFont(const std::string& face, int pointSize);
    void SetTableFont(const QFont& font);
    const QFont& TableFont() const { return m_font; }
    int CharWidth() const { return m_charWidth; }
    // Pixels of n lines' height (below 1 counts as 1).
    int HeightOfLines(int lines) const;
    int DataLines() const { return m_dataLines; }
    int HeaderLines() const { return m_headerLines; }
    // The pixel width of a grid column (0: the row-number column).
    int ColumnWidth(int column) const;
    // A width the user dragged (or fitting found) for a grid column: stored
    // in whole characters in the field's display width.
    void StoreColumnWidth(int column, int width);
    // A height the user dragged for a grid row, snapped to 1 to 6 lines: every
    // data row takes it (row > 0), or the header row.
    void StoreRowHeight(int row, int height);
    // Moves grid columns first..last to destination, renumbering the fields'
    // display positions; false when nothing moved.
    bool MoveColumns(int first, int last, int destination);
    // The field of a grid column is hidden.
    void HideColumn(int column);
    // Fits the widths of grid columns first..last to their texts.
    void AutosizeColumns(int first, int last);

    // ---- Cells ----
    CTableModel& Model() { return m_model; }
    CDisplayField* GetColumnField(int column) const { return m_model.ColumnField(column - 1); }
    // The grid cell that is current: the found header cell, or the current
    // data cell; nothing when there is none.
    std::optional<std::pair<int, int>> CurrentCell() const;
    // The text a search sees in a grid cell (numbers in full).
    std::optional<std::string> CellSearchText(int row, int column);
    // "name - type - kind(style)" of a grid column (0: the current cell's).
    std::string ColumnDescription(int column = 0) const;

    // ---- Commands ----
    bool IsCommandEnabled(int id) const;
    // Runs a command of the view; false when it is not the view's or not enabled.
    bool RunCommand(int id);
    // The selected cells as tab-separated rows (LF after each row): the
    // first maxRows rows that hold a selected cell, from the top; rows
    // between the selection's ranges are left out. selectedRows: the rows
    // that hold a selected cell.
    std::string SelectedText(int maxRows = kMaxCopyRows, int* selectedRows = nullptr) const;
    // Copies the selected cells (at most kMaxCopyRows rows) and says in the
    // status bar how many rows went; a cut selection is also told in a message.
    void Copy();
    void FindThisDataInReport();
    // The commands with dialogs (TableViewCommands.cpp).
    void OnFont();
    void OnShowHideColumn();
    void OnAddCalculatedField();
    void OnCalculatedFields();
    void OnAddressBlocks();
    void OnFilter();
    void OnDeleteField();
    void OnProperties();

    // ---- Printing ----
    // Prints the table with the table page setup as one print job with the
    // printing status window, whose Cancel stops it at the next page; the
    // pages printed, 0 when the job could not start or did not complete.
    int Print(QPrinter& printer);
    // The print preview window of the table (not yet shown); its pages are
    // painted under the printing status window too.
    std::unique_ptr<QPrintPreviewDialog> MakePrintPreview();
    // How the last printout or preview broke the table into pages.
    struct PrintedPages {
        int pages = 0;
        int rowsPerPage = 0;
        std::vector<int> bandStarts; // the columns (from 0) that begin each band of pages
    };
    const PrintedPages& LastPrintedPages() const { return m_printedPages; }
    void OnPrint();
    void OnPrintPreview();

    // ---- Finding ----
    bool SetFindText(const std::string& text, bool forward, bool matchCase, bool armed);
    // Searches once when armed; true when a cell was found.
    bool FindNext(bool waitCursor, IFindProgress* progress = nullptr);
    bool IsRestartSet() const { return m_restart; }

    // IFindTarget
    unsigned FindTitleId() const override;
    bool CanFind() const override { return CanUseTableView(); }
    void DoFindNext() override;
    void RestartSearch() override { m_restart = true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool OpenTableQuery();
    void ShowFilterStatus();
    void ShowColumnDescription();
    void ApplyColumnWidths();
    void ApplyRowHeights();
    void UpdateRowNumberColumn();
    void Clear();
    void RestoreSelection(const std::vector<QRect>& selected, QPoint current);
    void ApplyFilterChange(const CCriteriaObject& kept, bool filterOn);
    bool SearchCells(IFindProgress* progress);
    void MakeCurrent(int row, int column);
    // Where a found cell (grid row and column, row 0 the titles) is on the screen.
    QRect FoundCellScreenRect(int row, int column) const;
    void OnSectionResized(int section, int oldSize, int newSize);
    void OnRowResized(int section, int oldSize, int newSize);
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    int FittingLimit() const;

    IOutputFrame& m_frame;
    ITableViewHost& m_host;
    PrintedPages m_printedPages;
    CReportDB& m_fields;
    CTableModel m_model;
    int m_level = -1;
    bool m_columnsChanged = false;
    QFont m_font;
    int m_charWidth = 0;
    int m_headerLines = 1;
    int m_dataLines = 1;
    bool m_fitting = false;
    int m_fitLimit = 0;
    bool m_adjusting = false; // the view itself is resizing or moving sections

    // Search state.
    std::string m_searchText;
    bool m_searchForward = true;
    bool m_matchCase = false;
    bool m_armed = false;
    bool m_restart = false;
    std::optional<std::pair<int, int>> m_searchCell; // a found header cell
};

} // namespace tarnwick
