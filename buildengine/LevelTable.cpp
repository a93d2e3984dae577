#include "buildengine/LevelTable.h"

#include "core/DebugLog.h"
#include "core/NumberUtils.h"
#include "engine/EvaluationContext.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/TableField.h"

#include <cmath>
#include <optional>

namespace tarnwick {

namespace {

constexpr char kLineIndex[] = "_line_ind";
// Rows written by one INSERT during extraction: each statement run costs about
// as much as the rows it writes, and nobody reads a level table before the
// commits, which write the rows held back first. Fifty rows divide the default
// commit of 500 evenly.
constexpr int kInsertBatchRows = 50;

} // namespace

CLevelTable::CLevelTable(int level, const CReportDB* fields)
    : m_level(IsValidLevel(level) ? level : -1), m_fieldTable(fields)
{
    SetInsertBatchRows(kInsertBatchRows);
}

CLevelTable::~CLevelTable() = default;

bool CLevelTable::Prepare()
{
    if (m_level < 0)
        return false;
    if (!Connect())
        return false;
    const std::string name = TableName(m_level);
    const std::string view = ViewName(m_level);
    const PlLevel& level = GetLevelArray()[m_level];
    m_rowsInserted = 0;

    if (!level.IsUsed()) {
        if (!TableExists(name))
            return true;
        if (TableExists(view) && !DropTable(view, true))
            return false;
        return DropTable(name, false);
    }

    m_fields.clear();
    if (m_fieldTable) {
        CTableFieldSelector selector;
        selector.SelectReal();
        selector.SelectLevel(m_level);
        std::vector<CTableField*> list;
        m_fieldTable->SelectFields(list, selector);
        for (CTableField* field : list)
            m_fields.push_back(static_cast<CRealField*>(field));
    }

    std::vector<CExportedColumn>& columns = Columns();
    columns.clear();
    for (const CRealField* field : m_fields) {
        columns.push_back({field->GetName(), field->GetType(), static_cast<std::uint32_t>(field->GetDataLength()),
                           static_cast<std::uint32_t>(std::max(field->GetDecimals(), 0))});
    }
    m_previous.clear();
    m_suppress = false;
    if (!m_fields.empty() && level.GetSuppressRepeatedRows()) {
        m_suppress = true;
        m_previous.assign(m_fields.size(), Variant::null());
    }
    m_lineColumn = static_cast<int>(columns.size());
    columns.push_back({kLineColumn, kColumnLong, 4, 0});
    columns.push_back({kFilterColumn, kColumnLong, 4, 0});

    if (TableExists(view) && !DropTable(view, true))
        return false;
    if (!CreateOrReplaceTable(name, true))
        return false;
    // "_filter" is set later, by the filter step: a loaded row leaves it NULL,
    // which the column holds without being named in every INSERT.
    columns.pop_back();
    if (!OpenTableForInsert())
        return false;
    BeginTransaction();
    return true;
}

void CLevelTable::LoadRecordCells(CEvaluationContext& context)
{
    // Every field straight from the record into its cell, without a Variant
    // between them: this runs for every field of every record a build stores.
    CRowBuffer& row = RowBuffer();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const CRealField* field = m_fields[i];
        RecordCell cell;
        if (!field->ReadRecordCell(context, cell, m_scratch))
            continue;
        const int column = static_cast<int>(i);
        switch (field->GetType()) {
        case kFieldNumeric:
            // Numbers and dates that cannot be stored stay NULL.
            if (cell.kind == RecordCell::Kind::Number && std::isfinite(cell.number))
                row.SetDoubleValue(column, cell.number);
            break;
        case kFieldDate:
            if (cell.kind == RecordCell::Kind::Date && std::isfinite(cell.number))
                row.SetDateValue(column, cell.number);
            break;
        default:
            // Texts longer than the bound size (memo: 8191 bytes) are cut by the setter.
            row.SetStringValue(column, cell.kind == RecordCell::Kind::Text ? cell.text : std::string_view());
            break;
        }
    }
}

bool CLevelTable::LoadRecord(CEvaluationContext& context, int lineKey)
{
    CRowBuffer& row = RowBuffer();
    row.SetAllStatus(DbStatus::IsNull);
    if (!m_suppress && context.HasRecordBuffer()) {
        LoadRecordCells(context);
        return StoreRow(lineKey);
    }
    bool allEqual = m_suppress;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CRealField* field = m_fields[i];
        m_value.clear();
        if (!field->Evaluate(m_value, &context))
            continue;
        const int column = static_cast<int>(i);
        const int type = field->GetType();
        if (type == kFieldNumeric || type == kFieldDate) {
            // Numbers and dates that cannot be stored stay NULL.
            const auto number = type == kFieldDate ? (m_value.isDate() ? std::optional<double>(m_value.asDate())
                                                                         : std::nullopt)
                                                   : m_value.toDouble();
            const bool stored = number && std::isfinite(*number);
            if (stored) {
                if (type == kFieldDate)
                    SetDateValue(column, *number);
                else
                    SetDoubleValue(column, *number);
            }
            if (m_suppress) {
                Variant value = !stored ? Variant::null()
                                        : (type == kFieldDate ? Variant::date(*number) : Variant::number(*number));
                if (allEqual)
                    allEqual = VariantsEqual(value, m_previous[i]);
                m_previous[i] = std::move(value);
            }
            continue;
        }
        // Texts longer than the bound size (memo: 8191 bytes) are cut by the setter.
        if (!m_value.isText())
            m_value = Variant::text({});
        SetStringValue(column, m_value.asText());
        if (m_suppress) {
            if (allEqual)
                allEqual = VariantsEqual(m_value, m_previous[i]);
            m_previous[i] = std::move(m_value);
        }
    }
    if (m_suppress && allEqual)
        return true;
    return StoreRow(lineKey);
}

bool CLevelTable::StoreRow(int lineKey)
{
    SetLongValue(m_lineColumn, lineKey);
    if (!InsertRow())
        return false;
    ++m_rowsInserted;
    AddPendingRows(1);
    // A periodic commit that fails has lost rows: the load must not go on as if
    // they were stored.
    return CommitTransaction(false);
}

bool CLevelTable::CreateLineIndex(const std::string& table)
{
    // SQLite has no primary index of its own making on a filled table: a
    // unique index (named after its table, as index names are global) stands in.
    return CreateIndex(table, kLineIndex, kLineColumn, true);
}

} // namespace tarnwick
