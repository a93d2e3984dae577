#pragma once
// CTableLookupGrid: the two-column grid of a lookup table (input value,
// output value) on the Lookup page. Each cell is checked against its
// column's type when an edit is stored and drawn in the error colour while
// its text does not convert; a click on a column title sorts the rows by it
// (alternating ascending and descending); tab-separated text pastes as rows.
//
// Every text a cell holds has a Windows-1252 form, no control character and
// no more characters than its column takes (a character column its field's
// length): typed and pasted text that breaks one of these is refused with
// the column's message. The grid holds at most
// kMaxLookupRows rows.

#include "dialogbase/BaseGrid.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CLookupField;
class CTableField;

inline constexpr int kTableLookupGridId = 4115;
// The longest text a cell of a column other than a character one takes:
// the longest text the work database holds.
inline constexpr std::size_t kMaxLookupCellBytes = 8191;

// Messages of the lookup table's checks.
namespace lookupmsg {
inline constexpr unsigned kNoInputField = 1376;
inline constexpr unsigned kInvalidInput = 1377;
inline constexpr unsigned kDuplicateInput = 1378;
inline constexpr unsigned kInvalidOutput = 1379;
inline constexpr unsigned kRowsLeftOut = 1389;
inline constexpr unsigned kPasteRefusedAtLine = 1390;
inline constexpr unsigned kCircularReference = 4033;
inline constexpr unsigned kInputTitle = 2070;
inline constexpr unsigned kOutputTitle = 2071;
} // namespace lookupmsg

class CTableLookupGrid : public CBaseGrid {
    Q_OBJECT
public:
    static constexpr int kInputColumn = 1;
    static constexpr int kOutputColumn = 2;

    explicit CTableLookupGrid(QWidget* parent = nullptr);

    // The base's initialisation, then the data columns share the width
    // left beside the row header (a remembered width is kept).
    void Initialize() override;
    // The grid's width at which both columns show their widest titles (a
    // value column's title names the field's type, whichever it becomes).
    int WidthForTitles() const;
    // Each column at least as wide as its title, within the grid's width.
    void FitSectionsToTitles();
    // The row-number column: as wide as the base makes it, wider when the
    // largest row number needs it (a table of thousands of rows).
    int RowHeaderWidth() const { return m_rowHeaderWidth; }

    // The types of the input field and of the lookup field (null: none); the
    // titles name them, and every row is coloured again.
    void SetColumnTypes(const CTableField* input, const CLookupField* field);
    int GetInputType() const { return m_inputType; }
    int GetOutputType() const { return m_outputType; }

    // ---- Rows (numbered from 1) ----
    int GetRowCount() const;
    std::string GetCellText(int row, int column) const;
    // In the error colour (the text does not convert to its column's type).
    bool IsErrorCell(int row, int column) const;
    QColor GetErrorColour() const { return m_errorColour; }

    // Appends a row and makes its input cell current.
    void AddRow(std::string_view input = {}, std::string_view output = {});
    // Appends rows pairwise from the lists (null: empty cells), as many as
    // the first list given has (both given: as many as both have), while
    // the grid has room (bounded false: all of them, for a definition that
    // is shown as it stands). The first new row's input cell becomes
    // current. Returns the rows added.
    int AppendRows(const std::vector<std::string>* inputs, const std::vector<std::string>* outputs,
                   bool bounded = true);
    // Rows still free before the grid is full.
    int GetFreeRows() const;
    void SetCell(int row, int column, std::string_view text);
    // Both cells of rows first to last (last -1: to the end) in their colours.
    void ColourRows(int first = 1, int last = -1);
    // Whole rows selected (a click on a row header), in order.
    std::vector<int> GetSelectedRows() const;
    // Removes the rows (row 0 never), from the last to the first.
    void DeleteRows(const std::vector<int>& rows, bool redraw = true);

    // The rows with an input (trailing blanks removed) as two lists.
    void ReadTable(std::vector<std::string>& inputs, std::vector<std::string>& outputs) const;
    // True after the message for the first problem in row order: an input
    // that does not convert, an input equal to an earlier one, an output
    // that does not convert. The cell at fault becomes current.
    bool ValidateTable(bool ignoreCase);

    // The check of a cell whose edit is stored: false after the column's
    // message (the cell keeps its text and stays current).
    bool StoreEditedCell(int row, int column, const QString& text);
    // Sorts the rows by the column (the output column with the input as a
    // second key, ascending): ascending, or descending when the previous
    // sort was an ascending one by the same column.
    void SortByColumn(int column);
    // Pastes tab-separated lines at the current cell (see the .cpp); false
    // when nothing was pasted.
    bool PasteText(const QString& text);
    // PasteText with the clipboard's text.
    bool Paste();
    // The longest text a cell of the column takes: a character column's
    // field length, else kMaxLookupCellBytes.
    std::size_t CellTextLimit(int column) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether a text (its trailing blanks aside) is no longer than the column
    // takes and holds no control character.
    bool FitsColumn(int column, QStringView text) const;
    // Whether a text converts to the column's type (and decimals).
    bool Converts(int column, std::string_view text) const;
    // The text of a cell as the model holds it (data rows and columns from 1).
    QString CellQText(int row, int column) const;
    void ShowCellProblem(int row, int column, unsigned message);
    void ApplyTitles();
    void SetCellColour(int row, int column, bool error);
    void FitRowHeader();

    int m_inputType = 0;
    int m_inputDecimals = 0;
    int m_outputType = 0;
    int m_outputDecimals = 0;
    int m_inputLength = 0;
    int m_outputLength = 0;
    int m_rowHeaderWidth = kRowHeaderWidth;
    QColor m_normalColour;
    QColor m_errorColour;
    int m_lastSortColumn = 0;
    bool m_lastSortAscending = false;
};

} // namespace tarnwick
