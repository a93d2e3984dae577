#pragma once
// Bound values of the work-database client: one cell per bound column or
// statement parameter, holding a typed value, its length and its status.
// Rows are copied into cells when fetched and read from cells when inserted
// or updated, so a cell's storage is reused from row to row.

#include "core/OleDate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The value kinds a binding can hold. Dates are OLE dates (REAL in the file);
// texts are Windows-1252 here and UTF-8 in the file. Dynamic stands for a
// result column without a declared type (an expression): it takes whatever
// kind each row holds.
enum class DbType : std::uint8_t { I4, R8, Date, Str, Dynamic };

enum class DbStatus : std::uint8_t {
    Ok,          // the value is set
    IsNull,      // SQL NULL
    Truncated,   // a text longer than the bound size, cut
    Ignore,      // not to be written by an update or insert
    CantConvert, // the stored value does not fit the binding
};

struct CBinding {
    int ordinal = 0;        // 0-based column of the statement, or parameter index
    DbType type = DbType::Dynamic;
    std::uint32_t size = 0; // bytes; for texts including the terminating zero
    bool isLong = false;    // memo-like column without a declared length

    DbStatus status = DbStatus::IsNull;
    std::uint32_t length = 0;
    bool changed = false;   // set by the setters; an update writes only these

    // The value: a Dynamic binding holds the kind of its current row in rowKind.
    std::int64_t intValue = 0;
    double realValue = 0.0;
    std::string text;       // Windows-1252
    DbType rowKind = DbType::Dynamic;
};

// A set of bindings with their cells: the binding array and the row buffer in one.
class CRowBuffer {
public:
    std::vector<CBinding>& Bindings() { return m_bindings; }
    const std::vector<CBinding>& Bindings() const { return m_bindings; }
    int Count() const { return static_cast<int>(m_bindings.size()); }
    bool Empty() const { return m_bindings.empty(); }
    void Clear();

    CBinding& Add(int ordinal, DbType type, std::uint32_t size);
    CBinding* At(int index);
    const CBinding* At(int index) const;

    // Every cell's status becomes status; changed marks are cleared.
    void SetAllStatus(DbStatus status);
    // True when other's bindings are this buffer's own, as Add and Clear left
    // them (or a copy or exchange of them), whatever values they hold.
    bool HasLayoutOf(const CRowBuffer& other) const { return m_layout == other.m_layout; }
    // Exchanges the cells, bindings and all, with other.
    void SwapCells(CRowBuffer& other) noexcept;
    // Takes a copy of other's cells, bindings and all.
    void CopyCells(const CRowBuffer& other);
    void ClearChanged();

    // The value setters: false (and nothing written) when index is outside the
    // bindings or the binding is not of the setter's kind.
    bool SetLongValue(int index, std::int32_t value);
    bool SetDoubleValue(int index, double value);
    // Copies text when shorter than the bound size, else its first size - 1
    // bytes; the length is the number of bytes kept.
    bool SetStringValue(int index, std::string_view text);
    bool SetDateValue(int index, DATE value);
    bool SetNull(int index);

private:
    std::vector<CBinding> m_bindings;
    // Changed by every Add and Clear, so that equal stamps mean equal bindings.
    std::uint64_t m_layout = 0;
};

} // namespace tarnwick
