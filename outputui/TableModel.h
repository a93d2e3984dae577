#pragma once
// CTableModel: the rows of one template's work table as the table view shows
// them. It reads through its own work-database context: the query's row ids
// are read once when it opens, and a cell asks for its record only when the
// view shows it, so a table of any length costs the rows on the screen. The
// context keeps the current record's values, so the cells of one row cost one
// fetch. Calculated fields are evaluated for each row as the XML build does.
//
// Model rows and columns are the table's records and fields from 0; the
// view's row numbers and field names are the header data.

#include "buildengine/WorkDbContext.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class CDisplayField;
class CReportDB;

class CTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CTableModel(CReportDB& fields, QObject* parent = nullptr);
    ~CTableModel() override;

    // The query of a template's table: the whole table in its stored order,
    // or with filtered the rows its filter passed, in line order. Built from
    // the template number and the quoting helper alone.
    static std::string QueryText(int level, bool filtered);

    // Opens the query (any rowset before is closed); the row count is taken
    // once. False when it cannot be opened; the row count is left as it was.
    bool OpenQuery(int level, bool filtered);
    // Closes the rowset and the connection; true when no connection remains.
    bool CloseRowset();
    bool IsOpen() const { return m_context.IsOpen(); }

    // The columns shown, in display order (the field table owns them).
    void SetColumns(std::vector<CDisplayField*> columns);
    // The display field of a column; null once the field table has freed a
    // field since the columns were set (a profile closed or replaced, a field
    // or column removed): a column then shows no title and no values until
    // the columns are set up again.
    CDisplayField* ColumnField(int column) const;
    bool AreColumnsStale() const;
    // No rows and no columns (nothing is shown).
    void Clear();
    // The records of the open query (0 when nothing is shown).
    int RowCount() const { return m_rowCount; }

    // While busy every cell is empty (templates switching, a filter being
    // evaluated, a column getting a new name).
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }
    // While widths are being fitted numbers show in full, never as '*'.
    void SetFitting(bool fitting) { m_fitting = fitting; }

    // The text of a record's cell; nothing while busy or when the record or
    // the field's value cannot be had. fitToWidth: a number wider than its
    // display width shows as '*' characters.
    std::optional<std::string> CellText(int row, int column, bool fitToWidth);
    // The "_line" key of a record.
    std::optional<long> LineKey(int row);
    // Forgets the cached values of the current record.
    void InvalidateRow();
    // Records fetched from the work database since the query opened.
    long FetchCount() const { return m_fetches; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool MoveTo(int row);

    CReportDB& m_fields;
    CWorkDbContext m_context;
    std::vector<CDisplayField*> m_columns;
    // The field table's generation the columns were taken at.
    std::uint64_t m_generation = 0;
    int m_rowCount = 0;
    bool m_busy = false;
    bool m_fitting = false;
    long m_fetches = 0;
};

} // namespace tarnwick
