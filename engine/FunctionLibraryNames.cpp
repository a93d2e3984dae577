// nsplit and psplit: the parts of a person's name and of a city, region and
// postal code line.

#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/FunctionLibrarySupport.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarnwick::fnlib {

using namespace formula;

namespace {

// Looked up without case by inTable; a word missing here can still pass through the vowel test in
// passesWordTest.
constexpr std::string_view kSuffixes[] = {"I", "II", "III", "IV", "CPA", "CLU", "Esquire", "Esq"};
// Words never taken as a suffix, though having no vowel they would pass the suffix test.
constexpr std::string_view kNeverAbbreviations[] = {"Ng"};
constexpr std::string_view kTitles[] = {"Honorable", "Hon",  "Admiral", "Adm",    "Major",  "Maj",
                                        "Mme",       "Captain", "Capt", "Frau",   "Herr",   "Mlle",
                                        "Miss",      "Rev",  "Doktor",  "Sra",    "Srta",   "Do\xF1" "a",
                                        "D\xF1" "a", "Dra"};
// A word here belongs to the last name that follows it: it is never a middle name and joins the
// last word in part 4.
constexpr std::string_view kParticles[] = {"von", "van", "des", "mc", "mac", "st", "st.", "de", "du"};

template <std::size_t N>
bool inTable(const std::string_view (&table)[N], std::string_view word)
{
    // equalsNoCase makes each lookup ignore case, so HON, hon and Hon all match Hon.
    return std::any_of(std::begin(table), std::end(table),
                       [&](std::string_view entry) { return cp1252::equalsNoCase(entry, word); });
}

struct Word {
    std::size_t start;
    std::size_t end;   // one past the last character (a trailing "." included)
};

std::string_view wordText(std::string_view text, const Word& w)
{
    return text.substr(w.start, w.end - w.start);
}

// Words separated by blanks or commas; a word also ends after a ".".
std::vector<Word> splitNameWords(std::string_view text, std::size_t end)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < end) {
        while (i < end && (text[i] == ' ' || text[i] == ','))
            ++i;
        if (i >= end)
            break;
        const std::size_t start = i;
        while (i < end && text[i] != ' ' && text[i] != ',') {
            ++i;
            // A '.' ends the word after it, so J.R. splits into J. and R.
            if (text[i - 1] == '.')
                break;
        }
        words.push_back({start, i});
    }
    return words;
}

bool hasVowelOrLatin1(std::string_view word)
{
    return std::any_of(word.begin(), word.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Letters at 0xC0 and above in Windows-1252 count like vowels, so words with them never
        // pass as vowel-free.
        if (u >= 0xC0 && cp1252::isAlpha(u))
            return true;
        switch (cp1252::toLower(c)) {
        case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return true;
        default: return false;
        }
    });
}

