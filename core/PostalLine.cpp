/*
 * Decides whether a line looks like the last line of a postal address. Under postal format 1, a
 * code before the town (optionally after "D") is enough. Otherwise the line must end in a ZIP,
 * ZIP+4, Canadian or, under format 2, four-digit code, and then pass the colon, break-count and
 * "BOX " tests.
 */
#include "core/PostalLine.h"

#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"

namespace tarnwick {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return cp1252::isAlpha(static_cast<unsigned char>(c)); }

bool allDigits(std::string_view s)
{
    for (char c : s)
        if (!digit(c))
            return false;
    return !s.empty();
}

bool startsWithPostalCode(std::string_view line)
{
    std::size_t pos = 0;
    // Only a capital "D" prefix is taken, followed by at most one of " ,-.": "D-12345 Town".
    if (!line.empty() && line[0] == 'D') {
        pos = 1;
        if (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '-' || line[pos] == '.'))
            ++pos;
    }
    std::size_t digits = 0;
    while (pos + digits < line.size() && digit(line[pos + digits]))
        ++digits;
    if (digits != 4 && digits != 5)
        return false;
    pos += digits;
    // After the 4 or 5 digits must come one blank and then a letter.
    return pos + 1 < line.size() && line[pos] == ' ' && letter(line[pos + 1]);
}

bool isCanadianEnding(std::string_view line)
{
    if (line.size() < 7)
        return false;
    const std::string_view t = line.substr(line.size() - 7);
    // The last seven characters must match the letter-digit pattern "A1A 1A1".
    return letter(t[0]) && digit(t[1]) && letter(t[2]) && t[3] == ' ' && digit(t[4]) && letter(t[5]) && digit(t[6]);
}

bool endsWithPostalCode(std::string_view line, int format)
{
    const std::size_t n = line.size();
    // Five final digits count only when no digit comes before them, so a six-digit run is not a
    // code.
    if (n >= 5 && allDigits(line.substr(n - 5)) && (n == 5 || !digit(line[n - 6])))
        return true;
    if (n > 9 && allDigits(line.substr(n - 10, 5)) && line[n - 5] == '-' && allDigits(line.substr(n - 4)))
        return true;
    // The four digits must not follow a digit or "-".
    if (format == 2 && n > 4 && allDigits(line.substr(n - 4)) && !digit(line[n - 5]) && line[n - 5] != '-')
        return true;
    return false;
}

} // namespace

bool IsPostalLastLine(std::string& line)
{
    TrimLeadingBlanks(line);
    // A line of six characters or fewer is never taken.
    if (line.size() <= 6)
        return false;
    const int format = GetPostalFormat();
    if (format == 1 && startsWithPostalCode(line))
        return true;
    const bool canadian = isCanadianEnding(line);
    if (!canadian && !endsWithPostalCode(line, format))
        return false;
    if (line.find(':') != std::string::npos)
        return false;
    int runs = 0;
    bool inRun = false;
    for (char c : line) {
        // ", " counts as one run, so "Town, ST 12345" has two runs.
        const bool separator = c == ' ' || c == ',';
        if (separator && !inRun)
            ++runs;
        inRun = separator;
    }
    if (runs < 2 && !canadian)
        return false;
    return cp1252::toUpper(std::string_view(line)).find("BOX ") == std::string::npos;
}

} // namespace tarnwick
