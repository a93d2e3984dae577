/*
 * Reads and writes the name=value pairs of work-database connection strings. ParseConnectionString
 * walks the text once with a single position: it takes a name up to a single "=", then a quoted or
 * plain value, then ";" or the end, and any break in that shape refuses the whole text.
 * QuoteConnectionValue writes a value so that the parser reads it back whole, and
 * FindConnectionSetting looks up a pair by name.
 */
#include "buildengine/ConnectionString.h"

namespace tarnwick {

namespace {

// Connection strings are built by the program from ASCII keywords; white space
// and case are judged in ASCII, independent of any locale.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
}

char AsciiLower(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

void TrimRight(std::string& text)
{
    while (!text.empty() && IsSpace(text.back()))
        text.pop_back();
}

} // namespace

std::optional<std::vector<CSetting>> ParseConnectionString(std::string_view text)
{
    std::vector<CSetting> settings;
    size_t pos = 0;
    const size_t end = text.size();
    auto skipSpace = [&] {
        while (pos < end && IsSpace(text[pos]))
            ++pos;
    };

    skipSpace();
    while (pos < end) {
        CSetting setting;
        // Name: up to a single "="; "==" is a literal "=".
        bool sawEquals = false;
        while (pos < end) {
            if (text[pos] == '=') {
                if (pos + 1 < end && text[pos + 1] == '=') {
                    setting.name.push_back('=');
                    pos += 2;
                    continue;
                }
                sawEquals = true;
                ++pos;
                break;
            }
            // The name runs to the first single "=", so a ";" before it stays part of the name:
            // "a;b=1" gives the name "a;b".
            setting.name.push_back(text[pos++]);
        }
        // Leading blanks went with skipSpace and trailing ones go here; "=1", which has no name,
        // is refused.
        TrimRight(setting.name);
        if (!sawEquals || setting.name.empty())
            return std::nullopt;

        skipSpace();
        if (pos < end && (text[pos] == '"' || text[pos] == '\'')) {
            const char quote = text[pos++];
            bool closed = false;
            while (pos < end) {
                if (text[pos] == quote) {
                    if (pos + 1 < end && text[pos + 1] == quote) {
                        setting.value.push_back(quote);
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                setting.value.push_back(text[pos++]);
            }
            // An unclosed quote refuses the text. After the closing quote only blanks may come
            // before ";" or the end, so a="x"y fails at the separator check.
            if (!closed)
                return std::nullopt;
            skipSpace();
        } else {
            while (pos < end && text[pos] != ';')
                setting.value.push_back(text[pos++]);
            TrimRight(setting.value);
            // An unquoted value cannot be empty, so "a=;b=1" is refused, while a="" is accepted.
            if (setting.value.empty())
                return std::nullopt;
        }

        // A trailing ";" is accepted: after "a=1;" pos reaches the end and the loop stops.
        if (pos < end) {
            if (text[pos] != ';')
                return std::nullopt;
            ++pos;
            skipSpace();
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

std::string QuoteConnectionValue(std::string_view value)
{
    std::string quoted = "\"";
    for (char ch : value) {
        quoted.push_back(ch);
        // For ab"c the result is "ab""c".
        if (ch == '"')
            quoted.push_back('"');
    }
    quoted.push_back('"');
    return quoted;
}

std::string FindConnectionSetting(const std::vector<CSetting>& settings, std::string_view name)
{
    std::string found;
    for (const CSetting& setting : settings) {
        if (setting.name.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = AsciiLower(setting.name[i]) == AsciiLower(name[i]);
        // Later pairs overwrite earlier ones, so the last match wins. No match gives an empty
        // string, the same as a pair with an empty value.
        if (same)
            found = setting.value;
    }
    return found;
}

} // namespace tarnwick