// The title or suffix test of one word.
template <std::size_t N>
bool passesWordTest(std::string_view word, const std::string_view (&table)[N])
{
    // A word of one character never passes; after one trailing '.' is removed, a word of at most
    // 10 characters passes when it is in the table or has no vowel, so Mr. passes by having no
    // vowel and Rev by the table.
    if (word.size() < 2)
        return false;
    std::string_view bare = word;
    if (bare.back() == '.')
        bare.remove_suffix(1);
    if (bare.size() > 10)
        return false;
    return inTable(table, bare) || (!bare.empty() && !hasVowelOrLatin1(bare));
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view trailingBlanksRemoved(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

int handleNsplit(CEvaluationContext&, parsenode& node)
{
    // n picks the part: 1 the leading titles, 2 the first word after them, 3 the second, 4 the
    // last word with a particle before it, 5 the suffix; any other n gives empty text.
    const int n = ToInt(Num(node, 1));
    node.SetText({});
    if (n < 1 || n > 5)
        return 0;
    std::string_view text = Txt(node, 0);
    // Leading blanks and commas are skipped; a text of nothing else gives empty text.
    const auto first = text.find_first_not_of(" ,");
    if (first == std::string_view::npos)
        return 0;
    text.remove_prefix(first);

    const std::vector<Word> all = splitNameWords(text, text.size());
    std::size_t titles = 0;
    while (titles < all.size()) {
        const std::string_view word = wordText(text, all[titles]);
        // M. is a title only as the first of more than two words, so in a two-word name it stays
        // part of the name.
        if (word.size() == 2 && cp1252::equalsNoCase(word, "M.")) {
            if (titles != 0 || all.size() <= 2)
                break;
            ++titles;
            continue;
        }
        // Titles are taken from the front while each word passes the title test; the first word
        // that fails ends them.
        if (!passesWordTest(word, kTitles))
            break;
        ++titles;
    }

    // The suffix: after the first comma, else trailing suffix words.
    std::string_view suffix;
    std::vector<Word> rest(all.begin() + static_cast<std::ptrdiff_t>(titles), all.end());
    // The suffix is found only for n above 1, since only those parts use rest, from which the
    // suffix words are removed.
    if (n > 1 && !rest.empty()) {
        const auto comma = text.find(',');
        if (comma != std::string_view::npos) {
            suffix = trimBlanks(text.substr(comma + 1));
            // With a comma, all after the first comma is the suffix, and words starting after the
            // comma leave rest.
            rest.erase(std::remove_if(rest.begin(), rest.end(), [&](const Word& w) { return w.start > comma; }),
                       rest.end());
        } else {
            std::size_t count = 0;
            // Without a comma, words are taken from the end while each passes the suffix test and
            // is not in kNeverAbbreviations: in X Y III only III is taken, since Y has a vowel.
            while (count < rest.size()) {
                const std::string_view word = wordText(text, rest[rest.size() - 1 - count]);
                if (inTable(kNeverAbbreviations, word) || !passesWordTest(word, kSuffixes))
                    break;
                ++count;
            }
            if (count > 0) {
                suffix = text.substr(rest[rest.size() - count].start,
                                     rest.back().end - rest[rest.size() - count].start);
                rest.resize(rest.size() - count);
            }
        }
    }

    std::string_view part;
    switch (n) {
    case 1:
        // The titles run from the first word to the end of the last title, blanks between them
        // included.
        if (titles > 0)
            part = text.substr(all[0].start, all[titles - 1].end - all[0].start);
        break;
    case 2: {
        const bool oneWord = all.size() == 1;
        const bool twoWithExtra = all.size() == 2 && (titles > 0 || !suffix.empty());
        // The first word after the titles is given only when at least two words remain, so in a
        // title and one word that word is left to part 4.
        if (!oneWord && !twoWithExtra && rest.size() >= 2)
            part = wordText(text, rest[0]);
        break;
    }
    case 3:
        // The second remaining word is the middle name only among three or more words and when it
        // is no particle: in X van Y part 3 is empty and part 4 is van Y.
        if (rest.size() >= 3 && !inTable(kParticles, wordText(text, rest[1])))
            part = wordText(text, rest[1]);
        break;
    case 4:
        if (!rest.empty()) {
            const Word& last = rest.back();
            std::size_t start = last.start;
            // A particle just before the last word joins it, so X Y de Z gives de Z; a single
            // remaining word is taken alone.
            if (rest.size() >= 2 && inTable(kParticles, wordText(text, rest[rest.size() - 2])))
                start = rest[rest.size() - 2].start;
            part = text.substr(start, last.end - start);
        }
        break;
    default:
        // n of 5 gives the suffix, empty when none was found.
        part = suffix;
        break;
    }
    node.SetText(part);
    return 0;
}

// ---- psplit ----

bool isLetter(char c)
{
    return cp1252::isAlpha(static_cast<unsigned char>(c));
}

// Length of a postal code at the start of the text; 0 when there is none.
std::size_t leadingPostalCode(std::string_view text)
{
    std::size_t i = 0;
    // A letter followed by a blank, comma, dash or dot is skipped first and counted in the length.
    if (text.size() >= 2 && isLetter(text[0]) &&
        (text[1] == ' ' || text[1] == ',' || text[1] == '-' || text[1] == '.'))
        i = 2;
    std::size_t end = 0;
    bool firstGroup = true;
    while (i < text.size()) {
        const std::size_t start = i;
        bool digit = false;
        // A group runs to the next blank or comma and must contain a digit; the first group
        // without one ends the code.
        while (i < text.size() && text[i] != ' ' && text[i] != ',') {
            digit = digit || isDigit(text[i]);
            ++i;
        }
        if (!digit || i == start)
            break;
        end = i;
        firstGroup = false;
        // Groups are separated by single blanks.
        if (i + 1 < text.size() && text[i] == ' ' && text[i + 1] != ' ')
            ++i;
        else
            break;
    }
    // The code must end between characters 4 and 7 of the text, a skipped letter included: 12345
    // Town gives 5, while 123 Town gives 0.
    if (firstGroup || end < 4 || end > 7)
        return 0;
    return end;
}

// Start of a postal code at the end of the (trailing-blank-free) text; npos when none.
std::size_t trailingPostalCode(std::string_view text, int postalFormat)
{
    const std::size_t size = text.size();
    std::size_t runStart = size;
    // The run of digits at the very end of the text.
    while (runStart > 0 && isDigit(text[runStart - 1]))
        --runStart;
    const std::size_t run = size - runStart;
    // The three non-blank characters before the digits, uppercased, spelling BOX mark a box
    // number: PO BOX 12345 has no code.
    const auto isBox = [&](std::size_t digitsStart) {
        if (digitsStart <= 3)
            return false;
        std::string letters;
        for (std::size_t k = digitsStart; k > 0 && letters.size() < 3;) {
            --k;
            if (text[k] != ' ')
                letters.insert(letters.begin(), cp1252::toUpper(text[k]));
        }
        return letters == "BOX";
    };
    const auto digitCode = [&](std::size_t start) -> std::size_t {
        if (start == 0 || isBox(start))
            return std::string_view::npos;   // a run filling the text, or a box number
        return start;
    };
    // Four digits after a dash: with five digits before the dash it is ZIP+4 and the code starts
    // at those five, as in Town ST 12345-6789; with a non-digit before the dash the code starts at
    // the dash; other counts fall through to the tests below.
    if (run == 4 && runStart >= 1 && text[runStart - 1] == '-') {
        // ZIP+4, or "-" and four digits after a non-digit.
        const std::size_t dash = runStart - 1;
        std::size_t zipStart = dash;
        while (zipStart > 0 && isDigit(text[zipStart - 1]))
            --zipStart;
        if (dash - zipStart == 5)
            return digitCode(zipStart);
        if (dash - zipStart == 0)
            return dash;
    }
    // Five trailing digits are a code unless they fill the text or follow BOX.
    if (run == 5)
        return digitCode(runStart);
    // Four trailing digits count when the postal format setting is 2, or when at least six
    // characters precede them.
    if (run == 4 && (postalFormat == 2 || runStart >= 6))
        return digitCode(runStart);
    // Canadian: letter digit letter blank digit letter digit.
    if (size >= 7) {
        const std::string_view c = text.substr(size - 7);
        if (isLetter(c[0]) && isDigit(c[1]) && isLetter(c[2]) && c[3] == ' ' && isDigit(c[4]) && isLetter(c[5]) &&
            isDigit(c[6]))
            return size - 7;
    }
    return std::string_view::npos;
}

std::vector<Word> splitBlankWords(std::string_view text)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        words.push_back({start, i});
    }
    return words;
}

