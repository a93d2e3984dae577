/*
 * Holds one process-wide display services object behind a mutex, defaulting to the
 * formatter-backed implementation, which forwards number, date and input-document queries to
 * injected objects or the global ones. Getters return shared_ptr copies, so a caller keeps its
 * services alive while another thread swaps them.
 */
#include "engine/DisplayServices.h"

#include "core/Formatter.h"
#include "core/ReportServices.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

namespace tarnwick {

namespace {

std::mutex& ServicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const IDisplayServices>& InstalledServices()
{
    static std::shared_ptr<const IDisplayServices> services = std::make_shared<CFormatterDisplayServices>();
    return services;
}

} // namespace

const CFormatter& CFormatterDisplayServices::Formatter() const
{
    // A null pointer falls back to the global formatter at each call; InputDoc does the same for
    // the input document.
    return m_formatter ? *m_formatter : GetFormatter();
}

const CGInputDoc& CFormatterDisplayServices::InputDoc() const
{
    return m_inputDoc ? *m_inputDoc : GetInputDoc();
}

std::string CFormatterDisplayServices::FormatNumber(double value, int decimals, int style) const
{
    return Formatter().FormatNumber(value, decimals, style);
}

std::string CFormatterDisplayServices::FormatDateTime(const Variant& value, int style) const
{
    return Formatter().FormatDateTime(value, style);
}

int CFormatterDisplayServices::GetDateTimeWidth(int style) const
{
    return Formatter().GetDateTimeWidth(style);
}

std::string CFormatterDisplayServices::GetNullValueText() const
{
    return InputDoc().nullValueText;
}

bool CFormatterDisplayServices::GetSuppressZeroes() const
{
    return InputDoc().suppressZeroes;
}

std::shared_ptr<const IDisplayServices> SetDisplayServices(std::shared_ptr<const IDisplayServices> services)
{
    // A null argument restores the default, so the installed pointer is never null; the previous
    // services are returned.
    if (!services)
        services = std::make_shared<CFormatterDisplayServices>();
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
    // Gives empty text for more than 15 decimals, a non-finite value, or a magnitude needing more
    // than 15 digits in all. Example: with 2 decimals, values must stay below 10^13.
    if (decimals > 15 || !std::isfinite(value) || std::fabs(value) >= std::pow(10.0, 15 - decimals))
        return {};
    char buffer[64];
    std::to_chars_result result;
    if (decimals > 0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    } else {
        // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3; a rounded -0 is printed as 0.
        const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
        result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                               std::chars_format::fixed, 0);
    }
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

} // namespace tarnwick
