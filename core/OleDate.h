#pragma once
// OLE dates: days since 1899-12-30 with the time of day as the fraction. Before
// that day the whole part counts days backwards while the fraction still adds
// time forwards: -1.25 is 1899-12-29 06:00.

#include <cstdint>

namespace tarnwick {

using DATE = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0;   // 1 Sunday .. 7 Saturday (filled by conversion to parts)
    int dayOfYear = 0;   // 1 .. 366
};

// Gregorian rules.
bool IsLeapYear(int year);
int DaysInYear(int year);
// 30 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Days since 1970-01-01 of a proleptic Gregorian date (no range check).
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);

// The OLE date of a date and time; false when a field is out of range
// (year 100 to 9999, month 1 to 12, day within the month, hour 0-23,
// minute and second 0-59).
bool PartsToOleDate(int year, int month, int day, int hour, int minute, int second, DATE& out);
// The date and time of an OLE date, rounded to whole seconds; false outside
// years 100 to 9999 or for a value that is not finite.
bool OleDateToParts(DATE value, DateTimeParts& out);

// Day count and time of day as positive fraction, the way the value is encoded.
double OleDateWholeDays(DATE value);   // the whole-day part (truncated toward zero)
double OleDateTimeOfDay(DATE value);   // the fraction, 0 <= t < 1

class COleDateTime {
public:
    enum Status { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(DATE value) : m_dt(value) { checkRange(); }
    COleDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // Returns 0 on success, like the class it stands in for; an invalid
    // date leaves the value 0 and the status invalid.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DATE m_dt = 0.0;
    Status m_status = valid;

    Status GetStatus() const { return m_status; }
    void SetStatus(Status status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }
    operator DATE() const { return m_dt; }

    bool GetParts(DateTimeParts& out) const;
    int GetYear() const;     // -1 (all getters) when invalid
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;
    int GetDayOfYear() const;

    friend bool operator==(const COleDateTime& a, const COleDateTime& b)
    {
        return a.m_status == b.m_status && a.m_dt == b.m_dt;
    }

private:
    void checkRange();
};

// A length of time in days.
class COleDateTimeSpan {
public:
    enum Status { valid = 0, invalid = 1, null = 2 };
    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds)
        : m_span(days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) {}

    double m_span = 0.0;
    Status m_status = valid;

    double GetTotalSeconds() const { return m_span * 86400.0; }
    Status GetStatus() const { return m_status; }
};

} // namespace tarnwick
