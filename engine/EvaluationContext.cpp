#include "engine/EvaluationContext.h"

#include "core/TextUtils.h"
#include "engine/FormulaTokens.h"
#include "engine/FunctionLibrary.h"
#include "engine/ParseNode.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>

namespace tarnwick {

using namespace formula;

// ---- CRowData ----

bool CRowData::SetSize(int count)
{
    if (count < 0)
        return false;
    if (static_cast<std::size_t>(count) != m_values.size()) {
        m_values.assign(static_cast<std::size_t>(count), Variant());
        m_valid.assign(static_cast<std::size_t>(count), 0);
    }
    Invalidate();
    return GetSize() == count;
}

void CRowData::Grow(int count)
{
    if (count > GetSize()) {
        m_values.resize(static_cast<std::size_t>(count));
        m_valid.resize(static_cast<std::size_t>(count), 0);
    }
}

void CRowData::Invalidate()
{
    std::fill(m_valid.begin(), m_valid.end(), std::uint8_t{0});
}

bool CRowData::IsValid(int slot) const
{
    return slot >= 0 && static_cast<std::size_t>(slot) < m_valid.size() && m_valid[static_cast<std::size_t>(slot)];
}

bool CRowData::SetValue(int slot, const Variant& value)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_values.size())
        return false;
    m_values[static_cast<std::size_t>(slot)] = value;
    m_valid[static_cast<std::size_t>(slot)] = 1;
    return true;
}

const Variant& CRowData::GetValue(int slot) const
{
    static const Variant empty;
    if (!IsValid(slot))
        return empty;
    return m_values[static_cast<std::size_t>(slot)];
}

// ---- CEvaluationContext ----

CEvaluationContext::CEvaluationContext(CReportDB* fields, bool caseSensitive) : m_caseSensitive(caseSensitive)
{
    SetReportDB(fields);
}

CEvaluationContext::~CEvaluationContext()
{
    CloseRowset();
}

void CEvaluationContext::SetReportDB(CReportDB* fields)
{
    CloseRowset();
    m_fields = fields;
}

void CEvaluationContext::SetRowSource(std::unique_ptr<IRowSource> source)
{
    CloseRowset();
    m_rows = std::move(source);
    m_currentRow = -1;
    m_rowData.Invalidate();
}

bool CEvaluationContext::CloseRowset()
{
    if (m_rows) {
        m_rows->Close();
        m_rows.reset();
    }
    m_currentRow = -1;
    return true;
}

bool CEvaluationContext::MoveToRow(int row)
{
    if (row < 0)
        return false;
    if (row == m_currentRow)
        return true;
    if (!m_rows || !m_rows->MoveToRow(row))
        return false;
    m_currentRow = row;
    m_rowData.Invalidate();
    return true;
}

bool CEvaluationContext::InitializeBuffers()
{
    const int count = m_fields ? m_fields->GetFieldCount() : 0;
    if (!m_rowData.SetSize(count))
        return false;
    return AllocateRecordBuffer(m_fields ? m_fields->GetRecordLength() : 0);
}

bool CEvaluationContext::AllocateRecordBuffer(int length)
{
    if (length < 0)
        return false;
    if (!m_recordAllocated || length != m_recordLength) {
        try {
            m_record.assign(static_cast<std::size_t>(length), ' ');
        } catch (const std::bad_alloc&) {
            m_record.clear();
            m_record.shrink_to_fit();
            m_recordAllocated = false;
            m_recordLength = 0;
            return false;
        }
        m_recordLength = length;
        m_recordAllocated = true;
    }
    ClearRecordBuffer();
    return true;
}

void CEvaluationContext::ClearRecordBuffer()
{
    m_record.assign(static_cast<std::size_t>(m_recordLength), ' ');
}

bool CEvaluationContext::GetRecordText(int offset, int length, std::string& out) const
{
    std::string_view view;
    if (!GetRecordView(offset, length, view))
        return false;
    out.assign(view);
    return true;
}

bool CEvaluationContext::GetRecordView(int offset, int length, std::string_view& out) const
{
    if (!m_recordAllocated || offset < 0 || length < -1 || offset > m_recordLength)
        return false;
    const int count = length < 0 ? m_recordLength - offset : length;
    if (count > m_recordLength - offset)
        return false;
    std::string_view text = std::string_view(m_record).substr(static_cast<std::size_t>(offset),
                                                               static_cast<std::size_t>(count));
    // Trailing blanks are not part of the value.
    const auto end = text.find_last_not_of(' ');
    out = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return true;
}

bool CEvaluationContext::GetCachedValue(int fieldIndex, Variant& out) const
{
    if (!m_rowData.IsValid(fieldIndex))
        return false;
    out = m_rowData.GetValue(fieldIndex);
    return true;
}

bool CEvaluationContext::StoreCachedValue(int fieldIndex, const Variant& value)
{
    // A field added to the table since the buffers were sized gets its slot now.
    if (fieldIndex >= m_rowData.GetSize() && m_fields != nullptr && fieldIndex < m_fields->GetFieldCount())
        m_rowData.Grow(m_fields->GetFieldCount());
    return m_rowData.SetValue(fieldIndex, value);
}

bool CEvaluationContext::GetColumnValue(std::string_view name, Variant& out)
{
    return m_rows && m_rows->IsOpen() && m_currentRow >= 0 && m_rows->GetColumnValue(name, out);
}

