#pragma once
// Display formatting of field values in the user's regional format: one
// snapshot of the conventions, taken when the formatter is made, and a small
// set of display styles for numbers and dates.

#include "core/LocaleSnapshot.h"
#include "core/OleDate.h"
#include "core/Variant.h"

#include <string>
#include <string_view>

namespace tarnwick {

// Display styles of numbers (any other value, by convention -1: the raw
// digits with "." as decimal point, whatever the locale).
inline constexpr int kNumberPlain = 0;
inline constexpr int kNumberGrouped = 1;
inline constexpr int kNumberCurrency = 2;
inline constexpr int kNumberPercent = 3;
inline constexpr int kNumberDuration = 4;
inline constexpr int kNumberRaw = -1;

// Display styles of dates.
inline constexpr int kDateGeneral = 0;
inline constexpr int kDateShort = 1;
inline constexpr int kDateLong = 2;
inline constexpr int kDateShortTime = 3;
inline constexpr int kDateLongTime = 4;
inline constexpr int kTimeOnly = 5;
inline constexpr int kDateChoose = -1;

class CFormatter {
public:
    explicit CFormatter(LocaleSnapshot snapshot = LocaleSnapshot::englishUnitedStates());

    // Empty when the value is not finite or has more digits than a double holds.
    std::string FormatNumber(double value, int decimals, int style) const;
    // Empty when the date is not valid.
    std::string FormatDate(int month, int day, int year, int style) const;
    // Numbers and dates as dates (-1 chooses the style by the value); empty
    // for a value that is no date.
    std::string FormatDateTime(const Variant& value, int style) const;
    std::string FormatDateTime(DATE value, int style) const;
    int GetDateTimeWidth(int style) const;
    const std::string& GetCurrencySymbol() const { return m_locale.currencySymbol; }
    // hh:mm:ss with the locale's separators and decimals of a second; empty,
    // as FormatNumber, for a value that is not finite or too large.
    std::string FormatDuration(double seconds, int decimals) const;

    const LocaleSnapshot& locale() const { return m_locale; }
    int numberPad() const { return m_numberPad; }
    int currencyPad() const { return m_currencyPad; }

private:
    std::string formatTime(int hour, int minute, int second) const;
    std::string groupedNumber(std::string_view digits, bool currency) const;

    LocaleSnapshot m_locale;
    int m_numberPad = 0;
    int m_currencyPad = 0;
};

// The process-wide formatter: the system's locale unless one was installed.
// Install only at start-up or in tests, before other threads format.
const CFormatter& GetFormatter();
void InstallFormatter(const LocaleSnapshot& snapshot);
void InstallSystemFormatter();

// Finite, and below 10 to the power (15 - decimals) in magnitude; decimals 0 to 15.
bool IsWithinDigits(double value, int decimals);
double RoundHalfAwayFromZero(double value);
bool HasDatePart(DATE value);
bool HasTimePart(DATE value);
// 5 without a date part, 3 with a time part, else 1.
int DefaultDateStyle(DATE value);
// The display style for a field type from a sample text.
int GuessDisplayStyle(short fieldType, std::string_view sample, const CFormatter& formatter = GetFormatter());
int GetDefaultFormatType(short fieldType, int threshold);
// 7 "Numeric", 8 "Date/Time", 10 "Character", 12 "Memo"; empty otherwise.
std::string GetTypeName(short fieldType);
void TruncateString(std::string& text, int length);

struct FieldTypeRow {
    short type;
    unsigned nameId;
    int defaultStyle;
    int threshold;
};
// The field types the property pages offer, in order.
inline constexpr FieldTypeRow kFieldTypeTable[] = {{10, 4000, 0, 3}, {8, 4001, 0, 3}, {7, 4002, 0, 3}};

} // namespace tarnwick
