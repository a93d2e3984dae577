#include "core/LocaleSnapshot.h"

#include "core/Win1252.h"

#include <QLocale>

#include <algorithm>

namespace {

std::string text(const QString& s) { return cp1252::fromQString(s); }

// The form of a formatted sample with the number as N, the currency symbol
// as $, the negative sign as - and every kind of blank as one blank.
std::string canonical(QString sample, const QLocale& locale, const QString& number, const QString& symbol)
{
    sample.replace(QChar(0x00A0), QLatin1Char(' '));
    sample.replace(QChar(0x202F), QLatin1Char(' '));
    sample.replace(number, QStringLiteral("N"));
    if (!symbol.isEmpty())
        sample.replace(symbol, QStringLiteral("$"));
    sample.replace(locale.negativeSign(), QStringLiteral("-"));
    sample.remove(QChar(0x200E)); // direction marks
    sample.remove(QChar(0x200F));
    return sample.toStdString();
}

int indexOf(const char* const* forms, int count, const std::string& form, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (form == forms[i])
            return i;
    return fallback;
}

// Qt date patterns use the same letters for days, months and years as the
// snapshot's pictures; only the year letters need a look.
std::string qtDatePattern(const QString& qtPattern)
{
    return text(qtPattern);
}

// Qt time patterns: "AP"/"ap"/"A"/"a" is the designator ("tt" here), "t" is a
// time zone (dropped), "z" are milliseconds (dropped).
std::string qtTimePattern(const QString& qt)
{
    std::string out;
    bool quoted = false;
    const std::string p = text(qt);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\'') {
            quoted = !quoted;
            out.push_back(c);
            continue;
        }
        if (quoted) {
            out.push_back(c);
            continue;
        }
        if (c == 'A' || c == 'a') {
            if (i + 1 < p.size() && (p[i + 1] == 'P' || p[i + 1] == 'p'))
                ++i;
            out += "tt";
        } else if (c == 't' || c == 'z') {
            while (i + 1 < p.size() && p[i + 1] == c)
                ++i;
            // drop a blank left before the dropped field
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

LocaleSnapshot LocaleSnapshot::fromQLocale(const QLocale& locale)
{
    LocaleSnapshot s;
    s.decimalSeparator = text(locale.decimalPoint());
    s.thousandSeparator = text(locale.groupSeparator());
    s.negativeSign = text(locale.negativeSign());
    s.currencyDecimalSeparator = s.decimalSeparator;
    s.currencyThousandSeparator = s.thousandSeparator;

    // Grouping: the length of the right-most group of a large number.
    const QString grouped = locale.toString(1234567890LL);
    const QString separator = locale.groupSeparator();
    const qsizetype last = separator.isEmpty() ? -1 : grouped.lastIndexOf(separator);
    s.grouping = last < 0 ? 0 : static_cast<int>(grouped.size() - last - separator.size());
    s.currencyGrouping = s.grouping;

    const QString zero = locale.toString(0.5, 'f', 1);
    s.leadingZero = zero.startsWith(locale.zeroDigit()) ? 1 : 0;

    {
        const QString one = locale.toString(1.0, 'f', 1);
        static const char* const kForms[] = {"(N)", "-N", "- N", "N-", "N -"};
        s.negativeNumberOrder = indexOf(kForms, 5, canonical(locale.toString(-1.0, 'f', 1), locale, one, {}), 1);
    }

    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (!symbol.isEmpty()) {
        s.currencySymbol = text(symbol);
        const QString amount = locale.toString(1.0, 'f', 2);
        static const char* const kPositive[] = {"$N", "N$", "$ N", "N $"};
        static const char* const kNegative[] = {"($N)", "-$N", "$-N", "$N-", "(N$)", "-N$", "N-$", "N$-",
                                                "-N $", "-$ N", "N $-", "$ N-", "$ -N", "N- $", "($ N)", "(N $)"};
        s.positiveCurrencyOrder =
            indexOf(kPositive, 4, canonical(locale.toCurrencyString(1.0, symbol, 2), locale, amount, symbol), 0);
        s.negativeCurrencyOrder =
            indexOf(kNegative, 16, canonical(locale.toCurrencyString(-1.0, symbol, 2), locale, amount, symbol), 0);
    }

    s.shortDatePattern = qtDatePattern(locale.dateFormat(QLocale::ShortFormat));
    s.longDatePattern = qtDatePattern(locale.dateFormat(QLocale::LongFormat));
    s.timePattern = qtTimePattern(locale.timeFormat(QLocale::LongFormat));
    if (s.timePattern.empty())
        s.timePattern = "HH:mm:ss";
    // The time separator: what stands between the hours and the minutes.
    const auto m = s.timePattern.find('m');
    if (m != std::string::npos) {
        auto h = s.timePattern.find_last_of("hH", m);
        if (h != std::string::npos && h + 1 < m)
            s.timeSeparator = s.timePattern.substr(h + 1, m - h - 1);
    }
    s.amDesignator = text(locale.amText());
    s.pmDesignator = text(locale.pmText());
    for (int i = 0; i < 12; ++i) {
        s.monthNames[i] = text(locale.monthName(i + 1, QLocale::LongFormat));
        s.abbreviatedMonthNames[i] = text(locale.monthName(i + 1, QLocale::ShortFormat));
    }
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday as 1, Sunday as 7
        s.dayNames[i] = text(locale.dayName(qtDay, QLocale::LongFormat));
        s.abbreviatedDayNames[i] = text(locale.dayName(qtDay, QLocale::ShortFormat));
    }
    return s;
}

LocaleSnapshot LocaleSnapshot::englishUnitedStates()
{
    LocaleSnapshot s;
    s.shortDatePattern = "M/d/yyyy";
    s.longDatePattern = "dddd, MMMM d, yyyy";
    s.timePattern = "h:mm:ss tt";
    return s;
}
