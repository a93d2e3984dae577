/*
 * Carries one parent/child pair through knitting with two database clients. Init derives the join
 * code, many-to-one flag, table names and link column name from the child's template, then
 * connects both clients. AddLinkColumn and PrepareStatements then work on the written table.
 * KnitRows alternates between the reader, which finds where each batch of line keys ends, and the
 * writer, which runs one parameterised UPDATE per batch inside a single transaction with periodic
 * commits.
 */
#include "buildengine/KnitLevels.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/KnitJoin.h"
#include "core/DebugLog.h"
#include "engine/LevelArray.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {

// These stand for the open ends of the key range: the first batch starts at the smallest int32 and
// the last ends at the largest, so every line key falls inside some batch.
constexpr std::int32_t kNoLowerBound = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kNoUpperBound = std::numeric_limits<std::int32_t>::max();

std::string LevelTableName(int level)
{
    return "L" + std::to_string(level);
}

std::string Q(std::string_view name)
{
    return COleDbWrapper::QuoteName(name);
}

bool ReadWhole(const Variant& value, long long& out)
{
    const std::optional<double> number = value.toDouble();
    if (!number)
        return false;
    // Truncates toward zero, so a value read back as 12.0 becomes 12.
    out = static_cast<long long>(*number);
    return true;
}

} // namespace

CKnitLevels::CKnitLevels(int parentLevel, int childLevel) : m_parentLevel(parentLevel), m_childLevel(childLevel) {}

CKnitLevels::~CKnitLevels()
{
    // A pair dropped without a verdict never leaves a transaction open.
    AbortAndDisconnect();
}

bool CKnitLevels::Init(const CLevelArray& levels)
{
    if (!IsValidLevel(m_parentLevel) || !IsValidLevel(m_childLevel)) {
        WriteDebugLog("Invalid template levels " + std::to_string(m_parentLevel) + " and "
                      + std::to_string(m_childLevel) + " for knitting");
        return false;
    }
    // The namespace qualifier is needed because the member IsManyToOne, which takes no arguments,
    // would otherwise hide the free function.
    if (!GetJoinCode(levels, m_childLevel, m_joinCode) || !tarnwick::IsManyToOne(levels, m_childLevel, m_manyToOne))
        return false;
    m_parentTable = LevelTableName(m_parentLevel);
    m_childTable = LevelTableName(m_childLevel);
    // For parent 2 and child 5, a many-to-one child gives "_L5line" in L2; any other child gives
    // "_L2line" in L5.
    m_linkColumn = FormatLinkColumnName(m_manyToOne ? m_childLevel : m_parentLevel);
    return m_reader.Connect() && m_writer.Connect();
}

bool CKnitLevels::AddLinkColumn()
{
    const std::string& table = WrittenTable();
    if (!m_writer.OpenRowset(table, true, true))
        return false;
    // The lookup needs an open rowset, which is closed again before ALTER TABLE runs on the same
    // table.
    const bool present = m_writer.GetColumnIndex(m_linkColumn) >= 0;
    m_writer.CloseRowset();
    if (present)
        return true;
    // The link column gets the SQL type the writer maps to kColumnLong, the same type as "_line";
    // with no mapping nothing is altered.
    const CColumnType* type = m_writer.ColumnTypeFor(kColumnLong);
    if (!type)
        return false;
    return m_writer.ExecuteSql("ALTER TABLE " + Q(table) + " ADD " + Q(m_linkColumn) + " " + type->sqlName);
}

bool CKnitLevels::PrepareStatements()
{
    // PREV_CURR and MIN take the first line of the other table at or after the
    // row's own; CURR_NEXT and MAX the last one at or before it.
    const bool atOrAfter = m_joinCode == kJoinPrevCurr || m_joinCode == kJoinMin;
    // Any code outside the four is refused before a statement is prepared.
    if (!atOrAfter && m_joinCode != kJoinCurrNext && m_joinCode != kJoinMax) {
        WriteDebugLog("Unexpected join code " + std::to_string(m_joinCode) + " for knitting");
        return false;
    }
    const std::string line = Q(kLineColumn);
    const std::string rowLine = "A." + line;
    const std::string otherLine = "B." + line;
    // The correlated subquery picks one source line key per written row. For PREV_CURR, a child
    // row at key 40 with parent keys 30, 45 and 60 gets 45. A row with no match gets NULL, because
    // the subquery returns no row. The two parameters give the batch's inclusive key range.
    const std::string update = "UPDATE " + Q(WrittenTable()) + " AS A SET " + Q(m_linkColumn) + " = (SELECT "
                             + otherLine + " FROM " + Q(SourceTable()) + " AS B WHERE " + otherLine
                             + (atOrAfter ? " >= " : " <= ") + rowLine + " ORDER BY " + otherLine
                             + (atOrAfter ? " ASC" : " DESC") + " LIMIT 1) WHERE " + rowLine + " >= ? AND "
                             + rowLine + " <= ?";
    // The OFFSET parameter is batch - 1. With from 100, a batch of 50 and keys 100, 101 and so on,
    // the query returns 149, the batch's last key.
    const std::string batchEnd = "SELECT " + line + " FROM " + Q(WrittenTable()) + " WHERE " + line
                               + " >= ? ORDER BY " + line + " LIMIT 1 OFFSET ?";
    // Each command gets a two-parameter accessor; the parameters are bound by index 0 and 1 in
    // FindBatchEnd and RunBatch.
    return m_writer.PrepareUpdateCommand(update, true) && m_writer.CreateParameterAccessor(2)
        && m_reader.PrepareUpdateCommand(batchEnd, true) && m_reader.CreateParameterAccessor(2);
}

