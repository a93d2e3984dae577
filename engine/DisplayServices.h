#pragma once
// What display fields need from the locale formatter and the profile's print
// settings (null-value text, suppression of zeros). The application installs
// the real ones; until then numbers are plain digits with "." and dates
// "yyyy-MM-dd", which is also what tests see.

#include "core/Variant.h"

#include <memory>
#include <string>

namespace tarnwick {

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

// Null restores the plain default. Returns the previous services.
std::shared_ptr<const IDisplayServices> SetDisplayServices(std::shared_ptr<const IDisplayServices> services);
std::shared_ptr<const IDisplayServices> GetDisplayServices();

// The locale-free digits: fixed-point with the decimals (0 decimals: rounded
// half away from zero); empty when not finite or not within 15 - decimals digits.
std::string FormatPlainNumber(double value, int decimals);

} // namespace tarnwick
