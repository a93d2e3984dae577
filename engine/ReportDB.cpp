/*
 * CReportDB owns a report's fields, each found by a case-folded name in a name-to-index map, plus
 * display entries kept in column order. It also holds the record layout, the user and internal
 * limit counts, and the processing state with its work file name and table marks. The
 * ApplyFieldChange and ApplyFilterChange paths refuse changes that would break a limit or clash
 * with a name, then edit the fields. They then keep calculated fields compiled through a parse
 * context taken from the process-wide services, which a mutex guards, and walk dependents with
 * RecheckDependents. WorkFileScope opens the work file only while the table is processing.
 */
#include "engine/ReportDB.h"

#include "core/DebugLog.h"
#include "core/FieldNames.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FieldRebinding.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/ReportDBIter.h"
#include "engine/VariableInfo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace tarnwick {

namespace {

// The threshold is read in kilobytes and scaled by 1024 in IsWorkDiskSpaceLow, so this default is
// 10,485,760 bytes.
constexpr int kDefaultDiskSpaceThresholdKb = 10240;

// Guards the installed services pointer for both SetFieldTableServices and GetFieldTableServices.
std::mutex& ServicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers receive a shared_ptr copy, so a services object in use stays alive even when another
// thread installs a replacement.
std::shared_ptr<IFieldTableServices>& InstalledServices()
{
    // The formula language lives in this library: a table works with real
    // formulas from the start, whether or not the application installs them.
    static std::shared_ptr<IFieldTableServices> services = std::make_shared<CFormulaServices>();
    return services;
}

// Every key in the name map passes through here, which makes lookups ignore case: "Total" and
// "TOTAL" share the key "total".
std::string NameKey(std::string_view name)
{
    return cp1252::toLower(name);
}

// A real field named "count" in any case takes no bytes in the record and gets no record offset.
bool IsCountField(const CTableField& field)
{
    return cp1252::equalsNoCase(field.GetName(), "count");
}

// Memo, filter and marked fields count toward the internal limits. A field may also count toward
// the user limits when it is displayed.
bool IsInternal(const CTableField& field)
{
    return field.GetType() == kFieldMemo || field.IsFilter() || field.IsMarked();
}

// Hook where views that depend on the fields may be refreshed after a change.
bool ReturnTrue()
{
    return true;
}

// False when no services are installed, so an invalid formula is then treated as mentioning no
// name.
bool MentionsName(CReportDB& table, const CCalcField& field, std::string_view name)
{
    const auto services = GetFieldTableServices();
    return services && services->ExpressionMentionsNameIn(field.GetExpression(), name, table);
}

// Space left for the caller on the volume of a folder; false when unreadable.
bool FreeSpace(const std::filesystem::path& folder, std::uintmax_t& available)
{
    std::uint64_t free = 0;
    std::uint64_t total = 0;
    // Only the free figure from GetDiskSpace is kept; the total is read and ignored.
    if (!GetDiskSpace(folder.string(), &free, &total))
        return false;
    available = free;
    return true;
}

// Opens a work file for the duration of one change while processing.
class WorkFileScope {
public:
    // The file is opened only when the table is processing. The destructor closes it on every way
    // out of the enclosing function, early returns included.
    explicit WorkFileScope(CReportDB& table) : m_table(table)
    {
        if (table.IsProcessing()) {
            table.OpenWorkFile(table.GetWorkFileName());
            m_opened = true;
        }
    }
    ~WorkFileScope()
    {
        if (m_opened)
            m_table.CloseWorkFile();
    }
    // Copying is refused so that one open is matched by exactly one close.
    WorkFileScope(const WorkFileScope&) = delete;
    WorkFileScope& operator=(const WorkFileScope&) = delete;

private:
    CReportDB& m_table;
    bool m_opened = false;
};

// Signed changes to the four limit counts. Removing a displayed field with an output size of 20
// gives userFields -1 and userBytes -20.
struct LimitDelta {
    int userFields = 0;
    int userBytes = 0;
    int internalFields = 0;
    int internalBytes = 0;

    void Add(const CTableField& field, int sign)
    {
        if (field.IsDisplayed()) {
            userFields += sign;
            userBytes += sign * field.GetOutputSize(false);
        }
        if (IsInternal(field)) {
            internalFields += sign;
            internalBytes += sign * field.GetStorageSize(true);
        }
    }
};

} // namespace

// Returns the services that were installed before. Installing null leaves MakeParseContext
// returning null and MentionsName returning false.
std::shared_ptr<IFieldTableServices> SetFieldTableServices(std::shared_ptr<IFieldTableServices> services)
{
    std::lock_guard lock(ServicesMutex());
    return std::exchange(InstalledServices(), std::move(services));
}

std::shared_ptr<IFieldTableServices> GetFieldTableServices()
{
    std::lock_guard lock(ServicesMutex());
    return InstalledServices();
}

