/*
 * Runs formulas over rows. CRowData holds one cached value and valid flag per field of the table,
 * and CEvaluationContext moves through an IRowSource, clearing those flags on each move.
 * Evaluation reads fields through that cache and through per-field column links. Each tree is
 * flattened once into a plan of post-order steps stored on its root, rebuilt only when the root's
 * code changes; numeric arithmetic and field reads run inline, everything else through bound
 * handlers. Column links are dropped whenever the rows close, and renamed fields are relinked by
 * their name stamp; the process-wide stamped clock that date functions read closes the file.
 */
#include "engine/EvaluationContext.h"

#include "core/ByteCopy.h"
#include "core/NumberUtils.h"
#include "core/TextUtils.h"
#include "engine/FormulaTokens.h"
#include "engine/FunctionLibrary.h"
#include "engine/ParseNode.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>

namespace tarnwick {

using namespace formula;

namespace {

// Field indexes above this read their columns by name (no table has so many fields).
constexpr int kMaxLinkedFieldIndex = 4095;

} // namespace

// ---- CRowData ----

bool CRowData::SetSize(int count)
{
    // A negative count fails and leaves the cache as it was.
    if (count < 0)
        return false;
    // Only a changed count reallocates, resetting every value to an empty Variant; an unchanged
    // count keeps the old values, and either way Invalidate below clears every flag.
    if (static_cast<std::size_t>(count) != m_values.size()) {
        m_values.assign(static_cast<std::size_t>(count), Variant());
        m_valid.assign(static_cast<std::size_t>(count), 0);
    }
    Invalidate();
    return GetSize() == count;
}

// Never shrinks: a count at or below the size does nothing. New slots start with empty values and
// cleared flags, and existing slots keep their index and state.
void CRowData::Grow(int count)
{
    if (count > GetSize()) {
        m_values.resize(static_cast<std::size_t>(count));
        m_valid.resize(static_cast<std::size_t>(count), 0);
    }
}

// Values are left in place; only the flags say whether a slot belongs to the current row.
void CRowData::Invalidate()
{
    // Once for every record loaded or row read.
    bytes::Fill(reinterpret_cast<char*>(m_valid.data()), 0, m_valid.size());
}


// An out-of-range slot fails without growing; StoreCachedValue grows the cache first when the
// table has gained fields.
bool CRowData::SetValue(int slot, const Variant& value)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_values.size())
        return false;
    m_values[static_cast<std::size_t>(slot)].assign(value);
    m_valid[static_cast<std::size_t>(slot)] = 1;
    return true;
}

// One shared empty value, so GetValue can return a reference even for a slot with no value.
const Variant& CRowData::EmptyValue()
{
    static const Variant empty;
    return empty;
}


// ---- CEvaluationContext ----

CEvaluationContext::CEvaluationContext(CReportDB* fields, bool caseSensitive) : m_caseSensitive(caseSensitive)
{
    // Construction goes through SetReportDB; with no rows yet, CloseRowset only resets the current
    // row and the links.
    SetReportDB(fields);
}

CEvaluationContext::~CEvaluationContext()
{
    // The source's own Close runs before the owning pointer destroys it.
    CloseRowset();
}

void CEvaluationContext::SetReportDB(CReportDB* fields)
{
    // The rows are closed before the table changes, since the column links are kept by the old
    // table's field indexes.
    CloseRowset();
    m_fields = fields;
}

void CEvaluationContext::SetRowSource(std::unique_ptr<IRowSource> source)
{
    // The old source is closed first; afterwards no row is current (-1), so a MoveToRow or
    // MoveFirst is needed before any column read succeeds.
    CloseRowset();
    m_rows = std::move(source);
    m_currentRow = -1;
    m_rowData.Invalidate();
}

// Always returns true, with or without a source.
bool CEvaluationContext::CloseRowset()
{
    if (m_rows) {
        m_rows->Close();
        m_rows.reset();
    }
    m_currentRow = -1;
    // Columns are found again in the next rows, which may order them otherwise.
    m_columnLinks.clear();
    return true;
}

// A move to the current row keeps the cached values, and a failed move leaves both the current row
// and the cache as they were. Example: at row 3, MoveToRow(3) returns true without touching the
// source, while MoveToRow(4) invalidates every slot.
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