int CEvaluationContext::Evaluate(parsenode* root)
{
    if (m_fields == nullptr || root == nullptr || (!IsOpen() && !HasRecordBuffer()))
        return -1;
    if (m_evaluationDepth >= kMaxCalcNesting) {
        m_errorCode = kErrCircular;
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(m_fields->GetLock());
    ++m_evaluationDepth;
    const int result = EvaluateNode(*root);
    --m_evaluationDepth;
    return result;
}

int CEvaluationContext::EvaluateNode(parsenode& node)
{
    if (m_nodeDepth >= kMaxEvaluationDepth) {
        m_errorCode = kErrTextTooLong;
        return -1;
    }
    ++m_nodeDepth;
    int result = 0;
    const int code = node.Code();
    if (!EvaluatesOwnArguments(code)) {
        for (const auto& child : node.children) {
            if (EvaluateNode(*child) != 0) {
                result = -1;
                break;
            }
        }
    }
    if (result == 0)
        result = GetFormulaHandler(code)(*this, node);
    --m_nodeDepth;
    return result;
}

int CEvaluationContext::ReadField(parsenode& node)
{
    node.empty = 0;
    CTableField* field = node.token.field;
    const std::size_t slot = static_cast<std::size_t>(m_evaluationDepth);
    if (m_scratch.size() <= slot)
        m_scratch.resize(slot + 1);
    Variant& value = m_scratch[slot];
    if (field == nullptr || !field->Evaluate(value, this)) {
        m_errorCode = kErrInternal;
        return -1;
    }
    const bool missing = value.isEmpty() || value.isNull();
    switch (node.resultType) {
    case kTypeNumeric:
        if (!missing) {
            node.number = GetVariantNumber(value);
        } else if (field->IsReal() && !m_nullTest) {
            node.number = 0.0;
        } else {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        return 0;
    case kTypeDate:
        if (missing) {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        if (value.isDate()) {
            node.date = COleDateTime(value.asDate());
        } else {
            node.date = COleDateTime();
            node.date.SetStatus(COleDateTime::null);
        }
        return 0;
    case kTypeChar:
        if (missing && m_nullTest) {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        if (value.isText())
            node.SetText(value.asText());
        else
            node.SetText({});
        if (field->HasVariableInfo())
            JoinLines(node.string);
        node.empty = node.string.empty() ? 1 : 0;
        return 0;
    default:
        m_errorCode = kErrInternal;
        return -1;
    }
}

int CEvaluationContext::CompareText(const parsenode& a, const parsenode& b) const
{
    const CollationTable& weights = GetCollationTable(!m_caseSensitive);
    const bool wildA = a.Code() != kTokField;
    const bool wildB = b.Code() != kTokField;
    const std::string& sa = a.string;
    const std::string& sb = b.string;
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool hasA = i < sa.size();
        const bool hasB = j < sb.size();
        if ((hasA && wildA && sa[i] == '*') || (hasB && wildB && sb[j] == '*'))
            return 0;
        if (hasA && hasB) {
            const bool anyA = wildA && sa[i] == '?';
            const bool anyB = wildB && sb[j] == '?';
            if (!anyA && !anyB) {
                const int wa = weights[static_cast<unsigned char>(sa[i])];
                const int wb = weights[static_cast<unsigned char>(sb[j])];
                if (wa > wb)
                    return 1;
                if (wa < wb)
                    return -1;
            }
            ++i;
            ++j;
        } else if (hasA) {
            if (sa[i] != ' ' && !(wildA && sa[i] == '?'))
                return 1;
            ++i;
        } else if (hasB) {
            if (sb[j] != ' ' && !(wildB && sb[j] == '?'))
                return -1;
            ++j;
        } else {
            return 0;
        }
    }
}

int CEvaluationContext::CompareDates(const parsenode& a, const parsenode& b)
{
    DateTimeParts pa, pb;
    const bool okA = a.date.IsValid() && a.date.GetParts(pa);
    const bool okB = b.date.IsValid() && b.date.GetParts(pb);
    // By calendar parts, never by the raw value: before 30 December 1899 the
    // raw value counts days backwards while the time of day runs forwards.
    for (int DateTimeParts::*part : {&DateTimeParts::year, &DateTimeParts::month, &DateTimeParts::day,
                                     &DateTimeParts::hour, &DateTimeParts::minute, &DateTimeParts::second}) {
        const int x = okA ? pa.*part : -1;
        const int y = okB ? pb.*part : -1;
        if (x != y)
            return okA && okB ? (x < y ? -1 : 1) : (a.date.m_dt < b.date.m_dt ? -1 : 1);
    }
    return 0;
}

// ---- The clock ----

namespace {

std::int64_t systemNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stamped once at start-up, then whenever loading starts.
std::atomic<std::int64_t> g_stampedTime{systemNow()};
std::mutex g_clockMutex;
std::function<std::int64_t()> g_clockSource;

} // namespace

std::int64_t GetStampedTime()
{
    return g_stampedTime.load(std::memory_order_relaxed);
}

void StampCurrentTime()
{
    std::int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        now = g_clockSource ? g_clockSource() : systemNow();
    }
    g_stampedTime.store(now, std::memory_order_relaxed);
}

void SetClockSource(std::function<std::int64_t()> source)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clockSource = std::move(source);
}

} // namespace tarnwick