// StopProcessing(true) sets this flag, and so does EndProcessing through it. Nothing in this file
// clears it.
std::atomic<bool>& AbortProcessingFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// A threshold of zero or less turns the check off. With the default of 10240, a volume with 8 MB
// free reports low.
bool IsWorkDiskSpaceLow()
{
    const int thresholdKb = settings::readInt(keys::kSettings, keys::kDiskSpaceThreshold, kDefaultDiskSpaceThresholdKb);
    if (thresholdKb <= 0)
        return false;
    const std::uintmax_t threshold = static_cast<std::uintmax_t>(thresholdKb) * 1024u;
    // Space counts as low only below both 4 GiB and the threshold, so any threshold above 4 GiB
    // acts as 4 GiB.
    constexpr std::uintmax_t kFourGigabytes = std::uintmax_t{4} << 30;

    std::string folder = GetFolderSettingByName(keys::kWorkPath);
    // Blanks around the setting are trimmed. A setting made only of blanks falls back to the
    // current directory.
    while (!folder.empty() && folder.front() == ' ')
        folder.erase(folder.begin());
    while (!folder.empty() && folder.back() == ' ')
        folder.pop_back();
    std::error_code error;
    const std::filesystem::path work = folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);

    std::uintmax_t available = 0;
    // Either the work volume or the temp volume being low is enough. A volume whose space cannot
    // be read does not count as low.
    if (FreeSpace(work, available) && available < kFourGigabytes && available < threshold)
        return true;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return !error && FreeSpace(temp, available) && available < kFourGigabytes && available < threshold;
}

// ---- Construction ----

CReportDB::CReportDB() = default;

// Processing ends before the fields go, which also raises the abort flag.
CReportDB::~CReportDB()
{
    if (m_processing)
        EndProcessing();
    RemoveAllFields();
}

CReportDB::CReportDB(const CReportDB& other)
{
    CopyFrom(other);
}

