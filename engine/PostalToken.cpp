/*
 * Cuts an address line into tokens one at a time. ReadToken sorts the text at the start of its
 * input into an end of line, white space, a comma, a postal code or a word, and returns how many
 * characters it covered. Postal codes are recognised through MatchCharPattern patterns gated by
 * the format flags. Whether the token starts a field decides among formats with the same digit
 * count, and so does whether the word ends a field. Some codes take in the next word after exactly
 * one blank, such as a country letter before digits or the second part of a split code.
 */
#include "engine/PostalToken.h"

#include "core/Win1252.h"

#include <array>

namespace tarnwick {

namespace {

bool IsWhite(char c)
{
    return cp1252::isSpace(static_cast<unsigned char>(c));
}

// Length of the white-space run at pos.
size_t WhiteRun(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() && IsWhite(text[end]))
        ++end;
    return end - pos;
}

// Length of the word at pos: up to white space, a comma or the end.
size_t WordLength(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() && text[end] != ',' && !IsWhite(text[end]))
        ++end;
    return end - pos;
}

// A word ending at pos ends a field when the end of the text, a comma, two or
// more white-space characters, one that is not a blank, or a blank before the
// end or a comma follows it.
bool EndsField(std::string_view text, size_t pos)
{
    // Example: "2001" at the end, before two blanks or before a tab ends a field. "2001 X" with
    // one blank and a word does not.
    if (pos >= text.size() || text[pos] == ',')
        return true;
    if (!IsWhite(text[pos]))
        return false;
    if (text[pos] != ' ' || pos + 1 >= text.size())
        return true;
    return IsWhite(text[pos + 1]) || text[pos + 1] == ',';
}

// The word after exactly one blank at pos; empty when pos does not hold a
// single blank followed by a word.
std::string_view WordAfterBlank(std::string_view text, size_t pos)
{
    // Returns empty unless a single blank is followed by a word start, so the callers' pattern
    // checks fail on it.
    if (pos >= text.size() || text[pos] != ' ' || pos + 1 >= text.size() || IsWhite(text[pos + 1]) ||
        text[pos + 1] == ',')
        return {};
    return text.substr(pos + 1, WordLength(text, pos + 1));
}

bool MatchAny(std::string_view text, std::initializer_list<std::string_view> patterns)
{
    for (std::string_view pattern : patterns) {
        if (MatchCharPattern(text, pattern))
            return true;
    }
    return false;
}

// Letters then digits with fixed letters in front: "CZ" and "ddd" for "CZ123".
bool MatchPrefixed(std::string_view text, std::string_view prefix, std::string_view pattern)
{
    return text.size() == prefix.size() + pattern.size() && text.substr(0, prefix.size()) == prefix &&
           MatchCharPattern(text.substr(prefix.size()), pattern);
}

} // namespace

bool IsUkOutwardCode(std::string_view text)
{
    return MatchAny(text, {"ad", "aad", "add", "ada", "aadd", "aada"});
}

bool MatchCharPattern(std::string_view text, std::string_view pattern)
{
    // The sizes must be equal, so an empty word never matches a non-empty pattern.
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (pattern[i]) {
        case 'a':
            if (!cp1252::isAlpha(c))
                return false;
            break;
        case 'd':
            if (!cp1252::isDigit(c))
                return false;
            break;
        case 'l':
            if (!cp1252::isLower(c))
                return false;
            break;
        case 'u':
            if (!cp1252::isUpper(c))
                return false;
            break;
        default:
            if (text[i] != pattern[i])
                return false;
            break;
        }
    }
    return true;
}

bool CPostalToken::IsSeparator() const
{
    if (kind == kTokenEndOfLine || kind == kTokenComma)
        return true;
    // A single blank is not a separator, so "Rio de Janiero" stays one group.
    return kind == kTokenSpace && (text.size() > 1 || (!text.empty() && text[0] != ' '));
}

