#pragma once
// Evaluates formula parse trees for one row at a time: knows the field table
// whose fields formulas name, reads field values of the current row from a
// row source (the work database's rowset, or rows held in memory), caches every
// field's value for the current row and holds the record buffer of loading.

#include "core/Variant.h"
#include "engine/FieldContext.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;
class parsenode;

// Where the context's rows come from.
class IRowSource {
public:
    virtual ~IRowSource() = default;
    virtual bool IsOpen() const = 0;
    // Moves to a row (0-based); false when there is no such row.
    virtual bool MoveToRow(int row) = 0;
    // The current row's value of a column; false when there is none.
    virtual bool GetColumnValue(std::string_view column, Variant& out) = 0;
    virtual void Close() = 0;
    // The position of a column for GetColumnValueAt, found once per query so
    // that rows are not searched by name; -1 when there is no such column or
    // the source reads by name only.
    virtual int FindColumn(std::string_view /*column*/) { return -1; }
    // The current row's value of the column at a position FindColumn gave.
    virtual bool GetColumnValueAt(int /*column*/, Variant& /*out*/) { return false; }
};

// The value cache of the current row: one slot per field of the field table.
class CRowData {
public:
    // Resizes when the count changes, then invalidates; true when the size is as asked.
    bool SetSize(int count);
    int GetSize() const { return static_cast<int>(m_values.size()); }
    // Adds slots up to count, keeping the current row's values and flags.
    void Grow(int count);
    // Clears every valid flag; the values stay until overwritten.
    void Invalidate();
    bool IsValid(int slot) const
    {
        return slot >= 0 && static_cast<std::size_t>(slot) < m_valid.size() && m_valid[static_cast<std::size_t>(slot)];
    }
    bool SetValue(int slot, const Variant& value);
    // The cached value, or an empty value when the slot is out of range or not valid.
    const Variant& GetValue(int slot) const
    {
        return IsValid(slot) ? m_values[static_cast<std::size_t>(slot)] : EmptyValue();
    }
    // The slot itself, to be filled in place and then marked valid; null out of range.
    Variant* Slot(int slot)
    {
        return slot >= 0 && static_cast<std::size_t>(slot) < m_values.size() ? &m_values[static_cast<std::size_t>(slot)]
                                                                             : nullptr;
    }
    void MarkValid(int slot) { m_valid[static_cast<std::size_t>(slot)] = 1; }

private:
    static const Variant& EmptyValue();

    std::vector<Variant> m_values;
    std::vector<std::uint8_t> m_valid;
};

class CEvaluationContext : public IFieldContext {
public:
    CEvaluationContext(CReportDB* fields, bool caseSensitive);
    ~CEvaluationContext() override;
    CEvaluationContext(const CEvaluationContext&) = delete;
    CEvaluationContext& operator=(const CEvaluationContext&) = delete;

    // Closes the rows, then attaches the field table.
    void SetReportDB(CReportDB* fields);
    CReportDB* GetReportDB() const { return m_fields; }

    // Takes the row source (the previous one is closed); the current row is reset.
    void SetRowSource(std::unique_ptr<IRowSource> source);
    IRowSource* GetRowSource() const { return m_rows.get(); }
    // True when no rows remain open.
    bool CloseRowset();
    bool IsOpen() const { return m_rows && m_rows->IsOpen(); }

    // Row movement; moving invalidates the row cache (not for the current row).
    bool MoveToRow(int row);
    bool MoveFirst() { return MoveToRow(0); }
    bool MoveNext() { return m_currentRow >= 0 && MoveToRow(m_currentRow + 1); }
    int GetCurrentRow() const { return m_currentRow; }
    // The caller moved to another record by other means (loading contexts).
    void InvalidateRow() { m_rowData.Invalidate(); }

    // Sizes the row cache to the field table's fields and the record buffer to its record length.
    bool InitializeBuffers();
    bool AllocateRecordBuffer(int length);
    void ClearRecordBuffer();
    // The record buffer: record length blanks until a record is built in it.
    std::string& RecordBuffer() { return m_record; }
    bool HasAllocatedRecord() const { return m_recordAllocated; }
    int GetRecordLength() const { return m_recordLength; }

