/*
 * Turns user text into names that the work database accepts and that no field or reserved column
 * already has. A name is valid when it passes the table-name rules and its kind's length limit,
 * and a field name may not start with an underscore. MakeValidName repairs the text rule by rule
 * until it is valid, then hands it to MakeUniqueName. MakeUniqueName tries the text, then numbered
 * variants, against the reserved names, the caller's list and the optional callback.
 */
#include "core/FieldNames.h"

#include "core/TextUtils.h"
#include "core/Win1252.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick {

namespace {

bool isInvalidNameChar(char c)
{
    // The cast keeps bytes from 128 up, such as accented Windows-1252 letters, from reading as
    // negative and so counting as control characters.
    return c == '.' || c == '!' || c == '`' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 32;
}

bool isValidName(std::string_view name, int kind)
{
    if (!IsValidTableName(name) || name.size() > static_cast<std::size_t>(GetMaxNameLength(kind)))
        return false;
    // Only field names forbid a leading underscore; table names may begin with one.
    return kind != kFieldNameKind || name.front() != '_';
}

// A reserved name counts as taken, so that no made name clashes with a column
// of the work tables.
bool isTaken(std::string_view name, const std::vector<std::string>* taken, const NameInUse& inUse)
{
    return IsReservedColumnName(name) || StringListContains(taken, name) || (inUse && inUse(name));
}

} // namespace

bool IsValidTableName(std::string_view text)
{
    if (text.empty() || text.size() > 64 || TrimWhitespace(text).size() != text.size())
        return false;
    return std::none_of(text.begin(), text.end(), isInvalidNameChar);
}

bool IsReservedColumnName(std::string_view name)
{
    auto digitsOnly = [](std::string_view text) {
        // An empty middle is not digits, so "_Lline" and "_line_" are not reserved.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto startsWith = [&](std::string_view prefix) {
        return name.size() >= prefix.size() && cp1252::equalsNoCase(name.substr(0, prefix.size()), prefix);
    };
    auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && cp1252::equalsNoCase(name.substr(name.size() - suffix.size()), suffix);
    };
    if (cp1252::equalsNoCase(name, "_line") || cp1252::equalsNoCase(name, "_filter") ||
        cp1252::equalsNoCase(name, "rowid") || startsWith("__tw_"))
        return true;
    // "_L12line"
    if (name.size() > 6 && startsWith("_L") && endsWith("line") && digitsOnly(name.substr(2, name.size() - 6)))
        return true;
    // "_line_12"
    return name.size() > 6 && startsWith("_line_") && digitsOnly(name.substr(6));
}

int GetMaxNameLength(int nameKind)
{
    return nameKind == kFieldNameKind ? 62 : 64;
}

bool MakeValidName(std::string& out, std::string_view text, int nameKind,
                   const std::vector<std::string>* takenNames, const NameInUse& inUse)
{
    const std::size_t maxLength = static_cast<std::size_t>(GetMaxNameLength(nameKind));
    // The text is cut to 64 characters before trimming, so blanks that the cut leaves at the end
    // are removed too.
    std::string name(TrimWhitespace(text.substr(0, std::min<std::size_t>(text.size(), 64))));

    // Each rule shortens the name or removes invalid characters, so this ends.
    while (!isValidName(name, nameKind)) {
        if (!name.empty() && name.front() == '_' && nameKind == kFieldNameKind) {
            // Strips every leading underscore, then any blanks they hid: "__ Total" becomes
            // "Total".
            name.erase(0, name.find_first_not_of('_') == std::string::npos ? name.size() : name.find_first_not_of('_'));
            TrimLeadingWhitespace(name);
        } else if (name.size() > maxLength) {
            name.resize(maxLength);
            TrimTrailingWhitespace(name);
        } else {
            std::string replaced;
            replaced.reserve(name.size());
            bool changed = false;
            for (char c : name) {
                if (isInvalidNameChar(c)) {
                    changed = true;
                    // An invalid character after an underscore adds nothing, so "a..b" and "a_!b"
                    // both become "a_b".
                    if (replaced.empty() || replaced.back() != '_')
                        replaced.push_back('_');
                } else {
                    replaced.push_back(c);
                }
            }
            // With no invalid character left, no rule here can help (an empty name, say), so the
            // loop stops and the fallback below applies.
            if (!changed)
                break;
            name.swap(replaced);
        }
    }
    if (!isValidName(name, nameKind))
        name = "FIELD001";
    return MakeUniqueName(out, name, static_cast<int>(maxLength), takenNames, inUse);
}

bool MakeUniqueName(std::string& out, std::string_view text, int maxLength,
                    const std::vector<std::string>* takenNames, const NameInUse& inUse)
{
    if (!isTaken(text, takenNames, inUse)) {
        out = std::string(text);
        return true;
    }
    int counter = 1;
    std::string_view stem = text;
    // A taken "FIELD001" continues at "FIELD002" rather than "FIELD001001".
    if (stem.size() >= 3 && stem.substr(stem.size() - 3) == "001") {
        counter = 2;
        stem.remove_suffix(3);
    }
    // The stem is cut so that stem plus three digits fits maxLength: with 62, a taken 62-character
    // name becomes its first 59 characters plus "001".
    const std::size_t baseLength = static_cast<std::size_t>(std::max(maxLength - 3, 0));
    const std::string base(stem.substr(0, std::min(stem.size(), baseLength)));
    for (; counter < 1000; ++counter) {
        char number[8];
        // The counter stays in 1..999, so "%03d" always writes exactly three digits.
        std::snprintf(number, sizeof number, "%03d", counter);
        std::string candidate = base + number;
        if (!isTaken(candidate, takenNames, inUse)) {
            out = std::move(candidate);
            return true;
        }
    }
    // Every numbered name is taken: the caller must not use a taken name.
    return false;
}

} // namespace tarnwick
