/*
 * Presents one template's work table to a Qt view, reading it through a CWorkDbContext that serves
 * as the model's own cursor. OpenQuery builds the SQL, takes the row count and resets the model,
 * and SetColumns records the field table's generation. From then on, ColumnField returns null for
 * every column once that generation has moved. Each call to data for display moves the cursor with
 * MoveTo, evaluates the column's field on that record and formats it. MoveTo skips the fetch when
 * the cursor is already on the row, and FetchCount counts only real moves. The busy flag blanks
 * cells and titles, and the fitting flag turns off the '*' form of numbers that are too wide.
 */
#include "outputui/TableModel.h"

#include "buildengine/OleDbWrapper.h"
#include "buildengine/SqlName.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/DisplayServices.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/WorkTableNames.h"

#include <cmath>

namespace tarnwick {

namespace {

// Updatable, so that the row ids are read once when the query opens and every
// record after is fetched by its id; nothing is ever written through it.
constexpr int kKeyedRows = 0;

} // namespace

CTableModel::CTableModel(CReportDB& fields, QObject* parent)
    : QAbstractTableModel(parent), m_fields(fields), m_context(&fields, false)
{
}

// Disconnecting here ends the rowset and connection together with the model.
CTableModel::~CTableModel() { m_context.Disconnect(); }

std::string CTableModel::QueryText(int level, bool filtered)
{
    std::string sql = "SELECT * FROM " + QuoteSqlName(FormatLevelTableName(level));
    // Only the filtered query has an ORDER BY; the whole-table query takes rows in the order the
    // database returns them.
    if (filtered)
        sql += " WHERE " + QuoteSqlName(kFilterColumn) + ">0 ORDER BY " + QuoteSqlName(kLineColumn);
    return sql;
}

bool CTableModel::OpenQuery(int level, bool filtered)
{
    if (!m_context.OpenQuery(QueryText(level, filtered), kKeyedRows))
        return false;
    COleDbWrapper* db = m_context.Database();
    const int rows = db ? db->GetRowCount() : -1;
    // A missing database or a negative count counts as failure. The model is not reset on this
    // path, so m_rowCount keeps the previous query's count.
    if (rows < 0) {
        m_context.Disconnect();
        return false;
    }
    // The count changes inside the reset, so views ask rowCount again. The fetch counter restarts
    // for the new query.
    beginResetModel();
    m_rowCount = rows;
    m_fetches = 0;
    endResetModel();
    return true;
}

bool CTableModel::CloseRowset() { return m_context.Disconnect(); }

void CTableModel::SetColumns(std::vector<CDisplayField*> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_generation = m_fields.GetFieldGeneration();
    // The buffers are set inside the reset, so no view reads a cell while they are being changed.
    m_context.InitializeBuffers();
    endResetModel();
}

bool CTableModel::AreColumnsStale() const
{
    // An empty column list is never stale. Clear takes the generation too, so a later SetColumns
    // starts from a current value.
    return !m_columns.empty() && m_generation != m_fields.GetFieldGeneration();
}

CDisplayField* CTableModel::ColumnField(int column) const
{
    // A column whose field may be gone is never read: the view asks for
    // titles and cells whenever it lays itself out, also in the middle of the
    // command that closed the profile.
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size() || AreColumnsStale())
        return nullptr;
    return m_columns[static_cast<std::size_t>(column)];
}

void CTableModel::Clear()
{
    beginResetModel();
    m_columns.clear();
    m_generation = m_fields.GetFieldGeneration();
    m_rowCount = 0;
    endResetModel();
}

bool CTableModel::MoveTo(int row)
{
    // The row is checked against the count taken at open, so the view never asks the context for a
    // record past the end.
    if (row < 0 || row >= m_rowCount || !m_context.IsOpen())
        return false;
    if (m_context.GetCurrentRow() == row)
        return true;
    if (!m_context.MoveToRow(row))
        return false;
    // Only real moves are counted; a repeated row returns early above.
    ++m_fetches;
    return true;
}

void CTableModel::InvalidateRow() { m_context.InvalidateRow(); }

std::optional<std::string> CTableModel::CellText(int row, int column, bool fitToWidth)
{
    CDisplayField* display = ColumnField(column);
    // The checks run in order: busy, stale or out-of-range column, field without a table field,
    // and then the move. No record is fetched for a cell that cannot show anything.
    if (m_busy || !display || !display->GetField() || !MoveTo(row))
        return std::nullopt;
    CTableField& field = *display->GetField();
    Variant value;
    // Evaluate reads the record that MoveTo has just made current, for stored and calculated
    // fields alike.
    if (!field.Evaluate(value, &m_context))
        return std::nullopt;
    if (display->IsLongText()) {
        // For a long text, null, empty and zero-length text values all show the display services'
        // null text.
        if (value.isEmpty() || value.isNull() || (value.isText() && value.asText().empty()))
            return GetDisplayServices()->GetNullValueText();
        std::string text = value.isText() ? value.asText() : display->FormatValue(value, true, false);
        // Joining the lines keeps a long text on one line within the cell.
        JoinLines(text);
        return text;
    }
    // The '*' form is asked for only for numeric fields; every other type is formatted in full.
    return display->FormatValue(value, true, fitToWidth && field.GetType() == kFieldNumeric);
}

std::optional<long> CTableModel::LineKey(int row)
{
    if (m_busy || !MoveTo(row))
        return std::nullopt;
    COleDbWrapper* db = m_context.Database();
    // The "_line" column is looked up by name on each call, so it does not depend on the column
    // order of SELECT *.
    const int column = db ? db->GetColumnIndex(kLineColumn) : -1;
    Variant value;
    if (column < 0 || !m_context.GetColumnValueAt(column, value))
        return std::nullopt;
    const std::optional<double> key = value.toDouble();
    if (!key || !std::isfinite(*key) || *key < 0)
        return std::nullopt;
    // Fractions are cut off by the cast, so 7.9 gives 7. Negative and non-finite keys return
    // nothing.
    return static_cast<long>(*key);
}

// A valid parent means a child level, and this flat table has none.
int CTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int CTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const CDisplayField* display = ColumnField(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // Reading a cell moves the context, which is the model's own cursor.
        auto* self = const_cast<CTableModel*>(this);
        // While widths are fitted, m_fitting turns off the '*' form, so the measured text is the
        // full number.
        const std::optional<std::string> text = self->CellText(index.row(), index.column(), !m_fitting);
        return text ? cp1252::toQString(*text) : QString();
    }
    case Qt::TextAlignmentRole: {
        const bool numeric = display && display->GetField() && display->GetField()->GetType() == kFieldNumeric;
        return QVariant::fromValue(Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant CTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // Only the field titles blank while busy; the row numbers below are still shown.
        if (role != Qt::DisplayRole || m_busy)
            return {};
        const CDisplayField* display = ColumnField(section);
        return display && display->GetField() ? cp1252::toQString(display->GetField()->GetName()) : QString();
    }
    if (role == Qt::DisplayRole)
        return QString::number(static_cast<long>(section) + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags CTableModel::flags(const QModelIndex& index) const
{
    // Read-only cells that can be selected and copied.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tarnwick