// Without a table both sizes are 0: the cache is empty, and a zero-length record buffer still
// counts as allocated.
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
    // The buffer is rebuilt only on the first call or a new length; otherwise it is just blanked
    // again, so two calls with 80 allocate once. When allocation throws, the buffer is freed and
    // marked unallocated, and record reads fail until a later call succeeds.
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
    // Keeps the length and overwrites every byte with a blank, which record reads treat as empty.
    m_record.assign(static_cast<std::size_t>(m_recordLength), ' ');
}

// Copies the view, so the text outlives later changes to the buffer.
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
    // offset may equal the record length, giving an empty read, and length -1 means up to the end.
    // Example: with a 10-byte record, offset 4 and length -1 read 6 bytes, while offset 4 and
    // length 7 fail.
    if (!m_recordAllocated || offset < 0 || length < -1 || offset > m_recordLength)
        return false;
    const int count = length < 0 ? m_recordLength - offset : length;
    if (count > m_recordLength - offset)
        return false;
    std::string_view text = std::string_view(m_record).substr(static_cast<std::size_t>(offset),
                                                               static_cast<std::size_t>(count));
    // Trailing blanks are not part of the value.
    const auto end = text.find_last_not_of(' ');
    // An all-blank range gives an empty view. The view points into the record buffer, so it holds
    // only until the buffer is next written.
    out = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return true;
}

bool CEvaluationContext::GetCachedValue(int fieldIndex, Variant& out) const
{
    // A slot that is invalid or out of range fails and leaves out unchanged.
    if (!m_rowData.IsValid(fieldIndex))
        return false;
    out.assign(m_rowData.GetValue(fieldIndex));
    return true;
}

bool CEvaluationContext::StoreCachedValue(int fieldIndex, const Variant& value)
{
    // A field added to the table since the buffers were sized gets its slot now.
    if (fieldIndex >= m_rowData.GetSize() && m_fields != nullptr && fieldIndex < m_fields->GetFieldCount())
        m_rowData.Grow(m_fields->GetFieldCount());
    // A field index beyond the table still fails here.
    return m_rowData.SetValue(fieldIndex, value);
}

bool CEvaluationContext::GetColumnValue(std::string_view name, Variant& out)
{
    // Fails without an open source, or before the first move.
    return m_rows && m_rows->IsOpen() && m_currentRow >= 0 && m_rows->GetColumnValue(name, out);
}

const CEvaluationContext::ColumnLink& CEvaluationContext::LinkOf(const CTableField& field, int index)
{
    // The vector is grown once to the whole table, at most kMaxLinkedFieldIndex + 1 entries, not
    // one index at a time. Example: a 10-field table and index 3 give 10 links; an index past the
    // table gives index + 1.
    if (static_cast<std::size_t>(index) >= m_columnLinks.size()) {
        const int fields = m_fields ? m_fields->GetFieldCount() : 0;
        m_columnLinks.resize(static_cast<std::size_t>(std::max(index + 1, std::min(fields, kMaxLinkedFieldIndex + 1))));
    }
    ColumnLink& link = m_columnLinks[static_cast<std::size_t>(index)];
    // A link is renewed when another field object uses the index, or when the field's name stamp
    // changed since its column was found.
    if (link.field != &field || link.nameStamp != field.GetNameStamp()) {
        link.field = &field;
        link.nameStamp = field.GetNameStamp();
        link.real = field.IsReal();
        // Only report fields get a column position, and only while a source is attached; all
        // others keep -1 and read by name.
        link.column = m_rows && link.real ? m_rows->FindColumn(field.GetName()) : -1;
        link.calculated = field.IsCalculated();
    }
    return link;
}

bool CEvaluationContext::ReadColumn(const ColumnLink& link, const CTableField& field, Variant& out)
{
    if (!m_rows || !m_rows->IsOpen() || m_currentRow < 0)
        return false;
    // A column position of -1 falls back to the lookup by name on every read.
    return link.column >= 0 ? m_rows->GetColumnValueAt(link.column, out)
                            : m_rows->GetColumnValue(field.GetName(), out);
}

bool CEvaluationContext::GetFieldColumnValue(const CTableField& field, Variant& out)
{
    const int index = field.GetFieldIndex();
    // Negative indexes and those past the link range read by name each time, without a link.
    if (index < 0 || index > kMaxLinkedFieldIndex)
        return GetColumnValue(field.GetName(), out);
    return ReadColumn(LinkOf(field, index), field, out);
}