CReportDB& CReportDB::operator=(const CReportDB& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Cloning alone would leave formulas and lookups tied to the other table. So rebinding maps clones
// by position, and each display entry is rebuilt around the clone at its field's position. A
// display entry whose field is not in the other table's list is dropped.
void CReportDB::CopyFrom(const CReportDB& other)
{
    RemoveAllFields();
    m_fields.reserve(other.m_fields.size());
    for (const auto& field : other.m_fields)
        m_fields.push_back(field->Clone());
    // The clones' formulas and lookups still name the other table's fields:
    // each moves to this table's field in the same place, so that nothing in
    // the copy reads the other table, which may go first.
    CFieldRebinding rebinding;
    for (size_t i = 0; i < m_fields.size(); ++i)
        rebinding.Map(other.m_fields[i].get(), m_fields[i].get());
    RebindCalcFields(rebinding);
    for (const auto& display : other.m_display) {
        const auto position = std::find_if(other.m_fields.begin(), other.m_fields.end(),
                                           [&](const auto& field) { return field.get() == display->GetField(); });
        if (position == other.m_fields.end())
            continue;
        auto fresh = std::make_unique<CDisplayField>(m_fields[static_cast<size_t>(position - other.m_fields.begin())].get());
        fresh->SetDisplayWidth(display->GetDisplayWidth());
        fresh->SetHidden(display->IsHidden());
        fresh->SetColumn(display->GetColumn());
        fresh->SetFormatType(display->GetFormatType());
        fresh->SetAlignment(display->GetAlignment());
        m_display.push_back(std::move(fresh));
    }
    // This also sets each clone's field index to its position.
    RebuildNameMap(true);
    m_recordLength = other.m_recordLength;
    m_internalFieldCount = other.m_internalFieldCount;
    m_internalRecordSize = other.m_internalRecordSize;
    m_userFieldCount = other.m_userFieldCount;
    m_userRecordSize = other.m_userRecordSize;
    m_tablesMark = other.m_tablesMark;
    // A copy is never the main table, whatever the source was.
    m_mainTable = false;
}

// ---- Lookup and listing ----

CTableField* CReportDB::FindField(std::string_view name) const
{
    // The name is case-folded, and GetField bounds-checks the stored index, so a stale index
    // yields null rather than a bad read.
    const auto found = m_nameMap.find(NameKey(name));
    return found == m_nameMap.end() ? nullptr : GetField(found->second);
}

CTableField* CReportDB::GetField(int index) const
{
    return index >= 0 && index < GetFieldCount() ? m_fields[static_cast<size_t>(index)].get() : nullptr;
}

// A linear scan over real fields only; the first field at that level, line and offset wins.
CRealField* CReportDB::FindRealField(int level, int line, int offset) const
{
    for (const auto& field : m_fields) {
        if (!field->IsReal())
            continue;
        auto* real = static_cast<CRealField*>(field.get());
        if (real->GetLevel() == level && real->GetLine() == line && real->GetOffset() == offset)
            return real;
    }
    return nullptr;
}

// A linear scan comparing names without case; display entries with no field are skipped.
CDisplayField* CReportDB::FindDisplayField(std::string_view name) const
{
    for (const auto& display : m_display) {
        if (display->GetField() && cp1252::equalsNoCase(display->GetField()->GetName(), name))
            return display.get();
    }
    return nullptr;
}

CDisplayField* CReportDB::FindDisplayFieldFor(const CTableField* field) const
{
    if (!field)
        return nullptr;
    for (const auto& display : m_display) {
        if (display->GetField() == field)
            return display.get();
    }
    return nullptr;
}

CDisplayField* CReportDB::GetDisplayFieldAt(int position) const
{
    return position >= 0 && position < GetDisplayFieldCount() ? m_display[static_cast<size_t>(position)].get()
                                                              : nullptr;
}

// Matches are appended without clearing the list first. The result tells whether anything was
// added in this call.
bool CReportDB::SelectFields(std::vector<CTableField*>& list, const CTableFieldSelector& selector) const
{
    bool any = false;
    for (const auto& field : m_fields) {
        if (selector.Matches(field.get())) {
            list.push_back(field.get());
            any = true;
        }
    }
    return any;
}

int CReportDB::CountRealFields(int level) const
{
    return static_cast<int>(std::count_if(m_fields.begin(), m_fields.end(), [level](const auto& field) {
        return field->IsReal() && field->GetLevel() == level;
    }));
}

int CReportDB::CountFilterFields() const
{
    return static_cast<int>(
        std::count_if(m_fields.begin(), m_fields.end(), [](const auto& field) { return field->IsFilter(); }));
}

// Filter fields are left out even when invalid; IsFilterUsable judges them instead.
bool CReportDB::CollectInvalidCalcFields(std::vector<CTableField*>& list) const
{
    bool any = false;
    for (const auto& field : m_fields) {
        if (field->IsCalculated() && !field->IsFilter() && !field->IsValid()) {
            list.push_back(field.get());
            any = true;
        }
    }
    return any;
}

// Columns 2 and 5 give 6; an empty display list gives 1.
int CReportDB::GetNextDisplayColumn() const
{
    int highest = 0;
    for (const auto& display : m_display)
        highest = std::max(highest, display->GetColumn());
    return highest + 1;
}

// ---- Adding, removing and renaming ----

bool CReportDB::AddField(std::unique_ptr<CTableField>& field, int column, int displayWidth, bool hidden)
{
    // Names of the work tables' own columns are refused: a field of such a
    // name would clash with that column when its template's table is made.
    if (!field || field->GetName().empty() || IsReservedColumnName(field->GetName()))
        return false;
    std::string key = NameKey(field->GetName());
    // A name differing only in case from an existing one is a duplicate and is refused.
    if (m_nameMap.count(key))
        return false;
    // On success the caller's pointer is left empty. On every refusal above, the caller still owns
    // the field.
    CTableField* added = field.get();
    m_fields.push_back(std::move(field));
    m_nameMap.emplace(std::move(key), GetFieldCount() - 1);
    added->SetFieldIndex(GetFieldCount() - 1);
    if (added->IsDisplayed()) {
        // -1 asks for the next free column. 0, or any other non-positive value, adds no display
        // entry, as AddFilterField relies on.
        if (column == -1)
            column = GetNextDisplayColumn();
        if (column > 0) {
            auto display = std::make_unique<CDisplayField>(added);
            display->SetColumn(column);
            display->SetDisplayWidth(displayWidth);
            display->SetHidden(hidden);
            InsertDisplayField(std::move(display));
        }
    }
    // The record layout and the tables follow every change of report fields,
    // not only while a work file is open: stale tables would miss the field.
    UpdateRecordLayout();
    // Only real fields sit in a template's table, so only they mark their level's part out of
    // date.
    if (added->IsReal())
        m_tablesMark.MarkPartOutOfDate(added->GetLevel());
    return true;
}

bool CReportDB::AddFieldCopy(const CDisplayField& display)
{
    if (!display.GetField())
        return false;
    // The clone is marked displayed, and its index is -1 until AddField places it.
    std::unique_ptr<CTableField> copy = display.GetField()->Clone();
    copy->SetDisplayed(true);
    copy->SetFieldIndex(-1);
    // The copy's definition names the other table's fields: it lets go of
    // them and is compiled against this table once it is in.
    if (copy->IsCalculated())
        static_cast<CCalcField*>(copy.get())->RebindFields(CFieldRebinding());
    // A column number of 0 (not yet placed) takes the next free column.
    const int column = display.GetColumn() > 0 ? display.GetColumn() : -1;
    CTableField* added = copy.get();
    if (!AddField(copy, column, display.GetDisplayWidth(), display.IsHidden()))
        return false;
    // AddField sets only the column, width and hidden flag; the format and alignment are copied
    // here.
    if (CDisplayField* added_column = FindDisplayFieldFor(added)) {
        added_column->SetFormatType(display.GetFormatType());
        added_column->SetAlignment(display.GetAlignment());
    }
    // Compiled against this table, as are the copies before it that name it:
    // a table filled one copy at a time ends the same whatever their order.
    const auto context = MakeParseContext();
    if (added->IsCalculated())
        static_cast<CCalcField*>(added)->Recompile(context.get());
    // Earlier copies that named this field and stayed invalid are recompiled by this walk.
    RecheckDependents(added, context.get());
    return true;
}

bool CReportDB::RemoveField(std::string_view name)
{
    const auto found = m_nameMap.find(NameKey(name));
    if (found == m_nameMap.end())
        return false;
    const size_t index = static_cast<size_t>(found->second);
    // The generation is raised by every removal here, in RemoveAllFields and in
    // RemoveDisplayField, before anything is erased.
    m_fieldGeneration.fetch_add(1, std::memory_order_acq_rel);
    // The removed field stays alive until the function returns. That lets FindDisplayFieldFor
    // still match its pointer and lets its level be read afterwards.
    std::unique_ptr<CTableField> field = std::move(m_fields[index]);
    m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(index));
    // Fields after the removed one shift down one place, so both the map and their indexes are
    // rebuilt.
    RebuildNameMap(true);
    // Formulas that named the field are no longer compiled rather than left
    // pointing at it; the caller compiles them again against what is left.
    CFieldRebinding rebinding;
    for (const auto& kept : m_fields)
        rebinding.Map(kept.get(), kept.get());
    RebindCalcFields(rebinding);
    if (CDisplayField* display = FindDisplayFieldFor(field.get()))
        RemoveDisplayField(display);
    UpdateRecordLayout();
    if (field->IsReal())
        m_tablesMark.MarkPartOutOfDate(field->GetLevel());
    return true;
}

