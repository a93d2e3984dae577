#include "engine/DisplayServices.h"

#include "core/OleDate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

namespace tarnwick {

namespace {

class PlainDisplayServices final : public IDisplayServices {
public:
    std::string FormatNumber(double value, int decimals, int /*style*/) const override
    {
        return FormatPlainNumber(value, decimals);
    }
    std::string FormatDateTime(const Variant& value, int /*style*/) const override
    {
        DateTimeParts parts;
        if (!value.isDate() || !OleDateToParts(value.asDate(), parts))
            return {};
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
        return text;
    }
    int GetDateTimeWidth(int /*style*/) const override { return 10; }
    std::string GetNullValueText() const override { return {}; }
    bool GetSuppressZeroes() const override { return false; }
};

std::mutex& ServicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const IDisplayServices>& InstalledServices()
{
    static std::shared_ptr<const IDisplayServices> services = std::make_shared<PlainDisplayServices>();
    return services;
}

} // namespace

std::shared_ptr<const IDisplayServices> SetDisplayServices(std::shared_ptr<const IDisplayServices> services)
{
    if (!services)
        services = std::make_shared<PlainDisplayServices>();
    std::lock_guard lock(ServicesMutex());
    return std::exchange(InstalledServices(), std::move(services));
}

std::shared_ptr<const IDisplayServices> GetDisplayServices()
{
    std::lock_guard lock(ServicesMutex());
    return InstalledServices();
}

std::string FormatPlainNumber(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15 || !std::isfinite(value) || std::fabs(value) >= std::pow(10.0, 15 - decimals))
        return {};
    char buffer[64];
    std::to_chars_result result;
    if (decimals > 0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    } else {
        const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
        result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                               std::chars_format::fixed, 0);
    }
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

} // namespace tarnwick
