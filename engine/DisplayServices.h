#pragma once
// What display fields need from the locale formatter and the profile's print
// settings (null-value text, suppression of zeros). By default numbers and
// dates go through the process-wide formatter and the print settings come from
// the input document; tests and special callers may install their own.

#include "core/Variant.h"

#include <memory>
#include <string>

namespace tarnwick {

class CFormatter;
struct CGInputDoc;

class IDisplayServices {
public:
    virtual ~IDisplayServices() = default;
    // The number in a display style (-1: plain digits with "."); empty when it
    // cannot be shown with that many decimals.
    virtual std::string FormatNumber(double value, int decimals, int style) const = 0;
    // A date value in a date display style.
    virtual std::string FormatDateTime(const Variant& value, int style) const = 0;
    // Length of the widest text of a date display style.
    virtual int GetDateTimeWidth(int style) const = 0;
    virtual std::string GetNullValueText() const = 0;
    virtual bool GetSuppressZeroes() const = 0;
};

// Formats through a formatter and reads the print settings of an input
// document; both default to the process-wide objects, looked up on every call
// so that an installed formatter or a loaded profile's settings apply at once.
class CFormatterDisplayServices final : public IDisplayServices {
public:
    explicit CFormatterDisplayServices(const CFormatter* formatter = nullptr, const CGInputDoc* inputDoc = nullptr)
        : m_formatter(formatter), m_inputDoc(inputDoc)
    {
    }
    std::string FormatNumber(double value, int decimals, int style) const override;
    std::string FormatDateTime(const Variant& value, int style) const override;
    int GetDateTimeWidth(int style) const override;
    std::string GetNullValueText() const override;
    bool GetSuppressZeroes() const override;

private:
    const CFormatter& Formatter() const;
    const CGInputDoc& InputDoc() const;

    const CFormatter* m_formatter;
    const CGInputDoc* m_inputDoc;
};

// Null restores the default (CFormatterDisplayServices over the process-wide
// objects). Returns the previous services.
std::shared_ptr<const IDisplayServices> SetDisplayServices(std::shared_ptr<const IDisplayServices> services);
std::shared_ptr<const IDisplayServices> GetDisplayServices();

// The locale-free digits: fixed-point with the decimals (0 decimals: rounded
// half away from zero); empty when not finite or not within 15 - decimals digits.
std::string FormatPlainNumber(double value, int decimals);

} // namespace tarnwick
