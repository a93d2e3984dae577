#include "core/LocaleSnapshot.h"

#include "core/Win1252.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace tarnwick {

namespace {

// Locale data uses typographic characters that Windows-1252 lacks: the minus
// sign, narrow and thin spaces, direction marks. They become their nearest
// Windows-1252 form (marks are dropped) instead of "?". Nothing when some
// other character has no Windows-1252 byte.
std::optional<std::string> exactText(const QString& s)
{
    QString t;
    t.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == 0x2212 || u == 0x2010 || u == 0x2011)
            t += QLatin1Char('-');
        else if ((u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F)
            t += QChar(0x00A0);
        else if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
                 (u >= 0x2066 && u <= 0x2069))
            continue;
        else if (!cp1252::fromUnicode(u) || c.isSurrogate())
            return std::nullopt;
        else
            t += c;
    }
    return cp1252::fromQString(t);
}

// As exactText, with "?" for a character that Windows-1252 cannot show.
std::string text(const QString& s)
{
    if (auto exact = exactText(s))
        return *exact;
    std::string out;
    for (const QChar c : s)
        out += exactText(QString(c)).value_or(std::string(1, cp1252::kReplacement));
    return out;
}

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
    sample.remove(QChar(0x061C));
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
            // Drop what only framed the dropped field: brackets around a
            // time zone, the point before milliseconds, the blank before.
            if (!out.empty() && (out.back() == '(' || out.back() == '[') && i + 1 < p.size() &&
                p[i + 1] == (out.back() == '(' ? ')' : ']')) {
                out.pop_back();
                ++i;
            }
            if (c == 'z' && !out.empty() && (out.back() == '.' || out.back() == ','))
                out.pop_back();
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // Qt's "h" is the 24-hour clock unless a designator is shown; in the
    // pictures here "h" always means the 12-hour clock.
    if (out.find("tt") == std::string::npos) {
        bool inQuote = false;
        for (char& c : out) {
            if (c == '\'')
                inQuote = !inQuote;
            else if (!inQuote && c == 'h')
                c = 'H';
        }
    }
    return out;
}

} // namespace

LocaleSnapshot LocaleSnapshot::fromQLocale(const QLocale& locale)
{
    LocaleSnapshot s;
    // A mark Windows-1252 cannot show keeps the snapshot's default.
    s.decimalSeparator = exactText(locale.decimalPoint()).value_or(s.decimalSeparator);
    s.thousandSeparator = exactText(locale.groupSeparator()).value_or(s.thousandSeparator);
    s.negativeSign = exactText(locale.negativeSign()).value_or(s.negativeSign);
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
        // A sign Windows-1252 cannot show (the rupee, the full-width yen) is
        // written by its ISO code, which a reader recognises, rather than as "?".
        s.currencySymbol = exactText(symbol).value_or(text(locale.currencySymbol(QLocale::CurrencyIsoCode)));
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

} // namespace tarnwick