    // 0 success, -1 failure; the root node holds the formula's value.
    int Evaluate(parsenode* root);
    // The walk; handlers that evaluate their own arguments call it too.
    int EvaluateNode(parsenode& node);

    // -1, 0 or 1: texts by collation weights with wildcards in non-field operands.
    int CompareText(const parsenode& a, const parsenode& b) const;
    // -1, 0 or 1: dates equal to the second; a null date counts as -1 in each part.
    static int CompareDates(const parsenode& a, const parsenode& b);

    int GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int code) { m_errorCode = code; }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    bool IsNullTest() const { return m_nullTest; }
    void SetNullTest(bool on) { m_nullTest = on; }
    CRowData& RowData() { return m_rowData; }

    // IFieldContext
    bool GetCachedValue(int fieldIndex, Variant& out) const override;
    bool StoreCachedValue(int fieldIndex, const Variant& value) override;
    bool HasRecordBuffer() const override { return false; }
    // length bytes (-1: the rest) of the record from offset, trailing blanks removed.
    bool GetRecordText(int offset, int length, std::string& out) const override;
    bool GetRecordView(int offset, int length, std::string_view& out) const override;
    // Final: field reads go to the row source directly, past these.
    bool GetColumnValue(std::string_view name, Variant& out) final;
    bool GetFieldColumnValue(const CTableField& field, Variant& out) final;
    CEvaluationContext* AsEvaluationContext() override { return this; }

    // Reads a field reference node's value for the current row.
    int ReadField(parsenode& node);

private:
    // The field's value for the current row where it lies (the row cache or
    // a scratch value); null when the field gives none.
    const Variant* FieldValue(CTableField& field);

    // A field's column in the row source, found on its first read.
    struct ColumnLink {
        const CTableField* field = nullptr;
        std::uint64_t nameStamp = 0; // of the name it was found by: a renamed field is looked up again
        int column = -1;             // -1: read by name
        bool real = false;           // a report field: its value is its column's
        bool calculated = false;
    };
    // The link of a field with an index (0 to kMaxLinkedFieldIndex), made or renewed.
    const ColumnLink& LinkOf(const CTableField& field, int index);
    bool ReadColumn(const ColumnLink& link, const CTableField& field, Variant& out);

    CReportDB* m_fields = nullptr;
    std::unique_ptr<IRowSource> m_rows;
    int m_currentRow = -1;
    int m_errorCode = 0;
    bool m_caseSensitive = false;
    bool m_nullTest = false;
    CRowData m_rowData;
    std::string m_record;
    bool m_recordAllocated = false;
    int m_recordLength = 0;
    int m_evaluationDepth = 0;
    int m_nodeDepth = 0;
    // One value per nesting level of field reads, reused across rows; a deque,
    // so that a nested read growing it leaves the outer levels' values in place.
    std::deque<Variant> m_scratch;
    std::vector<ColumnLink> m_columnLinks; // by field index, for the open row source
    int m_readsRecord = -1;                // HasRecordBuffer, asked once; -1 not yet
};

// ---- The clock the date functions read ----

// Seconds since 1970-01-01 UTC, stamped so that every formula of one load sees
// the same current time.
std::int64_t GetStampedTime();
// Stores the clock source's current time (the system clock unless replaced).
void StampCurrentTime();
// Replaces the clock source (tests make time stand still); null restores the system clock.
void SetClockSource(std::function<std::int64_t()> source);

// Calculated fields evaluated inside one another deeper than this fail as a
// circular reference (a definition that slipped past the compile checks).
inline constexpr int kMaxCalcNesting = 64;
// Deepest walk over all nested trees together (each tree alone is bounded by
// the parser): deeper evaluations fail instead of exhausting the stack.
inline constexpr int kMaxEvaluationDepth = 2048;

} // namespace tarnwick