int CEvaluationContext::Evaluate(parsenode* root)
{
    // These failures set no error code.
    if (m_fields == nullptr || root == nullptr || (!IsOpen() && !HasRecordBuffer()))
        return -1;
    // m_evaluationDepth counts Evaluate calls nested through calculated fields; the 65th level
    // fails as circular.
    if (m_evaluationDepth >= kMaxCalcNesting) {
        m_errorCode = kErrCircular;
        return -1;
    }
    // Recursive, so a calculated field evaluated inside this tree can take the table's lock again
    // on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_fields->GetLock());
    ++m_evaluationDepth;
    const int result = EvaluateNode(*root);
    --m_evaluationDepth;
    return result;
}

namespace {

// Looks the node's handler up once: every later row calls it directly.
void BindHandler(parsenode& node)
{
    const int code = node.Code();
    node.handler = GetFormulaHandler(code);
    // Constants get no step. A node that evaluates its own arguments gets one step, and its
    // children get none.
    if (code >= kTokNumber && code <= kTokFalse)
        node.walk = parsenode::Walk::Constant; // the value was set when the tree was built
    else if (EvaluatesOwnArguments(code))
        node.walk = parsenode::Walk::OwnArguments;
    else
        node.walk = parsenode::Walk::ChildrenFirst;
}

// Steps the walk runs itself: field reads and the plain arithmetic and
// comparisons of numbers, which need no more than their handlers do.
enum StepOp : std::uint8_t {
    kStepHandler,
    kStepField,
    kStepAdd,
    kStepSubtract,
    kStepNegate,
    kStepMultiply,
    kStepDivide,
    kStepLess,
    kStepLessEqual,
    kStepGreater,
    kStepGreaterEqual,
    kStepEqual,
    kStepNotEqual,
};

// Field references always take the inline read. Other nodes run inline only when they and all
// their children are numeric: one child allows only unary minus, and two allow the listed
// arithmetic and comparisons. Anything else keeps its handler.
std::uint8_t StepOpOf(const parsenode& node)
{
    const int code = node.Code();
    if (code == kTokField)
        return kStepField;
    const bool numeric = node.resultType == kTypeNumeric &&
                         std::all_of(node.children.begin(), node.children.end(),
                                     [](const auto& child) { return child->resultType == kTypeNumeric; });
    if (!numeric)
        return kStepHandler;
    if (node.ChildCount() == 1)
        return code == kTokMinus ? kStepNegate : kStepHandler;
    if (node.ChildCount() != 2)
        return kStepHandler;
    switch (code) {
    case kTokPlus: return kStepAdd;
    case kTokMinus: return kStepSubtract;
    case kTokTimes: return kStepMultiply;
    case kTokDivide: return kStepDivide;
    case kTokLess: return kStepLess;
    case kTokLessEqual: return kStepLessEqual;
    case kTokGreater: return kStepGreater;
    case kTokGreaterEqual: return kStepGreaterEqual;
    case kTokEqual: return kStepEqual;
    case kTokNotEqual: return kStepNotEqual;
    default: return kStepHandler;
    }
}

// Post-order: every child's step comes before its parent's, so an inline step finds its operands'
// numbers already set. Example: (a + 1) * b gives the steps a (depth 2), + (1), b (1), * (0) and
// planDepth 2; the constant 1 has no step but is still the + step's right operand.
void AddToPlan(parsenode& root, parsenode& node, int depth)
{
    BindHandler(node);
    if (node.walk == parsenode::Walk::Constant)
        return;
    if (node.walk == parsenode::Walk::ChildrenFirst) {
        for (const auto& child : node.children)
            AddToPlan(root, *child, depth + 1);
    }
    parsenode* left = node.ChildCount() > 0 ? &node.Child(0) : nullptr;
    parsenode* right = node.ChildCount() > 1 ? &node.Child(1) : nullptr;
    root.plan.push_back({&node, depth, StepOpOf(node), left, right});
    root.planDepth = std::max(root.planDepth, depth);
}

void MakePlan(parsenode& root)
{
    // The plan lives on the node it was made for, and a stale plan is replaced whole.
    root.plan.clear();
    root.planDepth = 0;
    AddToPlan(root, root, 0);
    // Only the root's code is recorded; EvaluateNode rebuilds the plan when it differs.
    root.plannedCode = root.Code();
}

} // namespace

