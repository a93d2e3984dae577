#pragma once
// The engine's field value: empty (no value), null, a 32-bit integer, a
// number, an OLE date, a Windows-1252 text or a logical value.

#include "core/ByteCopy.h"
#include "core/OleDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick {

enum class VarType : std::uint8_t { Empty, Null, Int32, Number, Date, Text, Logical };

class Variant {
public:
    Variant() = default;

    static Variant null() { return Variant(VarType::Null); }
    static Variant int32(std::int32_t value) { Variant v(VarType::Int32); v.m_int = value; return v; }
    static Variant number(double value) { Variant v(VarType::Number); v.m_number = value; return v; }
    static Variant date(DATE value) { Variant v(VarType::Date); v.m_number = value; return v; }
    static Variant text(std::string value) { Variant v(VarType::Text); v.m_text = std::move(value); return v; }
    static Variant logical(bool value) { Variant v(VarType::Logical); v.m_int = value ? 1 : 0; return v; }

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isText() const { return m_type == VarType::Text; }
    bool isDate() const { return m_type == VarType::Date; }
    // Integer, number, logical (0 or 1) and date (its day count) values.
    bool isNumeric() const;

    // The value as a double for the numeric kinds; nothing otherwise.
    std::optional<double> toDouble() const;

    // Accessors for one kind; for another kind they give 0, false or an empty text.
    double asNumber() const { return m_type == VarType::Number ? m_number : 0.0; }
    std::int32_t asInt32() const { return m_type == VarType::Int32 ? m_int : 0; }
    DATE asDate() const { return m_type == VarType::Date ? m_number : 0.0; }
    bool asLogical() const { return m_type == VarType::Logical && m_int != 0; }
    const std::string& asText() const { return m_text; }

    // Empty again; the text's storage is kept for the next value.
    void clear()
    {
        m_type = VarType::Empty;
        m_int = 0;
        m_number = 0.0;
        m_text.clear();
    }

    // The other value, with this one's text storage kept; a value that is not
    // a text copies no text.
    void assign(const Variant& other)
    {
        m_type = other.m_type;
        m_int = other.m_int;
        m_number = other.m_number;
        if (other.m_type == VarType::Text)
            bytes::Assign(m_text, other.m_text);
        else
            m_text.clear();
    }

    // In-place setters: the text's storage is kept for the next value, so a
    // value read for every row of a table allocates nothing once it has grown.
    void setNumber(double value) { setNumeric(VarType::Number, value); }
    void setDate(DATE value) { setNumeric(VarType::Date, value); }
    void setText(std::string_view value)
    {
        m_type = VarType::Text;
        bytes::Assign(m_text, value);
    }

    // Same kind and same value (texts compared byte for byte).
    friend bool operator==(const Variant& a, const Variant& b)
    {
        if (a.m_type != b.m_type)
            return false;
        switch (a.m_type) {
        case VarType::Int32:
        case VarType::Logical: return a.m_int == b.m_int;
        case VarType::Number:
        case VarType::Date: return a.m_number == b.m_number;
        case VarType::Text: return a.m_text == b.m_text;
        default: return true;
        }
    }

private:
    explicit Variant(VarType type) : m_type(type) {}
    void setNumeric(VarType type, double value)
    {
        m_type = type;
        m_number = value;
        m_text.clear();
    }

    VarType m_type = VarType::Empty;
    std::int32_t m_int = 0;   // Int32 and Logical
    double m_number = 0.0;    // Number and Date
    std::string m_text;       // Text
};

inline bool Variant::isNumeric() const
{
    switch (type()) {
    case VarType::Int32:
    case VarType::Number:
    case VarType::Date:
    case VarType::Logical:
        return true;
    default:
        return false;
    }
}

inline std::optional<double> Variant::toDouble() const
{
    switch (type()) {
    case VarType::Int32: return static_cast<double>(asInt32());
    case VarType::Number: return asNumber();
    case VarType::Date: return asDate();
    case VarType::Logical: return asLogical() ? 1.0 : 0.0;
    default: return std::nullopt;
    }
}

} // namespace tarnwick
