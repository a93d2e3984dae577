#pragma once
// CLevelTable: the work-database client of one template's level table "L<n>".
// It drops a stale table, creates the table from the template's report fields
// (then "_line" and "_filter"), inserts one row per record with repeated rows
// suppressed when the template asks for it, and indexes "_line".

#include "buildengine/OleDbWrapper.h"
#include "core/Variant.h"

#include <string>
#include <vector>

namespace tarnwick {

class CEvaluationContext;
class CReportDB;
class CRealField;

class CLevelTable : public COleDbWrapper {
public:
    // A number outside 0..49 gives a table that cannot be prepared.
    CLevelTable(int level, const CReportDB* fields);
    ~CLevelTable() override;

    // "L%d" and "L%dVIEW" of a template number.
    static std::string TableName(int level) { return "L" + std::to_string(level); }
    static std::string ViewName(int level) { return "L" + std::to_string(level) + "VIEW"; }

    int GetLevel() const { return m_level; }
    bool IsSuppressing() const { return m_suppress; }
    // The report fields that have columns, in column order.
    const std::vector<CRealField*>& Fields() const { return m_fields; }

    // Connects, drops the table of a template no longer in use, or (re)creates
    // the table of a template in use and opens it for inserting.
    bool Prepare();
    // One record of the template, its fields evaluated in the context.
    bool LoadRecord(CEvaluationContext& context, int lineKey);
    // Rows inserted since Prepare.
    long long RowsInserted() const { return m_rowsInserted; }
    // The unique index "_line_ind" on "_line" of the named table.
    bool CreateLineIndex(const std::string& table);

private:
    // The report fields of a record being loaded, from its record buffer into the row's cells.
    void LoadRecordCells(CEvaluationContext& context);
    // The row under the line key, with its periodic commit.
    bool StoreRow(int lineKey);

    int m_level;
    const CReportDB* m_fieldTable;
    std::vector<Variant> m_previous;    // values of the previous evaluated record
    Variant m_value;                    // the field value being loaded, reused
    std::string m_scratch;              // a record text the context cannot lend
    bool m_suppress = false;
    std::vector<CRealField*> m_fields;
    int m_lineColumn = -1;
    long long m_rowsInserted = 0;
};

} // namespace tarnwick
