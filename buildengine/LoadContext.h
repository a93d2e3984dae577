#pragma once
// Load contexts: evaluation contexts whose "row" is the record that extraction
// assembles in the record buffer, so report fields, calculated fields and
// filters evaluate against the record being loaded. CPumpContext also holds
// the level tables of one build step.

#include "buildengine/LevelTable.h"
#include "engine/EvaluationContext.h"
#include "engine/LevelTypes.h"

#include <array>
#include <memory>
#include <vector>

namespace tarnwick {

class CRealField;
class CReportDB;
class IBuildStepHost;

// Widest line extraction reads: the record's fields and the traps reach no further.
inline constexpr int kMaxExtractionLineWidth = 1005;

class CLoadContext : public CEvaluationContext {
public:
    // fields may be null (the line-index step works without a field table).
    CLoadContext(CReportDB* fields, int argument);
    ~CLoadContext() override;

    bool HasRecordBuffer() const override { return true; }

    // Filled by FillFieldLists: the field table's report fields and its memo report fields.
    const std::vector<CRealField*>& ReportFields() const { return m_reportFields; }
    const std::vector<CRealField*>& MemoFields() const { return m_memoFields; }
    // Largest end column of the report fields and traps, at most 1005.
    int GetLineWidth() const { return m_lineWidth; }
    // Report fields of a template that have the display flag.
    int GetDisplayedFieldCount(int level) const
    {
        return IsValidLevel(level) ? m_displayedCounts[static_cast<size_t>(level)] : 0;
    }
    int GetRecordsStored() const { return m_recordsStored; }
    int GetArgument() const { return m_argument; }

protected:
    void FillFieldLists();
    void CountRecordStored() { ++m_recordsStored; }
    void ResetRecordsStored() { m_recordsStored = 0; }

private:
    std::vector<CRealField*> m_reportFields;
    std::vector<CRealField*> m_memoFields;
    int m_lineWidth = 0;
    int m_argument = 0;
    int m_recordsStored = 0;
    std::array<int, kLevelCount> m_displayedCounts{};
};

class CPumpContext : public CLoadContext {
public:
    // level -1: one table for each template 0 to the last one in use; else the
    // one template. host receives progress and answers cancel (may be null).
    CPumpContext(CReportDB* fields, int argument, int level, IBuildStepHost* host = nullptr);
    ~CPumpContext() override;

    int GetLevel() const { return m_level; }
    // The table that loads a template's records, null when this context has none.
    CLevelTable* GetTable(int level) const;
    int GetTableCount() const { return static_cast<int>(m_tables.size()); }

    // Clears the abort flag and the record buffer, stamps the time, fills the field lists.
    bool PrepareToLoad();
    bool PrepareLevelTables();
    // Final commit of each table; a failed commit aborts every table.
    bool CloseLevelTables();
    // Loads the record in the buffer into the template's table under the line key.
    virtual bool StoreRecord(int level, int lineKey);
    // Rolls back, drops the tables this step created (and a file it created).
    virtual void AbortAll();
    // Indexes "_line" of every table in use that has no index yet.
    bool CreateLineIndexes();

private:
    int m_level;
    IBuildStepHost* m_host;
    std::vector<std::unique_ptr<CLevelTable>> m_tables;
};

} // namespace tarnwick