bool CReportDB::RenameField(std::string_view oldName, std::string_view newName)
{
    const auto found = m_nameMap.find(NameKey(oldName));
    if (found == m_nameMap.end())
        return false;
    const int index = found->second;
    // The reserved-name check comes before the clash check, matching AddField's refusal.
    if (IsReservedColumnName(newName))
        return false;
    std::string newKey = NameKey(newName);
    const auto taken = m_nameMap.find(newKey);
    // The new key may already belong to this same field: renaming "Total" to "TOTAL" keeps the key
    // "total" and is allowed.
    if (taken != m_nameMap.end() && taken->second != index)
        return false;
    CTableField* field = GetField(index);
    // If the field refuses the name, the map is left untouched.
    if (!field || !field->SetName(newName))
        return false;
    // The old entry is erased before the new one is written, so a case-only rename ends with its
    // single key pointing at the same index.
    m_nameMap.erase(found);
    m_nameMap[std::move(newKey)] = index;
    return true;
}

// Without clearFirst, keys of names no longer present stay in the map. Two fields with the same
// key leave the later index.
void CReportDB::RebuildNameMap(bool clearFirst)
{
    if (clearFirst)
        m_nameMap.clear();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_nameMap[NameKey(m_fields[i]->GetName())] = static_cast<int>(i);
        m_fields[i]->SetFieldIndex(static_cast<int>(i));
    }
}

void CReportDB::RebindCalcFields(const CFieldRebinding& rebinding)
{
    for (const auto& field : m_fields) {
        if (field->IsCalculated())
            static_cast<CCalcField*>(field.get())->RebindFields(rebinding);
    }
}

// Display entries point at fields, so they are cleared first and never outlive them.
void CReportDB::RemoveAllFields()
{
    m_fieldGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_display.clear();
    m_fields.clear();
    m_nameMap.clear();
}

// The entry goes after every entry with a column at or below its own. Columns 1,3,3,5 given a new
// 3 place it after both 3s and before 5.
void CReportDB::InsertDisplayField(std::unique_ptr<CDisplayField> display)
{
    if (!display)
        return;
    const auto position = std::find_if(m_display.begin(), m_display.end(), [&](const auto& entry) {
        return entry->GetColumn() > display->GetColumn();
    });
    m_display.insert(position, std::move(display));
}

// An unknown pointer changes nothing and raises no generation.
void CReportDB::RemoveDisplayField(CDisplayField* display)
{
    const auto position =
        std::find_if(m_display.begin(), m_display.end(), [&](const auto& entry) { return entry.get() == display; });
    if (position != m_display.end()) {
        m_fieldGeneration.fetch_add(1, std::memory_order_acq_rel);
        m_display.erase(position);
    }
}

// Columns become 1 through n in list order, closing gaps and splitting ties.
void CReportDB::RenumberDisplayFields()
{
    int column = 0;
    for (const auto& display : m_display)
        display->SetColumn(++column);
}

// The stable sort keeps ties in list order before renumbering, so columns 2,2,7 become 1,2,3.
void CReportDB::SortDisplayFields()
{
    std::stable_sort(m_display.begin(), m_display.end(),
                     [](const auto& a, const auto& b) { return a->GetColumn() < b->GetColumn(); });
    RenumberDisplayFields();
}

// ---- Layout and limits ----

int CReportDB::ComputeRecordLength()
{
    int length = 0;
    for (const auto& field : m_fields) {
        if (field->IsReal() && !IsCountField(*field))
            length += field->GetDataLength();
    }
    m_recordLength = length;
    return length;
}

// Offsets follow field order over real fields other than "count": with the example above, the
// offsets are 0 and 10.
void CReportDB::AssignFieldIndexes()
{
    int offset = 0;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CTableField& field = *m_fields[i];
        field.SetFieldIndex(static_cast<int>(i));
        if (field.IsReal() && !IsCountField(field)) {
            static_cast<CRealField&>(field).SetRecordOffset(offset);
            offset += field.GetDataLength();
        }
    }
}

bool CReportDB::UpdateRecordLayout()
{
    ComputeRecordLength();
    AssignFieldIndexes();
    return true;
}

