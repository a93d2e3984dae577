#include "core/OleDate.h"

#include <cmath>

namespace tarnwick {

namespace {

constexpr std::int64_t kOleEpoch = -25569; // 1899-12-30 in days since 1970-01-01
constexpr double kMinDate = -657434.0;      // 0100-01-01
constexpr double kMaxDate = 2958466.0;      // 10000-01-01, exclusive

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 30;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t DaysFromCivil(int year, int month, int day)
{
    // Howard Hinnant's algorithm, exact for the proleptic Gregorian calendar.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool PartsToOleDate(int year, int month, int day, int hour, int minute, int second, DATE& out)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    out = days < 0 ? days - time : days + time;
    return true;
}

double OleDateWholeDays(DATE value)
{
    return std::trunc(value);
}

double OleDateTimeOfDay(DATE value)
{
    return std::fabs(value - std::trunc(value));
}

bool OleDateToParts(DATE value, DateTimeParts& out)
{
    if (!std::isfinite(value) || value < kMinDate || value >= kMaxDate)
        return false;
    std::int64_t days = static_cast<std::int64_t>(std::trunc(value));
    long long seconds = std::llround(OleDateTimeOfDay(value) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days; // the next calendar day, whichever side of the epoch
    }
    const std::int64_t unixDays = days + kOleEpoch;
    CivilFromDays(unixDays, out.year, out.month, out.day);
    if (out.year < 100 || out.year > 9999)
        return false;
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    out.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7) + 1; // 1970-01-01 was a Thursday
    out.dayOfYear = static_cast<int>(unixDays - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    DATE value = 0;
    if (PartsToOleDate(year, month, day, hour, minute, second, value)) {
        m_dt = value;
        m_status = valid;
        return 0;
    }
    m_dt = 0;
    m_status = invalid;
    return 1;
}

void COleDateTime::checkRange()
{
    m_status = std::isfinite(m_dt) && m_dt >= kMinDate && m_dt < kMaxDate ? valid : invalid;
}

bool COleDateTime::GetParts(DateTimeParts& out) const
{
    return m_status == valid && OleDateToParts(m_dt, out);
}

#define OLEDATE_GETTER(name, field)          \
    int COleDateTime::name() const           \
    {                                        \
        DateTimeParts p;                     \
        return GetParts(p) ? p.field : -1;   \
    }
OLEDATE_GETTER(GetYear, year)
OLEDATE_GETTER(GetMonth, month)
OLEDATE_GETTER(GetDay, day)
OLEDATE_GETTER(GetHour, hour)
OLEDATE_GETTER(GetMinute, minute)
OLEDATE_GETTER(GetSecond, second)
OLEDATE_GETTER(GetDayOfWeek, dayOfWeek)
OLEDATE_GETTER(GetDayOfYear, dayOfYear)
#undef OLEDATE_GETTER

} // namespace tarnwick
