#pragma once
// Reads dates and times written for people: month-day-year or day-month-year
// order, numeric or named months in several languages, compact forms without
// separators, times with or without seconds and with AM/PM. The order, the
// two-digit-year rule and the pattern list are the program's own settings.

#include "core/OleDate.h"

#include <string>
#include <string_view>

namespace tarnwick {

// Tries the items of the pattern list ("D", "DT", "T", "TD", comma-separated)
// in turn and takes the first that fits the whole text (up to the stop
// character; 0 = the end). A null pattern or list means the process-wide
// input date pattern or extraction pattern list.
bool ParseDateText(std::string_view text, COleDateTime& out, const char* datePattern = nullptr,
                   const char* patternList = nullptr, char stop = 0);
bool ParseDateText(std::string_view text, DATE& out, const char* datePattern = nullptr,
                   const char* patternList = nullptr, char stop = 0);

// The date at the start of the text; consumed = characters walked.
bool ParseDatePart(std::string_view text, char stop, const char* datePattern, int& year, int& month, int& day,
                   int& consumed);
// The time at the start of the text; consumed = characters up to the end of
// the digits or of the AM/PM designator.
bool ParseTimePart(std::string_view text, char stop, int& hour, int& minute, double& seconds, int& consumed);

// Carries overflowing fields once each (60 s, 60 min, 24 h, the month's days,
// 12 months); returns the days of the resulting month.
int NormalizeDateTimeFields(int& year, int& month, int& day, int& hour, int& minute, int& second);

void RoundDateToSeconds(DATE& value);
void RoundSpanToSeconds(COleDateTimeSpan& span);

// "MM/DD/Y": month and day with two digits, the year as given.
std::string FormatDateByPattern(int year, int month, int day);

} // namespace tarnwick
