// Text functions of the formula language.

#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/FunctionLibrarySupport.h"

#include <algorithm>

namespace tarnwick::fnlib {

using namespace formula;

namespace {

// Position of the needle in the text from a start, comparing upper-cased
// characters unless case matters; npos when absent.
std::size_t findText(std::string_view text, std::string_view needle, std::size_t from, bool ignoreCase)
{
    // When case matters this is plain find, which also returns npos when from lies past the text.
    if (!ignoreCase)
        return text.find(needle, from);
    if (needle.size() > text.size())
        return std::string_view::npos;
    // Tries each start from `from` onwards, comparing upper-cased pairs until one differs; the
    // first start where every needle character agrees wins.
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && cp1252::toUpper(text[i + k]) == cp1252::toUpper(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

int setText(parsenode& node, std::string_view text)
{
    node.SetText(text);
    return 0;
}

int handleLen(CEvaluationContext&, parsenode& node)
{
    // Length in bytes of the first argument; the empty text gives 0.
    return SetNumber(node, static_cast<double>(Txt(node, 0).size()));
}

int handleAsc(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    // The first byte is read as unsigned, so bytes above 127 give 128..255 rather than negative
    // values. The empty text gives 0.
    return SetNumber(node, text.empty() ? 0.0 : static_cast<unsigned char>(text[0]));
}

int handleChr(CEvaluationContext&, parsenode& node)
{
    const double value = std::trunc(Num(node, 0));
    // The number is truncated and folded into one byte. 321 gives fmod 65 and code 65; -1 gives
    // fmod -1, which the mask turns into 255. NaN and infinities give 0.
    const int code = std::isfinite(value) ? static_cast<int>(std::fmod(value, 256.0)) & 0xFF : 0;
    // Code 0 (including 256 and every non-finite number) yields the empty text rather than a NUL
    // character.
    if (code == 0)
        return setText(node, {});
    const char c = static_cast<char>(code);
    return setText(node, std::string_view(&c, 1));
}

int handleAt(CEvaluationContext& context, parsenode& node)
{
    const std::string& needle = Txt(node, 0);
    const std::string& text = Txt(node, 1);
    // An empty needle is found at position 1 of any non-empty text and at 0 of the empty text.
    if (needle.empty())
        return SetNumber(node, text.empty() ? 0.0 : 1.0);
    // Case folding follows the context's setting. The result is 1-based, with 0 for not found, so
    // "c" in "abc" gives 3.
    const std::size_t at = findText(text, needle, 0, !context.IsCaseSensitive());
    return SetNumber(node, at == std::string::npos ? 0.0 : static_cast<double>(at + 1));
}

int handleLeft(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const int n = ToInt(Num(node, 1));
    // Counts below 1 (negatives, and NaN through ToInt's 0) give the empty text. Counts past the
    // end are clamped by substr and return the whole text.
    if (n < 1)
        return setText(node, {});
    return setText(node, std::string_view(text).substr(0, static_cast<std::size_t>(n)));
}

int handleRight(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const int n = ToInt(Num(node, 1));
    if (n < 1)
        return setText(node, {});
    // Clamping count keeps text.size() - count from wrapping below zero when more characters are
    // asked for than exist.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
    return setText(node, std::string_view(text).substr(text.size() - count));
}

int handleSubstr(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const int start = ToInt(Num(node, 1));
    // Without a third argument the count is INT_MAX, so everything from start onwards is taken.
    const int count = node.ChildCount() > 2 ? ToInt(Num(node, 2)) : INT_MAX;
    // The start is 1-based and must fall inside the text. Substr("abcdef", 2, 3) takes offset 1
    // and yields "bcd"; start 7 on that text yields the empty text.
    if (start < 1 || static_cast<std::size_t>(start) > text.size() || count < 1)
        return setText(node, {});
    return setText(node, std::string_view(text).substr(static_cast<std::size_t>(start - 1),
                                                       static_cast<std::size_t>(count)));
}

int handleReplicate(CEvaluationContext& context, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const int n = ToInt(Num(node, 1));
    if (n < 1 || text.empty())
        return setText(node, {});
    // The size check comes before any append, so an oversized request fails with out of memory
    // without building a partial result.
    if (text.size() * static_cast<std::size_t>(n) > kMaxFormulaText)
        return Fail(context, kErrOutOfMemory);
    // The result is built in the node's own string, and hasString is set by hand instead of going
    // through setText.
    std::string& out = node.string;
    out.clear();
    for (int i = 0; i < n; ++i)
        out.append(text);
    node.hasString = true;
    return 0;
}

int handleSpace(CEvaluationContext& context, parsenode& node)
{
    const int n = ToInt(Num(node, 0));
    if (n < 1)
        return setText(node, {});
    if (static_cast<std::size_t>(n) > kMaxFormulaText)
        return Fail(context, kErrOutOfMemory);
    node.string.assign(static_cast<std::size_t>(n), ' ');
    node.hasString = true;
    return 0;
}

int handleCase(CEvaluationContext&, parsenode& node)
{
    node.SetText(Txt(node, 0));
    // One handler serves both case functions, told apart by the node's token code: Lower
    // lower-cases, and any other code upper-cases.
    if (node.Code() == kFnLower)
        cp1252::makeLower(node.string);
    else
        cp1252::makeUpper(node.string);
    return 0;
}

int handleProper(CEvaluationContext&, parsenode& node)
{
    node.SetText(Txt(node, 0));
    // A letter at the start or after a non-letter is upper-cased and every other letter
    // lower-cased, so "ab-cD" becomes "Ab-Cd". Non-letters are left unchanged.
    bool afterLetter = false;
    for (char& c : node.string) {
        const bool letter = cp1252::isAlpha(static_cast<unsigned char>(c));
        if (letter)
            c = afterLetter ? cp1252::toLower(c) : cp1252::toUpper(c);
        afterLetter = letter;
    }
    return 0;
}

int handleTrim(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    std::size_t first = 0;
    std::size_t last = text.size();
    // Ltrim and Rtrim remove only blanks. Trim, the default, removes every C-locale white-space
    // character from both ends.
    switch (node.Code()) {
    case kFnLtrim:
        while (first < last && text[first] == ' ')
            ++first;
        break;
    case kFnRtrim:
        while (last > first && text[last - 1] == ' ')
            --last;
        break;
    default:
        while (first < last && isWhite(text[first]))
            ++first;
        while (last > first && isWhite(text[last - 1]))
            --last;
        break;
    }
    return setText(node, std::string_view(text).substr(first, last - first));
}

int handleStrip(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const std::string& remove = Txt(node, 1);
    std::string& out = node.string;
    out.clear();
    // Every character of the text that occurs anywhere in the second argument is dropped, so that
    // argument is a set of characters, not a substring. An empty set copies the text unchanged.
    for (char c : text)
        if (remove.find(c) == std::string::npos)
            out.push_back(c);
    node.hasString = true;
    return 0;
}

int handleStuff(CEvaluationContext& context, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    int position = ToInt(Num(node, 1));
    const int count = ToInt(Num(node, 2));
    const std::string& insert = Txt(node, 3);
    // A negative position or count gives the empty text; a position of 0 is then treated as 1.
    if (position < 0 || count < 0)
        return setText(node, {});
    // The result is never longer than the text plus the insert, so bounding their sum bounds the
    // output.
    if (text.size() + insert.size() > kMaxConcatenation)
        return Fail(context, kErrOutOfMemory);
    if (position == 0)
        position = 1;
    std::string& out = node.string;
    const std::size_t before = static_cast<std::size_t>(position - 1);
    // A position past the end appends the insert. Otherwise count characters from the position are
    // replaced, clamped at the end: Stuff("abcdef", 3, 2, "XY") keeps 2 characters, resumes at
    // offset 4 and gives "abXYef".
    if (before >= text.size()) {
        out.assign(text).append(insert);
    } else {
        const std::size_t after = std::min(text.size(), before + static_cast<std::size_t>(count));
        out.assign(text, 0, before).append(insert).append(text, after, std::string::npos);
    }
    node.hasString = true;
    return 0;
}

int handleExtract(CEvaluationContext& context, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    const std::string& startText = Txt(node, 1);
    const bool hasEnd = node.ChildCount() > 2;
    const bool ignoreCase = !context.IsCaseSensitive();
    std::size_t from = 0;
    // An empty start marker starts at offset 0. A start marker that is not found makes the whole
    // result empty.
    if (!startText.empty()) {
        const std::size_t at = findText(text, startText, 0, ignoreCase);
        if (at == std::string::npos)
            return setText(node, {});
        from = at + startText.size();
    }
    std::size_t to = text.size();
    // The end marker is sought only after the start marker; an empty or unfound end marker runs to
    // the end of the text. Extract("key=val;x", "=", ";") gives from 4, to 7 and "val".
    if (hasEnd && !Txt(node, 2).empty()) {
        const std::size_t end = findText(text, Txt(node, 2), from, ignoreCase);
        if (end != std::string::npos)
            to = end;
    }
    return setText(node, std::string_view(text).substr(from, to - from));
}

int handleCharTest(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    if (text.empty())
        return SetNumber(node, 0.0);
    // Only the first character is tested. Isalpha and Islower are chosen by code, and every other
    // code tests upper case.
    const auto c = static_cast<unsigned char>(text[0]);
    bool result = false;
    switch (node.Code()) {
    case kFnIsAlpha: result = cp1252::isAlpha(c); break;
    case kFnIsLower: result = cp1252::isLower(c); break;
    default: result = cp1252::isUpper(c); break;
    }
    return SetNumber(node, result ? 1.0 : 0.0);
}

int handleIsEmpty(CEvaluationContext&, parsenode& node)
{
    // Reads the argument node's own empty flag rather than looking at its text.
    return SetNumber(node, node.Child(0).empty ? 1.0 : 0.0);
}

int handleIsBlank(CEvaluationContext&, parsenode& node)
{
    const std::string& text = Txt(node, 0);
    // all_of over an empty range is true, so the empty text counts as blank.
    return SetNumber(node, std::all_of(text.begin(), text.end(), isWhite) ? 1.0 : 0.0);
}

int handleLsplit(CEvaluationContext&, parsenode& node)
{
    const std::string_view text = Txt(node, 0);
    const int parts = ToInt(Num(node, 1));
    const std::string& separatorText = Txt(node, 2);
    const int n = ToInt(Num(node, 3));
    // The arguments are the text, the number of parts, a separator of which only the first
    // character is used, and the 1-based part wanted, counted from the left.
    if (n < 1 || parts < n || separatorText.empty())
        return setText(node, {});
    const char separator = separatorText[0];
    std::size_t start = 0;
    // Skipping n - 1 separators finds where part n starts; running out of separators gives the
    // empty text.
    for (int skipped = 1; skipped < n; ++skipped) {
        const std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos)
            return setText(node, {});
        start = next + 1;
    }
    // The last part takes everything remaining, separators included. Lsplit("a,b,c,d", 3, ",", 3)
    // starts at offset 4 and gives "c,d", while part 2 stops at the next separator and gives "b".
    if (n == parts)
        return setText(node, text.substr(start));
    const std::size_t end = text.find(separator, start);
    return setText(node, text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int handleRsplit(CEvaluationContext&, parsenode& node)
{
    const std::string_view text = Txt(node, 0);
    const int parts = ToInt(Num(node, 1));
    const std::string& separatorText = Txt(node, 2);
    const int n = ToInt(Num(node, 3));
    // Same arguments as Lsplit, but parts are counted from the right; the empty text always gives
    // the empty text.
    if (n < 1 || parts < n || separatorText.empty() || text.empty())
        return setText(node, {});
    const char separator = separatorText[0];
    // end: one past the last character of the part being looked at.
    std::size_t end = text.size();
    for (int skipped = 1; skipped < n; ++skipped) {
        // With end at 0, end - 1 would wrap to npos and search the whole text, so that case is
        // treated as no separator.
        const std::size_t previous = end == 0 ? std::string_view::npos : text.rfind(separator, end - 1);
        if (previous == std::string_view::npos)
            return setText(node, {});
        end = previous;
    }
    // The last part counted from the right takes all the text before it. Rsplit("a,b,c,d", 3, ",",
    // 3) moves end to 5, then 3, and gives "a,b"; part 1 gives "d".
    if (n == parts)
        return setText(node, text.substr(0, end));
    const std::size_t previous = end == 0 ? std::string_view::npos : text.rfind(separator, end - 1);
    const std::size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    return setText(node, text.substr(start, end - start));
}

} // namespace

void RegisterTextHandlers(HandlerTable& table)
{
    // Handlers that branch on node.Code() are registered under each code they serve, and At and
    // Instr share one handler, so both behave identically.
    table[kFnLen] = handleLen;
    table[kFnAsc] = handleAsc;
    table[kFnChr] = handleChr;
    table[kFnAt] = handleAt;
    table[kFnInstr] = handleAt;
    table[kFnLeft] = handleLeft;
    table[kFnRight] = handleRight;
    table[kFnSubstr] = handleSubstr;
    table[kFnReplicate] = handleReplicate;
    table[kFnSpace] = handleSpace;
    table[kFnLower] = handleCase;
    table[kFnUpper] = handleCase;
    table[kFnProper] = handleProper;
    table[kFnLtrim] = handleTrim;
    table[kFnRtrim] = handleTrim;
    table[kFnTrim] = handleTrim;
    table[kFnStrip] = handleStrip;
    table[kFnStuff] = handleStuff;
    table[kFnExtract] = handleExtract;
    table[kFnIsAlpha] = handleCharTest;
    table[kFnIsLower] = handleCharTest;
    table[kFnIsUpper] = handleCharTest;
    table[kFnIsEmpty] = handleIsEmpty;
    table[kFnIsBlank] = handleIsBlank;
    table[kFnLsplit] = handleLsplit;
    table[kFnRsplit] = handleRsplit;
}

} // namespace tarnwick::fnlib
