// Arbitrary report text through the parsers and text helpers of the core
// services; every result must keep its own promises.

#include "core/FieldNames.h"
#include "core/Formatter.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/PathUtils.h"
#include "core/PostalLine.h"
#include "core/NumberUtils.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "core/XmlText.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tarnwick;

namespace {

// Aborts, so that the fuzzer records the input as a crash.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the check, the second sets its options, and the rest is the text.
    const std::uint8_t selector = data[0];
    const std::uint8_t option = data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const char decimal = (option & 1) ? ',' : '.';
    // Only when bit 1 is set is there a stop character, option >> 2, from 0 to 63.
    const char stop = (option & 2) ? static_cast<char>(option >> 2) : 0;
    static const char* const kPatterns[] = {"M/D/Y", "D/M/Y", "Y/M/D", ""};
    static const char* const kLists[] = {"D,DT,T", "TD,D", "T", " dt , x,,D "};

    // Cases 0 to 10 each take one selector value; the default takes 11.
    switch (selector % 12) {
    case 0: {
        double value = 0;
        // A number that is accepted is never NaN.
        if (ParseNumberText(text, value, decimal))
            check(!std::isnan(value));
        ParseNumberOrPercent(text, value, decimal);
        break;
    }
    case 1: {
        NumberDateSettings s;
        s.decimal = decimal;
        s.startYearOffset = option % 100;
        // Set before the parse so that the date parses run under these settings.
        SetNumberDateSettings(s);
        DATE value = 0;
        // E.g. option 6 picks pattern 2 ("Y/M/D") and list 1 ("TD,D").
        if (ParseDateText(text, value, kPatterns[option % 4], kLists[(option >> 2) % 4], stop)) {
            DateTimeParts parts;
            check(OleDateToParts(value, parts));
            check(parts.year >= 1601 && parts.year <= 2402);
        }
        int y = 0, m = 0, d = 0, h = 0, mi = 0, used = 0;
        double sec = 0;
        if (ParseDatePart(text, stop, kPatterns[option % 4], y, m, d, used))
            check(used >= 0 && static_cast<std::size_t>(used) <= text.size() && m >= 1 && m <= 12);
        if (ParseTimePart(text, stop, h, mi, sec, used))
            check(used > 0 && static_cast<std::size_t>(used) <= text.size() && h <= 24 && sec < 60);
        break;
    }
    case 2: {
        const std::string escaped = EscapeXmlText(text);
        for (char c : escaped)
            check(static_cast<unsigned char>(c) < 128);
        std::string utf8 = text;
        EncodeUtf8(utf8);
        // Encoding to UTF-8 and decoding back through Windows-1252 must give the original bytes.
        check(cp1252::fromUtf8(utf8) == text);
        check(cp1252::toUtf8(text) == utf8);
        cp1252::fromUtf8(text); // arbitrary bytes as UTF-8
        break;
    }
    case 3: {
        check(IsXmlName(MakeXmlName(text)));
        EscapeControlChars(text);
        QuoteValue(text);
        IsValidQName(text);
        IsValidNamePath(text);
        break;
    }
    case 4: {
        std::string out;
        // Holds a fixed name and the text's first 8 bytes, so that a made name often collides with
        // one already taken.
        std::vector<std::string> taken{"FIELD001", text.substr(0, 8)};
        if (MakeValidName(out, text, (option & 1) ? kFieldNameKind : 0, &taken)) {
            check(IsValidTableName(out));
            check(!StringListContains(&taken, out));
        }
        break;
    }
    case 5: {
        std::string path = text;
        const int max = option % 64;
        AbbreviatePath(path, max);
        // The limit is only held to when there is room for more than 3 characters and the text is
        // longer than it.
        if (max > 3 && text.size() > static_cast<std::size_t>(max))
            check(path.size() <= static_cast<std::size_t>(max));
        SplitPathIntoFolders(text);
        GetFileExtension(text);
        GetDriveNumber(text);
        break;
    }
    case 6: {
        UrlUnescape(text);
        std::string out;
        // The split point option % (size + 1) lies in 0..size, so both substrings are valid; e.g.
        // size 10 and option 200 split at 2.
        CombineUrl(text.substr(0, option % (text.size() + 1)), text.substr(option % (text.size() + 1)), out);
        break;
    }
    case 7: {
        std::string line = text;
        SetPostalFormat(option % 3);
        IsPostalLastLine(line);
        std::string joined = text;
        JoinLines(joined);
        check(joined.size() <= text.size());
        SplitList(text, static_cast<char>(option));
        COLORREF color = 0;
        ParseRgbText(text, color);
        break;
    }
    case 8: {
        const std::size_t half = text.size() / 2;
        const std::string a = text.substr(0, half), b = text.substr(half);
        const int ab = CompareCollated(a, b, option & 1);
        // Each comparison must be antisymmetric: swapping the halves negates the result.
        check(ab == -CompareCollated(b, a, option & 1));
        check(cp1252::compareNoCase(a, b) == -cp1252::compareNoCase(b, a));
        break;
    }
    case 9: {
        if (text.size() < sizeof(double))
            break;
        double value = 0;
        // The first 8 bytes are copied into a double, which reaches NaN, infinities and denormals.
        std::memcpy(&value, text.data(), sizeof value);
        static const CFormatter formatter(LocaleSnapshot::englishUnitedStates());
        // Decimals run from -2 to 17 and style from -1 to 5; e.g. option 255 gives 13 decimals and
        // style 4.
        const int decimals = static_cast<int>(option % 20) - 2;
        const int style = static_cast<int>(option / 20 % 7) - 1;
        const std::string number = formatter.FormatNumber(value, decimals, style);
        check(number.size() < 400);
        formatter.FormatDateTime(value, style);
        formatter.FormatDuration(value, decimals);
        if (std::isfinite(value))
            check(std::isfinite(RoundToDecimals(value, decimals)));
        if (std::isfinite(value) && std::fabs(value) < 3e6) {
            // The moment a date stands for: days counted from 1899-12-30 (back
            // before it) plus the time of day, which always runs forward.
            auto moment = [](DATE d) { return std::trunc(d) * 86400.0 + std::fabs(d - std::trunc(d)) * 86400.0; };
            DATE rounded = value;
            RoundDateToSeconds(rounded);
            // Rounding to seconds moves the moment by at most half a second, plus slack for the
            // floating-point error.
            check(std::fabs(moment(rounded) - moment(value)) <= 0.51);
        }
        break;
    }
    case 10: {
        std::string s = text;
        TrimLeadingWhitespace(s);
        TrimTrailingWhitespace(s);
        // Trimming each end in turn must equal trimming both at once.
        check(s == std::string(TrimWhitespace(text)));
        PadWithBlanks(s, option);
        // Padding gives exactly option characters, from 0 to 255.
        check(s.size() == option);
        break;
    }
    default: {
        const auto q = cp1252::toQString(text);
        // Windows-1252 text must survive a round trip through QString and through UTF-8 unchanged.
        check(cp1252::fromQString(q) == text);
        check(cp1252::fromUtf8(cp1252::toUtf8(text)) == text);
        break;
    }
    }
    return 0;
}