int CPostalToken::ReadToken(std::string_view in, int lineNumber, bool fieldStart, int flags)
{
    text.clear();
    kind = 0;
    format = 0;
    line = lineNumber;
    const size_t n = in.size();
    size_t end = 0;
    // end is captured by reference, so every later extension of end is included in the token text.
    auto finish = [&](int tokenKind, int tokenFormat) {
        kind = tokenKind;
        format = tokenFormat;
        text.assign(in.substr(0, end));
        return static_cast<int>(end);
    };

    // Empty input gives the end-of-line token and a length of 0, which ends Tokenize's loop.
    if (n == 0)
        return finish(kTokenEndOfLine, 0);
    // A comma token absorbs the white space on both sides of it. Example: "  , X" gives the comma
    // token "  , ".
    if (IsWhite(in[0]) || in[0] == ',') {
        end = WhiteRun(in, 0);
        if (end < n && in[end] == ',') {
            ++end;
            end += WhiteRun(in, end);
            return finish(kTokenComma, 0);
        }
        return finish(kTokenSpace, 0);
    }

    end = WordLength(in, 0);
    std::string key = cp1252::toUpper(in.substr(0, end));
    const bool start = fieldStart;

    // A country letter or two standing apart from the digits: "D 42651".
    if ((flags & kPostalEurope) && start && (MatchAny(key, {"a", "aa"}) || key == "FIN")) {
        const bool fin = key == "FIN";
        const std::string_view next = WordAfterBlank(in, end);
        if (!next.empty() && next.size() <= 6) {
            const size_t nextEnd = end + 1 + next.size();
            const bool nextEnds = EndsField(in, nextEnd);
            const bool join = (MatchCharPattern(next, "ddddd") && (!(flags & kPostalUsa) || !nextEnds)) ||
                              (!fin && MatchCharPattern(next, "dddd") && (!(flags & kPostalAustralia) || !nextEnds)) ||
                              (!fin && MatchCharPattern(next, "ddd") && (!(flags & kPostalThreeDigit) || !nextEnds));
            if (join) {
                key += cp1252::toUpper(next);
                end = nextEnd;
            }
        }
    }

    // Three digits, one blank and three digits form one token: an India code with that flag,
    // otherwise a word.
    if (MatchCharPattern(key, "ddd")) {
        const std::string_view next = WordAfterBlank(in, end);
        if (MatchCharPattern(next, "ddd")) {
            end += 1 + next.size();
            return finish((flags & kPostalIndia) ? kTokenPostalCode : kTokenWord,
                          (flags & kPostalIndia) ? kCodeIndia : 0);
        }
    }

    // Computed after any join, so it looks past the joined word.
    const bool ends = EndsField(in, end);
    // Five field-ending digits are a ZIP before the Europe check, so the USA flag takes them
    // first.
    if ((flags & kPostalUsa) && ends) {
        if (MatchCharPattern(key, "ddddd"))
            return finish(kTokenPostalCode, kCodeZip);
        if (MatchCharPattern(key, "ddddd-dddd"))
            return finish(kTokenPostalCode, kCodeZipPlus4);
    }
    if ((flags & kPostalAustralia) && ends && MatchCharPattern(key, "dddd"))
        return finish(kTokenPostalCode, kCodeAustralia);
    if ((flags & kPostalThreeDigit) && ends && MatchCharPattern(key, "ddd"))
        return finish(kTokenPostalCode, kCodeThreeDigit);
    // Bare digits are a Europe code only at a field start. Four digits can take two letters after
    // them, and three digits can take two digits.
    if ((flags & kPostalEurope) && start && MatchAny(key, {"ddd", "dddd", "ddddd"})) {
        // "1234 AB" and "123 45" carry a second part.
        const std::string_view next = WordAfterBlank(in, end);
        if ((key.size() == 4 && MatchCharPattern(next, "aa")) || (key.size() == 3 && MatchCharPattern(next, "dd")))
            end += 1 + next.size();
        return finish(kTokenPostalCode, kCodeEurope);
    }
    if ((flags & kPostalBrazil) && start && MatchCharPattern(key, "ddddd-ddd"))
        return finish(kTokenPostalCode, kCodeBrazil);
    if ((flags & kPostalEurope) && start &&
        (MatchAny(key, {"a-ddddd", "addddd", "a-dddd", "adddd", "aa-dddd", "aadddd", "aa-ddddd", "aaddddd", "aa-ddd",
                        "aaddd", "a-ddd", "addd"}) ||
         MatchPrefixed(key, "FIN-", "ddddd") || MatchPrefixed(key, "FIN", "ddddd"))) {
        const std::string_view next = WordAfterBlank(in, end);
        // For the listed prefixes with three digits, a following two-digit word is joined, and so
        // are two letters after the NL four-digit form.
        const bool twoDigits = MatchPrefixed(key, "CZ", "ddd") || MatchPrefixed(key, "GR", "ddd") ||
                               MatchPrefixed(key, "PL", "ddd") || MatchPrefixed(key, "S", "ddd");
        if ((twoDigits && MatchCharPattern(next, "dd")) ||
            (MatchPrefixed(key, "NL", "dddd") && MatchCharPattern(next, "aa")))
            end += 1 + next.size();
        return finish(kTokenPostalCode, kCodeEurope);
    }
    if ((flags & kPostalSixDigit) && ends && MatchCharPattern(key, "dddddd"))
        return finish(kTokenPostalCode, kCodeSixDigit);
    if ((flags & kPostalTwoDigit) && ends && MatchCharPattern(key, "dd"))
        return finish(kTokenPostalCode, kCodeTwoDigit);
    if ((flags & kPostalOneDigit) && ends && MatchCharPattern(key, "d"))
        return finish(kTokenPostalCode, kCodeOneDigit);

    // Canada and UK codes need a short word followed by a blank. Example: "L4B 1B4" matches "ada"
    // and then "dad".
    if (key.size() <= 4 && end < n && in[end] == ' ') {
        if (flags & kPostalCanada) {
            const std::string_view next = WordAfterBlank(in, end);
            if (MatchCharPattern(key, "ada") && MatchCharPattern(next, "dad")) {
                end += 1 + next.size();
                return finish(kTokenPostalCode, kCodeCanada);
            }
        }
        if ((flags & kPostalUk) && IsUkOutwardCode(key)) {
            // Inward parts are often set in a column: one blank, or two or
            // three after a short outward part.
            size_t blanks = 0;
            while (end + blanks < n && in[end + blanks] == ' ')
                ++blanks;
            const std::string_view next = in.substr(end + blanks, WordLength(in, end + blanks));
            // Example: "SW1  2AA" (3 letters, 2 blanks) and "W1   2AA" (2 letters, 3 blanks) are
            // aligned, but "WC2R  2AA" is not.
            const bool aligned = blanks == 1 || (blanks == 2 && key.size() <= 3) || (blanks == 3 && key.size() <= 2);
            if (aligned && MatchCharPattern(next, "daa")) {
                end += blanks + next.size();
                return finish(kTokenPostalCode, kCodeUk);
            }
        }
    }
    // Anything not recognised is a word covering up to white space or a comma.
    return finish(kTokenWord, 0);
}

} // namespace tarnwick
