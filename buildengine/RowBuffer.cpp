/*
 * Keeps an ordered list of typed bindings and a layout stamp drawn from a process-wide counter.
 * Add and Clear each take a fresh stamp, while SwapCells and CopyCells carry the stamp along with
 * the bindings, so HasLayoutOf compares two numbers instead of whole binding lists. The typed
 * setters go through Target, which rejects an index out of range or a binding of another kind, and
 * then MarkSet, which records an Ok status, the byte length and the changed mark.
 */
#include "buildengine/RowBuffer.h"

#include "core/ByteCopy.h"

#include <atomic>
#include <utility>

namespace tarnwick {

namespace {

std::uint64_t NewLayout()
{
    // The counter is atomic, so buffers on different threads never draw the same stamp. The
    // pre-increment makes the first stamp 1, so no drawn stamp equals the 0 of a buffer that was
    // never added to or cleared.
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

} // namespace

void CRowBuffer::Clear()
{
    m_bindings.clear();
    m_layout = NewLayout();
}

CBinding& CRowBuffer::Add(int ordinal, DbType type, std::uint32_t size)
{
    // Because every Add draws a new stamp, two buffers that add the same bindings one by one still
    // do not match in HasLayoutOf; only a copy or a swap shares a stamp.
    m_layout = NewLayout();
    // The returned reference stays valid only until the next Add, since emplace_back may
    // reallocate the vector.
    CBinding& binding = m_bindings.emplace_back();
    binding.ordinal = ordinal;
    binding.type = type;
    binding.size = size;
    return binding;
}

CBinding* CRowBuffer::At(int index)
{
    // Any index outside 0 to Count() - 1 gives null instead of throwing; the setters turn that
    // null into their false result.
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_bindings[static_cast<size_t>(index)];
}

const CBinding* CRowBuffer::At(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_bindings[static_cast<size_t>(index)];
}

void CRowBuffer::SetAllStatus(DbStatus status)
{
    for (CBinding& binding : m_bindings) {
        binding.status = status;
        // Clearing changed here means that a status set in bulk is not itself taken as a change by
        // an update.
        binding.changed = false;
    }
}

void CRowBuffer::SwapCells(CRowBuffer& other) noexcept
{
    m_bindings.swap(other.m_bindings);
    // The stamp moves with the bindings, so after the exchange each buffer still matches the
    // buffers its new bindings were copied from.
    std::swap(m_layout, other.m_layout);
}

void CRowBuffer::CopyCells(const CRowBuffer& other)
{
    m_bindings = other.m_bindings;
    m_layout = other.m_layout;
}

void CRowBuffer::ClearChanged()
{
    for (CBinding& binding : m_bindings)
        binding.changed = false;
}

namespace {

CBinding* Target(CRowBuffer& buffer, int index, DbType expected)
{
    CBinding* binding = buffer.At(index);
    if (!binding || binding->type != expected)
        return nullptr;
    return binding;
}

void MarkSet(CBinding& binding, std::uint32_t length)
{
    binding.status = DbStatus::Ok;
    binding.length = length;
    binding.changed = true;
}

} // namespace

bool CRowBuffer::SetLongValue(int index, std::int32_t value)
{
    CBinding* binding = Target(*this, index, DbType::I4);
    if (!binding)
        return false;
    binding->intValue = value;
    MarkSet(*binding, 4);
    return true;
}

bool CRowBuffer::SetDoubleValue(int index, double value)
{
    CBinding* binding = Target(*this, index, DbType::R8);
    if (!binding)
        return false;
    binding->realValue = value;
    MarkSet(*binding, 8);
    return true;
}

bool CRowBuffer::SetStringValue(int index, std::string_view text)
{
    CBinding* binding = Target(*this, index, DbType::Str);
    if (!binding || binding->size == 0)
        return false;
    // With size 8 (seven bytes plus the terminating zero), a 5-byte text keeps all 5 bytes and a
    // 10-byte text keeps 7. Because size 0 was rejected above, size - 1 cannot wrap.
    const size_t keep = text.size() < binding->size ? text.size() : binding->size - 1;
    bytes::Assign(binding->text, text.substr(0, keep));
    MarkSet(*binding, static_cast<std::uint32_t>(keep));
    return true;
}

bool CRowBuffer::SetDateValue(int index, DATE value)
{
    CBinding* binding = Target(*this, index, DbType::Date);
    if (!binding)
        return false;
    binding->realValue = value;
    MarkSet(*binding, 8);
    return true;
}

bool CRowBuffer::SetNull(int index)
{
    CBinding* binding = At(index);
    // Unlike the typed setters, this accepts a binding of any kind, Dynamic included. It leaves
    // the old value fields in place, so only status and length say that the value is null.
    if (!binding)
        return false;
    binding->status = DbStatus::IsNull;
    binding->length = 0;
    binding->changed = true;
    return true;
}

} // namespace tarnwick