int handlePsplit(CEvaluationContext&, parsenode& node)
{
    const int n = ToInt(Num(node, 1));
    node.SetText({});
    std::string_view text = Txt(node, 0);
    // n must lie in 1..3, and a text with a colon anywhere gives empty text.
    if (n < 1 || n > 3 || text.find(':') != std::string_view::npos)
        return 0;
    const auto first = text.find_first_not_of(" ,");
    if (first == std::string_view::npos)
        return 0;
    text.remove_prefix(first);
    text = trailingBlanksRemoved(text);

    const std::size_t leading = leadingPostalCode(text);
    const std::size_t trailing = trailingPostalCode(text, GetPostalFormat());
    // A trailing code counts only when it starts at or after the end of a leading one, so the same
    // digits never serve as both.
    const bool hasTrailing = trailing != std::string_view::npos && trailing >= leading;
    const std::vector<Word> words = splitBlankWords(text);
    const std::size_t comma = text.find(',');

    std::string_view part;
    switch (n) {
    case 1:
        // Part 1 is a leading code, else what precedes the first comma, else with up to two words
        // the first word, else all but the last word, or the last two with a trailing code: Town
        // Region 12345 gives Town.
        if (leading > 0)
            part = text.substr(0, leading);
        else if (comma != std::string_view::npos)
            part = text.substr(0, comma);
        else if (words.size() <= 2)
            part = words.empty() ? std::string_view() : wordText(text, words[0]);
        else {
            const std::size_t keep = words.size() - (hasTrailing ? 2 : 1);
            part = text.substr(0, words[keep - 1].end);
        }
        part = trailingBlanksRemoved(part);
        break;
    case 2:
        if (leading > 0) {
            // After a leading code, part 2 runs from the code's end to the next comma, or to the
            // end of the text.
            const std::size_t nextComma = text.find(',', leading);
            part = text.substr(leading, nextComma == std::string_view::npos ? std::string_view::npos
                                                                           : nextComma - leading);
        } else if (comma != std::string_view::npos) {
            // With a comma, part 2 is what follows it, up to a trailing code after the comma:
            // Town, Region 12345 gives Region once trimmed.
            const std::size_t end = hasTrailing && trailing > comma ? trailing : text.size();
            part = text.substr(comma + 1, end - comma - 1);
        } else if (hasTrailing) {
            // The word before the code, up to the code.
            std::size_t start = trailing;
            while (start > 0 && text[start - 1] == ' ')
                --start;
            while (start > 0 && text[start - 1] != ' ')
                --start;
            part = text.substr(start, trailing - start);
        } else if (!words.empty()) {
            // With no comma and no code, part 2 is the last word.
            part = wordText(text, words.back());
        }
        // Both ends trimmed, as the city-region-code example expects.
        part = trimBlanks(part);
        break;
    default:
        // Part 3 needs more than two words, so Town 12345 gives empty text.
        if (words.size() <= 2)
            break;
        if (hasTrailing) {
            // A trailing code runs to the end; after a leading code, part 3 is what follows the
            // next comma.
            part = text.substr(trailing);
        } else if (leading > 0) {
            const std::size_t nextComma = text.find(',', leading);
            if (nextComma != std::string_view::npos)
                part = text.substr(nextComma + 1);
        }
        part = trailingBlanksRemoved(part);
        break;
    }
    node.SetText(part);
    return 0;
}

} // namespace

void RegisterNameHandlers(HandlerTable& table)
{
    table[kFnNsplit] = handleNsplit;
    table[kFnPsplit] = handlePsplit;
}

} // namespace tarnwick::fnlib
