#pragma once
// The field table of a profile: owns every field, finds fields by name without
// regard to case, keeps the display columns in column order, enforces the
// field and record limits and keeps calculated fields compiled as fields
// change. The application holds the main table; editors work on copies.

#include "core/ChangeMark.h"
#include "engine/TableField.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class CCriteriaObject;
class CDisplayField;
class CFieldRebinding;
class CReportDB;
class CTableFieldSelector;

// Limits of the record layouts.
inline constexpr int kMaxUserFields = 255;
inline constexpr int kMaxUserRecordBytes = 4000;
inline constexpr int kMaxInternalFields = 255;
inline constexpr int kMaxInternalRecordBytes = 2000;
inline constexpr int kInternalBaseFields = 5;
inline constexpr int kInternalBaseBytes = 40;

// Bits of CReportDB::CheckLimits.
inline constexpr int kLimitUserFields = 1;
inline constexpr int kLimitUserBytes = 2;
inline constexpr int kLimitInternalFields = 4;
inline constexpr int kLimitInternalBytes = 8;

// Messages the callers show for the limits and the disk-space test.
inline constexpr unsigned kMsgTooManyFields = 1234;
inline constexpr unsigned kMsgRecordLengthExceeded = 1281;
inline constexpr unsigned kMsgInternalFieldCount = 1303;
inline constexpr unsigned kMsgInternalRecordLength = 1304;
inline constexpr unsigned kMsgInsufficientDiskRoom = 1212;

// What the table needs of the formula language and of the editors' other
// objects. The formula services (CFormulaServices) are in place from the
// start; tests may install others. With none (null installed), calculated
// fields keep their texts and filter fields cannot be made.
class IFieldTableServices {
public:
    virtual ~IFieldTableServices() = default;
    // A parse context whose names resolve against the table's fields.
    virtual std::shared_ptr<CParseContext> CreateParseContext(CReportDB& table) = 0;
    // A new filter field of that name with an empty definition.
    virtual std::unique_ptr<CCalcField> CreateFilterField(std::string_view name) = 0;
    // The expression names the field (bracketed or bare).
    virtual bool ExpressionMentionsName(std::string_view expression, std::string_view name) = 0;
    // The same with the table's fields known, so that names that do resolve do
    // not end the scan; the table calls this one.
    virtual bool ExpressionMentionsNameIn(std::string_view expression, std::string_view name, CReportDB& /*table*/)
    {
        return ExpressionMentionsName(expression, name);
    }
    // Rewrites the expression for a renamed field; false when nothing changed.
    virtual bool RenameFieldInExpression(std::string& expression, std::string_view oldName,
                                         std::string_view newName, CReportDB& table) = 0;
};

std::shared_ptr<IFieldTableServices> SetFieldTableServices(std::shared_ptr<IFieldTableServices> services);
std::shared_ptr<IFieldTableServices> GetFieldTableServices();

// Raised by CReportDB::StopProcessing(true); the extraction loop polls it.
std::atomic<bool>& AbortProcessingFlag();

// "Settings"/"DiskSpaceThreshold" KB (default 10240, 0 never low) against the
// free space of the work folder, else of the temporary folder.
bool IsWorkDiskSpaceLow();

class CReportDB {
public:
    CReportDB();
    virtual ~CReportDB();
    // A deep copy (fields cloned, display columns copied) for an editor.
    CReportDB(const CReportDB& other);
    CReportDB& operator=(const CReportDB& other);

    // ---- Lookup and listing ----
    CTableField* FindField(std::string_view name) const;
    CTableField* GetField(int index) const;
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    CRealField* FindRealField(int level, int line, int offset) const;
    CDisplayField* FindDisplayField(std::string_view name) const;
    CDisplayField* FindDisplayFieldFor(const CTableField* field) const;
    bool SelectFields(std::vector<CTableField*>& list, const CTableFieldSelector& selector) const;
    int CountRealFields(int level) const;
    int CountFilterFields() const;
    bool CollectInvalidCalcFields(std::vector<CTableField*>& list) const;
    int GetNextDisplayColumn() const;

    // The display columns in column order.
    int GetDisplayFieldCount() const { return static_cast<int>(m_display.size()); }
    CDisplayField* GetDisplayFieldAt(int position) const;

    // ---- Adding, removing and renaming ----
    // On success the table owns the field; on failure the caller keeps it.
    bool AddField(std::unique_ptr<CTableField>& field, int column = -1, int displayWidth = 0, bool hidden = false);
    bool AddFieldCopy(const CDisplayField& display);
    bool RemoveField(std::string_view name);
    bool RenameField(std::string_view oldName, std::string_view newName);
    void RebuildNameMap(bool clearFirst = true);
    void RemoveAllFields();
    void InsertDisplayField(std::unique_ptr<CDisplayField> display);
    void RemoveDisplayField(CDisplayField* display);
    void RenumberDisplayFields();
    void SortDisplayFields();
    // Goes up whenever the table frees a field or a display column (one
    // removed, or all of them with a profile closed or replaced). A view that
    // keeps the display fields it was handed uses them only while the count
    // it took them at still holds; after that it takes them from the table
    // again.
    std::uint64_t GetFieldGeneration() const { return m_fieldGeneration.load(std::memory_order_acquire); }

