/*
 * Fills the load context's field lists and line width from the field table. It also drives one
 * build step's level tables: preparing each one, storing the record in the buffer into the
 * matching table, committing at the end, and indexing "_line". CPumpContext owns either one
 * CLevelTable per template or a single one for a chosen template. GetTable maps a template number
 * onto that list. Every failing step calls AbortAll, which closes the tables in reverse order of
 * creation. The field lists, line width and displayed counts are valid only after FillFieldLists,
 * which PrepareToLoad calls.
 */
#include "buildengine/LoadContext.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/DatabaseSchemaInfo.h"
#include "core/DebugLog.h"
#include "core/Messages.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/TableField.h"

#include <algorithm>
#include <set>

namespace tarnwick {

namespace {

constexpr unsigned kTextCreatingIndexes = 252;

} // namespace

// ---- CLoadContext --------------------------------------------------------------

CLoadContext::CLoadContext(CReportDB* fields, int argument) : CEvaluationContext(fields, false), m_argument(argument)
{
}

CLoadContext::~CLoadContext() = default;

void CLoadContext::FillFieldLists()
{
    // Clearing first makes a repeated call rebuild the lists instead of appending to them.
    m_reportFields.clear();
    m_memoFields.clear();
    m_displayedCounts.fill(0);
    CReportDB* fields = GetReportDB();
    if (fields) {
        // Only real fields are selected, which is what lets the loop below cast each one to
        // CRealField.
        CTableFieldSelector selector;
        selector.SelectReal();
        std::vector<CTableField*> list;
        fields->SelectFields(list, selector);
        for (CTableField* field : list)
            m_reportFields.push_back(static_cast<CRealField*>(field));
    }

    // Width is the largest end column (offset plus width) of the fields, raised to the longest
    // mask, then capped. Example: fields ending at 15 and 40 with a longest mask of 60 give 60; a
    // mask of 2000 gives 1005.
    int width = 0;
    for (const CRealField* field : m_reportFields) {
        if (field->GetLevel() <= kLevelCount)
            width = std::max(width, field->GetOffset() + field->GetWidth());
    }
    width = std::max(width, GetLevelArray().GetMaxMaskLength());
    m_lineWidth = std::min(width, kMaxExtractionLineWidth);

    for (CRealField* field : m_reportFields) {
        if (field->GetType() == kFieldMemo)
            m_memoFields.push_back(field);
        // Only displayed fields of a valid template are counted, so the index always stays inside
        // the array.
        if (field->IsDisplayed() && IsValidLevel(field->GetLevel()))
            ++m_displayedCounts[static_cast<size_t>(field->GetLevel())];
    }
}

// ---- CPumpContext --------------------------------------------------------------

CPumpContext::CPumpContext(CReportDB* fields, int argument, int level, IBuildStepHost* host)
    : CLoadContext(fields, argument), m_level(level), m_host(host)
{
    if (level == -1) {
        // Every template, not only those up to the last in use: a template
        // freed since the last build must lose its table too.
        for (int i = 0; i < kLevelCount; ++i)
            m_tables.push_back(std::make_unique<CLevelTable>(i, fields));
    } else {
        // A single-template context has exactly one table, looked up by m_level in GetTable.
        m_tables.push_back(std::make_unique<CLevelTable>(level, fields));
    }
    // One reading of the settings file for the whole build, not one for
    // every table at every connection.
    const CWorkDbSettings settings = COleDbWrapper::ReadSettings();
    for (auto& table : m_tables)
        table->PresetSettings(settings);
}

CPumpContext::~CPumpContext() = default;

CLevelTable* CPumpContext::GetTable(int level) const
{
    // With every template loaded, table i was built for template i, so the template number is the
    // index.
    if (m_level == -1)
        return level >= 0 && level < GetTableCount() ? m_tables[static_cast<size_t>(level)].get() : nullptr;
    return level == m_level && !m_tables.empty() ? m_tables.front().get() : nullptr;
}

bool CPumpContext::PrepareToLoad()
{
    // The flag is cleared so that an abort left from an earlier run does not stop this load.
    AbortProcessingFlag().store(false);
    ResetRecordsStored();
    ClearRecordBuffer();
    StampCurrentTime();
    FillFieldLists();
    return true;
}

bool CPumpContext::PrepareLevelTables()
{
    for (auto& table : m_tables) {
        // Stops at the first table that fails; AbortAll then closes all of them, including those
        // already prepared.
        if (!table->Prepare()) {
            AbortAll();
            return false;
        }
    }
    return true;
}

bool CPumpContext::CloseLevelTables()
{
    for (auto& table : m_tables) {
        // The final commit is checked here: rows it failed to store must not
        // count as loaded.
        if (!table->CommitTransaction(true)) {
            AbortAll();
            return false;
        }
        // EndInsert runs only after that table's commit has succeeded.
        table->EndInsert();
    }
    return true;
}

bool CPumpContext::StoreRecord(int level, int lineKey)
{
    CLevelTable* table = GetTable(level);
    // A template this context has no table for is skipped and counts as success, not as an error.
    if (!table)
        return true;
    // The row is invalidated before each load, so the table evaluates the record now in the
    // buffer.
    InvalidateRow();
    if (!table->LoadRecord(*this, lineKey))
        return false;
    // Only records the table accepted are counted.
    CountRecordStored();
    return true;
}

void CPumpContext::AbortAll()
{
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it)
        (*it)->Close();
}

bool CPumpContext::CreateLineIndexes()
{
    WriteDebugLog("CPumpContext::CreateLineIndexes");
    if (m_host) {
        m_host->PostProgressText(LoadResString(kTextCreatingIndexes));
        m_host->PostProgressRange(GetTableCount());
        m_host->PostProgressPos(0);
    }

    // Names of tables that have any index at all; each of these is skipped below. The schema
    // object lives only in this block, so it is gone before any table connects.
    std::set<std::string> indexed;
    {
        CDatabaseSchemaInfo schema;
        if (!schema.Connect() || !schema.SelectSchema(CDatabaseSchemaInfo::kIndexes) || !schema.OpenSchema()) {
            AbortAll();
            return false;
        }
        // Rows are read until MoveToRow fails; a row without a readable "table_name" aborts the
        // whole step.
        for (int row = 0; schema.MoveToRow(row); ++row) {
            Variant name;
            if (!schema.GetColumnValueByName("table_name", name)) {
                AbortAll();
                return false;
            }
            indexed.insert(name.asText());
        }
    }
    WriteDebugLog("-- indexArray initialized");

    bool ok = true;
    for (int j = 0; j < GetTableCount() && ok; ++j) {
        CLevelTable& table = *m_tables[static_cast<size_t>(j)];
        const int level = table.GetLevel();
        const std::string name = CLevelTable::TableName(level);
        // A table is indexed only when its template is in use and no index exists on it yet.
        if (level >= 0 && GetLevelArray()[level].IsUsed() && !indexed.contains(name)) {
            ok = table.Connect() && table.CreateLineIndex(name);
        }
        if (m_host) {
            m_host->PostProgressPos(j + 1);
            // Cancel is checked after each table's progress step; it ends the loop and aborts like
            // a failure.
            if (ok && m_host->IsCancelRequested())
                ok = false;
        }
    }
    if (!ok)
        AbortAll();
    return ok;
}

} // namespace tarnwick
