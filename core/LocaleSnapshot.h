#pragma once
// The regional conventions the display formatting uses, as plain values in
// Windows-1252: number, currency, date and time. Read once from a QLocale
// (what it does not tell is found by formatting a sample), or pinned to
// English (United States) so that results do not depend on the machine.

#include <array>
#include <string>

class QLocale;

namespace tarnwick {

struct LocaleSnapshot {
    int leadingZero = 1;
    int grouping = 3;                    // digits per group; 0 = no grouping
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
    int negativeNumberOrder = 1;         // 0 (1.1), 1 -1.1, 2 - 1.1, 3 1.1-, 4 1.1 -
    std::string negativeSign = "-";
    int currencyGrouping = 3;
    std::string currencyDecimalSeparator = ".";
    std::string currencyThousandSeparator = ",";
    int negativeCurrencyOrder = 0;       // the sixteen orders, 0 ($1.1) to 15 (1.1 $)
    int positiveCurrencyOrder = 0;       // 0 $1.1, 1 1.1$, 2 $ 1.1, 3 1.1 $
    std::string currencySymbol = "$";
    // Date pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, text in '...'.
    std::string shortDatePattern = "yyyyMMdd";
    std::string longDatePattern = "yyyyMMdd";
    std::string timeSeparator = ":";
    // Time picture: h hh H HH, m mm, s ss, t tt (designator), text in '...'.
    std::string timePattern = "HH:mm:ss";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    std::array<std::string, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> abbreviatedMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"}; // Sunday first
    std::array<std::string, 7> abbreviatedDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

    static LocaleSnapshot fromQLocale(const QLocale& locale);
    static LocaleSnapshot englishUnitedStates();
};

} // namespace tarnwick