int CEvaluationContext::EvaluateNode(parsenode& node)
{
    // A node whose plan is missing or stale gets it built here, before any step runs.
    if (node.plannedCode != node.Code())
        MakePlan(node);
    // The plan runs the handlers in the order of a depth-first walk that
    // evaluates every child before its parent; the first failure fails the
    // whole subtree at once, as it would fail every node above it.
    const int base = m_nodeDepth;
    // Only a plan that reaches the depth bound checks every step.
    const bool deep = base + node.planDepth >= kMaxEvaluationDepth;
    // m_nodeDepth carries the depth of the enclosing walks, so nested trees all count toward one
    // bound.
    for (const parsenode::Step& step : node.plan) {
        const int depth = base + step.depth;
        // Example: a walk entered at depth 2040 fails at a step of depth 8, since 2048 reaches
        // kMaxEvaluationDepth; the error code is kErrTextTooLong and the depth is restored.
        if (deep && depth >= kMaxEvaluationDepth) {
            m_nodeDepth = base;
            m_errorCode = kErrTextTooLong;
            return -1;
        }
        // Handlers that evaluate further (own arguments, calculated fields)
        // start below the node's depth.
        m_nodeDepth = depth + 1;
        parsenode& target = *step.node;
        int result = 0;
        switch (step.op) {
        case kStepField: result = ReadField(target); break;
        case kStepAdd: target.number = step.left->number + step.right->number; break;
        case kStepSubtract: target.number = step.left->number - step.right->number; break;
        case kStepNegate: target.number = -step.left->number; break;
        case kStepMultiply: target.number = step.left->number * step.right->number; break;
        case kStepDivide:
            // A divisor near zero fails without a code, as the handler does.
            if (IsNearZero(step.right->number))
                result = -1;
            else
                target.number = step.left->number / step.right->number;
            break;
        case kStepLess: target.number = step.left->number < step.right->number ? 1.0 : 0.0; break;
        case kStepLessEqual: target.number = step.left->number <= step.right->number ? 1.0 : 0.0; break;
        case kStepGreater: target.number = step.left->number > step.right->number ? 1.0 : 0.0; break;
        case kStepGreaterEqual: target.number = step.left->number >= step.right->number ? 1.0 : 0.0; break;
        // Equality allows a near-zero difference while the orderings compare exactly, so two
        // numbers may count as equal and also as less than one another.
        case kStepEqual: target.number = IsNearZero(step.left->number - step.right->number) ? 1.0 : 0.0; break;
        case kStepNotEqual: target.number = IsNearZero(step.left->number - step.right->number) ? 0.0 : 1.0; break;
        // Any handler result other than 0 fails the walk.
        default: result = target.handler(*this, target); break;
        }
        // The remaining steps are skipped, and the error code is whatever the failing step set,
        // none for a division.
        if (result != 0) {
            m_nodeDepth = base;
            return -1;
        }
    }
    m_nodeDepth = base;
    return 0;
}