// The internal counts start from fixed base values. The user counts start from zero, and each
// field adds to whichever groups it belongs to.
void CReportDB::ComputeLimits()
{
    m_userFieldCount = 0;
    m_userRecordSize = 0;
    m_internalFieldCount = kInternalBaseFields;
    m_internalRecordSize = kInternalBaseBytes;
    for (const auto& field : m_fields) {
        if (field->IsDisplayed()) {
            ++m_userFieldCount;
            m_userRecordSize += field->GetOutputSize(false);
        }
        if (IsInternal(*field)) {
            ++m_internalFieldCount;
            m_internalRecordSize += field->GetStorageSize(true);
        }
    }
    // snprintf cuts the log line to 127 characters rather than overrunning the buffer.
    char line[128];
    std::snprintf(line, sizeof line, "ComputeLimits(%d): ufc=%d, urs=%d, ifc=%d, irs=%d", m_mainTable ? 1 : 0,
                  m_userFieldCount, m_userRecordSize, m_internalFieldCount, m_internalRecordSize);
    WriteDebugLog(line);
}

void CReportDB::ClearFieldMarks()
{
    for (const auto& field : m_fields)
        field->SetMarked(false);
}

// Marks are cleared first, so fields that were marked stop counting as internal before the given
// amounts are added.
void CReportDB::ComputeLimitsWith(int userFields, int userBytes, int internalFields, int internalBytes)
{
    ClearFieldMarks();
    ComputeLimits();
    m_userFieldCount += userFields;
    m_userRecordSize += userBytes;
    m_internalFieldCount += internalFields;
    m_internalRecordSize += internalBytes;
}

// Returns a bitmask that is 0 when every limit holds. A total exactly at its maximum passes, since
// only a value above it sets a bit.
int CReportDB::CheckLimits(int addUserFields, int addUserBytes, int addInternalFields, int addInternalBytes) const
{
    int bits = 0;
    if (m_userFieldCount + addUserFields > kMaxUserFields)
        bits |= kLimitUserFields;
    if (m_userRecordSize + addUserBytes > kMaxUserRecordBytes)
        bits |= kLimitUserBytes;
    if (m_internalFieldCount + addInternalFields > kMaxInternalFields)
        bits |= kLimitInternalFields;
    if (m_internalRecordSize + addInternalBytes > kMaxInternalRecordBytes)
        bits |= kLimitInternalBytes;
    return bits;
}

// The counts are recomputed from the current fields. Then the old field is taken out and the new
// one put in.
int CReportDB::CheckLimitsForChange(const CTableField* oldField, const CTableField* newField)
{
    ComputeLimits();
    LimitDelta delta;
    if (oldField)
        delta.Add(*oldField, -1);
    if (newField)
        delta.Add(*newField, +1);
    // Only a limit that the change itself pushes against refuses it, so that a
    // table already over a limit can still be mended.
    int bits = CheckLimits(delta.userFields, delta.userBytes, delta.internalFields, delta.internalBytes);
    // A table one field over kMaxUserFields that swaps one displayed field for another has a user
    // field delta of 0, so that bit is dropped.
    if (delta.userFields <= 0)
        bits &= ~kLimitUserFields;
    if (delta.userBytes <= 0)
        bits &= ~kLimitUserBytes;
    if (delta.internalFields <= 0)
        bits &= ~kLimitInternalFields;
    if (delta.internalBytes <= 0)
        bits &= ~kLimitInternalBytes;
    return bits;
}

// ---- Processing ----

bool CReportDB::BeginProcessing(std::string_view workFileName, bool create)
{
    // Any running processing is ended first; the call fails only if that fails.
    if (m_processing && !EndProcessing())
        return false;
    if (create) {
        if (IsWorkDiskSpaceLow()) {
            ShowMessage(MB_OK | MB_ICONEXCLAMATION, kMsgInsufficientDiskRoom);
            // m_processing is false here because any earlier processing was just ended, so the
            // call reports failure.
            return m_processing;
        }
        // A new work file leaves the table marks as they were, whereas reopening marks them
        // current. Both branches close the file again, leaving later opens to WorkFileScope.
        CreateWorkFile(workFileName);
        UpdateRecordLayout();
        m_workFileName.assign(workFileName);
        m_processing = true;
        WriteDebugLog("BeginProcessing in Kestra");
        CloseWorkFile();
    } else {
        OpenWorkFile(workFileName);
        UpdateRecordLayout();
        m_workFileName.assign(workFileName);
        m_processing = true;
        m_reopened = true;
        m_tablesMark.MarkCurrent();
        WriteDebugLog("BeginProcessing: opened " + m_workFileName);
        CloseWorkFile();
    }
    return m_processing;
}

// Returns true at once when not processing. Otherwise it raises the abort flag, closes the file
// and forgets the work file name.
bool CReportDB::EndProcessing(bool markTablesOutOfDate)
{
    if (!m_processing)
        return true;
    // Only a table that is processing stops the running extraction.
    StopProcessing(true);
    CloseWorkFile();
    WriteDebugLog("EndProcessing in Kestra");
    m_workFileName.clear();
    m_processing = false;
    m_reopened = false;
    if (markTablesOutOfDate)
        m_tablesMark.MarkOutOfDate();
    return true;
}

// With abort false nothing is changed; the result is true in both cases.
bool CReportDB::StopProcessing(bool abort)
{
    if (abort)
        AbortProcessingFlag().store(true);
    return true;
}

// The name is ignored; only the open flag is set, as in CreateWorkFile.
bool CReportDB::OpenWorkFile(std::string_view)
{
    m_workFileOpen = true;
    return true;
}