    // ---- Layout and limits ----
    int ComputeRecordLength();
    void AssignFieldIndexes();
    bool UpdateRecordLayout();
    void ComputeLimits();
    void ClearFieldMarks();
    void ComputeLimitsWith(int userFields, int userBytes, int internalFields, int internalBytes);
    int CheckLimits(int addUserFields, int addUserBytes, int addInternalFields, int addInternalBytes) const;
    int GetRecordLength() const { return m_recordLength; }
    int GetUserFieldCount() const { return m_userFieldCount; }
    int GetUserRecordSize() const { return m_userRecordSize; }
    int GetInternalFieldCount() const { return m_internalFieldCount; }
    int GetInternalRecordSize() const { return m_internalRecordSize; }
    // Marks the application's table for the debug log of ComputeLimits.
    void SetMainTable(bool main) { m_mainTable = main; }
    bool IsMainTable() const { return m_mainTable; }

    // ---- Processing (one extraction run) ----
    bool BeginProcessing(std::string_view workFileName, bool create);
    // Marks the tables out of date, unless the caller ends the session only to
    // start it again for a build of tables that are out of date already: that
    // build's own mark must not read as a change made while it ran.
    bool EndProcessing(bool markTablesOutOfDate = true);
    bool StopProcessing(bool abort);
    bool OpenWorkFile(std::string_view name);
    bool CreateWorkFile(std::string_view name);
    void CloseWorkFile() { m_workFileOpen = false; }
    bool IsWorkFileOpen() const { return m_workFileOpen; }
    bool IsProcessing() const { return m_processing; }
    bool IsReopened() const { return m_reopened; }
    const std::string& GetWorkFileName() const { return m_workFileName; }
    bool AreTablesOutOfDate() const { return m_tablesMark.IsOutOfDate(); }
    void SetTablesOutOfDate(bool outOfDate)
    {
        if (outOfDate)
            m_tablesMark.MarkOutOfDate();
        else
            m_tablesMark.MarkCurrent();
    }
    // The level tables' mark, which the worker reads and clears too: a table
    // build takes its stamp as it starts and clears the mark as of it. A report
    // field's change marks only its own template's table.
    COutOfDateMark& TablesMark() { return m_tablesMark; }
    const COutOfDateMark& TablesMark() const { return m_tablesMark; }

    // ---- Keeping calculated fields consistent ----
    bool RecheckDependents(CTableField* changed, CParseContext* context);
    bool RecheckTypedFields(bool numeric, bool date);
    bool ApplySettingsToCalcFields(char listSeparator, char oldDecimal);
    // Adds (old null), removes (new null) or changes a field with its column.
    // A change that breaks the limits is refused (false, nothing changed).
    bool ApplyFieldChange(const CDisplayField* oldField, const CDisplayField* newField, bool stop);
    bool AddFilterField(const CCriteriaObject& criteria);
    bool ApplyFilterChange(const CCriteriaObject* oldCriteria, const CCriteriaObject* newCriteria);
    // The filter field exists, is a filter, is valid and uses no invalid calculated field.
    bool IsFilterUsable(std::string_view filterFieldName) const;

    // ---- The lock that formula evaluation holds (re-entrant) ----
    std::recursive_mutex& GetLock() const { return m_lock; }
    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

private:
    bool ChangeField(const CDisplayField& oldField, const CDisplayField& newField);
    bool RemoveFieldWithDependents(const CDisplayField& oldField);
    bool AddFieldWithDependents(const CDisplayField& newField);
    // Limits after replacing the field of that name by the new one (or adding it).
    int CheckLimitsForChange(const CTableField* oldField, const CTableField* newField);
    bool RecheckDependents(CTableField* changed, CParseContext* context,
                           std::unordered_map<const CTableField*, bool>& walked);
    std::shared_ptr<CParseContext> MakeParseContext();
    void CopyFrom(const CReportDB& other);
    void RebindCalcFields(const CFieldRebinding& rebinding);

    bool m_workFileOpen = false;
    std::string m_workFileName;
    bool m_processing = false;
    int m_recordLength = 0;
    int m_internalFieldCount = 0;
    int m_internalRecordSize = 0;
    int m_userFieldCount = 0;
    int m_userRecordSize = 0;
    std::vector<std::unique_ptr<CTableField>> m_fields;
    std::unordered_map<std::string, int> m_nameMap;
    std::vector<std::unique_ptr<CDisplayField>> m_display;
    std::atomic<std::uint64_t> m_fieldGeneration{0};
    mutable std::recursive_mutex m_lock;
    bool m_reopened = false;
    COutOfDateMark m_tablesMark{true};
    bool m_mainTable = false;
};

} // namespace tarnwick