const Variant* CEvaluationContext::FieldValue(CTableField& field)
{
    const int slot = field.GetFieldIndex();
    // Asked once and kept for the rest of the context's life.
    if (m_readsRecord < 0)
        m_readsRecord = HasRecordBuffer() ? 1 : 0;
    // This path applies only without a record buffer and for linkable indexes. A matching link is
    // reused as is; any other goes through LinkOf.
    if (m_readsRecord == 0 && slot >= 0 && slot <= kMaxLinkedFieldIndex) {
        // A row of the work database: report and calculated fields keep their
        // values in the row cache, and a report field's value is its column's.
        const ColumnLink& link = static_cast<std::size_t>(slot) < m_columnLinks.size() &&
                                         m_columnLinks[static_cast<std::size_t>(slot)].field == &field &&
                                         m_columnLinks[static_cast<std::size_t>(slot)].nameStamp ==
                                             field.GetNameStamp()
                                     ? m_columnLinks[static_cast<std::size_t>(slot)]
                                     : LinkOf(field, slot);
        if (link.real || link.calculated) {
            // A calculated field not yet cached falls through to its own evaluation below.
            if (m_rowData.IsValid(slot))
                return &m_rowData.GetValue(slot);
            if (link.real) {
                // The cache grows before the slot pointer is taken, so that pointer stays valid.
                if (slot >= m_rowData.GetSize() && m_fields != nullptr && slot < m_fields->GetFieldCount())
                    m_rowData.Grow(m_fields->GetFieldCount());
                if (Variant* cell = m_rowData.Slot(slot)) {
                    // A failed column read fails the field and leaves the slot invalid.
                    if (!ReadColumn(link, field, *cell))
                        return nullptr;
                    m_rowData.MarkValid(slot);
                    return cell;
                }
            }
        }
    }
    if (field.CachesIn(*this)) {
        // The field's Evaluate with the cache used in place: the value is
        // copied neither out of the cache nor into it.
        if (m_rowData.IsValid(slot))
            return &m_rowData.GetValue(slot);
        // Grown once to the whole table before any slot is filled in place,
        // so that no nested read moves the slots.
        if (slot >= m_rowData.GetSize() && m_fields != nullptr && slot < m_fields->GetFieldCount())
            m_rowData.Grow(m_fields->GetFieldCount());
        if (Variant* cell = m_rowData.Slot(slot)) {
            // The slot is marked valid only after a successful evaluation, so after a failure it
            // is computed again on the next read.
            if (!field.EvaluateUncached(*cell, this))
                return nullptr;
            m_rowData.MarkValid(slot);
            return cell;
        }
        // A slot the cache cannot hold: a calculated field fails as its
        // Evaluate does, a report field is read without the cache.
        if (field.IsCalculated())
            return nullptr;
    }
    // Fields read outside the cache land in one scratch value per Evaluate nesting level; the
    // returned pointer holds until the next such read at the same level.
    const std::size_t depth = static_cast<std::size_t>(m_evaluationDepth);
    if (m_scratch.size() <= depth)
        m_scratch.resize(depth + 1);
    Variant& scratch = m_scratch[depth];
    return field.Evaluate(scratch, this) ? &scratch : nullptr;
}