bool CReportDB::CreateWorkFile(std::string_view)
{
    m_workFileOpen = true;
    return true;
}

// ---- Keeping calculated fields consistent ----

std::shared_ptr<CParseContext> CReportDB::MakeParseContext()
{
    const auto services = GetFieldTableServices();
    return services ? services->CreateParseContext(*this) : nullptr;
}

// Each top-level call starts with an empty record of walked fields.
bool CReportDB::RecheckDependents(CTableField* changed, CParseContext* context)
{
    std::unordered_map<const CTableField*, bool> walked;
    return RecheckDependents(changed, context, walked);
}

bool CReportDB::RecheckDependents(CTableField* changed, CParseContext* context,
                                  std::unordered_map<const CTableField*, bool>& walked)
{
    if (!changed)
        return true;
    // A real field marks its level on every visit, even one the walk skips below.
    if (changed->IsReal())
        m_tablesMark.MarkPartOutOfDate(changed->GetLevel());
    // Each field's dependents are walked once, and once more should it have
    // become valid since: formulas reached through many paths, or through a
    // ring, would otherwise be walked once per path.
    const bool valid = changed->IsValid();
    const auto seen = walked.find(changed);
    // The walk stores each field's validity when it was visited. A revisit is skipped if the field
    // was valid then or is invalid now, so only a field that has since become valid is walked
    // again.
    if (seen != walked.end() && (seen->second || !valid))
        return true;
    walked[changed] = valid;
    std::shared_ptr<CParseContext> own;
    if (!context) {
        own = MakeParseContext();
        context = own.get();
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CTableField* field = m_fields[i].get();
        if (field == changed || !field->IsCalculated())
            continue;
        auto* calc = static_cast<CCalcField*>(field);
        // An invalid formula holds no dependencies, so it is matched by name. A valid one is
        // matched by its compiled dependency on the changed field.
        if (!calc->IsValid()) {
            if (!MentionsName(*this, *calc, changed->GetName()))
                continue;
            calc->Recompile(context);
            if (!RecheckDependents(calc, context, walked))
                return false;
        } else if (calc->DependsOnField(changed)) {
            if (!RecheckDependents(calc, context, walked))
                return false;
        }
    }
    return true;
}

// Real numeric and date fields have their dependents rechecked. With date set, every formula using
// a date format is also recompiled, and its dependents are walked.
bool CReportDB::RecheckTypedFields(bool numeric, bool date)
{
    if (!numeric && !date)
        return true;
    WorkFileScope scope(*this);
    const auto own = MakeParseContext();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CTableField* field = m_fields[i].get();
        if (!field->IsReal())
            continue;
        if ((numeric && field->GetType() == kFieldNumeric) || (date && field->GetType() == kFieldDate)) {
            if (!RecheckDependents(field, own.get()))
                return false;
        }
    }
    if (date) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            CTableField* field = m_fields[i].get();
            if (!field->IsCalculated())
                continue;
            auto* calc = static_cast<CCalcField*>(field);
            if (!calc->UsesDateFormat())
                continue;
            calc->Recompile(own.get());
            if (!RecheckDependents(calc, own.get()))
                return false;
        }
    }
    return ReturnTrue();
}

// Fields are converted in order. The first failure stops the loop and leaves the earlier fields
// converted. A field that only now compiles has its dependents rechecked.
bool CReportDB::ApplySettingsToCalcFields(char listSeparator, char oldDecimal)
{
    const auto own = MakeParseContext();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CTableField* field = m_fields[i].get();
        if (!field->IsCalculated())
            continue;
        auto* calc = static_cast<CCalcField*>(field);
        const bool wasValid = calc->IsValid();
        if (!calc->ConvertDecimalSeparator(listSeparator, oldDecimal, own.get()))
            return false;
        if (!wasValid && calc->IsValid() && !RecheckDependents(calc, own.get()))
            return false;
    }
    return true;
}

// Both entries mean a change, only the old one a removal, only the new one an addition. An entry
// without a field makes the result false.
bool CReportDB::ApplyFieldChange(const CDisplayField* oldField, const CDisplayField* newField, bool stop)
{
    if (!oldField && !newField)
        return true;
    // StopProcessing(false) raises no abort flag.
    if (stop)
        StopProcessing(false);
    bool result = false;
    if (oldField && newField)
        result = oldField->GetField() && newField->GetField() && ChangeField(*oldField, *newField);
    else if (oldField)
        result = oldField->GetField() && RemoveFieldWithDependents(*oldField);
    else
        result = newField->GetField() && AddFieldWithDependents(*newField);
    if (stop && result && !AreTablesOutOfDate())
        return ReturnTrue();
    return result;
}