bool CKnitLevels::FindBatchEnd(std::int32_t from, int batch, std::int32_t& end, bool& found)
{
    found = false;
    CRowBuffer& parameters = m_reader.ParameterBuffer();
    if (!m_reader.SetLongValue(0, from, &parameters) || !m_reader.SetLongValue(1, batch - 1, &parameters)
        || !m_reader.ExecuteToRowset(true))
        return false;
    // No row at that offset means fewer than a batch of rows remain: found stays false and the
    // call still returns true.
    if (m_reader.MoveToRow(0)) {
        Variant value;
        long long key = 0;
        if (!m_reader.GetColumnValue(0, value) || !ReadWhole(value, key))
            return false;
        // The clamp keeps end at or above from, so the next batch, starting at end + 1, always
        // moves forward.
        end = static_cast<std::int32_t>(std::clamp<long long>(key, from, kNoUpperBound));
        found = true;
        // Runs the statement to its end, so no read of the table stays open
        // while the batch rewrites it.
        m_reader.MoveToRow(1);
    }
    return true;
}

bool CKnitLevels::RunBatch(std::int32_t from, std::int32_t to, long long& rows)
{
    CRowBuffer& parameters = m_writer.ParameterBuffer();
    const int pendingBefore = m_writer.PendingRows();
    if (!m_writer.SetLongValue(0, from, &parameters) || !m_writer.SetLongValue(1, to, &parameters)
        || !m_writer.ExecutePrepared(true))
        return false;
    // rows is how much the writer's pending-row count grew during the statement.
    // CommitTransaction(false) is the periodic commit; the final commit is left to
    // CommitAndDisconnect.
    rows = m_writer.PendingRows() - pendingBefore;
    return m_writer.CommitTransaction(false);
}

bool CKnitLevels::KnitRows(IBuildStepHost& host, CKnitProgress& progress, bool& cancelled)
{
    // One batch is one statement and at most one commit; the host is asked
    // between batches whether to stop.
    const int batch = std::max(m_writer.RowsPerTransaction(), 1);
    // step is about a twentieth of the total. A total of 1000 gives 50, so the host sees about
    // twenty position updates; any total below 10 gives 1.
    const long long step = std::max<long long>((progress.total + 10) / 20, 1);
    if (!m_writer.BeginTransaction())
        return false;

    std::int32_t from = kNoLowerBound;
    for (;;) {
        if (host.IsCancelRequested()) {
            cancelled = true;
            // Returns without committing, leaving the transaction open for the caller's abort.
            return false;
        }
        std::int32_t end = kNoUpperBound;
        bool found = false;
        if (!FindBatchEnd(from, batch, end, found))
            return false;
        // Without a batch end fewer rows than a batch are left: the last
        // statement takes every row from here on.
        const std::int32_t to = found ? end : kNoUpperBound;
        long long rows = 0;
        if (!RunBatch(from, to, rows))
            return false;
        progress.processed += rows;
        const long long position = progress.processed / step;
        if (position != progress.lastPosition) {
            progress.lastPosition = position;
            progress.posted = progress.processed;
            // posted keeps the processed count at the last post, so Knit can post a final position
            // when the two differ.
            host.PostProgressPos(progress.processed);
        }
        // The batch reached kNoUpperBound only when no batch end was found, so it was the last
        // batch.
        if (to == kNoUpperBound)
            return true;
        // to is below kNoUpperBound here, so to + 1 cannot overflow.
        from = to + 1;
    }
}

bool CKnitLevels::CommitAndDisconnect()
{
    // A failed final commit is rolled back before disconnecting.
    const bool committed = m_writer.CommitTransaction(true);
    if (!committed)
        m_writer.AbortTransaction();
    Disconnect();
    return committed;
}

void CKnitLevels::AbortAndDisconnect()
{
    m_writer.AbortTransaction();
    Disconnect();
}

void CKnitLevels::Disconnect()
{
    m_reader.Disconnect();
    m_writer.Disconnect();
}

bool CKnitLevels::CountRowsToLink(long long& count)
{
    // COUNT of "_line" skips rows whose line key is NULL.
    const std::string sql = "SELECT COUNT(" + Q(kLineColumn) + ") FROM " + Q(WrittenTable());
    Variant value;
    const bool read = m_reader.OpenRowset(sql, false, true) && m_reader.MoveToRow(0)
                   && m_reader.GetColumnValue(0, value) && ReadWhole(value, count);
    // The rowset is closed whether or not the read succeeded.
    m_reader.CloseRowset();
    return read;
}

} // namespace tarnwick