int CEvaluationContext::ReadField(parsenode& node)
{
    // The empty flag is reset on every read, so a flag left from the previous row does not linger.
    node.empty = 0;
    CTableField* field = node.token.field;
    // A reference node without its field fails as an internal error.
    if (field == nullptr) {
        m_errorCode = kErrInternal;
        return -1;
    }
    // The road every row takes, straight through: a field already linked to
    // its column, read from the row cache or from its column into the cache.
    const Variant* read = nullptr;
    const int slot = field->GetFieldIndex();
    // Uses only links that earlier reads made and never creates one, so the first read of each
    // field goes through FieldValue.
    if (m_readsRecord == 0 && slot >= 0 && static_cast<std::size_t>(slot) < m_columnLinks.size()) {
        const ColumnLink& link = m_columnLinks[static_cast<std::size_t>(slot)];
        if (link.field == field && link.nameStamp == field->GetNameStamp() && (link.real || link.calculated)) {
            if (m_rowData.IsValid(slot)) {
                read = &m_rowData.GetValue(slot);
            } else if (link.real && link.column >= 0 && m_rows && m_currentRow >= 0) {
                Variant* cell = m_rowData.Slot(slot);
                if (cell && m_rows->IsOpen()) {
                    // A failed read here is an internal error and leaves the slot invalid.
                    if (!m_rows->GetColumnValueAt(link.column, *cell)) {
                        m_errorCode = kErrInternal;
                        return -1;
                    }
                    m_rowData.MarkValid(slot);
                    read = cell;
                }
            }
        }
    }
    if (read == nullptr)
        read = FieldValue(*field);
    if (read == nullptr) {
        m_errorCode = kErrInternal;
        return -1;
    }
    const Variant& value = *read;
    // Empty and null values both count as missing.
    const bool missing = value.isEmpty() || value.isNull();
    switch (node.resultType) {
    case kTypeNumeric:
        if (!missing) {
            // Numbers are taken directly; any other type is converted by GetVariantNumber.
            node.number = value.type() == VarType::Number ? value.asNumber() : GetVariantNumber(value);
        } else if (field->IsReal() && !m_nullTest) {
            node.number = 0.0;
        } else {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        return 0;
    case kTypeDate:
        // A missing date always fails, whatever the null test.
        if (missing) {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        // A present value of another type becomes a null date rather than a failure.
        if (value.isDate()) {
            node.date = COleDateTime(value.asDate());
        } else {
            node.date = COleDateTime();
            node.date.SetStatus(COleDateTime::null);
        }
        return 0;
    case kTypeChar:
        // Missing text fails only under the null test; otherwise it reads as empty text, as any
        // non-text value does.
        if (missing && m_nullTest) {
            node.empty = 1;
            m_errorCode = kErrInvalidValue;
            return -1;
        }
        if (value.isText())
            node.SetText(value.asText());
        else
            node.SetText({});
        // Fields with variable info have their lines joined before the empty flag is taken.
        if (field->HasVariableInfo())
            JoinLines(node.string);
        // empty is set from the final text, so an empty value flags the node without failing.
        node.empty = node.string.empty() ? 1 : 0;
        return 0;
    // Any other result type fails as an internal error.
    default:
        m_errorCode = kErrInternal;
        return -1;
    }
}

int CEvaluationContext::CompareText(const parsenode& a, const parsenode& b) const
{
    // The case-insensitive table is chosen unless the context is case sensitive.
    const CollationTable& weights = GetCollationTable(!m_caseSensitive);
    // Wildcards count only in operands that are not field references, so a field's own '*' or '?'
    // is compared as an ordinary character.
    const bool wildA = a.Code() != kTokField;
    const bool wildB = b.Code() != kTokField;
    const std::string& sa = a.string;
    const std::string& sb = b.string;
    std::size_t i = 0, j = 0;
    for (;;) {
        const bool hasA = i < sa.size();
        const bool hasB = j < sb.size();
        // A '*' in a wildcard operand ends the comparison as equal, whatever follows on either
        // side. Example: a field holding "ABX" against the literal "AB*" gives 0.
        if ((hasA && wildA && sa[i] == '*') || (hasB && wildB && sb[j] == '*'))
            return 0;
        if (hasA && hasB) {
            // '?' matches any one character, which is passed over without comparing weights.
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
    // A date that is invalid, or whose parts cannot be taken, counts -1 in every part, so two such
    // dates compare equal.
    const bool okA = a.date.IsValid() && a.date.GetParts(pa);
    const bool okB = b.date.IsValid() && b.date.GetParts(pb);
    // By calendar parts, never by the raw value: before 30 December 1899 the
    // raw value counts days backwards while the time of day runs forwards.
    for (int DateTimeParts::*part : {&DateTimeParts::year, &DateTimeParts::month, &DateTimeParts::day,
                                     &DateTimeParts::hour, &DateTimeParts::minute, &DateTimeParts::second}) {
        const int x = okA ? pa.*part : -1;
        const int y = okB ? pb.*part : -1;
        // When only one side has parts, the raw values decide. When both have them, nothing finer
        // than seconds is compared.
        if (x != y)
            return okA && okB ? (x < y ? -1 : 1) : (a.date.m_dt < b.date.m_dt ? -1 : 1);
    }
    return 0;
}

// ---- The clock ----

namespace {

std::int64_t systemNow()
{
    // Whole seconds since the system clock's epoch.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stamped once at start-up, then whenever loading starts.
std::atomic<std::int64_t> g_stampedTime{systemNow()};
// Guards the clock source; StampCurrentTime calls the source while holding it, so the source
// cannot be replaced mid-call.
std::mutex g_clockMutex;
std::function<std::int64_t()> g_clockSource;

} // namespace

std::int64_t GetStampedTime()
{
    // Relaxed, so the read orders nothing else around it; a reader sees either the previous stamp
    // or the new one.
    return g_stampedTime.load(std::memory_order_relaxed);
}

void StampCurrentTime()
{
    std::int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // An empty source falls back to the system clock, which is how a null source restores it.
        now = g_clockSource ? g_clockSource() : systemNow();
    }
    // Stored after the lock is released, and each store replaces the whole value, so a reader
    // never sees half of one.
    g_stampedTime.store(now, std::memory_order_relaxed);
}

void SetClockSource(std::function<std::int64_t()> source)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // The new source applies from the next StampCurrentTime; the stamp already stored stays until
    // then.
    g_clockSource = std::move(source);
}

} // namespace tarnwick