bool CReportDB::ChangeField(const CDisplayField& oldDisplay, const CDisplayField& newDisplay)
{
    CTableField* field = FindField(oldDisplay.GetField()->GetName());
    CDisplayField* display = FindDisplayFieldFor(field);
    if (!field || !display)
        return false;
    const CTableField& updated = *newDisplay.GetField();
    // A change may not turn a real field into a calculated one, or the reverse.
    if (field->IsCalculated() != updated.IsCalculated() || field->IsReal() != updated.IsReal())
        return false;
    if (CheckLimitsForChange(field, &updated) != 0)
        return false;
    // A case-only rename passes; any other name already in the table refuses the change.
    if (!cp1252::equalsNoCase(field->GetName(), updated.GetName()) && FindField(updated.GetName()))
        return false;

    WorkFileScope scope(*this);
    const auto own = MakeParseContext();
    CParseContext* context = own.get();
    const std::string oldName = field->GetName();
    const std::string newName = updated.GetName();
    bool renamed = false;
    bool retyped = false;
    bool recheck = false;
    bool relayout = false;

    if (oldName != newName) {
        // A case-only change keeps the same map key, so the name is set without going through
        // RenameField.
        if (cp1252::equalsNoCase(oldName, newName)) {
            field->SetName(newName);
        } else if (!RenameField(oldName, newName)) {
            return false;
        }
        renamed = true;
    }

    display->SetHidden(newDisplay.IsHidden());
    display->SetDisplayWidth(newDisplay.GetDisplayWidth());
    display->SetFormatType(newDisplay.GetFormatType());
    display->SetAlignment(newDisplay.GetAlignment());
    // The list is re-sorted but not renumbered, so a duplicate or skipped column stays as given.
    if (display->GetColumn() != newDisplay.GetColumn()) {
        display->SetColumn(newDisplay.GetColumn());
        std::stable_sort(m_display.begin(), m_display.end(),
                         [](const auto& a, const auto& b) { return a->GetColumn() < b->GetColumn(); });
    }

    // Only a numeric field's dependents need rechecking for new decimals.
    if (field->GetDecimals() != updated.GetDecimals()) {
        field->SetDecimals(updated.GetDecimals());
        if (field->GetType() == kFieldNumeric)
            recheck = true;
    }
    if (field->GetDataLength() != updated.GetDataLength()) {
        relayout = true;
        if (field->IsReal())
            m_tablesMark.MarkPartOutOfDate(field->GetLevel());
    }
    if (field->GetType() != updated.GetType()) {
        field->SetType(updated.GetType());
        relayout = true;
        recheck = true;
        retyped = true;
    }
    // Only a character field's dependents need rechecking for a new length.
    if (field->GetLength() != updated.GetLength()) {
        field->SetLength(updated.GetLength());
        if (field->GetType() == kFieldCharacter)
            recheck = true;
    }

    if (field->IsCalculated()) {
        auto* calc = static_cast<CCalcField*>(field);
        const auto& source = static_cast<const CCalcField&>(updated);
        bool lookupChanged = false;
        // A lookup definition is copied only when both the old and the new field are lookups.
        if (calc->DefinitionDiffers(source) && calc->GetCalcKind() == kCalcLookup &&
            source.GetCalcKind() == kCalcLookup) {
            calc->CopyDefinition(source);
            recheck = true;
            lookupChanged = true;
        }
        // A changed calculation compiles the new expression. Otherwise a new type or lookup
        // recompiles the one already held.
        if (display->CalculationDiffers(&newDisplay))
            calc->Compile(source.GetExpression(), context);
        else if (retyped || lookupChanged)
            calc->Recompile(context);
    } else if (field->IsReal()) {
        auto* real = static_cast<CRealField*>(field);
        const auto& source = static_cast<const CRealField&>(updated);
        if (real->GetDitto() != source.GetDitto()) {
            real->SetDitto(source.GetDitto());
            m_tablesMark.MarkPartOutOfDate(field->GetLevel());
        }
        // When the placement and variable info are unchanged, only the tree flag is taken.
        // Otherwise the whole field is assigned from the source, keeping its index and displayed
        // flag.
        if (real->SamePlacement(source) && !display->VariableInfoDiffers(&newDisplay)) {
            real->SetTree(source.IsTree());
        } else {
            const int index = real->GetFieldIndex();
            const bool displayed = real->IsDisplayed();
            // A field moved to another template changes both templates' tables.
            const int oldLevel = real->GetLevel();
            *real = source;
            real->SetFieldIndex(index);
            real->SetDisplayed(displayed);
            m_tablesMark.MarkPartOutOfDate(oldLevel);
            m_tablesMark.MarkPartOutOfDate(real->GetLevel());
            relayout = true;
        }
    }

    if (relayout)
        UpdateRecordLayout();
    // Limits are recomputed after every change, whether or not the layout moved.
    ComputeLimits();

    if (renamed || retyped) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            CTableField* other = m_fields[i].get();
            if (other == field || !other->IsCalculated())
                continue;
            auto* calc = static_cast<CCalcField*>(other);
            if (renamed) {
                // Invalid formulas naming the old name are rewritten. Those naming the new name
                // are recompiled, since they may have waited for a field of that name.
                if (!calc->IsValid()) {
                    if (MentionsName(*this, *calc, oldName))
                        calc->RenameField(oldName, newName, context);
                    else if (MentionsName(*this, *calc, newName))
                        calc->Recompile(context);
                    if (calc->IsValid() && !recheck && !AreTablesOutOfDate())
                        RecheckDependents(calc, context);
                } else if (calc->DependsOnField(field)) {
                    calc->RenameField(oldName, newName, context);
                }
            } else {
                // After a type change, dependents, or invalid formulas naming the field, are
                // compiled again for the new type.
                if (calc->IsValid() ? calc->DependsOnField(field) : MentionsName(*this, *calc, field->GetName()))
                    calc->Recompile(context);
            }
        }
    }
    // No recheck is made while the tables are out of date.
    if (recheck && !AreTablesOutOfDate())
        return RecheckDependents(field, context);
    return true;
}

bool CReportDB::RemoveFieldWithDependents(const CDisplayField& oldDisplay)
{
    CTableField* field = FindField(oldDisplay.GetField()->GetName());
    if (!field)
        return false;
    WorkFileScope scope(*this);
    // Dependents are gathered before removal, because RemoveField drops their compiled links to
    // the field. Their pointers stay valid, since only the removed field's object is destroyed.
    std::vector<CCalcField*> dependents;
    for (const auto& other : m_fields) {
        if (other.get() != field && other->IsCalculated() &&
            static_cast<CCalcField*>(other.get())->DependsOnField(field))
            dependents.push_back(static_cast<CCalcField*>(other.get()));
    }
    if (!RemoveField(field->GetName()))
        return false;
    ComputeLimits();
    const auto own = MakeParseContext();
    for (CCalcField* dependent : dependents) {
        dependent->Recompile(own.get());
        if (!AreTablesOutOfDate())
            RecheckDependents(dependent, own.get());
    }
    return true;
}

bool CReportDB::AddFieldWithDependents(const CDisplayField& newDisplay)
{
    const CTableField& source = *newDisplay.GetField();
    // A displayed clone is tested against the limits before anything in the table changes.
    std::unique_ptr<CTableField> probe = source.Clone();
    probe->SetDisplayed(true);
    if (CheckLimitsForChange(nullptr, probe.get()) != 0)
        return false;
    WorkFileScope scope(*this);
    if (!AddFieldCopy(newDisplay))
        return false;
    ComputeLimits();
    const auto own = MakeParseContext();
    CParseContext* context = own.get();
    CTableField* added = FindField(source.GetName());
    if (added && added->IsCalculated())
        static_cast<CCalcField*>(added)->Recompile(context);
    // Invalid formulas that name the new field are recompiled now that it exists, and any that
    // become valid have their dependents walked.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        CTableField* other = m_fields[i].get();
        if (other == added || !other->IsCalculated() || other->IsValid())
            continue;
        auto* calc = static_cast<CCalcField*>(other);
        if (!MentionsName(*this, *calc, source.GetName()))
            continue;
        calc->Recompile(context);
        if (calc->IsValid() && !AreTablesOutOfDate())
            RecheckDependents(calc, context);
    }
    return true;
}

bool CReportDB::AddFilterField(const CCriteriaObject& criteria)
{
    const auto services = GetFieldTableServices();
    if (!services)
        return false;
    std::unique_ptr<CCalcField> filter = services->CreateFilterField(criteria.GetFilterFieldName());
    if (!filter)
        return false;
    // The field carries its criteria: a filter field without them is not valid.
    if (auto* filterField = dynamic_cast<CFilterField*>(filter.get()))
        filterField->SetCriteria(&criteria);
    const auto context = services->CreateParseContext(*this);
    // When no context exists or compiling fails, the expression is compiled without one so the
    // field still holds it.
    if (!context || !filter->Compile(criteria.GetExpression(), context.get()))
        filter->Compile(criteria.GetExpression(), nullptr);
    std::unique_ptr<CTableField> field = std::move(filter);
    // Column 0 adds the filter without a display entry.
    return AddField(field, 0, 0, false);
}

bool CReportDB::ApplyFilterChange(const CCriteriaObject* oldCriteria, const CCriteriaObject* newCriteria)
{
    if (!oldCriteria && !newCriteria)
        return true;
    WorkFileScope scope(*this);
    if (!oldCriteria)
        return AddFilterField(*newCriteria);
    if (!newCriteria)
        return RemoveField(oldCriteria->GetFilterFieldName());

    const std::string oldName = oldCriteria->GetFilterFieldName();
    const std::string newName = newCriteria->GetFilterFieldName();
    CTableField* field = FindField(oldName);
    if (!field || !field->IsCalculated())
        return false;
    // A case-only change of name leaves the stored name as it was.
    if (!cp1252::equalsNoCase(oldName, newName) && !RenameField(oldName, newName))
        return false;
    // The filter is recompiled only when the expression differs beyond letter case.
    if (!cp1252::equalsNoCase(oldCriteria->GetExpression(), newCriteria->GetExpression())) {
        auto* filter = static_cast<CCalcField*>(field);
        const auto context = MakeParseContext();
        if (!context || !filter->Compile(newCriteria->GetExpression(), context.get()))
            filter->Compile(newCriteria->GetExpression(), nullptr);
    }
    if (!AreTablesOutOfDate())
        return ReturnTrue();
    return true;
}

bool CReportDB::IsFilterUsable(std::string_view filterFieldName) const
{
    const CTableField* field = FindField(filterFieldName);
    if (!field || !field->IsFilter() || !field->IsValid() || !field->IsCalculated())
        return false;
    const auto* filter = static_cast<const CCalcField*>(field);
    // A filter is unusable while any invalid calculated field it names by name remains.
    for (const auto& other : m_fields) {
        if (other.get() != field && other->IsCalculated() && !other->IsValid() &&
            filter->DependsOnName(other->GetName()))
            return false;
    }
    return true;
}

} // namespace tarnwick
